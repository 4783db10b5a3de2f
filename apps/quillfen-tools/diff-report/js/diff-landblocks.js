// The diff page's landblocks: the listed landblocks of one class or all, a row each.
'use strict';

(function (Q) {
  const P = Q.diffPage;
  if (!P) return;
  const D = P.D;

  Q.views.landblocks = {
    create(main, state) {
      Q.setState(main, 'landblocks', 'loading');
      const wanted = state.params.class || '';
      const rows = D.landblocks.filter((l) => !wanted || l.class === wanted);
      const lists = new Map();
      const listsOf = (l) => {
        if (!lists.has(l.key)) lists.set(l.key, P.landblockLists(l));
        return lists.get(l.key);
      };
      const listed = (l) => Object.values(listsOf(l).surfaces).reduce((n, ids) => n + ids.length, 0);  // kept
      const dominant = (l) => `${l.dominant[0] || '\u2014'} \u2192 ${l.dominant[1] || '\u2014'}`;
      main.append(Q.el('h2', {}, wanted ? `Landblocks ${wanted}` : 'Landblocks that changed'),
        Q.el('p', { class: 'summary' }, `${Q.count(rows.length)} landblocks`),
        Q.el('table', { class: 'failures' },
          Q.el('thead', {}, Q.el('tr', {}, ['Landblock', 'Class', 'Dominant category', 'Gained', 'Lost',
            'Kept, not unchanged'].map((h) => Q.el('th', {}, h)))),
          Q.el('tbody', {}, rows.slice(0, 5000).map((l) => Q.el('tr', { 'data-landblock': Q.hex(l.key, 4) },
            Q.el('td', {}, Q.el('a', { class: 'mono', href: Q.landblockHash(l.key) }, Q.keyText(l.key))),
            Q.el('td', {}, P.tag(l.class)), Q.el('td', {}, dominant(l)),
            Q.el('td', {}, Q.count(listsOf(l).gained.length)),
            Q.el('td', {}, Q.count(listsOf(l).lost.length)), Q.el('td', {}, Q.count(listed(l))))))),
        rows.length > 5000 && Q.el('p', { class: 'hint' }, 'The first 5,000 are shown; diff.json lists them all.'));
      Q.setState(main, 'landblocks', 'ready');
      return { ready: Promise.resolve() };
    },
  };
})(window.Quillfen);
