// The report's data (report-data.js, format 1) and what the views derive from it: lookups
// by key and id, thumbnails, and the uses of each landblock (report-uses.js), loaded and
// decoded the first time a view needs them, with each surface's users derived from them.
'use strict';

(function (Q) {
  const R = window.quillfenReport;
  Q.report = R || null;
  if (!R || R.format_version !== 1) return;  // app.js says what is wrong

  const S = R.surfaces;
  const L = R.landblocks;
  Q.surfaceCount = S.id.length;
  Q.landblockCount = L.key.length;

  // Landblock key to its row in the landblock columns; -1 when it was not audited.
  const rowOfKey = new Int32Array(65536).fill(-1);
  L.key.forEach((key, row) => { rowOfKey[key] = row; });
  Q.landblockRow = (key) => rowOfKey[key];

  Q.category = (index) => (index >= 0 ? R.categories[index] : null);
  Q.categoryIndex = (name) => R.categories.findIndex((c) => c.name === name);

  // The surface index of an id (the surfaces are in ascending id order), or -1.
  Q.findSurface = (id) => {
    let low = 0;
    let high = S.id.length - 1;
    while (low <= high) {
      const mid = (low + high) >> 1;
      if (S.id[mid] === id) return mid;
      if (S.id[mid] < id) low = mid + 1;
      else high = mid - 1;
    }
    return -1;
  };

  Q.failureOf = (surface) => {
    const failure = R.failures.find((f) => f.surface === surface);
    return failure ? failure.reason : null;
  };

  Q.formatOf = (surface) => {
    if (S.solid[surface]) return 'solid colour';
    return S.format[surface] === null ? '\u2014' : R.formats[S.format[surface]];
  };

  // The thumbnail of a decoded surface as the inline style of an element `scale` times
  // its sampled size (atlas.js).
  Q.thumbStyle = (surface, scale) => Q.atlasThumbStyle(R.thumbnails, S.thumbnail[surface], scale);

  Q.thumb = (surface, scale) =>
    Q.el('div', { class: 'thumb', style: Q.thumbStyle(surface, scale), role: 'img',
      'aria-label': 'Thumbnail of surface ' + Q.surfaceText(S.id[surface]) });

  // --- Uses ---------------------------------------------------------------------------

  // Each landblock's surface indices, in one array with each landblock's start: see
  // report_data.hpp for the encoding. Anything that does not add up is an error rather
  // than a wrong picture.
  function decodeUses(text) {
    const total = L.surfaces.reduce((sum, n) => sum + n, 0);
    const starts = new Uint32Array(L.key.length + 1);
    const list = new Uint32Array(total);
    const reader = Q.compactReader(text, 'report-uses.js');
    const next = reader.next;
    let k = 0;
    for (let row = 0; row < L.key.length; ++row) {
      starts[row] = k;
      let previous = -1;
      for (let j = 0; j < L.surfaces[row]; ++j) {
        const surface = j === 0 ? next() : previous + next() + 1;
        if (surface >= S.id.length) throw new Error('report-uses.js names a surface beyond the data');
        list[k++] = surface;
        previous = surface;
      }
    }
    starts[L.key.length] = k;
    if (!reader.atEnd()) throw new Error('report-uses.js holds more than report-data.js describes');
    return { starts, list };
  }

  let usesPromise = null;
  let uses = null;
  let users = null;

  // Resolves once the uses are decoded. A <script> element, not fetch(): pages opened
  // from file:// may not fetch.
  Q.loadUses = () => {
    if (!usesPromise) {
      usesPromise = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = R.uses;
        script.onload = () => {
          try {
            if (typeof window.quillfenUses !== 'string') throw new Error(R.uses + ' holds no uses');
            uses = decodeUses(window.quillfenUses);
            delete window.quillfenUses;
            resolve();
          } catch (error) {
            reject(error);
          }
        };
        script.onerror = () => reject(new Error(R.uses + ' could not be loaded'));
        document.head.append(script);
      });
    }
    return usesPromise;
  };

  // A landblock's surface indices, ascending; after loadUses().
  Q.landblockSurfaces = (row) => uses.list.subarray(uses.starts[row], uses.starts[row + 1]);

  // The landblock rows that use a surface, ascending; after loadUses(). Derived once for
  // every surface by counting, as the data holds the uses only landblock by landblock.
  Q.usersOf = (surface) => {
    if (!users) {
      const starts = new Uint32Array(S.id.length + 1);
      for (let k = 0; k < uses.list.length; ++k) ++starts[uses.list[k] + 1];
      for (let i = 0; i < S.id.length; ++i) starts[i + 1] += starts[i];
      const fill = starts.slice(0, S.id.length);
      const rows = new Uint32Array(uses.list.length);
      for (let row = 0; row < L.key.length; ++row) {
        for (let k = uses.starts[row]; k < uses.starts[row + 1]; ++k) rows[fill[uses.list[k]]++] = row;
      }
      users = { starts, rows };
    }
    return users.rows.subarray(users.starts[surface], users.starts[surface + 1]);
  };

  // The landblock links of a list of rows.
  Q.landblockLinks = (rows) => {
    const list = Q.el('ul', { class: 'links' });
    for (const row of rows) {
      list.append(Q.el('li', {}, Q.el('a', { href: Q.landblockHash(L.key[row]) }, Q.keyText(L.key[row]))));
    }
    return list;
  };
})(window.Quillfen);
