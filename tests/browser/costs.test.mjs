// The Costs view of the world report and the costs in the landblock view, read in a real
// browser and compared with costs.json of the same run. Run by CTest (see
// CMakeLists.txt), which first writes:
//   $QUILLFEN_BROWSER_WORK/costs/   quillfen-world-audit --html --costs --check
//   $QUILLFEN_BROWSER_WORK/audit/   quillfen-world-audit --html (without costs)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { pageSession, waitForView } from './browser.mjs';

const work = process.env.QUILLFEN_BROWSER_WORK;
if (!work) throw new Error('QUILLFEN_BROWSER_WORK is not set: run the browser tests through CTest');
const dir = path.join(work, 'costs');
const costs = JSON.parse(fs.readFileSync(path.join(dir, 'costs.json'), 'utf8'));
const pageUrl = pathToFileURL(path.join(dir, 'report', 'index.html')).href;
const plainUrl = pathToFileURL(path.join(work, 'audit', 'report', 'index.html')).href;
const hexOf = (text) => text.replace(/^0x/, '').toUpperCase();

// Each test opens one of the two reports at a hash of its own.
const session = pageSession(pageUrl);
const open = (url, view) => session.open('', view, url);

const tableKeys = (page) => page.$$eval('.costs-table tbody tr', (rows) => rows.map((r) => r.dataset.landblock));

// How many distinct colours an element shows: a canvas read directly, an SVG drawn into
// one first.
async function colours(page, selector) {
  return page.$eval(selector, async (element) => {
    let canvas = element;
    if (element.tagName.toLowerCase() === 'svg') {
      const image = new Image();
      image.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(new XMLSerializer().serializeToString(element));
      await image.decode();
      canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      canvas.getContext('2d').drawImage(image, 0, 0);
    }
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const seen = new Set();
    for (let i = 0; i < data.length; i += 4) seen.add((data[i] << 24) | (data[i + 1] << 16) | (data[i + 2] << 8) | data[i + 3]);
    return seen.size;
  });
}

test('the Costs view shows the totals and every landblock, the most texture memory first', async () => {
  const page = await open(pageUrl + '#costs', 'costs');
  const totals = await page.$eval('.costs-totals', (e) => e.textContent);
  assert.match(totals, new RegExp(costs.totals.landblocks.toLocaleString('en-US')));
  const expected = [...costs.landblocks]
    .sort((a, b) => b.texture_memory - a.texture_memory || parseInt(a.landblock, 16) - parseInt(b.landblock, 16))
    .map((r) => hexOf(r.landblock));
  assert.deepEqual(await tableKeys(page), expected);
});

test('the table sorts by any column, and again in reverse', async () => {
  const page = await open(pageUrl + '#costs', 'costs');
  await page.click('th[data-column="placements"] button');
  const descending = [...costs.landblocks]
    .sort((a, b) => b.placements - a.placements || parseInt(a.landblock, 16) - parseInt(b.landblock, 16))
    .map((r) => hexOf(r.landblock));
  assert.deepEqual(await tableKeys(page), descending);
  assert.equal(await page.$eval('th[data-column="placements"]', (th) => th.getAttribute('aria-sort')), 'descending');
  await page.click('th[data-column="landblock"] button');
  assert.deepEqual(await tableKeys(page), costs.landblocks.map((r) => hexOf(r.landblock)));
  await page.click('th[data-column="landblock"] button');
  assert.deepEqual(await tableKeys(page), costs.landblocks.map((r) => hexOf(r.landblock)).reverse());
  assert.match(page.url(), /sort=landblock/);
});

