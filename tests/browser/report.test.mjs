// The world report of the sample world, read in a real browser the way a person reads
// it, and compared with the documents the same run wrote, with the single-landblock
// tool's document for the town and with the surfaces' decoded pixels. Run by CTest (see
// CMakeLists.txt), which first writes (prepare.sh):
//   $QUILLFEN_BROWSER_WORK/audit/         quillfen-world-audit --html --images of the sample world
//   $QUILLFEN_BROWSER_WORK/audit-plain/   the same with --html alone
//   $QUILLFEN_BROWSER_WORK/town.json      surface-classify-audit --landblock 0xA9B4
//   $QUILLFEN_BROWSER_WORK/pixels/        each surface's decoded RGBA (surface_pixels.cpp)
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchBrowser, openPage, waitForView } from './browser.mjs';

const work = process.env.QUILLFEN_BROWSER_WORK;
if (!work) throw new Error('QUILLFEN_BROWSER_WORK is not set: run the browser tests through CTest');
const audit = path.join(work, 'audit');
const readJson = (file) => JSON.parse(fs.readFileSync(file, 'utf8'));
const world = readJson(path.join(audit, 'world.json'));
const surfaces = readJson(path.join(audit, 'surfaces.json')).surfaces;
const warnings = readJson(path.join(audit, 'warnings.json')).warnings;
const town = readJson(path.join(work, 'town.json'));
const pageUrl = pathToFileURL(path.join(audit, 'report', 'index.html')).href;
const plainUrl = pathToFileURL(path.join(work, 'audit-plain', 'report', 'index.html')).href;
const dataScript = fs.readFileSync(path.join(audit, 'report', 'report-data.js'), 'utf8');
const report = JSON.parse(dataScript.slice('window.quillfenReport = '.length, -2));
const screenshot = process.env.QUILLFEN_SCREENSHOT || path.join(work, 'report-screenshot.png');

const TOWN = 'A9B4';
const number = (text) => Number(text.replace(/,/g, ''));
const hexOf = (did) => did.replace(/^0x/, '');

let chromium;
let current = null;

before(async () => { chromium = await launchBrowser(); });
after(async () => { await chromium.close(); });

// Every test ends with the page's record checked: no JavaScript error, nothing that
// could not load, no request beyond file:.
async function closePage() {
  if (!current) return;
  const problems = current.problems();
  await current.page.close();
  current = null;
  assert.deepEqual(problems, []);
}
afterEach(closePage);

async function open(hash, view, url = pageUrl, browser = chromium.browser) {
  current = await openPage(browser);
  await current.page.goto(url + hash);
  await waitForView(current.page, view);
  return current.page;
}

const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// Scrolls the gallery from top to bottom and returns its cards in the order shown, with
// the most card elements that existed at any one time.
async function readGallery(page) {
  const cards = new Map();
  let mostElements = 0;
  await page.evaluate(() => { document.querySelector('.gallery-scroll').scrollTop = 0; });
  for (let step = 0; step < 10000; ++step) {
    await frames(page);
    const seen = await page.evaluate(() => {
      const scroller = document.querySelector('.gallery-scroll');
      const shown = [...scroller.querySelectorAll('.card')].map((card) => ({
        surface: card.dataset.surface,
        id: card.querySelector('.card-id').textContent,
        category: card.querySelector('.card-category').textContent.trim(),
        thumbnail: card.querySelector('.thumb').style.backgroundImage,
      }));
      const end = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
      scroller.scrollTop += scroller.clientHeight;
      return { shown, end, elements: document.querySelectorAll('.thumb').length };
    });
    mostElements = Math.max(mostElements, seen.elements);
    for (const card of seen.shown) if (!cards.has(card.surface)) cards.set(card.surface, card);
    if (seen.end) break;
  }
  return { cards: [...cards.values()], mostElements };
}

