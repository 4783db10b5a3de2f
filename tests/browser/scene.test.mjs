// The landblock's scene in 3D in the world report, drawn by WebGL in headless Chromium
// (SwiftShader, no GPU). Run by CTest after prepare.sh has written
//   $QUILLFEN_BROWSER_WORK/scenes/   quillfen-world-audit --html --scenes A9B4 of the sample world
// The scene script itself says where the town's buildings are: a test puts the camera
// over a building's roof through the URL, and the surface under the centre of the view is
// then known.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchBrowser, openPage, waitForView } from './browser.mjs';

const work = process.env.QUILLFEN_BROWSER_WORK;
if (!work) throw new Error('QUILLFEN_BROWSER_WORK is not set: run the browser tests through CTest');
const reportDir = path.join(work, 'scenes', 'report');
const pageUrl = pathToFileURL(path.join(reportDir, 'index.html')).href;
const unavailableViewer = path.resolve(path.dirname(new URL(import.meta.url).pathname),
  '../../apps/quillfen-tools/scene-viewer/unavailable.js');
const screenshot = process.env.QUILLFEN_SCENE_SCREENSHOT || path.join(work, 'scene-screenshot.png');
const TOWN = 'A9B4';

// The data of a script "... = {json};\n".
const scriptJson = (file) => {
  const text = fs.readFileSync(path.join(reportDir, file), 'utf8');
  return JSON.parse(text.slice(text.indexOf('= {') + 2, text.lastIndexOf('}') + 1));
};
const index = scriptJson('scenes/index.js');
const scene = scriptJson(`scenes/${TOWN}.js`);
const report = scriptJson('report-data.js');

// --- The scene's geometry in the viewer's space (DAT z up; the viewer's y up) -------------
// A base64 array copied to a buffer of its own, so that its typed view is aligned.
const bytes = (b64) => { const b = Buffer.from(b64, 'base64'); return b.buffer.slice(b.byteOffset, b.byteOffset + b.length); };
const floats = (b64) => new Float32Array(bytes(b64));
const ushorts = (b64) => new Uint16Array(bytes(b64));
const uints = (b64) => new Uint32Array(bytes(b64));
function rotate([x, y, z, w], v) {
  // v + 2w (q x v) + 2 q x (q x v)
  const cx = y * v[2] - z * v[1]; const cy = z * v[0] - x * v[2]; const cz = x * v[1] - y * v[0];
  const dx = y * cz - z * cy; const dy = z * cx - x * cz; const dz = x * cy - y * cx;
  return [v[0] + 2 * (w * cx + dx), v[1] + 2 * (w * cy + dy), v[2] + 2 * (w * cz + dz)];
}
const place = (node, p) => { const r = rotate(node.r, p.map((c, i) => c * (node.s ? node.s[i] : 1))); return r.map((c, i) => c + node.t[i]); };
const toViewer = ([x, y, z]) => [x, z, -y];
const hex8 = (id) => '0x' + id.toString(16).toUpperCase().padStart(8, '0');

// The scene's node tree as names, frames and meshes, read from its compact arrays.
function sceneNodes() {
  const placements = uints(scene.placements);
  const frames = floats(scene.frames);
  const setups = scene.setups.map((setup) => ({ parts: uints(setup.parts), frames: floats(setup.frames) }));
  const nodes = [];
  for (let p = 0; p * 4 < placements.length; ++p) {
    const [model, kindIndex, cell, ref] = placements.subarray(p * 4, p * 4 + 4);
    const kind = kindIndex >>> 30;
    const name = (kind === 2 ? `cell ${hex8(cell)} object` : ['object', 'building'][kind]) + ` ${kindIndex & 0x3fffffff} ${hex8(model)}`;
    const node = { name, t: [...frames.subarray(p * 7, p * 7 + 3)], r: [...frames.subarray(p * 7 + 3, p * 7 + 7)], parts: [] };
    const setup = ref > 0 && (model >>> 24) === 2 ? setups[ref - 1] : null;
    if (ref > 0 && !setup) node.mesh = ref - 1;
    for (let i = 0; setup && i * 4 < setup.parts.length; ++i) {
      const f = setup.frames.subarray(i * 10, i * 10 + 10);
      const part = { name: `part ${i} ${hex8(setup.parts[i * 4])}`, t: [...f.subarray(0, 3)], r: [...f.subarray(3, 7)] };
      if (setup.parts[i * 4 + 3]) part.s = [...f.subarray(7, 10)];
      if (setup.parts[i * 4 + 1] > 0) part.mesh = setup.parts[i * 4 + 1] - 1;
      node.parts.push(part);
    }
    nodes.push(node);
  }
  return nodes;
}