test('a row links to its landblock view, which shows its costs and largest textures', async () => {
  const page = await open(pageUrl + '#costs', 'costs');
  const town = costs.landblocks.find((r) => hexOf(r.landblock) === 'A9B4');
  await page.click('.costs-table tr[data-landblock="A9B4"] a');
  await waitForView(page, 'landblock');
  assert.match(page.url(), /#landblock=A9B4$/);
  const shown = await page.$eval('.landblock-costs', (e) => e.textContent);
  assert.match(shown, new RegExp(`Models${town.models.toLocaleString('en-US')}`));
  assert.match(shown, new RegExp(`Placements${town.placements.toLocaleString('en-US')}`));
  assert.match(shown, new RegExp(`Triangles drawn${town.triangles.toLocaleString('en-US')}`));
  assert.match(shown, /Shared with other landblocks/);
  const largest = await page.$$('.largest-textures .card');
  assert.ok(largest.length > 0 && largest.length <= 8, `${largest.length} largest textures`);
});

test('the map and the treemap draw', async () => {
  const page = await open(pageUrl + '#costs', 'costs');
  assert.ok(await colours(page, 'canvas.costs-map') > 3, 'the map shows the landblocks in several colours');
  const nodes = await page.$$eval('.costs-treemap rect', (all) => all.map((r) => r.dataset.node));
  assert.ok(nodes.includes('Texture'), 'Textures are a node');
  assert.ok(nodes.some((n) => n.startsWith('Texture / ')), 'and split by format');
  assert.ok(await colours(page, '.costs-treemap svg') > 3, 'the treemap shows its rectangles');
});

test('the map zooms and pans as the material map does', async () => {
  const page = await open(pageUrl + '#costs', 'costs');
  const before = await page.$eval('canvas.costs-map', (c) => Number(c.dataset.z));
  await page.click('button[title="Zoom in (+)"]');
  const after = await page.$eval('canvas.costs-map', (c) => Number(c.dataset.z));
  assert.ok(after > before, `zoom ${before} -> ${after}`);
});

test('a report without costs says how to get them', async () => {
  const page = await open(plainUrl + '#costs', 'costs');
  assert.match(await page.$eval('#view', (e) => e.textContent), /without costs/);
});

test('with the check, the duplicate groups show their copies side by side, the most wasteful first', async () => {
  const check = JSON.parse(fs.readFileSync(path.join(dir, 'check.json'), 'utf8'));
  const groups = check.findings.filter((f) => f.rule === 'duplicate-image');
  assert.ok(groups.length > 0, 'the sample world stores identical images under several ids');
  const page = await open(pageUrl + '#check', 'check');
  for (const button of await page.$$('section[data-rule="duplicate-image"] > button')) await button.click();
  const rows = await page.$$eval('section[data-rule="duplicate-image"] tbody tr', (all) => all.map((tr) => ({
    id: tr.dataset.record,
    copies: [...tr.querySelectorAll('.duplicate-thumbs .card')].map((c) => c.dataset.copy),
    thumbs: tr.querySelectorAll('.duplicate-thumbs .thumb').length,
  })));
  assert.equal(rows.length, groups.length);
  const wasted = new Map(groups.map((g) => [hexOf(g.id), g.wasted_bytes]));
  for (let i = 1; i < rows.length; ++i) assert.ok(wasted.get(rows[i - 1].id) >= wasted.get(rows[i].id));
  for (const row of rows) {
    const group = groups.find((g) => hexOf(g.id) === row.id);
    assert.deepEqual(row.copies, group.ids.map(hexOf));
  }
  // Each copy a surface of the report draws shows that surface's thumbnail: most groups
  // show several copies side by side.
  const script = fs.readFileSync(path.join(dir, 'report', 'report-check.js'), 'utf8');
  const shown = JSON.parse(script.slice('window.quillfenCheck = '.length, -2)).check.findings;
  for (const row of rows) {
    const finding = shown.find((f) => f.rule === 'duplicate-image' && f.id === parseInt(row.id, 16));
    assert.equal(row.thumbs, finding.group_surfaces.filter((s) => s !== 0).length, row.id);
  }
  assert.ok(rows.filter((row) => row.thumbs >= 2).length > rows.length / 2, JSON.stringify(rows));
});

// A build without Node embeds the layout's stand-in: the same report with it in place.
test('without the treemap layout the view says so and shows the rest', async () => {
  const copy = fs.mkdtempSync(path.join(work, 'costs-without-layout-'));
  fs.cpSync(path.join(dir, 'report'), copy, { recursive: true });
  const standIn = new URL('../../apps/quillfen-tools/scene-viewer/treemap_unavailable.js', import.meta.url);
  fs.copyFileSync(standIn, path.join(copy, 'js', 'treemap_layout.js'));
  try {
    const page = await open(pathToFileURL(path.join(copy, 'index.html')).href + '#costs', 'costs');
    assert.match(await page.$eval('[data-treemap="unavailable"]', (e) => e.textContent), /not in this build/);
    assert.equal((await tableKeys(page)).length, costs.landblocks.length);
    assert.ok(await colours(page, 'canvas.costs-map') > 3);
  } finally {
    fs.rmSync(copy, { recursive: true, force: true });
  }
});

test('a URL with a sort opens the table sorted so', async () => {
  const page = await open(pageUrl + '#costs&sort=models&order=asc', 'costs');
  const expected = [...costs.landblocks]
    .sort((a, b) => a.models - b.models || parseInt(a.landblock, 16) - parseInt(b.landblock, 16))
    .map((r) => hexOf(r.landblock));
  assert.deepEqual(await tableKeys(page), expected);
  assert.equal(await page.$eval('th[data-column="models"]', (th) => th.getAttribute('aria-sort')), 'ascending');
});