test('the overview shows the counts, paths and category histogram of world.json', async () => {
  const page = await open('', 'overview');
  const stats = await page.$$eval('.stat', (all) => Object.fromEntries(
    all.map((stat) => [stat.dataset.stat, stat.querySelector('.stat-value').textContent])));
  assert.deepEqual(Object.fromEntries(Object.entries(stats).map(([name, text]) => [name, number(text)])), {
    landblocks: world.landblock_count,
    unique_surfaces: world.unique_surfaces,
    decoded: world.decoded,
    failed: world.failed,
  });
  assert.equal(await page.$eval('[data-path="portal"]', (e) => e.textContent), world.portal_dat);
  assert.equal(await page.$eval('[data-path="cell"]', (e) => e.textContent), world.cell_dat);
  const bars = await page.$$eval('svg.histogram .bar', (all) => all.map((bar) => [
    bar.dataset.category, bar.querySelector('.bar-count').textContent, bar.querySelector('rect').getAttribute('fill')]));
  assert.deepEqual(Object.fromEntries(bars.map(([name, count]) => [name, number(count)])), world.category_counts);
  for (const [name, , fill] of bars) assert.match(fill, /^#[0-9a-f]{6}$/, `${name} has a colour`);
  assert.equal(new Set(bars.map(([, , fill]) => fill)).size, bars.length, 'each category has its own colour');
});

test('the gallery shows every decoded surface with its category, a few cards at a time', async () => {
  const page = await open('#gallery', 'gallery');
  const { cards, mostElements } = await readGallery(page);
  assert.deepEqual(cards.map((card) => [card.id, card.category]), surfaces.map((s) => [s.did, s.category]));
  for (const card of cards) assert.match(card.thumbnail, /thumbs\/atlas-\d{3}\.png/, `${card.id} has a thumbnail`);
  assert.ok(mostElements < surfaces.length, `only the cards in sight exist (${mostElements} of ${surfaces.length})`);
  assert.ok(mostElements <= 300, `at most a few hundred thumbnails at once (${mostElements})`);
});

// Replaces the id search's text, as a person selects it and types over it.
async function search(page, text) {
  await page.click('#gallery-search', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  if (text) await page.type('#gallery-search', text);
}

test('the category filter, the id search and the sort select the right surfaces', async () => {
  const page = await open('#gallery', 'gallery');
  const idsOf = (list) => list.map((s) => s.did);

  await page.select('#gallery-category', 'Lava');
  const lava = surfaces.filter((s) => s.category === 'Lava');
  assert.deepEqual((await readGallery(page)).cards.map((c) => c.id), idsOf(lava));
  assert.match(await page.$eval('.gallery-count', (e) => e.textContent), new RegExp(`^${lava.length} of ${surfaces.length} `));

  await page.select('#gallery-category', '');
  await search(page, '0x0800013');
  const found = surfaces.filter((s) => s.did.includes('0800013'));
  assert.ok(found.length > 1 && found.length < surfaces.length);
  assert.deepEqual((await readGallery(page)).cards.map((c) => c.id), idsOf(found));

  await search(page, 'stone');
  assert.equal((await readGallery(page)).cards.length, 0, 'text that is not an id finds nothing');

  await search(page, '');
  for (const [sort, member] of [['luminance', 'luminance'], ['saturation', 'saturation'], ['hue', 'dominant_hue']]) {
    await page.select('#gallery-sort', sort);
    const expected = [...surfaces].sort((a, b) => (a[member] ?? Infinity) - (b[member] ?? Infinity) ||
      parseInt(a.did, 16) - parseInt(b.did, 16));
    assert.deepEqual((await readGallery(page)).cards.map((c) => c.id), idsOf(expected), `sorted by ${sort}`);
  }
});

// --- The map ----------------------------------------------------------------------------

// A map canvas's view (its centre in cells and its zoom in pixels a cell) and where its
// drawing lies on the page.
async function mapState(page, selector = 'canvas.map') {
  return page.$eval(selector, (canvas) => {
    const box = canvas.getBoundingClientRect();
    return {
      x: Number(canvas.dataset.x), y: Number(canvas.dataset.y), z: Number(canvas.dataset.z),
      left: box.left + canvas.clientLeft, top: box.top + canvas.clientTop,
      width: canvas.clientWidth, height: canvas.clientHeight,
    };
  });
}

// Where a landblock's cell is on the page: column key >> 8, row 255 - (key & 0xFF).
function cellRect(state, key) {
  const left = state.left + state.width / 2 + ((key >> 8) - state.x) * state.z;
  const top = state.top + state.height / 2 + (255 - (key & 0xff) - state.y) * state.z;
  return { left, top, size: state.z, centre: { x: left + state.z / 2, y: top + state.z / 2 } };
}

const inside = (rect, state) => rect.left >= state.left - 0.5 && rect.top >= state.top - 0.5 &&
  rect.left + rect.size <= state.left + state.width + 0.5 && rect.top + rect.size <= state.top + state.height + 0.5;

// Waits until the canvas has drawn again after `action`.
async function redrawn(page, action, selector = 'canvas.map') {
  const before = await page.$eval(selector, (c) => Number(c.dataset.drawn || 0));
  await action();
  await page.waitForFunction((s, n) => Number(document.querySelector(s).dataset.drawn || 0) > n, {}, selector, before);
}

const close = (actual, expected, what, tolerance = 1e-6) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual}, expected ${expected}`);

test('the first view shows the audited world fitted, the town at least 8 pixels wide', async () => {
  const keys = world.landblocks.map((l) => parseInt(l.landblock, 16));
  for (const [hash, view, selector] of [['', 'overview', 'canvas.map-small'], ['#map', 'map', 'canvas.map']]) {
    const page = await open(hash, view);
    const state = await mapState(page, selector);
    const town = cellRect(state, parseInt(TOWN, 16));
    assert.ok(town.size >= 8, `${view}: the town is ${town.size} pixels wide`);
    assert.ok(inside(town, state), `${view}: the town is in sight`);
    for (const key of keys) assert.ok(inside(cellRect(state, key), state), `${view}: 0x${key.toString(16)} is in sight`);
    // Fitted: the audited landblocks fill most of the map's narrower side.
    const columns = new Set(keys.map((k) => k >> 8)).size;
    const rows = new Set(keys.map((k) => k & 0xff)).size;
    assert.ok(Math.max(columns, rows) * state.z >= 0.6 * Math.min(state.width, state.height), `${view} is fitted`);

    await page.mouse.move(town.centre.x, town.centre.y);
    const told = view === 'map' ? '.map-info strong' : '.map-caption';
    await page.waitForFunction((s, key) => document.querySelector(s).textContent.startsWith(key), {}, told, `0x${TOWN}`);
    await closePage();
  }
});

test('clicking the town on the map opens its view with the single tool\'s surfaces', async () => {
  const page = await open('#map', 'map');
  const at = cellRect(await mapState(page), parseInt(TOWN, 16)).centre;
  await page.mouse.move(at.x, at.y);
  const row = world.landblocks.find((l) => l.landblock === `0x${TOWN}`);
  const info = await page.$eval('.map-info', (aside) => ({
    key: aside.querySelector('strong').textContent,
    facts: Object.fromEntries([...aside.querySelectorAll('[data-fact]')].map((dd) => [dd.dataset.fact, dd.textContent])),
  }));
  assert.deepEqual(info, {
    key: `0x${TOWN}`,
    facts: { surfaces: String(row.surfaces), decoded: String(row.decoded), failed: String(row.failed), dominant: row.dominant_category },
  });

  await page.mouse.click(at.x, at.y);
  await waitForView(page, 'landblock');
  assert.equal(await page.evaluate(() => location.hash), `#landblock=${TOWN}`);
  const cards = await page.$$eval('.group[data-category] .card', (all) => all.map((card) => ({
    group: card.closest('.group').dataset.category,
    id: card.querySelector('.card-id').textContent,
    category: card.querySelector('.card-category').textContent.trim(),
    size: card.querySelector('.card-size').textContent,
    thumbnail: card.querySelector('.thumb').style.backgroundImage !== '',
  })));
  const bySurface = (a, b) => a.id.localeCompare(b.id);
  assert.deepEqual(cards.map((c) => ({ id: c.id, category: c.category, size: c.size })).sort(bySurface),
    town.surfaces.map((s) => ({ id: s.did, category: s.category, size: `${s.width}\u00d7${s.height}` })).sort(bySurface));
  for (const card of cards) {
    assert.equal(card.group, card.category, `${card.id} is in its category's group`);
    assert.ok(card.thumbnail, `${card.id} has a thumbnail`);
  }
  const groups = await page.$$eval('.group[data-category]', (all) => all.map((g) => g.dataset.category));
  assert.deepEqual(groups, Object.keys(town.category_counts));

  const failed = await page.$$eval('.failures tbody tr', (rows) => rows.map((tr) => [
    tr.querySelector('.mono').textContent, tr.querySelector('.reason').textContent]));
  assert.deepEqual(failed, warnings.filter((w) => w.landblocks.includes(`0x${TOWN}`)).map((w) => [w.did, w.reason]));
  assert.equal(failed.length, 4);
});

