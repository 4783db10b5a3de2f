// The views of the diff's page: the overview with the totals of each level, the map of
// the landblocks that changed, the surfaces before and after, the listed landblocks and
// one landblock with its surfaces. Everything comes from diff-data.js.
'use strict';

(function (Q) {
  const D = window.quillfenDiff;
  Q.diff = D;
  if (!D) return;

  const CHANGE_CLASSES = ['added', 'removed', 'changed', 'unchanged'];
  const SURFACE_CLASSES = ['added', 'removed', 'changed', 'repacked', 'now-failing', 'fixed', 'unchanged'];
  const PAGE = 200;  // change cards drawn at a time

  // The landblocks' lists are compact ascending lists (see diff_page.hpp): each number in
  // groups of 5 bits from DIGITS, lowest first, 32 added while more groups follow; the
  // first number as it is, each further one as its distance from the one before less one.
  const DIGITS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  function ascending(text) {
    const out = [];
    let value = 0;
    let shift = 0;
    for (let at = 0; at < text.length; ++at) {
      const digit = DIGITS.indexOf(text[at]);
      if (digit < 0) throw new Error('diff-data.js holds a list this page cannot read');
      value += (digit & 31) * 2 ** shift;
      shift += 5;
      if (digit < 32) {
        out.push(out.length === 0 ? value : out[out.length - 1] + value + 1);
        value = 0;
        shift = 0;
      }
    }
    return out;
  }
  const landblockIds = ascending(D.landblock_surface_ids);
  const idsOf = (text) => ascending(text).map((i) => landblockIds[i]);
  // A listed landblock with its lists read: gained, lost and its kept surfaces by class.
  const landblockLists = (l) => {
    const surfaces = {};
    for (const [c, text] of Object.entries(l.surfaces)) surfaces[c] = idsOf(text);
    return { gained: idsOf(l.gained), lost: idsOf(l.lost), surfaces };
  };

  // The listed surfaces by id, and the listed landblocks by key.
  const surfaceAt = new Map(D.surfaces.map((s, i) => [s.did, i]));
  const landblockAt = new Map(D.landblocks.map((l, i) => [l.key, i]));

  const tag = (name) => Q.el('span', { class: 'class-tag', 'data-class': name }, name);
  const surfaceLink = (id) => (surfaceAt.has(id)
    ? Q.el('a', { class: 'mono', href: '#surfaces&surface=' + Q.hex(id, 8) }, Q.surfaceText(id))
    : Q.el('span', { class: 'mono' }, Q.surfaceText(id)));

  // Thumbnail number `n` as an element `scale` times its sampled size.
  function thumb(n, scale, label) {
    const T = D.thumbnails;
    if (n < 0) return Q.el('div', { class: 'no-image' }, label);
    const within = n % T.per_atlas;
    const cell = T.cell * scale;
    const x = (within % T.columns) * cell + T.gutter * scale;
    const y = Math.floor(within / T.columns) * cell + T.gutter * scale;
    const size = T.edge * scale;
    const atlas = T.atlases[Math.floor(n / T.per_atlas)];
    return Q.el('div', {
      class: 'thumb', role: 'img', 'aria-label': label,
      style: `background-image:url("${atlas}");background-size:${T.columns * cell}px auto;` +
        `background-position:-${x}px -${y}px;width:${size}px;height:${size}px`,
    });
  }

  function side(record) {
    if (record === null) return { text: 'not reached' };
    if (record.reason !== undefined) return { reason: record.reason };
    return { record };
  }

  const ROWS = [
    ['Category', (r) => r.category],
    ['Size', (r) => `${r.width}\u00d7${r.height}${r.solid ? ' (solid colour)' : ''}`],
    ['Surface type', (r) => '0x' + r.surface_type.toString(16).toUpperCase()],
    ['Mean RGB', (r) => r.mean_rgb.map(Q.stat).join(', ')],
    ['Luminance', (r) => Q.stat(r.luminance)],
    ['Variance', (r) => Q.stat(r.variance)],
    ['Hue', (r) => Q.stat(r.dominant_hue)],
    ['Saturation', (r) => Q.stat(r.saturation)],
  ];

  // The statistics of both sides, a row each, the values that differ in bold.
  function comparison(surface) {
    const before = side(surface.old);
    const after = side(surface.new);
    const cell = (s, row) => {
      if (s.record) return row[1](s.record);
      if (row[0] !== 'Category') return '';
      return s.reason !== undefined ? Q.el('span', { class: 'reason' }, s.reason) : Q.el('span', { class: 'hint' }, s.text);
    };
    const rows = ROWS.map((row) => {
      const a = cell(before, row);
      const b = cell(after, row);
      const differs = typeof a === 'string' && typeof b === 'string' && a !== b && a !== '' && b !== '';
      if (a === '' && b === '') return null;
      return Q.el('tr', {}, Q.el('th', {}, row[0]), Q.el('td', { class: differs ? 'differs' : null }, a),
        Q.el('td', { class: differs ? 'differs' : null }, b));
    });
    return Q.el('table', { class: 'compare' },
      Q.el('thead', {}, Q.el('tr', {}, Q.el('th', {}), Q.el('th', {}, 'Before'), Q.el('th', {}, 'After'))),
      Q.el('tbody', {}, rows));
  }

  // One listed surface: its id and class, both thumbnails side by side, its statistics.
  function changeCard(index) {
    const s = D.surfaces[index];
    const psnr = s.psnr === null ? null : `PSNR ${Q.stat(s.psnr)} dB`;
    return Q.el('article', { class: 'change', id: 'surface-' + Q.hex(s.did, 8), 'data-surface': Q.hex(s.did, 8),
      'data-class': s.class },
    Q.el('header', {}, surfaceLink(s.did), tag(s.class), psnr && Q.el('span', { class: 'hint' }, psnr)),
    Q.el('div', { class: 'pair' },
      Q.el('figure', {}, thumb(s.thumbs[0], 2, s.old === null ? 'not reached' : 'no image'),
        Q.el('figcaption', {}, 'Before')),
      Q.el('figure', {}, thumb(s.thumbs[1], 2, s.new === null ? 'not reached' : 'no image'),
        Q.el('figcaption', {}, 'After'))),
    comparison(s));
  }

  // Cards for `indices`, PAGE at a time with a button for more.
  function cardList(indices) {
    const list = Q.el('div', { class: 'changes' });
    const more = Q.el('button', { class: 'more', type: 'button' });
    let shown = 0;
    const showMore = () => {
      const next = Math.min(indices.length, shown + PAGE);
      list.append(...indices.slice(shown, next).map(changeCard));
      shown = next;
      more.hidden = shown >= indices.length;
      more.textContent = `Show ${Math.min(PAGE, indices.length - shown)} more of ${Q.count(indices.length - shown)}`;
    };
    more.addEventListener('click', showMore);
    showMore();
    return [list, more];
  }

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

  Q.views.surfaces = {
    create(main, state) {
      Q.setState(main, 'surfaces', 'loading');
      const wanted = state.params.class || '';
      const select = Q.el('select', { id: 'class-filter' }, Q.el('option', { value: '' }, 'every class'),
        SURFACE_CLASSES.filter((c) => c !== 'unchanged').map((c) =>
          Q.el('option', { value: c, selected: c === wanted }, `${c} (${Q.count(D.surface_counts[c])})`)));
      select.addEventListener('change', () => { location.hash = Q.makeHash('surfaces', null, { class: select.value }); });
      let indices = D.surfaces.map((s, i) => i).filter((i) => !wanted || D.surfaces[i].class === wanted);
      const selected = state.params.surface ? parseInt(state.params.surface, 16) : null;
      if (selected !== null && surfaceAt.has(selected)) {
        // The surface asked for comes first, so it is drawn whatever the page.
        const at = surfaceAt.get(selected);
        indices = [at, ...indices.filter((i) => i !== at)];
      }
      main.append(Q.el('h2', {}, 'Surfaces'),
        Q.el('div', { class: 'toolbar' }, Q.el('label', { for: 'class-filter' }, 'Class'), select,
          Q.el('span', { class: 'gallery-count' }, `${Q.count(indices.length)} surfaces`)),
        ...(indices.length === 0 ? [Q.el('p', { class: 'hint' }, 'No surface of this class.')] : cardList(indices)));
      if (selected !== null) {
        const card = main.querySelector('#surface-' + Q.hex(selected, 8));
        if (card) card.classList.add('selected');
      }
      Q.setState(main, 'surfaces', 'ready');
      return { ready: Promise.resolve() };
    },
  };

  Q.views.landblocks = {
    create(main, state) {
      Q.setState(main, 'landblocks', 'loading');
      const wanted = state.params.class || '';
      const rows = D.landblocks.filter((l) => !wanted || l.class === wanted);
      const lists = new Map();
      const listsOf = (l) => {
        if (!lists.has(l.key)) lists.set(l.key, landblockLists(l));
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
            Q.el('td', {}, tag(l.class)), Q.el('td', {}, dominant(l)), Q.el('td', {}, Q.count(listsOf(l).gained.length)),
            Q.el('td', {}, Q.count(listsOf(l).lost.length)), Q.el('td', {}, Q.count(listed(l))))))),
        rows.length > 5000 && Q.el('p', { class: 'hint' }, 'The first 5,000 are shown; diff.json lists them all.'));
      Q.setState(main, 'landblocks', 'ready');
      return { ready: Promise.resolve() };
    },
  };

  Q.views.landblock = {
    create(main, state) {
      Q.setState(main, 'landblock', 'loading');
      const key = Q.parseKey(state.arg);
      main.append(Q.el('h2', {}, key === null ? 'No such landblock' : 'Landblock ' + Q.keyText(key)));
      const at = key === null ? undefined : landblockAt.get(key);
      if (at === undefined) {
        main.append(Q.el('p', { class: 'summary' }, key === null ? 'Type a key such as A9B4.'
          : 'Unchanged, or in neither world: the diff lists only the landblocks that changed.'));
        Q.setState(main, 'landblock', 'ready');
        return { ready: Promise.resolve() };
      }
      const l = { ...D.landblocks[at], ...landblockLists(D.landblocks[at]) };
      const ids = (list) => (list.length === 0 ? Q.el('span', { class: 'hint' }, 'none')
        : Q.el('ul', { class: 'links' }, list.map((id) => Q.el('li', {}, surfaceLink(id)))));
      main.append(Q.el('dl', { class: 'facts' },
        Q.el('dt', {}, 'Class'), Q.el('dd', {}, tag(l.class)),
        Q.el('dt', {}, 'Dominant category'), Q.el('dd', {}, `${l.dominant[0] || 'none'} \u2192 ${l.dominant[1] || 'none'}`),
        Q.el('dt', {}, `Gained (${l.gained.length})`), Q.el('dd', {}, ids(l.gained)),
        Q.el('dt', {}, `Lost (${l.lost.length})`), Q.el('dd', {}, ids(l.lost))));
      // The surfaces it keeps, by class; then those it gained or lost that the diff lists.
      for (const c of SURFACE_CLASSES) {
        const list = l.surfaces[c];
        if (!list || list.length === 0) continue;
        main.append(Q.el('section', { class: 'group', 'data-class': c },
          Q.el('h3', {}, tag(c), `${Q.count(list.length)} surfaces it keeps`),
          cardList(list.filter((id) => surfaceAt.has(id)).map((id) => surfaceAt.get(id)))));
      }
      const moved = [...l.gained, ...l.lost].filter((id) => surfaceAt.has(id)).sort((a, b) => a - b);
      if (moved.length > 0) {
        main.append(Q.el('section', { class: 'group', 'data-class': 'moved' },
          Q.el('h3', {}, `${Q.count(moved.length)} surfaces it gained or lost that the diff lists`),
          cardList(moved.map((id) => surfaceAt.get(id)))));
      }
      Q.setState(main, 'landblock', 'ready');
      return { ready: Promise.resolve() };
    },
  };

  Q.views.map = {
    create(main) {
      Q.setState(main, 'map', 'loading');
      const M = D.map;
      const scale = 3;
      const image = Q.el('img', { class: 'map', src: M.image, width: M.cells * scale, height: M.cells * scale,
        alt: 'The landblocks of both worlds, coloured by what happened to them' });
      const info = Q.el('div', { class: 'map-info' }, Q.el('p', { class: 'hint' },
        'Point at a landblock to see it; click one that changed to open it.'));
      const keyAt = (event) => {
        const box = image.getBoundingClientRect();
        const x = Math.floor((event.clientX - box.left) / box.width * M.cells);
        const y = Math.floor((event.clientY - box.top) / box.height * M.cells);
        if (x < 0 || y < 0 || x >= M.cells || y >= M.cells) return null;
        return (x << 8) | (M.cells - 1 - y);
      };
      image.addEventListener('mousemove', (event) => {
        const key = keyAt(event);
        if (key === null) return;
        const at = landblockAt.get(key);
        info.replaceChildren(Q.el('h3', {}, Q.keyText(key)),
          at === undefined ? Q.el('p', { class: 'hint' }, 'unchanged, or in neither world') : tag(D.landblocks[at].class));
      });
      image.addEventListener('click', (event) => {
        const key = keyAt(event);
        if (key !== null && landblockAt.has(key)) location.hash = Q.landblockHash(key);
      });
      main.append(Q.el('h2', {}, 'Map of the changes'),
        Q.el('div', { class: 'map-layout' }, Q.el('div', { class: 'map-frame' }, image),
          Q.el('div', { class: 'map-side' }, info, Q.el('ul', { class: 'legend' },
            CHANGE_CLASSES.map((c) => Q.el('li', {}, Q.el('span', { class: 'swatch', style: `background:${M.colours[c]}` }),
              `${c} (${Q.count(D.landblock_counts[c])})`))))));
      Q.setState(main, 'map', 'ready');
      return { ready: image.decode().catch(() => {}) };
    },
  };
})(window.Quillfen);
