// The diff page's data (diff-data.js, format 1) and what the views derive from it: the
// classes, the landblocks' lists read, and the listed surfaces and landblocks by id.
'use strict';

(function (Q) {
  const D = window.quillfenDiff;
  Q.diff = D;
  if (!D) return;  // diff-app.js says what is wrong

  // The landblocks' lists are compact ascending lists (see diff_page.hpp) of positions
  // in landblock_surface_ids, itself one of surface ids.
  const landblockIds = Q.decodeAscending(D.landblock_surface_ids, 'diff-data.js');
  const idsOf = (text) => Q.decodeAscending(text, 'diff-data.js').map((i) => {
    if (i >= landblockIds.length) throw new Error('diff-data.js names a surface beyond its list');
    return landblockIds[i];
  });

  Q.diffPage = {
    D,
    CHANGE_CLASSES: ['added', 'removed', 'changed', 'unchanged'],
    SURFACE_CLASSES: ['added', 'removed', 'changed', 'repacked', 'now-failing', 'fixed', 'unchanged'],
    // The listed surfaces by id, and the listed landblocks by key.
    surfaceAt: new Map(D.surfaces.map((s, i) => [s.did, i])),
    landblockAt: new Map(D.landblocks.map((l, i) => [l.key, i])),
    // A listed landblock with its lists read: gained, lost and its kept surfaces by class.
    landblockLists(l) {
      const surfaces = {};
      for (const [c, text] of Object.entries(l.surfaces)) surfaces[c] = idsOf(text);
      return { gained: idsOf(l.gained), lost: idsOf(l.lost), surfaces };
    },
  };
})(window.Quillfen);