// The highest roof triangle of the town's buildings that faces up: its centre, the
// surface it shows, and a camera that looks straight at it (the viewer's space).
function roofOfABuilding() {
  let best = null;
  // A building is a model of its own or a model of parts, each with its frame.
  const drawn = [];
  for (const node of sceneNodes()) {
    if (!node.name.startsWith('building ')) continue;
    if (node.mesh !== undefined) drawn.push({ name: node.name, mesh: node.mesh, place: (p) => place(node, p) });
    for (const part of node.parts || []) {
      if (part.mesh !== undefined) drawn.push({ name: `${node.name} ${part.name}`, mesh: part.mesh, place: (p) => place(node, place(part, p)) });
    }
  }
  for (const node of drawn) {
    const mesh = scriptJson(`scenes/meshes/${scene.meshes[node.mesh]}.js`);
    const positions = floats(mesh.positions);
    const triangles = mesh.index_bits === 16 ? ushorts(mesh.triangles) : uints(mesh.triangles);
    for (const [surfaceId, first, count] of mesh.primitives) {
      for (let t = first; t < first + count; ++t) {
        const corner = (k) => node.place([...positions.subarray(triangles[t * 3 + k] * 3, triangles[t * 3 + k] * 3 + 3)]);
        const [a, b, c] = [corner(0), corner(1), corner(2)];
        const u = b.map((v, i) => v - a[i]); const v = c.map((w, i) => w - a[i]);
        const n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
        const length = Math.hypot(...n);
        if (length < 0.5 || n[2] / length < 0.7) continue;  // a sizeable triangle facing up
        const centre = a.map((x, i) => (x + b[i] + c[i]) / 3);
        const normal = n.map((x) => x / length);
        if (!best || centre[2] > best.centre[2]) best = { centre, normal, surface: parseInt(surfaceId, 16), node: node.name };
      }
    }
  }
  assert.ok(best, 'the town has a building with a roof');
  // Four metres out along its normal, looking at its centre.
  const target = toViewer(best.centre);
  const eye = toViewer(best.centre.map((x, i) => x + 4 * best.normal[i]));
  return { ...best, target, camera: [...target, ...eye].map((v) => v.toFixed(2)).join(',') };
}

const categoryOfSurface = (id) => {
  const at = report.surfaces.id.indexOf(id);
  return report.categories[report.surfaces.category[at]];
};

let chromium;
let current = null;
before(async () => { chromium = await launchBrowser({ webgl: true }); });
after(async () => { await chromium.close(); });
afterEach(async () => {
  if (!current) return;
  const problems = current.problems();
  await current.page.close();
  current = null;
  assert.deepEqual(problems, []);
});

async function openScene(hash) {
  current = await openPage(chromium.browser);
  await current.page.goto(pageUrl + hash);
  await waitForView(current.page, 'landblock');
  await current.page.waitForSelector('.scene[data-scene="drawn"]', { timeout: 60000 });
  return current.page;
}

const cameraOf = (page) => page.evaluate(() => new URLSearchParams(location.hash.split('&').slice(1).join('&')).get('camera'));
const paramOf = (page, name) => page.evaluate((n) => new URLSearchParams(location.hash.split('&').slice(1).join('&')).get(n), name);

// The RGBA of the canvas at its centre, and how many of its pixels differ from its corner.
const canvasPixels = (page) => page.evaluate(() => {
  const canvas = document.querySelector('.scene-canvas');
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  const data = context.getImageData(0, 0, copy.width, copy.height).data;
  let differing = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] !== data[0] || data[i + 1] !== data[1] || data[i + 2] !== data[2]) ++differing;
  }
  const at = ((copy.height >> 1) * copy.width + (copy.width >> 1)) * 4;
  return { centre: [data[at], data[at + 1], data[at + 2]], differing, total: data.length / 4 };
});

const hexColour = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
const near = (a, b, tolerance) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);