test('the warnings view shows every failed surface with its reason and users', async () => {
  const page = await open('#warnings', 'warnings');
  const rows = await page.$$eval('.failures tbody tr', (all) => all.map((tr) => ({
    did: tr.querySelector('.mono').textContent,
    reason: tr.querySelector('.reason').textContent,
    landblocks: [...tr.querySelectorAll('.links a')].map((a) => a.textContent),
  })));
  assert.deepEqual(rows, warnings);

  // A failed surface asked for by id shows its reason too.
  const failedSurface = warnings[0];
  await page.goto(`${pageUrl}#gallery&surface=${hexOf(failedSurface.did)}`);
  await waitForView(page, 'gallery');
  assert.equal(await page.$eval('.detail .reason', (e) => e.textContent), failedSurface.reason);
});

// The detail pane's statistics against the surface's entry in surfaces.json.
async function checkStatistics(page, surface) {
  const facts = await page.$$eval('.detail [data-fact]', (all) => Object.fromEntries(all.map((dd) => [dd.dataset.fact, dd.textContent])));
  const shown = (value) => (value === null ? '\u2014' : String(Number(value.toPrecision(4))));
  assert.deepEqual(facts, {
    category: surface.category,
    size: `${surface.width}\u00d7${surface.height}`,
    format: facts.format,
    surface_type: `0x${surface.surface_type.toString(16).toUpperCase().padStart(8, '0')}`,
    mean_rgb: surface.mean_rgb.map(shown).join(', '),
    std_dev: surface.std_dev.map(shown).join(', '),
    luminance: shown(surface.luminance),
    variance: shown(surface.variance),
    dominant_hue: `${shown(surface.dominant_hue)}\u00b0`,
    saturation: shown(surface.saturation),
  }, surface.did);
  assert.equal(facts.format === 'solid colour', surface.solid);
}

