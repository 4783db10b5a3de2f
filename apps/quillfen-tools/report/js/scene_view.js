// The landblock's scene in 3D, beside its surfaces (written by --scenes). Nothing of it
// loads before a landblock is opened: then the index of scenes (scenes/index.js), the
// viewer's bundle (js/scene_viewer.js), the landblock's scene script, its meshes' scripts
// (each shared by every scene that draws it), and, as the scene needs them, its own
// surfaces' image scripts. Scripts, not fetch or images: a page from
// file:// may not fetch, and images from file:// would taint the canvas. The camera and the
// paint are kept in the hash (#landblock=A9B4&camera=...&paint=category) with
// replaceState, so moving the camera adds no history.
'use strict';

(function (Q) {
  const scriptPromises = new Map();

  // Loads a classic script once; resolves when it has run, rejects when it is missing.
  function loadScript(src) {
    if (!scriptPromises.has(src)) {
      scriptPromises.set(src, new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = src;
        script.onload = () => resolve();
        script.onerror = () => reject(new Error(src + ' could not be loaded'));
        document.head.append(script);
      }));
    }
    return scriptPromises.get(src);
  }

  // The index of the report's scenes, or null when the report has none (written before
  // --scenes existed).
  Q.loadSceneIndex = () => loadScript('scenes/index.js').then(
    () => window.quillfenSceneIndex || null, () => null);

  function loadSurfaceImage(id) {
    const name = '0x' + Q.hex(id, 8);
    const images = () => window.quillfenSurfaceImages || {};
    if (images()[name]) return Promise.resolve(images()[name]);
    return loadScript(`scenes/surfaces/${name}.js`).then(() => images()[name] || null, () => null);
  }

  // The surface's category colour, or null when it failed (or is not in the report):
  // such a surface is painted magenta.
  function colourOf(id) {
    const surface = Q.findSurface(id);
    if (surface < 0) return null;
    const category = Q.category(Q.report.surfaces.category[surface]);
    return category ? category.colour : null;
  }

  // The hash of the current view with some of its settings changed.
  function hashWith(changes) {
    const state = Q.parseHash(location.hash);
    return Q.makeHash(state.view, state.arg, { ...state.params, ...changes });
  }

  let active = null;  // the scene view shown, if any

  function statsTable(entry) {
    const areas = Object.entries(entry.area_by_category).sort((a, b) => b[1] - a[1]);
    const swatch = (name) => {
      const index = Q.categoryIndex(name);
      const colour = index >= 0 ? Q.report.categories[index].colour : '#ff00ff';
      return Q.swatch(colour);
    };
    return Q.el('table', { class: 'scene-stats' },
      Q.el('caption', {}, 'What the scene draws'),
      Q.el('tbody', {},
        Q.el('tr', {}, Q.el('th', { scope: 'row' }, 'Triangles'), Q.el('td', { 'data-stat': 'triangles' }, Q.count(entry.triangles))),
        Q.el('tr', {}, Q.el('th', { scope: 'row' }, 'Placed models'), Q.el('td', { 'data-stat': 'placements' }, Q.count(entry.placements))),
        Q.el('tr', {}, Q.el('th', { scope: 'row' }, 'Distinct models'), Q.el('td', { 'data-stat': 'models' }, Q.count(entry.models))),
        areas.map(([name, area]) => Q.el('tr', { 'data-category': name },
          Q.el('th', { scope: 'row' }, swatch(name), name === 'failed' ? 'Failed (m\u00b2)' : `${name} (m\u00b2)`),
          Q.el('td', {}, area.toLocaleString('en-US', { maximumFractionDigits: 1 }))))));
  }

  function notice(section, text) {
    section.dataset.scene = 'none';
    section.append(Q.el('p', { class: 'hint scene-notice' }, text));
  }

  // Draws the scene section of landblock `key` into `section`; resolves once the scene is
  // drawn or the section says why there is none.
  function show(section, key, params) {
    const keyText = Q.hex(key, 4);
    section.append(Q.el('h3', {}, '3D view'));
    return Q.loadSceneIndex().then((index) => {
      const entry = index && index.scenes[keyText] && { ...index.scenes[keyText], key: keyText };
      if (!entry) {
        notice(section, 'This report holds no scene of this landblock. Write it with ' +
          `quillfen-world-audit --html --scenes ${keyText} (or --scenes alone for every landblock).`);
        return undefined;
      }
      return loadScript('js/scene_viewer.js').then(() => {
        if (!window.QuillfenSceneViewer) {
          notice(section, 'The 3D view is not in this build of quillfen-world-audit: it was built without Node ' +
            'and npm, which bundle the viewer.');
          return undefined;
        }
        return loadScript(entry.file).then(() => loadMeshes(entry)).then((data) => draw(section, key, entry, data, params));
      });
    }).catch((error) => {
      section.dataset.scene = 'error';
      section.append(Q.el('p', { class: 'error' }, error.message));
    });
  }

  // The scene's data with its meshes in place of their ids: each mesh is a script of its
  // own, shared by every scene that draws it.
  function loadMeshes(entry) {
    const data = (window.quillfenScenes || {})[entry.key];
    if (!data || data.format !== 2) throw new Error(`${entry.file} holds no scene this page can read`);
    return Promise.all(data.meshes.map((id) => loadScript(`scenes/meshes/${id}.js`))).then(() => {
      const meshes = data.meshes.map((id) => (window.quillfenMeshes || {})[id]);
      if (meshes.some((mesh) => !mesh)) throw new Error(`a mesh of ${entry.file} is missing`);
      return { ...data, meshes };
    });
  }

  function draw(section, key, entry, data, params) {
    const hover = Q.el('p', { class: 'scene-hover', 'aria-live': 'polite' }, '\u00a0');
    const frameButton = Q.el('button', { type: 'button', class: 'scene-frame' }, 'Frame the scene (F)');
    const paintButton = Q.el('button', { type: 'button', class: 'scene-paint', 'aria-pressed': 'false' }, 'Paint categories');
    const stage = Q.el('div', { class: 'scene-stage' });
    section.append(
      Q.el('div', { class: 'scene-tools' }, frameButton, paintButton),
      stage, hover,
      Q.el('p', { class: 'hint' }, 'Drag to orbit, right-drag or shift-drag to pan, wheel or pinch to zoom. ' +
        'With the view focused: arrows orbit, shift and arrows pan, + and \u2212 zoom, F frames, Enter selects the ' +
        'surface at the centre.'),
      statsTable(entry));

    const viewer = window.QuillfenSceneViewer.create(stage, {
      scene: data,
      colourOf,
      loadImage: loadSurfaceImage,
      paint: params.paint,
      camera: params.camera,
      onCamera(text) {
        if (active && active.viewer !== viewer) return;
        history.replaceState(null, '', hashWith({ camera: text }));
      },
      onHover(picked) {
        hover.textContent = picked ? `Surface 0x${Q.hex(picked.surface, 8)} on model ${picked.model} (${picked.node})` : '\u00a0';
      },
      onSelect(surfaceId) {
        location.hash = hashWith({ surface: Q.hex(surfaceId, 8), camera: viewer.cameraText() });
      },
    });
    const showPaint = () => {
      const category = viewer.paint() === 'category';
      paintButton.setAttribute('aria-pressed', String(category));
      section.dataset.paint = viewer.paint();
    };
    frameButton.addEventListener('click', () => viewer.frame());
    paintButton.addEventListener('click', () => {
      viewer.setPaint(viewer.paint() === 'category' ? 'texture' : 'category');
      showPaint();
      history.replaceState(null, '', hashWith({ paint: viewer.paint() === 'category' ? 'category' : null }));
    });
    showPaint();
    active = { viewer, section };
    viewer.highlight(params.surface ? parseInt(params.surface, 16) : null);
    // For the tests and the first-view timing: the scene's triangles, drawn.
    section.dataset.triangles = String(viewer.triangles);
    return viewer.redraw().then(() => {
      section.dataset.scene = 'drawn';
      section.dataset.drawnTriangles = String(viewer.drawnTriangles());
      performance.mark('quillfen-scene-drawn');
    });
  }

  // The scene section of a landblock, drawn into `main` before its surfaces.
  Q.sceneSection = (main, key, params) => {
    Q.disposeScene();
    const section = Q.el('section', { class: 'scene', 'data-scene': 'loading' });
    main.append(section);
    return show(section, key, params);
  };

  // The hash changed within the landblock shown: the selection and the paint follow it.
  Q.sceneUpdate = (params) => {
    if (!active || !active.section.isConnected) return;
    active.viewer.highlight(params.surface ? parseInt(params.surface, 16) : null);
    const paint = params.paint === 'category' ? 'category' : 'texture';
    if (paint !== active.viewer.paint()) {
      active.viewer.setPaint(paint);
      active.section.querySelector('.scene-paint').setAttribute('aria-pressed', String(paint === 'category'));
      active.section.dataset.paint = paint;
    }
    if (params.camera && params.camera !== active.viewer.cameraText()) active.viewer.setCamera(params.camera);
    // A link that dropped the camera (a surface's card) keeps the one shown.
    if (!params.camera) history.replaceState(null, '', hashWith({ camera: active.viewer.cameraText() }));
  };

  // Frees the WebGL context of the scene shown, as a page may hold only a few.
  Q.disposeScene = () => {
    if (active) active.viewer.dispose();
    active = null;
  };
})(window.Quillfen);
