// One landblock of the diff page: its class, what it gained and lost, and the cards of
// the surfaces it keeps, by class.
'use strict';

(function (Q) {
  const P = Q.diffPage;
  if (!P) return;
  const D = P.D;

  Q.views.landblock = {
    create(main, state) {
      Q.setState(main, 'landblock', 'loading');
      const key = Q.parseKey(state.arg);
      main.append(Q.el('h2', {}, key === null ? 'No such landblock' : 'Landblock ' + Q.keyText(key)));
      const at = key === null ? undefined : P.landblockAt.get(key);
      if (at === undefined) {
        main.append(Q.el('p', { class: 'summary' }, key === null ? 'Type a key such as A9B4.'
          : 'Unchanged, or in neither world: the diff lists only the landblocks that changed.'));
        Q.setState(main, 'landblock', 'ready');
        return { ready: Promise.resolve() };
      }
      const l = { ...D.landblocks[at], ...P.landblockLists(D.landblocks[at]) };
      const ids = (list) => (list.length === 0 ? Q.el('span', { class: 'hint' }, 'none')
        : Q.el('ul', { class: 'links' }, list.map((id) => Q.el('li', {}, P.surfaceLink(id)))));
      main.append(Q.el('dl', { class: 'facts' },
        Q.el('dt', {}, 'Class'), Q.el('dd', {}, P.tag(l.class)),
        Q.el('dt', {}, 'Dominant category'), Q.el('dd', {}, `${l.dominant[0] || 'none'} \u2192 ${l.dominant[1] || 'none'}`),
        Q.el('dt', {}, `Gained (${l.gained.length})`), Q.el('dd', {}, ids(l.gained)),
        Q.el('dt', {}, `Lost (${l.lost.length})`), Q.el('dd', {}, ids(l.lost))));
      // The surfaces it keeps, by class; then those it gained or lost that the diff lists.
      for (const c of P.SURFACE_CLASSES) {
        const list = l.surfaces[c];
        if (!list || list.length === 0) continue;
        main.append(Q.el('section', { class: 'group', 'data-class': c },
          Q.el('h3', {}, P.tag(c), `${Q.count(list.length)} surfaces it keeps`),
          P.cardList(list.filter((id) => P.surfaceAt.has(id)).map((id) => P.surfaceAt.get(id)))));
      }
      const moved = [...l.gained, ...l.lost].filter((id) => P.surfaceAt.has(id)).sort((a, b) => a - b);
      if (moved.length > 0) {
        main.append(Q.el('section', { class: 'group', 'data-class': 'moved' },
          Q.el('h3', {}, `${Q.count(moved.length)} surfaces it gained or lost that the diff lists`),
          P.cardList(moved.map((id) => P.surfaceAt.get(id)))));
      }
      Q.setState(main, 'landblock', 'ready');
      return { ready: Promise.resolve() };
    },
  };
})(window.Quillfen);
