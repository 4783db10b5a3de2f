// One landblock: its scene in 3D when the report holds it (scene_view.js), its decoded
// surfaces as labelled thumbnails grouped by category, and the surfaces that failed with
// their reasons. A selected surface is shown in a side panel
// (#landblock=A9B4&surface=08000100), as in the gallery.
'use strict';

(function (Q) {
  // A labelled thumbnail; `details` adds the size and the texture format. It links to
  // `href`, the surface in the gallery unless told.
  Q.surfaceCard = (surface, details, href) => {
    const S = Q.report.surfaces;
    const category = Q.category(S.category[surface]);
    return Q.el('a', {
      class: 'card', href: href || Q.surfaceHash(S.id[surface]), 'data-surface': Q.hex(S.id[surface], 8),
      'data-category': category.name,
    },
    Q.thumb(surface, 2),
    Q.el('span', { class: 'card-id' }, Q.surfaceText(S.id[surface])),
    Q.el('span', { class: 'card-category' },
      Q.swatch(category.colour), category.name),
    details && Q.el('span', { class: 'card-size' }, `${S.width[surface]}\u00d7${S.height[surface]}`),
    details && Q.el('span', { class: 'card-format' }, Q.formatOf(surface)));
  };

  function neighbours(row) {
    const L = Q.report.landblocks;
    return Q.el('nav', { class: 'neighbours', 'aria-label': 'Other landblocks' },
      row > 0 && Q.el('a', { href: Q.landblockHash(L.key[row - 1]) }, '\u2190 ' + Q.keyText(L.key[row - 1])),
      row + 1 < L.key.length && Q.el('a', { href: Q.landblockHash(L.key[row + 1]) }, Q.keyText(L.key[row + 1]) + ' \u2192'));
  }

  const selectedHash = (key, surface) => Q.makeHash('landblock', Q.hex(key, 4), { surface: Q.hex(Q.report.surfaces.id[surface], 8) });

  function draw(main, row) {
    const R = Q.report;
    const S = R.surfaces;
    const L = R.landblocks;
    const surfaces = Q.landblockSurfaces(row);
    const groups = R.categories.map(() => []);
    const failed = [];
    for (const surface of surfaces) {
      if (S.category[surface] < 0) failed.push(surface);
      else groups[S.category[surface]].push(surface);
    }
    const dominant = Q.category(L.dominant[row]);
    main.append(Q.el('p', { class: 'summary' },
      `${Q.count(L.surfaces[row])} surfaces: ${Q.count(L.decoded[row])} decoded, ${Q.count(L.failed[row])} failed`,
      dominant ? `; mostly ${dominant.name}.` : '.'));
    const costs = Q.landblockCostsSection && Q.landblockCostsSection(L.key[row]);
    if (costs) main.append(costs);
    groups.forEach((group, index) => {
      if (group.length === 0) return;
      const category = R.categories[index];
      main.append(Q.el('section', { class: 'group', 'data-category': category.name },
        Q.el('h3', {}, Q.swatch(category.colour),
          `${category.name} (${group.length})`),
        Q.el('div', { class: 'cards' }, group.map((surface) => Q.surfaceCard(surface, true, selectedHash(L.key[row], surface))))));
    });
    if (failed.length > 0) {
      main.append(Q.el('section', { class: 'group failed' },
        Q.el('h3', {}, `Failed to decode (${failed.length})`),
        Q.el('table', { class: 'failures' },
          Q.el('thead', {}, Q.el('tr', {}, Q.el('th', {}, 'Surface'), Q.el('th', {}, 'Reason'))),
          Q.el('tbody', {}, failed.map((surface) => Q.el('tr', { 'data-surface': Q.hex(S.id[surface], 8) },
            Q.el('td', { class: 'mono' }, Q.surfaceText(S.id[surface])),
            Q.el('td', { class: 'reason' }, Q.failureOf(surface))))))));
    }
    if (surfaces.length === 0) main.append(Q.el('p', {}, 'Discovery found no surfaces here.'));
  }

  // The side panel: the surface the hash names, or a hint.
  function showSelected(content, aside, text) {
    for (const card of content.querySelectorAll('.card.selected')) card.classList.remove('selected');
    const id = /^(?:0x)?[0-9A-F]{1,8}$/i.test(text || '') ? parseInt(text.replace(/^0x/i, ''), 16) : null;
    const surface = id === null ? -1 : Q.findSurface(id);
    if (!text) {
      aside.replaceChildren(Q.el('p', { class: 'hint' }, 'Select a surface to see it larger, with its statistics.'));
      return Promise.resolve();
    }
    if (surface < 0) {
      aside.replaceChildren(Q.el('p', { class: 'error' }, `No surface ${text} in this world.`));
      return Promise.resolve();
    }
    const card = content.querySelector(`.card[data-surface="${Q.hex(id, 8)}"]`);
    if (card) card.classList.add('selected');
    return Q.showSurfaceDetail(surface, aside,
      Q.el('p', {}, Q.el('a', { href: Q.surfaceHash(id) }, 'Show it in the gallery')));
  }

  Q.views.landblock = {
    create(root, state) {
      let shownKey = null;
      let content = null;
      let aside = null;

      // Draws landblock `state.arg` into the root, or only changes the selected surface
      // when it is the one shown.
      function show(next) {
        const key = Q.parseKey(next.arg);
        if (key !== null && key === shownKey && content) {
          return Promise.resolve(Q.loadUses()).then(() => showSelected(content, aside, next.params.surface))
            .then(() => Q.sceneUpdate(next.params));
        }
        shownKey = key;
        content = null;
        Q.disposeScene();
        root.replaceChildren();
        if (key === null) {
          root.append(Q.el('h2', {}, 'Landblock'),
            Q.el('p', { class: 'error' }, `\u201c${next.arg || ''}\u201d is not a landblock key: up to four hex digits, e.g. A9B4.`));
          return Promise.resolve();
        }
        const row = Q.landblockRow(key);
        root.append(Q.el('h2', { 'data-key': Q.hex(key, 4) }, `Landblock ${Q.keyText(key)}`));
        if (row < 0) {
          root.append(Q.el('p', {}, `Landblock ${Q.keyText(key)} was not audited: the cell DAT does not hold it, ` +
            'or the run left it out.'));
          return Promise.resolve();
        }
        root.append(neighbours(row));
        const loading = Q.el('p', { class: 'hint' }, 'Loading the landblock\u2019s surfaces\u2026');
        root.append(loading);
        return Q.loadUses().then(() => {
          if (shownKey !== key) return undefined;
          loading.remove();
          content = Q.el('div', { class: 'landblock-content' });
          aside = Q.el('aside', { class: 'detail landblock-detail' });
          root.append(Q.el('div', { class: 'landblock-layout' }, content, aside));
          const scene = Q.sceneSection(content, key, next.params);
          draw(content, row);
          return Promise.all([scene, showSelected(content, aside, next.params.surface)]);
        });
      }

      Q.setState(root, 'landblock', 'loading');
      const ready = show(state).then(() => Q.setState(root, 'landblock', 'ready'));
      return {
        ready,
        dispose: Q.disposeScene,
        update(next) {
          const sameLandblock = Q.parseKey(next.arg) === shownKey && content !== null;
          const hadFocus = root.contains(document.activeElement);
          Q.setState(root, 'landblock', 'loading');
          if (!sameLandblock) window.scrollTo(0, 0);
          return show(next).then(() => {
            // A neighbour's link that had the focus is gone: the keyboard goes on from the top.
            const heading = root.querySelector('h2');
            if (hadFocus && heading && !root.contains(document.activeElement)) {
              heading.tabIndex = -1;
              heading.focus({ preventScroll: true });
            }
            Q.setState(root, 'landblock', 'ready');
          });
        },
      };
    },
  };
})(window.Quillfen);
