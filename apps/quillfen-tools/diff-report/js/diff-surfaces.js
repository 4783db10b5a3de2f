// The diff page's surfaces: every listed surface before and after, of one class or all,
// the one the hash names first.
'use strict';

(function (Q) {
  const P = Q.diffPage;
  if (!P) return;
  const D = P.D;

  Q.views.surfaces = {
    create(main, state) {
      Q.setState(main, 'surfaces', 'loading');
      const wanted = state.params.class || '';
      const select = Q.el('select', { id: 'class-filter' }, Q.el('option', { value: '' }, 'every class'),
        P.SURFACE_CLASSES.filter((c) => c !== 'unchanged').map((c) =>
          Q.el('option', { value: c, selected: c === wanted }, `${c} (${Q.count(D.surface_counts[c])})`)));
      select.addEventListener('change', () => { location.hash = Q.makeHash('surfaces', null, { class: select.value }); });
      let indices = D.surfaces.map((s, i) => i).filter((i) => !wanted || D.surfaces[i].class === wanted);
      const selected = state.params.surface ? parseInt(state.params.surface, 16) : null;
      if (selected !== null && P.surfaceAt.has(selected)) {
        // The surface asked for comes first, so it is drawn whatever the page.
        const at = P.surfaceAt.get(selected);
        indices = [at, ...indices.filter((i) => i !== at)];
      }
      main.append(Q.el('h2', {}, 'Surfaces'),
        Q.el('div', { class: 'toolbar' }, Q.el('label', { for: 'class-filter' }, 'Class'), select,
          Q.el('span', { class: 'gallery-count' }, `${Q.count(indices.length)} surfaces`)),
        ...(indices.length === 0 ? [Q.el('p', { class: 'hint' }, 'No surface of this class.')] : P.cardList(indices)));
      if (selected !== null) {
        const card = main.querySelector('#surface-' + Q.hex(selected, 8));
        if (card) card.classList.add('selected');
      }
      Q.setState(main, 'surfaces', 'ready');
      return { ready: Promise.resolve() };
    },
  };
})(window.Quillfen);
