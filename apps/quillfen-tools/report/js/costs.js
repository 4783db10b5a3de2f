// What the landblocks cost (report-costs.js, format 1, after --costs): the Costs view with
// the world's totals, a map coloured by texture memory on a logarithmic scale, the
// landblocks as a table sorted by any column, and a treemap of the portal DAT's bytes by
// type and, within Textures, by format; and each landblock's costs for its own view.
'use strict';

(function (Q) {
  const C = window.quillfenCosts;
  Q.costsData = C && C.format_version === 2 ? C : null;
  const D = Q.costsData ? Q.costsData.costs : null;

  const BUTTON_ZOOM = 1.5;
  const NONE = [48, 51, 60];          // no texture memory, or not measured
  const LOW = [40, 70, 140];          // the least texture memory of a landblock
  const HIGH = [250, 220, 70];        // the most
  const TREEMAP_HEIGHT = 420;

  const keyOf = (text) => parseInt(text, 16);
  const rowByKey = new Map();
  if (D) D.landblocks.forEach((row, i) => rowByKey.set(keyOf(row.landblock), i));

  // Bytes in KiB and MiB, with the exact count for a title.
  Q.bytesText = (n) => {
    if (n < 1024) return `${Q.count(n)} B`;
    if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KiB`;
    if (n < 1024 * 1024 * 1024) return `${(n / (1024 * 1024)).toFixed(1)} MiB`;
    return `${(n / (1024 * 1024 * 1024)).toFixed(2)} GiB`;
  };
  const bytesCell = (n) => Q.el('td', { class: 'number', title: `${Q.count(n)} bytes` }, Q.bytesText(n));
  const countCell = (n) => Q.el('td', { class: 'number' }, Q.count(n));

  // The table's columns: what each shows and how it sorts.
  const COLUMNS = [
    { name: 'landblock', label: 'Landblock', value: (r) => keyOf(r.landblock) },
    { name: 'cell_files', label: 'Cell files', value: (r) => r.cell_files, bytes: false },
    { name: 'cell_bytes', label: 'Cell bytes', value: (r) => r.cell_bytes, bytes: true },
    { name: 'portal_files', label: 'Portal files', value: (r) => r.portal_files, bytes: false },
    { name: 'portal_bytes', label: 'Portal bytes', value: (r) => r.portal_bytes, bytes: true },
    { name: 'texture_memory', label: 'Texture memory', value: (r) => r.texture_memory, bytes: true },
    { name: 'exclusive_texture_memory', label: 'Exclusive', value: (r) => r.exclusive_texture_memory, bytes: true },
    { name: 'models', label: 'Models', value: (r) => r.models, bytes: false },
    { name: 'placements', label: 'Placements', value: (r) => r.placements, bytes: false },
    { name: 'triangles', label: 'Triangles', value: (r) => r.triangles, bytes: false },
    { name: 'failed_textures', label: 'Failed textures', value: (r) => r.failed_textures.length, bytes: false },
  ];

  // --- The map ------------------------------------------------------------------------

  function memoryRange() {
    let low = Infinity;
    let high = 0;
    for (const row of D.landblocks) {
      if (row.texture_memory === 0) continue;
      low = Math.min(low, row.texture_memory);
      high = Math.max(high, row.texture_memory);
    }
    return high === 0 ? null : { low, high };
  }

  // The colour of `memory` between the range's ends, on a logarithmic scale.
  function colourOf(memory, range) {
    if (memory === 0 || range === null) return NONE;
    const span = Math.log(range.high) - Math.log(range.low);
    const t = span > 0 ? (Math.log(memory) - Math.log(range.low)) / span : 1;
    return LOW.map((low, i) => Math.round(low + (HIGH[i] - low) * t));
  }
  const css = (rgb) => `rgb(${rgb.join(',')})`;

  // The map picture, a pixel a landblock as the other maps have it, as a data: URL.
  function mapImage(range) {
    const cells = Q.report.map.cells;
    const canvas = Q.el('canvas', { width: String(cells), height: String(cells) });
    const context = canvas.getContext('2d');
    const pixels = context.createImageData(cells, cells);
    for (let i = 0; i < cells * cells; ++i) pixels.data.set([...NONE, 255], i * 4);
    for (const row of D.landblocks) {
      const cell = Q.keyCell(keyOf(row.landblock));
      pixels.data.set([...colourOf(row.texture_memory, range), 255], (cell.y * cells + cell.x) * 4);
    }
    context.putImageData(pixels, 0, 0);
    return Q.el('img', { src: canvas.toDataURL('image/png'), alt: '' });
  }

  function legend(range) {
    if (range === null) return Q.el('p', { class: 'hint' }, 'No landblock decodes a texture.');
    const stops = [0, 0.25, 0.5, 0.75, 1].map((t) => css(LOW.map((low, i) => Math.round(low + (HIGH[i] - low) * t))));
    return Q.el('div', { class: 'costs-legend' },
      Q.el('div', { class: 'costs-ramp', style: `background:linear-gradient(to right, ${stops.join(', ')})` }),
      Q.el('div', { class: 'costs-ramp-labels' },
        Q.el('span', {}, Q.bytesText(range.low)), Q.el('span', {}, 'logarithmic'), Q.el('span', {}, Q.bytesText(range.high))),
      Q.el('ul', { class: 'legend' },
        Q.el('li', {}, Q.el('span', { class: 'swatch', style: `background:${css(NONE)}` }), 'no texture memory, or not measured')));
  }

  function describe(key) {
    const i = rowByKey.get(key);
    if (i === undefined) return [Q.el('p', {}, `${Q.keyText(key)}: not measured`)];
    const row = D.landblocks[i];
    return [Q.el('p', {}, Q.el('a', { href: Q.landblockHash(key) }, Q.keyText(key))),
      Q.el('p', {}, `texture memory ${Q.bytesText(row.texture_memory)}, ` +
        `${Q.bytesText(row.exclusive_texture_memory)} of it its own`)];
  }

  function mapSection() {
    const range = memoryRange();
    const image = mapImage(range);
    const canvas = Q.el('canvas', {
      class: 'map costs-map', tabindex: '0', 'data-map': 'costs', role: 'img',
      'aria-label': 'Texture memory of each landblock: arrow keys pan, + and - zoom, 0 fits, Enter opens the landblock at the centre',
    });
    const info = Q.el('aside', { class: 'map-info', 'aria-live': 'polite' }, Q.el('p', { class: 'hint' }, 'Point at a landblock.'));
    let mapView = null;
    const button = (text, title, action) => Q.el('button', {
      type: 'button', class: 'button', title, 'aria-label': title, onclick: () => { action(); },
    }, text);
    const section = Q.el('section', { class: 'group costs-map-section' },
      Q.el('h3', {}, 'Texture memory on the map'),
      Q.el('div', { class: 'map-toolbar' },
        Q.el('div', { class: 'toggle', role: 'group', 'aria-label': 'Zoom' },
          button('\u2212', 'Zoom out (-)', () => mapView.zoomAt(1 / BUTTON_ZOOM)),
          button('+', 'Zoom in (+)', () => mapView.zoomAt(BUTTON_ZOOM)),
          button('Fit', 'Fit the audited landblocks (0)', () => mapView.fit())),
        Q.el('span', { class: 'hint' }, 'Wheel or pinch to zoom, drag to pan.')),
      Q.el('div', { class: 'map-layout' },
        Q.el('div', { class: 'map-frame' }, canvas),
        Q.el('div', { class: 'map-side' }, info, legend(range))));
    mapView = new Q.MapView(canvas, image, {
      interactive: true,
      onPoint(key) { info.replaceChildren(...(key === null ? [Q.el('p', { class: 'hint' }, 'Point at a landblock.')] : describe(key))); },
      onOpen(key) { if (key !== null) location.hash = Q.landblockHash(key); },
    });
    return { section, mapView };
  }

  // --- The table ----------------------------------------------------------------------

  function tableSection(state) {
    const column = COLUMNS.find((c) => c.name === state.params.sort) || COLUMNS.find((c) => c.name === 'texture_memory');
    let sort = { column, descending: state.params.order !== 'asc' };
    const body = Q.el('tbody');
    const heads = COLUMNS.map((c) => Q.el('th', { scope: 'col', 'data-column': c.name },
      Q.el('button', { type: 'button', class: 'sort', onclick: () => sortBy(c) }, c.label)));
    function draw() {
      const rows = [...D.landblocks];
      const value = sort.column.value;
      rows.sort((a, b) => (value(a) - value(b)) * (sort.descending ? -1 : 1) || keyOf(a.landblock) - keyOf(b.landblock));
      body.replaceChildren(...rows.map((r) => Q.el('tr', { 'data-landblock': Q.hex(keyOf(r.landblock), 4) },
        Q.el('td', {}, Q.el('a', { href: Q.landblockHash(keyOf(r.landblock)) }, Q.keyText(keyOf(r.landblock)))),
        ...COLUMNS.slice(1).map((c) => (c.bytes ? bytesCell(c.value(r)) : countCell(c.value(r)))))));
      heads.forEach((th, i) => {
        const sorted = COLUMNS[i] === sort.column;
        th.setAttribute('aria-sort', sorted ? (sort.descending ? 'descending' : 'ascending') : 'none');
      });
    }
    function sortBy(c) {
      sort = { column: c, descending: sort.column === c ? !sort.descending : c.name !== 'landblock' };
      history.replaceState(null, '', Q.makeHash('costs', null, { sort: c.name, order: sort.descending ? 'desc' : 'asc' }));
      draw();
    }
    draw();
    return Q.el('section', { class: 'group' },
      Q.el('h3', {}, `Landblocks (${Q.count(D.landblocks.length)})`),
      Q.el('p', { class: 'hint' }, 'Select a column\u2019s name to sort by it; again to reverse.'),
      Q.el('div', { class: 'costs-table-frame' },
        Q.el('table', { class: 'failures costs-table' }, Q.el('thead', {}, Q.el('tr', {}, heads)), body)));
  }

  // --- The treemap --------------------------------------------------------------------

  // The portal DAT's bytes: a node a type, and within Textures a node a format.
  function portalTree() {
    const portal = D.by_type.portal;
    const children = [];
    for (const [type, totals] of Object.entries(portal ? portal.types : {})) {
      if (type === 'Texture' && Q.costsData.texture_formats.length > 0) {
        children.push({ name: type, children: Q.costsData.texture_formats.map((f) => ({ name: f.format, value: f.bytes })) });
      } else {
        children.push({ name: type, value: totals.bytes });
      }
    }
    return { name: 'portal DAT', children };
  }

  const PALETTE = ['#4e79a7', '#f28e2b', '#e15759', '#76b7b2', '#59a14f', '#edc948', '#b07aa1', '#ff9da7', '#9c755f', '#bab0ac'];

  function treemapSection() {
    const section = Q.el('section', { class: 'group costs-treemap-section' }, Q.el('h3', {}, 'The portal DAT\u2019s bytes'));
    const layout = window.QuillfenTreemapLayout;
    if (!layout) {
      section.append(Q.el('p', { class: 'hint', 'data-treemap': 'unavailable' },
        'The treemap is not in this build of quillfen-world-audit: it was built without Node and npm.'));
      return { section, draw() {} };
    }
    const frame = Q.el('div', { class: 'costs-treemap' });
    section.append(frame, Q.el('p', { class: 'hint' }, 'Each rectangle\u2019s area is its stored bytes; Textures are split by format.'));
    const tree = portalTree();
    const colours = new Map(tree.children.map((child, i) => [child.name, PALETTE[i % PALETTE.length]]));
    function draw() {
      const width = Math.max(200, frame.clientWidth);
      const nodes = layout.layout(tree, width, TREEMAP_HEIGHT, 2);
      const svg = Q.svg('svg', { width: String(width), height: String(TREEMAP_HEIGHT), role: 'img', 'aria-label': 'Treemap of the portal DAT\u2019s bytes' });
      for (const node of nodes) {
        if (node.depth === 0) continue;
        const w = node.x1 - node.x0;
        const h = node.y1 - node.y0;
        if (w <= 0 || h <= 0) continue;
        const name = node.path.slice(1).join(' / ');
        const rect = Q.svg('rect', {
          x: String(node.x0), y: String(node.y0), width: String(w), height: String(h),
          fill: colours.get(node.path[1]), 'fill-opacity': node.leaf ? (node.depth > 1 ? '0.75' : '1') : '0.35',
          stroke: '#1d1f25', 'data-node': name,
        }, Q.svg('title', {}, `${name}: ${Q.bytesText(node.value)} (${Q.count(node.value)} bytes)`));
        svg.append(rect);
        if (w > 60 && h > 14) {
          svg.append(Q.svg('text', { x: String(node.x0 + 4), y: String(node.y0 + (node.leaf ? 12 : 10)),
            class: node.leaf ? 'treemap-label' : 'treemap-label treemap-parent' },
            `${node.name} ${Q.bytesText(node.value)}`));
        }
      }
      frame.replaceChildren(svg);
    }
    return { section, draw };
  }

  // --- The view -----------------------------------------------------------------------

  function totals() {
    const T = D.totals;
    const item = (label, text) => [Q.el('dt', {}, label), Q.el('dd', {}, text)];
    return Q.el('dl', { class: 'costs-totals' },
      ...item('Landblocks', Q.count(T.landblocks)),
      ...item('Cell files', `${Q.count(T.cell_files)} (${Q.bytesText(T.cell_bytes)})`),
      ...item('Portal files reached', `${Q.count(T.portal_files)} (${Q.bytesText(T.portal_bytes)})`),
      ...item('Textures decoded', `${Q.count(T.textures)}, ${Q.count(T.failed_textures)} failed`),
      ...item('Texture memory', Q.bytesText(T.texture_memory)),
      ...item('Models', Q.count(T.models)),
      ...item('Placements', Q.count(T.placements)),
      ...item('Triangles drawn', Q.count(T.triangles)));
  }

  Q.views.costs = {
    create(main, state) {
      main.append(Q.el('h2', {}, 'Costs'));
      if (!D) {
        main.append(Q.el('p', {}, 'This report was written without costs. Run quillfen-world-audit with --costs and ' +
          '--html to see what each landblock costs: its files, their bytes and its texture memory.'));
        Q.setState(main, 'costs', 'ready');
        return {};
      }
      main.append(Q.el('p', { class: 'summary' }, 'What the landblocks read from the DATs and the video memory of the ' +
        'textures they decode; what two landblocks share is counted once in the totals.'), totals());
      const map = mapSection();
      const treemap = treemapSection();
      main.append(map.section, tableSection(state), treemap.section);
      Q.setState(main, 'costs', 'loading');
      const ready = map.mapView.imageReady
        .then(() => new Promise((drawn) => requestAnimationFrame(() => drawn())))
        .then(() => {
          treemap.draw();
          Q.setState(main, 'costs', 'ready');
        });
      // Sorting replaces the URL without a hash change; a URL with another sort, opened or
      // reached by the history, draws the view afresh.
      return { ready, dispose() { map.mapView.dispose(); } };
    },
  };

  // A landblock's costs for its view: null without costs.
  Q.landblockCostsSection = (key) => {
    if (!D) return null;
    const i = rowByKey.get(key);
    if (i === undefined) return null;
    const row = D.landblocks[i];
    const shared = row.texture_memory - row.exclusive_texture_memory;
    const share = (part) => (row.texture_memory > 0 ? ` (${Math.round((100 * part) / row.texture_memory)}%)` : '');
    const item = (label, text) => [Q.el('dt', {}, label), Q.el('dd', {}, text)];
    const section = Q.el('section', { class: 'group landblock-costs' },
      Q.el('h3', {}, 'Costs'),
      Q.el('dl', { class: 'costs-totals' },
        ...item('Cell files', `${Q.count(row.cell_files)} (${Q.bytesText(row.cell_bytes)})`),
        ...item('Portal files', `${Q.count(row.portal_files)} (${Q.bytesText(row.portal_bytes)})`),
        ...item('Texture memory', Q.bytesText(row.texture_memory)),
        ...item('Its own', Q.bytesText(row.exclusive_texture_memory) + share(row.exclusive_texture_memory)),
        ...item('Shared with other landblocks', Q.bytesText(shared) + share(shared)),
        ...item('Models', Q.count(row.models)),
        ...item('Placements', Q.count(row.placements)),
        ...item('Triangles drawn', Q.count(row.triangles)),
        ...item('Failed textures', Q.count(row.failed_textures.length))),
      Q.el('p', {}, Q.el('a', { href: '#costs' }, 'Every landblock\u2019s costs')));
    const largest = Q.costsData.largest_textures[Q.hex(key, 4)] || [];
    if (largest.length > 0) {
      const cards = [];
      for (let n = 0; n < largest.length; n += 2) {
        const card = Q.surfaceCard(largest[n], true);
        card.append(Q.el('span', { class: 'card-memory' }, Q.bytesText(largest[n + 1])));
        cards.push(card);
      }
      section.append(Q.el('h4', {}, 'Its largest textures'), Q.el('div', { class: 'cards largest-textures' }, cards));
    }
    return section;
  };
})(window.Quillfen);
