// A selected surface in a side panel, as the gallery and the landblock view show it: its
// picture, its statistics and the landblocks that use it. The picture is the surface's
// PNG at full size when the report has them (quillfen-world-audit --images), with a zoom
// and a link to the file; otherwise its thumbnail, enlarged. Either way without
// smoothing, so each texel is a square.
'use strict';

(function (Q) {
  const ZOOMS = [0.25, 0.5, 1, 2, 4, 8, 16, 32];
  const THUMB_SCALE = 6;

  // The surface's PNG, relative to the page (images/0x08000123.png), or null when the
  // report has none.
  Q.surfaceImageUrl = (surface) => {
    const R = Q.report;
    if (!R.images || R.surfaces.category[surface] < 0) return null;
    return `${R.images}/${Q.surfaceText(R.surfaces.id[surface])}.png`;
  };

  function fact(name, label, ...value) {
    return [Q.el('dt', {}, label), Q.el('dd', { 'data-fact': name }, ...value)];
  }

  // The image at a zoom, with buttons to change it. It opens at the largest power of two
  // (at least 1: full size) at which it fits the panel's width.
  function zoomedImage(surface, url, aside) {
    const S = Q.report.surfaces;
    const width = S.width[surface];
    const height = S.height[surface];
    const room = Math.max(64, aside.clientWidth - 34);
    let zoom = 1;
    while (zoom * 2 <= ZOOMS[ZOOMS.length - 1] && width * zoom * 2 <= room && height * zoom * 2 <= room) zoom *= 2;
    const name = url.slice(url.lastIndexOf('/') + 1);
    const image = Q.el('img', { class: 'surface-image', src: url, alt: `Surface ${Q.surfaceText(S.id[surface])}`,
      width, height, draggable: 'false' });
    const frame = Q.el('div', { class: 'surface-frame', tabindex: '0', 'aria-label': 'The surface (scrolls when larger than the panel)' }, image);
    const shown = Q.el('output', { class: 'zoom-value', 'aria-live': 'polite' });
    const zoomOut = Q.el('button', { type: 'button', class: 'button', 'aria-label': 'Zoom out', title: 'Zoom out' }, '\u2212');
    const zoomIn = Q.el('button', { type: 'button', class: 'button', 'aria-label': 'Zoom in', title: 'Zoom in' }, '+');
    const actual = Q.el('button', { type: 'button', class: 'button', title: 'Full size: one texel a pixel' }, '1:1');
    const set = (next) => {
      zoom = next;
      image.style.width = `${width * zoom}px`;
      image.style.height = `${height * zoom}px`;
      image.dataset.zoom = String(zoom);
      shown.textContent = zoom >= 1 ? `${zoom}\u00d7` : `1/${1 / zoom}`;
      zoomOut.disabled = zoom <= ZOOMS[0];
      zoomIn.disabled = zoom >= ZOOMS[ZOOMS.length - 1];
    };
    zoomOut.addEventListener('click', () => set(ZOOMS[Math.max(0, ZOOMS.indexOf(zoom) - 1)]));
    zoomIn.addEventListener('click', () => set(ZOOMS[Math.min(ZOOMS.length - 1, ZOOMS.indexOf(zoom) + 1)]));
    actual.addEventListener('click', () => set(1));
    set(zoom);
    return [
      frame,
      Q.el('div', { class: 'zoom', role: 'group', 'aria-label': 'Zoom' }, zoomOut, shown, zoomIn, actual,
        Q.el('a', { href: url, class: 'image-link', target: '_blank', rel: 'noopener' }, name)),
    ];
  }

  // Fills `aside` with surface `surface`; resolves once its users are shown. `extra` is
  // put after the heading (e.g. a link to the gallery).
  Q.showSurfaceDetail = (surface, aside, extra) => {
    const R = Q.report;
    const S = R.surfaces;
    const category = Q.category(S.category[surface]);
    const users = Q.el('div', { class: 'users' }, Q.el('p', { class: 'hint' }, 'Loading the landblocks\u2026'));
    const parts = [Q.el('h3', { 'data-surface': Q.hex(S.id[surface], 8) }, `Surface ${Q.surfaceText(S.id[surface])}`)];
    if (extra) parts.push(extra);
    aside.replaceChildren(...parts);
    if (category) {
      const rgb = S.mean_rgb.slice(surface * 3, surface * 3 + 3);
      const css = rgb.map((v) => Math.round(Math.min(1, Math.max(0, v || 0)) * 255)).join(',');
      const url = Q.surfaceImageUrl(surface);
      const picture = url
        ? zoomedImage(surface, url, aside)
        : [Q.el('div', { class: 'surface-frame' }, Q.thumb(surface, THUMB_SCALE)),
          Q.el('p', { class: 'hint' }, `Thumbnail: the surface sampled to ${R.thumbnails.edge} pixels, shown ` +
            `${THUMB_SCALE}\u00d7. Write the report with --images to see each surface at full size.`)];
      aside.append(...picture,
        Q.el('dl', { class: 'facts' },
          fact('category', 'Category', Q.swatch(category.colour), category.name),
          fact('size', 'Size', `${S.width[surface]}\u00d7${S.height[surface]}`),
          fact('format', 'Format', Q.formatOf(surface)),
          fact('surface_type', 'Surface flags', '0x' + Q.hex(S.surface_type[surface], 8)),
          fact('mean_rgb', 'Mean colour', Q.swatch(`rgb(${css})`),
            rgb.map(Q.stat).join(', ')),
          fact('std_dev', 'Std. deviation', S.std_dev.slice(surface * 3, surface * 3 + 3).map(Q.stat).join(', ')),
          fact('luminance', 'Luminance', Q.stat(S.luminance[surface])),
          fact('variance', 'Variance', Q.stat(S.variance[surface])),
          fact('dominant_hue', 'Hue', Q.stat(S.dominant_hue[surface]) + '\u00b0'),
          fact('saturation', 'Saturation', Q.stat(S.saturation[surface]))));
    } else {
      aside.append(Q.el('p', { class: 'error reason' }, Q.failureOf(surface)));
    }
    aside.append(users);
    return Q.loadUses().then(() => {
      const rows = Q.usersOf(surface);
      users.replaceChildren(Q.el('h4', {}, `Used by ${Q.count(rows.length)} landblock${rows.length === 1 ? '' : 's'}`),
        Q.landblockLinks(rows));
    });
  };
})(window.Quillfen);