test('every surface\'s statistics are its own, before and after the failed ones', async () => {
  const page = await open('#gallery', 'gallery');
  for (const surface of surfaces) {
    await page.evaluate((hash) => { location.hash = hash; }, `#gallery&surface=${hexOf(surface.did)}`);
    await page.waitForSelector(`.detail h3[data-surface="${hexOf(surface.did)}"]`);
    await checkStatistics(page, surface);
  }
});

test('selecting a surface shows its statistics and the landblocks that use it', async () => {
  const surface = [...surfaces].sort((a, b) => b.landblocks.length - a.landblocks.length)[0];
  assert.ok(surface.landblocks.length > 1);
  const page = await open(`#gallery&surface=${hexOf(surface.did)}`, 'gallery');
  await checkStatistics(page, surface);
  assert.ok(await page.$('.detail img.surface-image'), 'the surface at full size');
  await page.waitForSelector('.detail .users .links');
  const users = await page.$$eval('.detail .users .links a', (all) => all.map((a) => a.textContent));
  assert.deepEqual(users, surface.landblocks);
  assert.ok(await page.$(`.card.selected[data-surface="${hexOf(surface.did)}"]`), 'its card is selected and in sight');

  // Each user is a link to its landblock, which lists the surface.
  await page.click('.detail .users .links a');
  await waitForView(page, 'landblock');
  assert.equal(await page.evaluate(() => location.hash), `#landblock=${hexOf(surface.landblocks[0])}`);
  assert.ok(await page.$(`.card[data-surface="${hexOf(surface.did)}"]`));
});

