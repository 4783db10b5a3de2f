// The surface gallery: every decoded surface as a labelled thumbnail, filtered by
// category, searched by id and sorted by id, luminance, saturation or hue. As many
// columns as the width allows, spread over it; only the rows in sight (and two either
// side) exist as elements, so a world of twelve thousand surfaces scrolls with a hundred
// or so. Selecting a surface (a click, or the arrow keys in the focused gallery) shows it
// in the side panel (surface_detail.js).
'use strict';

(function (Q) {
  const CELL_WIDTH = 124;   // the narrowest a column may be: a card and its margins
  const CARD_WIDTH = 116;
  const CELL_HEIGHT = 150;
  const OVERSCAN_ROWS = 2;
  const SORTS = [
    ['id', 'Id', null],
    ['luminance', 'Luminance', 'luminance'],
    ['saturation', 'Saturation', 'saturation'],
    ['hue', 'Hue', 'dominant_hue'],
  ];

  let hexIds = null;  // each surface's id as 8 hex digits, made on the first search

  // The search text as hex digits to look for, '' for none, or null when it cannot match.
  function searchTerm(text) {
    const term = text.trim().replace(/^0x/i, '').toUpperCase();
    return /^[0-9A-F]*$/.test(term) ? term : null;
  }

  function matching(settings) {
    const S = Q.report.surfaces;
    const category = settings.category ? Q.categoryIndex(settings.category) : -1;
    const term = searchTerm(settings.search);
    if (term && !hexIds) hexIds = S.id.map((id) => Q.hex(id, 8));
    const shown = [];
    if (term === null) return shown;
    const unreachedOnly = settings.reach === 'none';
    for (let i = 0; i < S.id.length; ++i) {
      if (S.category[i] < 0) continue;
      // The surfaces no landblock reaches (from a check) are shown only behind their filter.
      if (Q.isUnreached && Q.isUnreached(i) !== unreachedOnly) continue;
      if (category >= 0 && S.category[i] !== category) continue;
      if (term && !hexIds[i].includes(term)) continue;
      shown.push(i);
    }
    const sort = SORTS.find(([name]) => name === settings.sort);
    const column = sort && sort[2] ? S[sort[2]] : null;
    if (column) {
      // Ascending, values that are not numbers last, ties in id order.
      const key = (i) => (column[i] === null ? Infinity : column[i]);
      shown.sort((a, b) => key(a) - key(b) || a - b);
    }
    return shown;
  }

  Q.views.gallery = {
    create(root, state) {
      const R = Q.report;
      const S = R.surfaces;
      const settings = { category: '', sort: 'id', search: '', surface: '', reach: '' };
      let shown = [];
      let drawn = null;
      let pending = false;

      const categorySelect = Q.el('select', { id: 'gallery-category' },
        Q.el('option', { value: '' }, `All categories (${Q.count(R.decoded)})`),
        Object.entries(R.category_counts).map(([name, count]) =>
          Q.el('option', { value: name }, `${name} (${Q.count(count)})`)));
      const reachSelect = Q.unreachedCount > 0 && Q.el('select', { id: 'gallery-reach' },
        Q.el('option', { value: '' }, 'Reached by a landblock'),
        Q.el('option', { value: 'none' }, `Reached by no landblock (${Q.count(Q.unreachedCount)})`));
      const sortSelect = Q.el('select', { id: 'gallery-sort' },
        SORTS.map(([name, label]) => Q.el('option', { value: name }, label)));
      const searchInput = Q.el('input', {
        id: 'gallery-search', type: 'search', placeholder: 'e.g. 08000100', spellcheck: 'false', autocomplete: 'off',
      });
      const countText = Q.el('span', { class: 'gallery-count', 'aria-live': 'polite' });
      const space = Q.el('div', { class: 'gallery-space' });
      const scroller = Q.el('div', {
        class: 'gallery-scroll', tabindex: '0', 'aria-label': 'Surfaces: the arrow keys, Page Up, Page Down, Home and End choose one',
      }, space);
      const aside = Q.el('aside', { class: 'detail' }, Q.el('p', { class: 'hint' }, 'Select a surface.'));

      function columns() { return Math.max(1, Math.floor(scroller.clientWidth / CELL_WIDTH)); }

      function drawVisible() {
        pending = false;
        const perRow = columns();
        const cellWidth = Math.max(CELL_WIDTH, scroller.clientWidth / perRow);
        const inset = Math.floor((cellWidth - CARD_WIDTH) / 2) - 4;  // the card's own margin is 4
        const rows = Math.ceil(shown.length / perRow);
        space.style.height = `${rows * CELL_HEIGHT}px`;
        const first = Math.max(0, Math.floor(scroller.scrollTop / CELL_HEIGHT) - OVERSCAN_ROWS);
        const last = Math.min(rows - 1, Math.floor((scroller.scrollTop + scroller.clientHeight) / CELL_HEIGHT) + OVERSCAN_ROWS);
        const key = `${first}:${last}:${perRow}:${cellWidth}`;
        if (drawn === key) return;
        drawn = key;
        const cards = [];
        for (let at = first * perRow; at < Math.min(shown.length, (last + 1) * perRow); ++at) {
          const surface = shown[at];
          const card = Q.surfaceCard(surface, false);
          card.tabIndex = -1;  // the gallery takes the focus as a whole: the arrows choose
          card.style.left = `${Math.round((at % perRow) * cellWidth) + inset}px`;
          card.style.top = `${Math.floor(at / perRow) * CELL_HEIGHT}px`;
          if (Q.hex(S.id[surface], 8) === settings.surface) card.classList.add('selected');
          cards.push(card);
        }
        space.replaceChildren(...cards);
      }

      function schedule() {
        if (pending) return;
        pending = true;
        requestAnimationFrame(drawVisible);
      }

      function saveHash() {
        history.replaceState(null, '', Q.makeHash('gallery', null, settings));
      }

      function scrollToSelected() {
        const id = parseInt(settings.surface, 16);
        const at = shown.findIndex((surface) => S.id[surface] === id);
        if (at < 0) return;
        const top = Math.floor(at / columns()) * CELL_HEIGHT;
        if (top < scroller.scrollTop || top + CELL_HEIGHT > scroller.scrollTop + scroller.clientHeight) {
          scroller.scrollTop = Math.max(0, top - CELL_HEIGHT);
        }
      }

      function showDetail() {
        if (!settings.surface) {
          aside.replaceChildren(Q.el('p', { class: 'hint' }, 'Select a surface.'));
          return Promise.resolve();
        }
        const surface = /^[0-9A-F]{1,8}$/i.test(settings.surface) ? Q.findSurface(parseInt(settings.surface, 16)) : -1;
        if (surface < 0) {
          aside.replaceChildren(Q.el('p', { class: 'error' }, `No surface 0x${settings.surface} in this world.`));
          return Promise.resolve();
        }
        return Q.showSurfaceDetail(surface, aside);
      }

      // Selects the surface at position `at` of those shown, as a click on its card does.
      function select(at) {
        if (shown.length === 0) return;
        const surface = shown[Math.min(shown.length - 1, Math.max(0, at))];
        settings.surface = Q.hex(S.id[surface], 8);
        saveHash();
        drawn = null;
        scrollToSelected();
        drawVisible();
        showDetail();
      }

      function selectedAt() {
        const id = parseInt(settings.surface, 16);
        return settings.surface ? shown.findIndex((surface) => S.id[surface] === id) : -1;
      }

      function onKey(event) {
        if (event.altKey || event.ctrlKey || event.metaKey) return;
        const perRow = columns();
        const page = Math.max(1, Math.floor(scroller.clientHeight / CELL_HEIGHT)) * perRow;
        const at = selectedAt();
        const moves = {
          ArrowLeft: -1, ArrowRight: 1, ArrowUp: -perRow, ArrowDown: perRow, PageUp: -page, PageDown: page,
        };
        if (event.key in moves) select(at < 0 ? 0 : at + moves[event.key]);
        else if (event.key === 'Home') select(0);
        else if (event.key === 'End') select(shown.length - 1);
        else return;
        event.preventDefault();
      }

      function filter() {
        shown = matching(settings);
        const term = searchTerm(settings.search);
        countText.textContent = term === null
          ? 'Search by hexadecimal id'
          : `${Q.count(shown.length)} of ${settings.reach === 'none'
            ? `${Q.count(Q.unreachedCount)} decoded surfaces reached by no landblock`
            : `${Q.count(R.decoded)} decoded surfaces`}`;
        space.dataset.count = String(shown.length);
        drawn = null;
        scroller.scrollTop = 0;
        drawVisible();
      }

      function apply(next) {
        settings.category = Q.categoryIndex(next.category) >= 0 ? next.category : '';
        settings.sort = SORTS.some(([name]) => name === next.sort) ? next.sort : 'id';
        settings.search = next.search || '';
        settings.surface = (next.surface || '').toUpperCase().replace(/^0X/, '');
        settings.reach = reachSelect && next.reach === 'none' ? 'none' : '';
        if (reachSelect) reachSelect.value = settings.reach;
        categorySelect.value = settings.category;
        sortSelect.value = settings.sort;
        if (searchInput.value !== settings.search) searchInput.value = settings.search;
        filter();
        scrollToSelected();
        drawVisible();
        return showDetail();
      }

      categorySelect.addEventListener('change', () => { settings.category = categorySelect.value; saveHash(); filter(); });
      sortSelect.addEventListener('change', () => { settings.sort = sortSelect.value; saveHash(); filter(); });
      if (reachSelect) reachSelect.addEventListener('change', () => { settings.reach = reachSelect.value; saveHash(); filter(); });
      searchInput.addEventListener('input', () => { settings.search = searchInput.value; saveHash(); filter(); });
      scroller.addEventListener('scroll', schedule);
      scroller.addEventListener('keydown', onKey);
      space.addEventListener('click', (event) => {
        const card = event.target.closest('.card');
        if (!card) return;
        event.preventDefault();
        settings.surface = card.dataset.surface;
        saveHash();
        for (const other of space.querySelectorAll('.card.selected')) other.classList.remove('selected');
        card.classList.add('selected');
        showDetail();
      });
      // The columns follow the gallery's width, whatever changes it.
      const resizeObserver = new ResizeObserver(() => { drawn = null; schedule(); });
      resizeObserver.observe(scroller);

      root.append(
        Q.el('h2', {}, 'Surfaces'),
        Q.el('div', { class: 'toolbar' },
          Q.el('label', { for: 'gallery-category' }, 'Category'), categorySelect,
          reachSelect && Q.el('label', { for: 'gallery-reach' }, 'Reach'), reachSelect,
          Q.el('label', { for: 'gallery-sort' }, 'Sort by'), sortSelect,
          Q.el('label', { for: 'gallery-search' }, 'Id'), searchInput,
          countText,
          R.failed > 0 && Q.el('a', { href: '#warnings', class: 'hint' }, `${Q.count(R.failed)} failed: see Warnings`)),
        Q.el('div', { class: 'gallery' }, scroller, aside));
      Q.setState(root, 'gallery', 'loading');
      // The scroller has its size only once it is in the document.
      const ready = Promise.resolve().then(() => apply(state.params)).then(() => Q.setState(root, 'gallery', 'ready'));
      return {
        ready,
        update(next) {
          Q.setState(root, 'gallery', 'loading');
          return apply(next.params).then(() => Q.setState(root, 'gallery', 'ready'));
        },
        dispose() { resizeObserver.disconnect(); },
      };
    },
  };
})(window.Quillfen);
