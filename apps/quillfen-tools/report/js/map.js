// The Map view: the world, one cell a landblock (column = key >> 8, row = 255 - (key &
// 0xFF), so north is up), as the material map or the colour map, opened fitted to the
// audited landblocks and zoomed and panned by map_view.js. Pointing at a cell tells what
// it holds; clicking it opens the landblock. The URL keeps the view:
// #map&x=..&y=..&z=.. (#map=colour&... for the colour map).
'use strict';

(function (Q) {
  // The zoom (CSS pixels a cell) of a view asked for by its centre alone, as the overview
  // asks for it: at least this close, so that a click there shows its neighbourhood.
  const OPEN_ZOOM = 16;
  const BUTTON_ZOOM = 1.5;

  function describe(key) {
    const R = Q.report;
    const row = Q.landblockRow(key);
    if (row < 0) return [Q.el('strong', {}, Q.keyText(key)), Q.el('p', {}, 'Not audited.')];
    const L = R.landblocks;
    const dominant = Q.category(L.dominant[row]);
    return [
      Q.el('strong', { 'data-key': Q.hex(key, 4) }, Q.keyText(key)),
      Q.el('dl', { class: 'facts' },
        Q.el('dt', {}, 'Surfaces'), Q.el('dd', { 'data-fact': 'surfaces' }, Q.count(L.surfaces[row])),
        Q.el('dt', {}, 'Decoded'), Q.el('dd', { 'data-fact': 'decoded' }, Q.count(L.decoded[row])),
        Q.el('dt', {}, 'Failed'), Q.el('dd', { 'data-fact': 'failed' }, Q.count(L.failed[row])),
        Q.el('dt', {}, 'Dominant'),
        Q.el('dd', { 'data-fact': 'dominant' },
          dominant ? [Q.swatch(dominant.colour), dominant.name] : 'none')),
      Q.el('p', { class: 'hint' }, 'Click it, or press Enter, to open it.'),
    ];
  }

  function legend(kind) {
    const R = Q.report;
    const items = [];
    if (kind === 'material') {
      const landblocks = new Map();
      for (const index of R.landblocks.dominant) landblocks.set(index, (landblocks.get(index) || 0) + 1);
      R.categories.forEach((category, index) => {
        if (!landblocks.has(index)) return;
        items.push(Q.el('li', {}, Q.swatch(category.colour),
          `${category.name} (${Q.count(landblocks.get(index))})`));
      });
      items.push(Q.el('li', {}, Q.swatch(R.map.nothing_decoded),
        'nothing decoded'));
    } else {
      items.push(Q.el('li', {}, Q.swatch(null, 'swatch-mean'),
        'the mean colour of the landblock\u2019s decoded surfaces'));
      items.push(Q.el('li', {}, Q.swatch(R.map.nothing_decoded),
        'nothing decoded'));
    }
    items.push(Q.el('li', {}, Q.swatch(R.map.background),
      'not audited, or no surfaces'));
    return Q.el('ul', { class: 'legend' }, items);
  }

  Q.views.map = {
    create(main, state) {
      const R = Q.report;
      const kind = state.arg === 'colour' ? 'colour' : 'material';
      const label = kind === 'colour' ? 'Colour map of the world' : 'Material map of the world';
      const image = Q.el('img', { src: kind === 'colour' ? R.map.colour : R.map.material, alt: '' });
      const canvas = Q.el('canvas', {
        class: 'map', tabindex: '0', 'data-map': kind, role: 'img',
        'aria-label': `${label}: arrow keys pan, + and - zoom, 0 fits, Enter opens the landblock at the centre`,
      });
      const pointHint = 'Point at a landblock, or focus the map and move with the arrow keys.';
      const info = Q.el('aside', { class: 'map-info', 'aria-live': 'polite' }, Q.el('p', { class: 'hint' }, pointHint));
      const material = Q.el('a', { href: '#map', class: 'button', 'aria-pressed': String(kind === 'material') }, 'Material');
      const colour = Q.el('a', { href: '#map=colour', class: 'button', 'aria-pressed': String(kind === 'colour') }, 'Colour');
      let mapView = null;
      const button = (text, title, action) => Q.el('button', {
        type: 'button', class: 'button', title, 'aria-label': title, onclick: () => { action(); },
      }, text);

      main.append(
        Q.el('h2', {}, 'Map'),
        Q.el('div', { class: 'map-toolbar' },
          Q.el('div', { class: 'toggle', role: 'group', 'aria-label': 'Map' }, material, colour),
          Q.el('div', { class: 'toggle', role: 'group', 'aria-label': 'Zoom' },
            button('\u2212', 'Zoom out (-)', () => mapView.zoomAt(1 / BUTTON_ZOOM)),
            button('+', 'Zoom in (+)', () => mapView.zoomAt(BUTTON_ZOOM)),
            button('Fit', 'Fit the audited landblocks (0)', () => mapView.fit())),
          Q.el('span', { class: 'hint' }, 'Wheel or pinch to zoom, drag to pan.')),
        Q.el('div', { class: 'map-layout' },
          Q.el('div', { class: 'map-frame' }, canvas),
          Q.el('div', { class: 'map-side' }, info, legend(kind),
            Q.el('p', { class: 'hint' }, 'North is up: the column is the key\u2019s high byte, the row its low byte.'))));

      mapView = new Q.MapView(canvas, image, {
        interactive: true,
        onPoint(key) { info.replaceChildren(...(key === null ? [Q.el('p', { class: 'hint' }, pointHint)] : describe(key))); },
        onOpen(key) { if (key !== null) location.hash = Q.landblockHash(key); },
        onChange(view) {
          // The view goes into the URL as it changes, without a step in the history.
          const params = Q.mapViewParams(view);
          history.replaceState(null, '', Q.makeHash('map', kind === 'colour' ? 'colour' : null, params));
          material.setAttribute('href', Q.makeHash('map', null, params));
          colour.setAttribute('href', Q.makeHash('map', 'colour', params));
        },
      });
      const asked = Q.parseMapView(state.params);
      if (asked.z === undefined && asked.x !== undefined && asked.y !== undefined) {
        asked.z = Math.max(mapView.fitView().z, OPEN_ZOOM);
      }
      mapView.setView(asked);

      Q.setState(main, 'map', 'loading');
      const ready = mapView.imageReady
        .then(() => new Promise((drawn) => requestAnimationFrame(() => drawn())))
        .then(() => Q.setState(main, 'map', 'ready'));
      return { ready, dispose() { mapView.dispose(); } };
    },
  };
})(window.Quillfen);