test('the URL hash brings back the same view on reload', async () => {
  const page = await open('#gallery', 'gallery');
  await page.select('#gallery-category', 'Stone');
  await page.select('#gallery-sort', 'hue');
  await page.type('#gallery-search', '0800');
  await page.click('.gallery-space .card:nth-child(2)');
  await page.waitForSelector('.detail h3');
  const before = await page.evaluate(() => ({
    hash: location.hash,
    category: document.querySelector('#gallery-category').value,
    sort: document.querySelector('#gallery-sort').value,
    search: document.querySelector('#gallery-search').value,
    count: document.querySelector('.gallery-count').textContent,
    selected: document.querySelector('.detail h3').textContent,
  }));
  assert.match(before.hash, /^#gallery&category=Stone&sort=hue&search=0800&surface=[0-9A-F]{8}$/);
  await page.reload();
  await waitForView(page, 'gallery');
  await page.waitForSelector('.detail h3');
  assert.deepEqual(await page.evaluate(() => ({
    hash: location.hash,
    category: document.querySelector('#gallery-category').value,
    sort: document.querySelector('#gallery-sort').value,
    search: document.querySelector('#gallery-search').value,
    count: document.querySelector('.gallery-count').textContent,
    selected: document.querySelector('.detail h3').textContent,
  })), before);

  // A key typed into the box opens its landblock, and the hash keeps it.
  await page.type('#goto-key', 'a9b4');
  await page.keyboard.press('Enter');
  await waitForView(page, 'landblock');
  assert.equal(await page.evaluate(() => location.hash), `#landblock=${TOWN}`);
  await page.reload();
  await waitForView(page, 'landblock');
  assert.equal(await page.$eval('h2', (h) => h.textContent), `Landblock 0x${TOWN}`);

  await page.goto(`${pageUrl}#map=colour`);
  await waitForView(page, 'map');
  await page.reload();
  await waitForView(page, 'map');
  assert.equal(await page.$eval('[aria-pressed="true"]', (b) => b.textContent), 'Colour');
  assert.equal(await page.$eval('canvas.map', (c) => c.dataset.map), 'colour');
});

test('a key that is not one is refused, and an absent landblock says so', async () => {
  const page = await open('#overview', 'overview');
  await page.type('#goto-key', 'xyz');
  await page.keyboard.press('Enter');
  assert.match(await page.$eval('#goto-error', (e) => e.textContent), /four hex digits/);
  assert.equal(await page.evaluate(() => location.hash), '#overview');
  await page.goto(`${pageUrl}#landblock=0001`);
  await waitForView(page, 'landblock');
  assert.match(await page.$eval('#view p', (p) => p.textContent), /was not audited/);
});

test('the map zooms and pans by wheel, drag, pinch, buttons and keys', async () => {
  const page = await open('#map', 'map');
  const fitted = await mapState(page);
  const town = parseInt(TOWN, 16);
  const at = cellRect(fitted, town).centre;

  // The wheel zooms about the pointer: the town stays under it. A notch of 100 is 1.41 times.
  await page.mouse.move(at.x, at.y);
  await redrawn(page, () => page.mouse.wheel({ deltaY: -200 }));
  const wheeled = await mapState(page);
  close(wheeled.z, fitted.z * 2, 'zoom after the wheel', 1e-9);
  const still = cellRect(wheeled, town).centre;
  close(still.x, at.x, 'the town under the pointer (x)', 0.01);
  close(still.y, at.y, 'the town under the pointer (y)', 0.01);

  // A drag pans by as much as the pointer moved, and is not a click.
  await page.mouse.down();
  for (let step = 1; step <= 4; ++step) await page.mouse.move(at.x + 30 * step, at.y + 15 * step);
  await page.mouse.up();
  await frames(page);
  const dragged = await mapState(page);
  close(dragged.x, wheeled.x - 120 / wheeled.z, 'centre after the drag (x)');
  close(dragged.y, wheeled.y - 60 / wheeled.z, 'centre after the drag (y)');
  assert.equal(dragged.z, wheeled.z);
  assert.match(await page.evaluate(() => location.hash), /^#map&/, 'the drag opened nothing');

  // Two fingers drawn apart zoom by the ratio of their distances, about their middle.
  const middle = cellRect(dragged, town).centre;
  await page.evaluate((m) => {
    const canvas = document.querySelector('canvas.map');
    const send = (type, id, x) => canvas.dispatchEvent(new PointerEvent(type, {
      pointerId: id, pointerType: 'touch', isPrimary: id === 1, clientX: x, clientY: m.y, bubbles: true,
    }));
    send('pointerdown', 1, m.x - 40);
    send('pointerdown', 2, m.x + 40);
    send('pointermove', 1, m.x - 60);
    send('pointermove', 2, m.x + 60);
    send('pointerup', 1, m.x - 60);
    send('pointerup', 2, m.x + 60);
  }, middle);
  await frames(page);
  const pinched = await mapState(page);
  close(pinched.z, dragged.z * 1.5, 'zoom after the pinch', 1e-9);
  close(cellRect(pinched, town).centre.x, middle.x, 'the town between the fingers', 0.01);

  // The keys, on the focused map: 0 fits, + and - zoom, the arrows pan a cell.
  await page.focus('canvas.map');
  await page.keyboard.press('0');
  assert.deepEqual(await mapState(page), fitted);
  await page.keyboard.press('+');
  close((await mapState(page)).z, fitted.z * 1.5, 'zoom after +', 1e-9);
  await page.keyboard.press('-');
  close((await mapState(page)).z, fitted.z, 'zoom after -', 1e-9);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowDown');
  const moved = await mapState(page);
  assert.deepEqual([moved.x, moved.y], [fitted.x + 1, fitted.y + 1]);
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowUp');
  // The buttons do what their keys do.
  await page.click('button[aria-label="Zoom in (+)"]');
  close((await mapState(page)).z, fitted.z * 1.5, 'zoom after the + button', 1e-9);
  await page.click('button[aria-label^="Fit"]');
  assert.deepEqual(await mapState(page), fitted);

  // The sample world's extent is centred on the town: Enter opens it.
  await page.focus('canvas.map');
  await page.keyboard.press('Enter');
  await waitForView(page, 'landblock');
  assert.equal(await page.evaluate(() => location.hash), `#landblock=${TOWN}`);
});

test('the map\'s view is kept in the URL and comes back on reload', async () => {
  const page = await open('#map', 'map');
  const fitted = await mapState(page);
  const at = cellRect(fitted, parseInt(TOWN, 16)).centre;
  await page.mouse.move(at.x, at.y);
  await redrawn(page, () => page.mouse.wheel({ deltaY: -300 }));
  await page.focus('canvas.map');
  await page.keyboard.press('ArrowLeft');
  const hash = await page.evaluate(() => location.hash);
  const match = /^#map&x=([\d.]+)&y=([\d.]+)&z=([\d.]+)$/.exec(hash);
  assert.ok(match, hash);
  const kept = (await mapState(page));
  const [x, y, z] = match.slice(1).map(Number);
  close(x, kept.x, 'x in the URL', 0.005);
  close(y, kept.y, 'y in the URL', 0.005);
  close(z, kept.z, 'z in the URL', 0.005);

  await page.reload();
  await waitForView(page, 'map');
  const restored = await mapState(page);
  assert.deepEqual([restored.x, restored.y, restored.z], [x, y, z]);

  // The colour map keeps the view.
  await page.click('a[href^="#map=colour"]');
  await waitForView(page, 'map');
  assert.equal(await page.$eval('canvas.map', (c) => c.dataset.map), 'colour');
  const colour = await mapState(page);
  assert.deepEqual([colour.x, colour.y, colour.z], [x, y, z]);

  // A click on the overview's map opens the Map view there.
  await page.goto(`${pageUrl}#overview`);
  await waitForView(page, 'overview');
  const small = await mapState(page, 'canvas.map-small');
  const corner = parseInt(world.landblocks[0].landblock, 16);
  const target = cellRect(small, corner).centre;
  await page.mouse.click(target.x, target.y);
  await waitForView(page, 'map');
  const opened = await mapState(page);
  assert.deepEqual([opened.x, opened.y], [(corner >> 8) + 0.5, 255 - (corner & 0xff) + 0.5]);
  assert.ok(opened.z >= 16);
});

// --- The gallery and a selected surface ------------------------------------------------

// The gallery's columns: the left edges of the first row's cards, and the room left of
// the first and right of the last.
async function galleryColumns(page) {
  await page.evaluate(() => { document.querySelector('.gallery-scroll').scrollTop = 0; });
  await frames(page);
  return page.evaluate(() => {
    const scroller = document.querySelector('.gallery-scroll');
    const box = scroller.getBoundingClientRect();
    const cards = [...scroller.querySelectorAll('.card')].map((card) => card.getBoundingClientRect())
      .filter((r) => Math.abs(r.top - (box.top + scroller.clientTop + 4)) < 1);
    return {
      width: scroller.clientWidth,
      lefts: cards.map((r) => Math.round(r.left - box.left - scroller.clientLeft)),
      right: Math.max(...cards.map((r) => r.right - box.left - scroller.clientLeft)),
    };
  });
}

test('the gallery lays as many columns as the width allows, at two window widths', async () => {
  const page = await open('#gallery', 'gallery');
  const counts = [];
  for (const width of [1280, 1920]) {
    await page.setViewport({ width, height: 800 });
    const columns = await galleryColumns(page);
    const fit = Math.floor(columns.width / 124);  // a card of 116 pixels and its margins
    assert.equal(columns.lefts.length, fit, `${width}: ${columns.lefts.length} columns in ${columns.width} pixels`);
    assert.equal(new Set(columns.lefts).size, fit);
    // Spread over the width: the room either side is less than a card.
    assert.ok(columns.lefts[0] < 124 && columns.width - columns.right < 124, `${width}: ${JSON.stringify(columns)}`);
    counts.push(fit);
    const { cards, mostElements } = await readGallery(page);
    assert.equal(cards.length, surfaces.length, `${width}: every surface is shown`);
    assert.ok(mostElements < surfaces.length, `${width}: only the rows in sight exist`);
  }
  assert.ok(counts[1] > counts[0], `more columns on the wider window (${counts})`);
});

// The image in the detail panel read back through a canvas, against the pixels the audit
// library decodes. A canvas keeps colours premultiplied by alpha, so where a pixel is
// partly transparent its colour comes back within the rounding that costs.
async function checkFullSize(page, surface, where) {
  const did = surface.did;
  const expected = fs.readFileSync(path.join(work, 'pixels', `${did}.rgba`));
  await page.waitForFunction(() => {
    const image = document.querySelector('.detail img.surface-image');
    return image && image.complete && image.naturalWidth > 0;
  });
  const shown = await page.$eval('.detail img.surface-image', (image) => {
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < pixels.length; i += 8192) binary += String.fromCharCode(...pixels.subarray(i, i + 8192));
    return {
      width: image.naturalWidth, height: image.naturalHeight, shownWidth: image.getBoundingClientRect().width,
      zoom: Number(image.dataset.zoom), rendering: getComputedStyle(image).imageRendering,
      src: image.getAttribute('src'), link: document.querySelector('.detail .image-link').getAttribute('href'),
      pixels: btoa(binary),
    };
  });
  const label = `${did} in the ${where}`;
  assert.deepEqual([shown.width, shown.height], [surface.width, surface.height], label);
  assert.equal(shown.src, `images/${did}.png`, label);
  assert.equal(shown.link, shown.src, label);
  assert.equal(shown.rendering, 'pixelated', label);
  assert.ok(shown.zoom >= 1, label);
  close(shown.shownWidth, surface.width * shown.zoom, `${label}: shown at its zoom`, 0.01);
  const got = Buffer.from(shown.pixels, 'base64');
  assert.equal(got.length, expected.length, label);
  let translucent = 0;
  for (let i = 0; i < expected.length; i += 4) {
    const alpha = expected[i + 3];
    assert.equal(got[i + 3], alpha, `${label}: alpha of pixel ${i / 4}`);
    if (alpha === 0) continue;
    if (alpha < 255) ++translucent;
    const tolerance = alpha === 255 ? 0 : Math.ceil(255 / alpha);
    for (let c = 0; c < 3; ++c) {
      assert.ok(Math.abs(got[i + c] - expected[i + c]) <= tolerance,
        `${label}: pixel ${i / 4} channel ${c} is ${got[i + c]}, decoded ${expected[i + c]}`);
    }
  }
  return { translucent };
}

test('with --images a selected surface is shown at full size, equal to its decoded pixels', async () => {
  // A canvas may read back the report's own files only in a browser told to allow it.
  const reader = await launchBrowser({ readFiles: true });
  try {
    // The largest surface of each texture format, and a solid colour.
    const S = report.surfaces;
    const picked = new Map();
    for (let i = 0; i < S.id.length; ++i) {
      if (S.category[i] < 0) continue;
      const kind = S.solid[i] ? 'solid' : report.formats[S.format[i]];
      const best = picked.get(kind);
      if (best === undefined || S.width[i] * S.height[i] > S.width[best] * S.height[best]) picked.set(kind, i);
    }
    assert.ok(picked.size >= 8, `${picked.size} kinds of surface`);
    const byDid = new Map(surfaces.map((s) => [s.did, s]));
    const page = await open('#gallery', 'gallery', pageUrl, reader.browser);
    let translucent = 0;
    for (const index of picked.values()) {
      const did = `0x${S.id[index].toString(16).toUpperCase().padStart(8, '0')}`;
      await page.evaluate((hash) => { location.hash = hash; }, `#gallery&surface=${hexOf(did)}`);
      await page.waitForSelector(`.detail h3[data-surface="${hexOf(did)}"]`);
      translucent += (await checkFullSize(page, byDid.get(did), 'gallery')).translucent;
    }
    assert.ok(translucent > 0, 'partly transparent pixels were compared too');

    // The zoom: the largest power of two that fits, then the buttons.
    const large = surfaces.find((s) => s.width === 512);
    await page.evaluate((hash) => { location.hash = hash; }, `#gallery&surface=${hexOf(large.did)}`);
    await page.waitForSelector(`.detail h3[data-surface="${hexOf(large.did)}"]`);
    const zoomed = () => page.$eval('.detail img.surface-image', (image) => image.getBoundingClientRect().width);
    assert.equal(await zoomed(), 512, 'a surface wider than the panel opens at full size');
    await page.click('.detail button[aria-label="Zoom in"]');
    assert.equal(await zoomed(), 1024);
    await page.click('.detail button[aria-label="Zoom out"]');
    await page.click('.detail button[aria-label="Zoom out"]');
    assert.equal(await zoomed(), 256);
    const small = surfaces.find((s) => s.width === 16);
    await page.evaluate((hash) => { location.hash = hash; }, `#gallery&surface=${hexOf(small.did)}`);
    await page.waitForSelector(`.detail h3[data-surface="${hexOf(small.did)}"]`);
    assert.ok(await zoomed() >= 16 * 8, 'a small surface opens enlarged');

    // The landblock view shows a selected surface the same way.
    const inTown = town.surfaces.find((s) => !s.solid && s.width >= 64);
    await page.goto(`${pageUrl}#landblock=${TOWN}&surface=${hexOf(inTown.did)}`);
    await waitForView(page, 'landblock');
    await checkFullSize(page, byDid.get(inTown.did), 'landblock view');
    assert.ok(await page.$(`.card.selected[data-surface="${hexOf(inTown.did)}"]`), 'its card is selected');

    // The map's canvas, read back: the town's cell is drawn in its dominant category's colour.
    await page.goto(`${pageUrl}#map`);
    await waitForView(page, 'map');
    const state = await mapState(page);
    const centre = cellRect(state, parseInt(TOWN, 16)).centre;
    const drawn = await page.$eval('canvas.map', (canvas, x, y) => {
      const ratio = canvas.width / canvas.clientWidth;
      return [...canvas.getContext('2d').getImageData(Math.floor(x * ratio), Math.floor(y * ratio), 1, 1).data];
    }, centre.x - state.left, centre.y - state.top);
    const dominant = world.landblocks.find((l) => l.landblock === `0x${TOWN}`).dominant_category;
    const colour = report.categories.find((c) => c.name === dominant).colour;
    assert.equal(`#${drawn.slice(0, 3).map((v) => v.toString(16).padStart(2, '0')).join('')}`, colour);
    await closePage();
  } finally {
    if (current) {  // a failed check left its page open in the browser that goes now
      await current.page.close().catch(() => {});
      current = null;
    }
    await reader.close();
  }
});

test('without --images a selected surface shows its thumbnail enlarged, without smoothing', async () => {
  const surface = surfaces.find((s) => !s.solid);
  const page = await open(`#gallery&surface=${hexOf(surface.did)}`, 'gallery', plainUrl);
  await page.waitForSelector(`.detail h3[data-surface="${hexOf(surface.did)}"]`);
  assert.equal(await page.$('.detail img.surface-image'), null);
  const thumb = await page.$eval('.detail .thumb', (t) => ({
    width: t.getBoundingClientRect().width - 2, rendering: getComputedStyle(t).imageRendering,
  }));
  assert.deepEqual(thumb, { width: report.thumbnails.edge * 6, rendering: 'pixelated' });
  assert.match(await page.$eval('.detail', (d) => d.textContent), /--images/);
});

// --- The keyboard ----------------------------------------------------------------------

// Tabs until `selector` has the focus, checking that every stop shows where it is (the
// body has the focus only while it passes the end of the page).
async function tabTo(page, selector) {
  for (let step = 0; step < 60; ++step) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate((s) => {
      const e = document.activeElement;
      const style = getComputedStyle(e);
      return {
        found: e.matches(s), what: e.outerHTML.slice(0, 80),
        ring: e === document.body || (style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2),
      };
    }, selector);
    assert.ok(stop.ring, `the focus is visible on ${stop.what}`);
    if (stop.found) return;
  }
  assert.fail(`Tab never reached ${selector}`);
}

