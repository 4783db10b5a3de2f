// The 3D view of one landblock's scene, drawn with three.js. Bundled at build time into
// one classic script (js/scene_viewer.js) that sets window.QuillfenSceneViewer, as a page
// opened from file:// may load no module. It knows nothing of the report: the page hands
// it the scene script's data, each surface's colour and image, and what to do on a hover,
// a click and a camera move.
import * as THREE from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';

const MAGENTA = new THREE.Color(1, 0, 1);
const UNLOADED = new THREE.Color(0.6, 0.6, 0.6);
const HIGHLIGHT = new THREE.Color(0.55, 0.45, 0.0);
// Ambient and head light add up to 1 for a triangle that faces the camera, so that it
// shows its own colour: three.js divides both by pi in its Lambert shading.
const AMBIENT = 0.35 * Math.PI;
const HEADLIGHT = 0.65 * Math.PI;
const ORBIT_STEP = Math.PI / 24;
const ZOOM_STEP = 1.25;

function bytesOf(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes.buffer;
}

// One BufferGeometry per mesh, with a group per primitive whose material index is the
// surface's position in the scene's surface list.
function buildGeometry(mesh, surfacePosition) {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(new Float32Array(bytesOf(mesh.positions)), 3));
  geometry.setAttribute('normal', new THREE.BufferAttribute(new Int8Array(bytesOf(mesh.normals)), 3, true));
  geometry.setAttribute('uv', new THREE.BufferAttribute(new Float32Array(bytesOf(mesh.uvs)), 2));
  const corners = bytesOf(mesh.triangles);
  geometry.setIndex(new THREE.BufferAttribute(mesh.index_bits === 16 ? new Uint16Array(corners) : new Uint32Array(corners), 1));
  for (const [surface, first, count] of mesh.primitives) geometry.addGroup(first * 3, count * 3, surfacePosition.get(surface));
  geometry.computeBoundingSphere();
  return geometry;
}

function hex8(id) { return '0x' + id.toString(16).toUpperCase().padStart(8, '0'); }

// A frame of `count` floats from `frames` at `at`: translation, rotation (x, y, z, w),
// then a part's scale.
function applyFrame(object, frames, at, scaled) {
  object.position.set(frames[at], frames[at + 1], frames[at + 2]);
  object.quaternion.set(frames[at + 3], frames[at + 4], frames[at + 5], frames[at + 6]);
  if (scaled) object.scale.set(frames[at + 7], frames[at + 8], frames[at + 9]);
}

const KINDS = ['object', 'building', 'object'];

// The scene script's node tree: its placements (uint32 quadruples and float32 frames, in
// file order) and the parts of each SetupModel placed, named by the library's rule
// ("object 0 0x02000123", "cell 0xA9B40100 object 0 0x02000789", "part 0 0x01000ABC").
// addMesh(parent, meshPosition, name) draws a mesh under a node.
function buildNodes(data, root, addMesh) {
  const setups = data.setups.map((setup) => ({
    parts: new Uint32Array(bytesOf(setup.parts)),
    frames: new Float32Array(bytesOf(setup.frames)),
  }));
  const placements = new Uint32Array(bytesOf(data.placements));
  const frames = new Float32Array(bytesOf(data.frames));
  for (let p = 0; p * 4 < placements.length; ++p) {
    const model = placements[p * 4];
    const kind = placements[p * 4 + 1] >>> 30;
    const index = placements[p * 4 + 1] & 0x3fffffff;
    const cell = placements[p * 4 + 2];
    const ref = placements[p * 4 + 3];
    const name = (kind === 2 ? `cell ${hex8(cell)} ` : '') + `${KINDS[kind]} ${index} ${hex8(model)}`;
    const placed = new THREE.Group();
    placed.name = name;
    applyFrame(placed, frames, p * 7, false);
    root.add(placed);
    // The top byte says what the ref is: a GfxObj's mesh or a SetupModel's parts.
    const setup = ref > 0 && (model >>> 24) === 0x02 ? setups[ref - 1] : null;
    if (ref > 0 && !setup) addMesh(placed, ref - 1, name);
    if (!setup) continue;
    for (let i = 0; i * 4 < setup.parts.length; ++i) {
      const partName = `part ${i} ${hex8(setup.parts[i * 4])}`;
      const partNode = new THREE.Group();
      partNode.name = partName;
      applyFrame(partNode, setup.frames, i * 10, setup.parts[i * 4 + 3] !== 0);
      placed.add(partNode);
      const mesh = setup.parts[i * 4 + 1];
      if (mesh > 0) addMesh(partNode, mesh - 1, `${name} ${partName}`);
    }
  }
}

