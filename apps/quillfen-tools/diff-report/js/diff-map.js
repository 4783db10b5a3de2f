// The diff page's map: every landblock of both worlds in the colour of its class; pointing
// at one names it, clicking one that changed opens it.
'use strict';

(function (Q) {
  const P = Q.diffPage;
  if (!P) return;
  const D = P.D;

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
        return Q.mapCellKey(M.cells, x, y);
      };
      image.addEventListener('mousemove', (event) => {
        const key = keyAt(event);
        if (key === null) return;
        const at = P.landblockAt.get(key);
        info.replaceChildren(Q.el('h3', {}, Q.keyText(key)),
          at === undefined ? Q.el('p', { class: 'hint' }, 'unchanged, or in neither world') : P.tag(D.landblocks[at].class));
      });
      image.addEventListener('click', (event) => {
        const key = keyAt(event);
        if (key !== null && P.landblockAt.has(key)) location.hash = Q.landblockHash(key);
      });
      main.append(Q.el('h2', {}, 'Map of the changes'),
        Q.el('div', { class: 'map-layout' }, Q.el('div', { class: 'map-frame' }, image),
          Q.el('div', { class: 'map-side' }, info, Q.el('ul', { class: 'legend' },
            P.CHANGE_CLASSES.map((c) => Q.el('li', {}, Q.swatch(M.colours[c]),
              `${c} (${Q.count(D.landblock_counts[c])})`))))));
      Q.setState(main, 'map', 'ready');
      return { ready: image.decode().catch(() => {}) };
    },
  };
})(window.Quillfen);