test('every view can be reached and used with the keyboard alone, the focus always visible', async () => {
  const page = await open('', 'overview');
  // The gallery: Tab to it, then the arrows choose surfaces.
  await tabTo(page, 'a[data-nav="gallery"]');
  await page.keyboard.press('Enter');
  await waitForView(page, 'gallery');
  await tabTo(page, '.gallery-scroll');
  const hashSurface = () => page.evaluate(() => /surface=([0-9A-F]{8})/.exec(location.hash)?.[1]);
  await page.keyboard.press('ArrowRight');
  await page.waitForSelector(`.detail h3[data-surface="${hexOf(surfaces[0].did)}"]`);
  assert.equal(await hashSurface(), hexOf(surfaces[0].did));
  const perRow = (await galleryColumns(page)).lefts.length;
  await page.keyboard.press('ArrowDown');
  assert.equal(await hashSurface(), hexOf(surfaces[perRow].did));
  await page.keyboard.press('End');
  assert.equal(await hashSurface(), hexOf(surfaces[surfaces.length - 1].did));
  await page.waitForSelector(`.card.selected[data-surface="${hexOf(surfaces[surfaces.length - 1].did)}"]`);
  // On to the panel: its zoom and its links.
  await tabTo(page, '.detail button[aria-label="Zoom in"]');
  const before = await page.$eval('.detail img.surface-image', (i) => i.dataset.zoom);
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('.detail img.surface-image', (i) => i.dataset.zoom), String(Number(before) * 2));

  // The map: from the navigation to the map, the arrows and Enter open a landblock.
  await page.goto(`${pageUrl}#overview`);
  await waitForView(page, 'overview');
  await tabTo(page, 'a[data-nav="map"]');
  await page.keyboard.press('Enter');
  await waitForView(page, 'map');
  await tabTo(page, 'canvas.map');
  // North is the next key: the row counts down as the low byte counts up.
  const north = (parseInt(TOWN, 16) + 1).toString(16).toUpperCase();
  await page.keyboard.press('ArrowUp');
  await page.waitForFunction((key) => document.querySelector('.map-info strong')?.textContent === key, {}, `0x${north}`);
  await page.keyboard.press('Enter');
  await waitForView(page, 'landblock');
  assert.equal(await page.evaluate(() => location.hash), `#landblock=${north}`);
  assert.equal(await page.evaluate(() => document.activeElement.tagName), 'H2', 'the focus starts at the new view');

  // A landblock's cards: Tab to one, Enter shows it in the panel.
  await tabTo(page, '.landblock-content .card');
  const card = await page.evaluate(() => document.activeElement.dataset.surface);
  await page.keyboard.press('Enter');
  await page.waitForSelector(`.landblock-detail h3[data-surface="${card}"]`);
  assert.equal(await page.evaluate(() => location.hash), `#landblock=${north}&surface=${card}`);
});

