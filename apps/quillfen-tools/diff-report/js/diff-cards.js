// What the diff page's views show of a surface: its class tag, its link, and its change
// card with both thumbnails side by side and the statistics of both sides.
'use strict';

(function (Q) {
  const P = Q.diffPage;
  if (!P) return;
  const D = P.D;
  const PAGE = 200;  // change cards drawn at a time

  P.tag = (name) => Q.el('span', { class: 'class-tag', 'data-class': name }, name);
  P.surfaceLink = (id) => (P.surfaceAt.has(id)
    ? Q.el('a', { class: 'mono', href: '#surfaces&surface=' + Q.hex(id, 8) }, Q.surfaceText(id))
    : Q.el('span', { class: 'mono' }, Q.surfaceText(id)));

  // Thumbnail number `n` as an element `scale` times its sampled size.
  function thumb(n, scale, label) {
    if (n < 0) return Q.el('div', { class: 'no-image' }, label);
    return Q.el('div', { class: 'thumb', role: 'img', 'aria-label': label,
      style: Q.atlasThumbStyle(D.thumbnails, n, scale) });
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
    Q.el('header', {}, P.surfaceLink(s.did), P.tag(s.class), psnr && Q.el('span', { class: 'hint' }, psnr)),
    Q.el('div', { class: 'pair' },
      Q.el('figure', {}, thumb(s.thumbs[0], 2, s.old === null ? 'not reached' : 'no image'),
        Q.el('figcaption', {}, 'Before')),
      Q.el('figure', {}, thumb(s.thumbs[1], 2, s.new === null ? 'not reached' : 'no image'),
        Q.el('figcaption', {}, 'After'))),
    comparison(s));
  }

  // Cards for the surfaces at `indices`, PAGE at a time with a button for more.
  P.cardList = (indices) => {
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
  };
})(window.Quillfen);