test('the town\'s view draws its whole scene, offline, with the counts of its index entry', async () => {
  current = await openPage(chromium.browser);
  const loaded = [];
  current.page.on('request', (request) => loaded.push(request.url()));
  await current.page.goto(pageUrl + `#landblock=${TOWN}`);
  await waitForView(current.page, 'landblock');
  await current.page.waitForSelector('.scene[data-scene="drawn"]', { timeout: 60000 });
  const page = current.page;
  const entry = index.scenes[TOWN];
  // Only the town's own surfaces load, each from its script.
  const own = new Set(scene.meshes.flatMap((id) => scriptJson(`scenes/meshes/${id}.js`).primitives.map((p) => p[0])));
  const surfaceScripts = loaded.map((url) => /scenes\/surfaces\/(0x[0-9A-F]{8})\.js$/.exec(url)).filter(Boolean);
  assert.ok(surfaceScripts.length > 0);
  for (const match of surfaceScripts) assert.ok(own.has(match[1]), `${match[1]} is the town's`);
  const drawn = await page.$eval('.scene', (s) => ({ triangles: Number(s.dataset.triangles), drawn: Number(s.dataset.drawnTriangles) }));
  assert.equal(drawn.triangles, entry.triangles);
  assert.equal(drawn.drawn, entry.triangles);
  const table = await page.$eval('.scene-stats [data-stat="triangles"]', (td) => Number(td.textContent.replace(/,/g, '')));
  assert.equal(table, entry.triangles);
  const pixels = await canvasPixels(page);
  assert.ok(pixels.differing > pixels.total / 50, `${pixels.differing} of ${pixels.total} pixels drawn`);
  // The camera the view opened with is in the URL.
  assert.match(await cameraOf(page), /^(-?[\d.]+,){5}-?[\d.]+$/);
  // The README's picture: the town a little closer than framed, its buildings in view.
  await page.focus('.scene-canvas');
  await page.keyboard.press('+');
  await page.keyboard.press('+');
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  fs.mkdirSync(path.dirname(screenshot), { recursive: true });
  // The page as a person sees it, scrolled to the scene, below the header bar.
  await page.evaluate(() => window.scrollTo(0, document.querySelector('.scene').getBoundingClientRect().top + window.scrollY - 60));
  await page.screenshot({ path: screenshot });
  assert.ok(fs.statSync(screenshot).size > 10000);
});

test('a click on a building\'s roof selects its surface; category paint shows its colour; the URL restores both', async () => {
  const roof = roofOfABuilding();
  const page = await openScene(`#landblock=${TOWN}&camera=${roof.camera}&paint=category`);
  assert.equal(await page.$eval('.scene', (s) => s.dataset.paint), 'category');
  const colour = hexColour(categoryOfSurface(roof.surface).colour);
  const before = await canvasPixels(page);
  assert.ok(near(before.centre, colour, 10), `centre ${before.centre} is the category colour ${colour}`);

  const box = await (await page.$('.scene-canvas')).boundingBox();
  // Pointing names the surface and its model.
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => document.querySelector('.scene-hover').textContent.includes('Surface'));
  const named = await page.$eval('.scene-hover', (p) => p.textContent);
  assert.ok(named.includes(`0x${roof.surface.toString(16).toUpperCase().padStart(8, '0')}`), named);
  assert.ok(named.includes(roof.node.split(' ')[2]), `${named} names the model of ${roof.node}`);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => /[&]surface=/.test(location.hash));
  const selected = parseInt(await paramOf(page, 'surface'), 16);
  assert.equal(selected, roof.surface, `the roof of ${roof.node}`);
  // The surface panel opens as in the gallery, and the scene highlights the surface.
  await page.waitForSelector('.landblock-detail [data-view], .landblock-detail h3, .landblock-detail img, .landblock-detail .thumb');
  await waitForView(page, 'landblock');
  const highlighted = await canvasPixels(page);
  assert.ok(!near(highlighted.centre, colour, 10), 'the selected surface is highlighted');

  // The same URL in a new page: the same camera, paint and selection.
  const url = await page.url();
  const camera = await cameraOf(page);
  current.page.close();
  const problems = current.problems();
  current = null;
  assert.deepEqual(problems, []);
  const again = await openScene(url.slice(url.indexOf('#')));
  assert.equal(await cameraOf(again), camera);
  assert.equal(await again.$eval('.scene', (s) => s.dataset.paint), 'category');
  assert.deepEqual((await canvasPixels(again)).centre, highlighted.centre);
});

