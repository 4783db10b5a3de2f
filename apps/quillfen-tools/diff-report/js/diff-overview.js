// The diff page's overview: what was compared, and the totals of each level.
'use strict';

(function (Q) {
  const P = Q.diffPage;
  if (!P) return;
  const D = P.D;

  function pathList() {
    return Q.el('dl', { class: 'paths' },
      Q.el('dt', {}, 'Old portal DAT'), Q.el('dd', { 'data-path': '' }, D.old.portal_dat),
      Q.el('dt', {}, 'Old cell DAT'), Q.el('dd', { 'data-path': '' }, D.old.cell_dat),
      Q.el('dt', {}, 'New portal DAT'), Q.el('dd', { 'data-path': '' }, D.new.portal_dat),
      Q.el('dt', {}, 'New cell DAT'), Q.el('dd', { 'data-path': '' }, D.new.cell_dat));
  }

  function totalsTable(title, rows, classes) {
    return Q.el('table', { class: 'totals' },
      Q.el('caption', { class: 'hint' }, title),
      Q.el('thead', {}, Q.el('tr', {}, Q.el('th', {}), classes.map((c) => Q.el('th', {}, c)))),
      Q.el('tbody', {}, rows.map(([name, counts, link]) => Q.el('tr', {}, Q.el('th', {}, name),
        classes.map((c) => Q.el('td', {}, link && c !== 'unchanged' && counts[c] > 0
          ? Q.el('a', { href: link(c) }, Q.count(counts[c])) : Q.count(counts[c])))))));
  }

  Q.views.overview = {
    create(main) {
      Q.setState(main, 'overview', 'loading');
      const { CHANGE_CLASSES, SURFACE_CLASSES } = P;
      const files = [['Portal files', D.files.portal.counts], ['Cell files', D.files.cell.counts]];
      const byType = (dat) => D.files[dat].by_type.map((t) => [`${dat} ${t.type}`, t]);
      main.append(Q.el('h2', {}, 'What changed'), pathList(),
        D.warnings.map((w) => Q.el('p', { class: 'error' }, w)),
        totalsTable('Landblocks', [['Landblocks', D.landblock_counts, (c) => '#landblocks&class=' + c]], CHANGE_CLASSES),
        totalsTable('Surfaces', [['Surfaces', D.surface_counts, (c) => '#surfaces&class=' + c]], SURFACE_CLASSES),
        totalsTable('Files', files, CHANGE_CLASSES),
        Q.el('table', { class: 'totals' }, Q.el('caption', { class: 'hint' }, 'Files by type'),
          Q.el('thead', {}, Q.el('tr', {}, Q.el('th', {}, 'Type'), CHANGE_CLASSES.map((c) => Q.el('th', {}, c)),
            Q.el('th', {}, 'size change (bytes)'))),
          Q.el('tbody', {}, [...byType('portal'), ...byType('cell')].map(([name, t]) => Q.el('tr', {},
            Q.el('th', {}, name), CHANGE_CLASSES.map((c) => Q.el('td', {}, Q.count(t[c]))),
            Q.el('td', {}, (t.size_change > 0 ? '+' : '') + Q.count(t.size_change)))))));
      Q.setState(main, 'overview', 'ready');
      return { ready: Promise.resolve() };
    },
  };
})(window.Quillfen);