// options: {
//   scene: the scene script's data, with its meshes' scripts' data in place of their ids,
//   colourOf(id): the surface's category colour ('#rrggbb'), or null when it failed,
//   loadImage(id): a promise of {url, width, height} or null,
//   paint: 'texture' | 'category', camera: a camera text or null,
//   onCamera(text), onHover({surface, model} | null), onSelect(surfaceId),
// }
function create(container, options) {
  const data = options.scene;
  const canvas = document.createElement('canvas');
  canvas.className = 'scene-canvas';
  canvas.tabIndex = 0;
  canvas.setAttribute('role', 'application');
  canvas.setAttribute('aria-label', `3D view of landblock ${data.key}: arrow keys orbit, shift and arrow keys pan, ` +
    '+ and - zoom, F frames the whole scene, Enter selects the surface at the centre');
  container.append(canvas);

  const renderer = new THREE.WebGLRenderer({ canvas, antialias: false, preserveDrawingBuffer: true });
  renderer.setPixelRatio(1);
  renderer.outputColorSpace = THREE.SRGBColorSpace;
  const world = new THREE.Scene();
  world.background = new THREE.Color(0xf4f4f0);
  world.add(new THREE.AmbientLight(0xffffff, AMBIENT));
  const headlight = new THREE.DirectionalLight(0xffffff, HEADLIGHT);
  world.add(headlight, headlight.target);
  const camera = new THREE.PerspectiveCamera(45, 1, 0.1, 10000);
  const controls = new OrbitControls(camera, canvas);
  controls.enableDamping = false;
  controls.screenSpacePanning = true;

  // DAT space is z up; the viewer's is y up: a DAT point (x, y, z) lies at (x, z, -y).
  const root = new THREE.Group();
  root.name = `landblock 0x${data.key}`;
  root.rotation.x = -Math.PI / 2;
  world.add(root);

  let paint = options.paint === 'category' ? 'category' : 'texture';
  let selected = null;  // surface position
  // The scene's surfaces, ascending, from its meshes' primitives ([id, first, count,
  // has an image, translucency]).
  const surfaceInfo = new Map();
  for (const mesh of data.meshes) {
    for (const [id, , , image, translucency] of mesh.primitives) surfaceInfo.set(id, { image, translucency });
  }
  const surfaces = [...surfaceInfo.keys()].sort();
  const surfaceIds = surfaces.map((id) => parseInt(id, 16));
  const colours = surfaceIds.map((id) => options.colourOf(id));
  const look = (i) => {
    const translucency = surfaceInfo.get(surfaces[i]).translucency || 0;
    if (!(translucency > 0)) return {};
    return { transparent: true, opacity: 1 - translucency, depthWrite: false };
  };
  const textureMaterials = surfaces.map((id, i) => new THREE.MeshLambertMaterial({
    color: colours[i] === null ? MAGENTA : UNLOADED, name: id, ...look(i),
  }));
  const categoryMaterials = surfaces.map((id, i) => new THREE.MeshLambertMaterial({
    color: colours[i] === null ? MAGENTA : new THREE.Color(colours[i]), name: id, ...look(i),
  }));
  const materials = surfaces.map((id, i) => textureMaterials[i]);
  const textures = [];

  const surfacePosition = new Map(surfaces.map((id, i) => [id, i]));
  const geometries = data.meshes.map((mesh) => buildGeometry(mesh, surfacePosition));
  let triangles = 0;
  buildNodes(data, root, (parent, position, name) => {
    const mesh = new THREE.Mesh(geometries[position], materials);
    mesh.name = name;
    mesh.userData.model = data.meshes[position].id;
    parent.add(mesh);
    triangles += geometries[position].index.count / 3;
  });
  root.updateMatrixWorld(true);
  const bounds = new THREE.Box3().setFromObject(root);
  const sphere = bounds.isEmpty() ? new THREE.Sphere(new THREE.Vector3(), 10) : bounds.getBoundingSphere(new THREE.Sphere());
  sphere.radius = Math.max(sphere.radius, 1);
  camera.near = sphere.radius / 1000;
  camera.far = sphere.radius * 100;

  // --- Drawing, on demand only --------------------------------------------------------
  let frameRequested = false;
  let disposed = false;
  let drawn = 0;
  const listeners = [];
  function draw() {
    frameRequested = false;
    if (disposed) return;
    headlight.position.copy(camera.position);
    headlight.target.position.copy(controls.target);
    renderer.render(world, camera);
    drawn = renderer.info.render.triangles;
    for (const resolve of listeners.splice(0)) resolve();
  }
  function redraw() {
    if (!frameRequested) {
      frameRequested = true;
      requestAnimationFrame(draw);
    }
    return new Promise((resolve) => listeners.push(resolve));
  }
  function resize() {
    const width = Math.max(1, container.clientWidth);
    const height = Math.max(1, Math.round(width * 0.625));
    renderer.setSize(width, height, true);
    camera.aspect = width / height;
    camera.updateProjectionMatrix();
    redraw();
  }
  const observer = new ResizeObserver(resize);
  observer.observe(container);

  // --- Camera ----------------------------------------------------------------------------
  const round = (v) => Number(v.toFixed(2));
  const cameraText = () => [...controls.target.toArray(), ...camera.position.toArray()].map(round).join(',');
  let lastCameraText = null;
  function cameraMoved() {
    redraw();
    const text = cameraText();
    if (text !== lastCameraText) {
      lastCameraText = text;
      if (options.onCamera) options.onCamera(text);
    }
  }
  function frame() {
    // Seen from the south-east and above, the whole scene's sphere inside the view.
    const fov = THREE.MathUtils.degToRad(camera.fov) / 2;
    const distance = sphere.radius / Math.sin(Math.min(fov, Math.atan(Math.tan(fov) * camera.aspect))) * 1.05;
    const direction = new THREE.Vector3(1, 1.2, 1).normalize();
    controls.target.copy(sphere.center);
    camera.position.copy(sphere.center).addScaledVector(direction, distance);
    // The sphere is loose around a flat town: come closer until the box's corners fill
    // the view, a few steps as perspective moves them.
    const corner = new THREE.Vector3();
    for (let step = 0; step < 4; ++step) {
      camera.updateMatrixWorld(true);
      camera.lookAt(sphere.center);
      camera.updateMatrixWorld(true);
      let extent = 0;
      for (let i = 0; i < 8; ++i) {
        corner.set(i & 1 ? bounds.max.x : bounds.min.x, i & 2 ? bounds.max.y : bounds.min.y,
          i & 4 ? bounds.max.z : bounds.min.z).project(camera);
        extent = Math.max(extent, Math.abs(corner.x), Math.abs(corner.y));
      }
      if (!(extent > 0.05 && extent < 10)) break;
      const next = sphere.center.distanceTo(camera.position) * Math.max(0.2, extent / 0.95);
      camera.position.copy(sphere.center).addScaledVector(direction, next);
    }
    controls.update();
    cameraMoved();
  }
  // "tx,ty,tz,px,py,pz" in the viewer's space; false for anything else.
  function setCamera(text) {
    const values = String(text || '').split(',').map(Number);
    if (values.length !== 6 || !values.every(Number.isFinite)) return false;
    const target = new THREE.Vector3(values[0], values[1], values[2]);
    const position = new THREE.Vector3(values[3], values[4], values[5]);
    if (target.distanceTo(position) < 1e-3) return false;
    controls.target.copy(target);
    camera.position.copy(position);
    controls.update();
    cameraMoved();
    return true;
  }
  controls.addEventListener('change', cameraMoved);
  resize();
  if (!setCamera(options.camera)) frame();

  // --- Paint and highlight ---------------------------------------------------------------
  function refreshMaterials() {
    for (let i = 0; i < materials.length; ++i) {
      const material = paint === 'category' ? categoryMaterials[i] : textureMaterials[i];
      material.emissive.copy(i === selected ? HIGHLIGHT : new THREE.Color(0, 0, 0));
      materials[i] = material;
    }
    redraw();
  }
  function loadTextures() {
    surfaces.forEach((surface, i) => {
      if (colours[i] === null || !surfaceInfo.get(surface).image) return;
      options.loadImage(surfaceIds[i]).then((image) => {
        if (disposed) return;
        if (!image || !image.url || image.width === 0) {
          textureMaterials[i].color.copy(MAGENTA);
          redraw();
          return;
        }
        const element = new Image();
        element.onload = () => {
          if (disposed) return;
          const texture = new THREE.Texture(element);
          texture.colorSpace = THREE.SRGBColorSpace;
          texture.wrapS = THREE.RepeatWrapping;
          texture.wrapT = THREE.RepeatWrapping;
          texture.flipY = false;  // the first texel is at UV (0, 0)
          texture.needsUpdate = true;
          textures.push(texture);
          textureMaterials[i].map = texture;
          textureMaterials[i].color.set(0xffffff);
          if (image.alpha && !textureMaterials[i].transparent) textureMaterials[i].alphaTest = 0.5;
          textureMaterials[i].needsUpdate = true;
          redraw();
        };
        element.onerror = () => {
          textureMaterials[i].color.copy(MAGENTA);
          redraw();
        };
        element.src = image.url;
      }, () => {
        textureMaterials[i].color.copy(MAGENTA);
        redraw();
      });
    });
  }
  let texturesRequested = false;
  function setPaint(next) {
    paint = next === 'category' ? 'category' : 'texture';
    // A scene loads its surfaces' images only once they are to be shown.
    if (paint === 'texture' && !texturesRequested) {
      texturesRequested = true;
      loadTextures();
    }
    refreshMaterials();
  }
  function highlight(surfaceId) {
    const position = surfaceId === null || surfaceId === undefined ? -1 : surfaceIds.indexOf(surfaceId);
    selected = position < 0 ? null : position;
    refreshMaterials();
  }
  setPaint(paint);

  // --- Picking ---------------------------------------------------------------------------
  const raycaster = new THREE.Raycaster();
  // The surface and model at a point of the canvas (CSS pixels from its top left), or null.
  function pickAt(x, y) {
    const rect = canvas.getBoundingClientRect();
    const pointer = new THREE.Vector2((x / rect.width) * 2 - 1, -(y / rect.height) * 2 + 1);
    raycaster.setFromCamera(pointer, camera);
    const hit = raycaster.intersectObject(root, true)[0];
    if (!hit || !hit.face) return null;
    const group = hit.object.geometry.groups.find((g) => hit.faceIndex * 3 >= g.start && hit.faceIndex * 3 < g.start + g.count);
    if (!group) return null;
    return { surface: surfaceIds[group.materialIndex], model: hit.object.userData.model, node: hit.object.name };
  }
  const local = (event) => {
    const rect = canvas.getBoundingClientRect();
    return [event.clientX - rect.left, event.clientY - rect.top];
  };
  let down = null;
  const onPointerDown = (event) => { down = [event.clientX, event.clientY]; };
  const onPointerUp = (event) => {
    // A click, not the end of a drag.
    if (!down || Math.hypot(event.clientX - down[0], event.clientY - down[1]) > 4) return;
    down = null;
    const picked = pickAt(...local(event));
    if (picked && options.onSelect) options.onSelect(picked.surface);
  };
  let hoverPending = false;
  const onPointerMove = (event) => {
    if (hoverPending || !options.onHover) return;
    hoverPending = true;
    const at = local(event);
    requestAnimationFrame(() => {
      hoverPending = false;
      if (!disposed) options.onHover(pickAt(...at));
    });
  };
  const onPointerLeave = () => { if (options.onHover) options.onHover(null); };
  const onKeyDown = (event) => {
    const shifted = event.shiftKey;
    const step = 0.05 * camera.position.distanceTo(controls.target) + 0.5;
    let handled = true;
    switch (event.key) {
      case 'ArrowLeft': if (shifted) controls.pan(-step * 10, 0); else controls.rotateLeft(ORBIT_STEP); break;
      case 'ArrowRight': if (shifted) controls.pan(step * 10, 0); else controls.rotateLeft(-ORBIT_STEP); break;
      case 'ArrowUp': if (shifted) controls.pan(0, step * 10); else controls.rotateUp(ORBIT_STEP); break;
      case 'ArrowDown': if (shifted) controls.pan(0, -step * 10); else controls.rotateUp(-ORBIT_STEP); break;
      // three.js's dollyOut brings the camera closer.
      case '+': case '=': case 'PageUp': controls.dollyOut(ZOOM_STEP); break;
      case '-': case '_': case 'PageDown': controls.dollyIn(ZOOM_STEP); break;
      case 'f': case 'F': case 'Home': frame(); break;
      case 'Enter': {
        const picked = pickAt(canvas.clientWidth / 2, canvas.clientHeight / 2);
        if (picked && options.onSelect) options.onSelect(picked.surface);
        break;
      }
      default: handled = false;
    }
    if (handled) event.preventDefault();
  };
  canvas.addEventListener('pointerdown', onPointerDown);
  canvas.addEventListener('pointerup', onPointerUp);
  canvas.addEventListener('pointermove', onPointerMove);
  canvas.addEventListener('pointerleave', onPointerLeave);
  canvas.addEventListener('keydown', onKeyDown);

  return {
    canvas,
    triangles,  // in the scene, as placed
    drawnTriangles: () => drawn,  // in the last frame drawn
    redraw,
    frame,
    setCamera,
    cameraText,
    setPaint,
    paint: () => paint,
    highlight,
    pickAt,
    dispose() {
      disposed = true;
      observer.disconnect();
      controls.dispose();
      for (const geometry of geometries) geometry.dispose();
      for (const material of [...textureMaterials, ...categoryMaterials]) material.dispose();
      for (const texture of textures) texture.dispose();
      renderer.dispose();
      renderer.forceContextLoss();
      canvas.remove();
    },
  };
}

window.QuillfenSceneViewer = { create, version: THREE.REVISION };