test('selecting a surface in the landblock\'s list highlights it in the scene', async () => {
  const roof = roofOfABuilding();
  const page = await openScene(`#landblock=${TOWN}&camera=${roof.camera}&paint=category`);
  const colour = hexColour(categoryOfSurface(roof.surface).colour);
  assert.ok(near((await canvasPixels(page)).centre, colour, 10));
  const hex = roof.surface.toString(16).toUpperCase().padStart(8, '0');
  await page.click(`.landblock-content .card[data-surface="${hex}"]`);
  await page.waitForFunction((h) => location.hash.includes(`surface=${h}`), {}, hex);
  await waitForView(page, 'landblock');
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  assert.ok(!near((await canvasPixels(page)).centre, colour, 10), 'the surface is highlighted');
  // The camera stays where it was, and in the URL.
  assert.equal(await cameraOf(page), roof.camera.split(',').map(Number).join(','));
});

test('keyboard alone: the view takes the focus visibly, orbits, zooms and frames again', async () => {
  const page = await openScene(`#landblock=${TOWN}`);
  const framed = await cameraOf(page);
  for (let i = 0; i < 40; ++i) {
    await page.keyboard.press('Tab');
    if (await page.evaluate(() => document.activeElement.classList.contains('scene-canvas'))) break;
  }
  const focus = await page.evaluate(() => {
    const canvas = document.activeElement;
    return { canvas: canvas.classList.contains('scene-canvas'), visible: canvas.matches(':focus-visible'),
      outline: getComputedStyle(canvas).outlineStyle };
  });
  assert.deepEqual(focus, { canvas: true, visible: true, outline: 'solid' });

  const distance = (text) => {
    const v = text.split(',').map(Number);
    return Math.hypot(v[3] - v[0], v[4] - v[1], v[5] - v[2]);
  };
  await page.keyboard.press('ArrowLeft');
  const orbited = await cameraOf(page);
  assert.notEqual(orbited, framed);
  assert.ok(Math.abs(distance(orbited) - distance(framed)) < 0.1, 'an orbit keeps the distance');
  await page.keyboard.press('+');
  const zoomed = await cameraOf(page);
  assert.ok(distance(zoomed) < distance(orbited) * 0.9, 'zoomed in');
  await page.keyboard.press('f');
  assert.equal(await cameraOf(page), framed);
  // Enter selects the surface at the centre, as a click would.
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /[&]surface=/.test(location.hash));
  assert.ok(await page.evaluate(() => document.activeElement.classList.contains('scene-canvas')));
});

test('a landblock without a scene shows its surfaces and says how to write its scene; nothing 3D loads', async () => {
  current = await openPage(chromium.browser);
  const loaded = [];
  current.page.on('request', (request) => loaded.push(request.url()));
  await current.page.goto(pageUrl + '#landblock=A9B3');
  await waitForView(current.page, 'landblock');
  await current.page.waitForSelector('.scene[data-scene="none"]');
  const notice = await current.page.$eval('.scene-notice', (p) => p.textContent);
  assert.match(notice, /--scenes A9B3/);
  assert.ok((await current.page.$$('.card')).length > 0);
  assert.deepEqual(loaded.filter((url) => /scene_viewer|scenes\/[0-9A-F]{4}\.js|scenes\/surfaces\//.test(url)), []);
});

test('the overview loads nothing of the scenes', async () => {
  current = await openPage(chromium.browser);
  const loaded = [];
  current.page.on('request', (request) => loaded.push(request.url()));
  await current.page.goto(pageUrl + '#overview');
  await waitForView(current.page, 'overview');
  assert.deepEqual(loaded.filter((url) => /report\/(scenes\/|js\/scene_viewer\.js)/.test(url)), []);
});

test('a build without Node says the 3D view is not in it and shows the surfaces', async () => {
  // The report as such a build writes it: the stand-in in place of the viewer's bundle.
  const copy = fs.mkdtempSync(path.join(work, 'no-viewer-'));
  try {
    fs.cpSync(reportDir, copy, { recursive: true });
    fs.copyFileSync(unavailableViewer, path.join(copy, 'js', 'scene_viewer.js'));
    current = await openPage(chromium.browser);
    await current.page.goto(pathToFileURL(path.join(copy, 'index.html')).href + `#landblock=${TOWN}`);
    await waitForView(current.page, 'landblock');
    await current.page.waitForSelector('.scene[data-scene="none"]');
    assert.match(await current.page.$eval('.scene-notice', (p) => p.textContent), /not in this build/);
    assert.ok((await current.page.$$('.card')).length > 0);
    assert.equal(await current.page.$('.scene-canvas'), null);
  } finally {
    fs.rmSync(copy, { recursive: true, force: true });
  }
});