test('the screenshot for the README: the town in the report, a surface at full size', async () => {
  const page = await open(`#landblock=${TOWN}&surface=08000148`, 'landblock');
  await page.setViewport({ width: 1280, height: 900 });
  await page.waitForSelector('body[data-first-view="drawn"]');
  await page.waitForSelector('.landblock-detail h3[data-surface="08000148"]');
  await page.waitForFunction(() => document.querySelector('.detail img.surface-image')?.complete);
  await frames(page);
  // What the picture is meant to show, all inside it: the town's heading, its cards and
  // the selected surface decoded at full size.
  const shown = await page.evaluate(() => {
    const inView = (element) => {
      const r = element.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
    };
    const image = document.querySelector('.detail img.surface-image');
    const r = image.getBoundingClientRect();
    return {
      heading: document.querySelector('h2').textContent,
      cards: [...document.querySelectorAll('.landblock-content .card')].filter(inView).length,
      image: { inView: inView(image), natural: image.naturalWidth, shown: Math.round(r.width) },
      box: { x: r.left, y: r.top, width: r.width, height: r.height },
    };
  });
  assert.match(shown.heading, new RegExp(`0x${TOWN}`));
  assert.ok(shown.cards >= 4, `${shown.cards} of the town's cards in the picture`);
  assert.ok(shown.image.inView && shown.image.natural > 0, 'the selected surface, decoded, in the picture');
  assert.ok(shown.image.shown >= shown.image.natural, `at full size: ${shown.image.shown} pixels wide for ${shown.image.natural}`);
  fs.mkdirSync(path.dirname(screenshot), { recursive: true });
  const png = await page.screenshot({ path: screenshot });
  // The picture itself: the viewport's size, and the surface's place in it drawn with
  // many colours (a texture, not a blank or a placeholder).
  const picture = await page.evaluate(async (data, box) => {
    // A blob: URL, not data: (which the page's guard counts as a request), and not the
    // file itself (a file: picture would taint the canvas).
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const image = new Image();
    image.src = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(Math.ceil(box.x), Math.ceil(box.y), Math.floor(box.width), Math.floor(box.height)).data;
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4) colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    return { width: image.naturalWidth, height: image.naturalHeight, colours: colours.size };
  }, Buffer.from(png).toString('base64'), shown.box);
  assert.deepEqual([picture.width, picture.height], [1280, 900]);
  assert.ok(picture.colours > 64, `the surface in the picture has ${picture.colours} colours`);
});
