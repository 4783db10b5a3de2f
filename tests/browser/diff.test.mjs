// The diff's page (quillfen diff --html) read in a real browser and compared with
// diff.json of the same run: it opens, lists every changed surface with its before and
// after pictures, shows the map of the landblocks, and never shows an error or reaches
// for the network. Run by CTest (see CMakeLists.txt), which first writes:
//   $QUILLFEN_BROWSER_WORK/diff/   quillfen diff --html of the sample world and its --patch copy
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { pageSession, waitForView } from './browser.mjs';

const work = process.env.QUILLFEN_BROWSER_WORK;
if (!work) throw new Error('QUILLFEN_BROWSER_WORK is not set: run the browser tests through CTest');
const diffDir = path.join(work, 'diff');
const diff = JSON.parse(fs.readFileSync(path.join(diffDir, 'diff.json'), 'utf8'));
const pageUrl = pathToFileURL(path.join(diffDir, 'diff-report', 'index.html')).href;
const hexOf = (id) => id.replace(/^0x/, '');

const session = pageSession(pageUrl);

// The page at `hash`, drawn as `view` and not as the error screen.
async function open(hash, view) {
  const page = await session.open(hash, view);
  assert.equal(await page.$('.view[data-view="error"]'), null);
  return page;
}

// Every picture a view shows, its images and the atlases behind its thumbnails, loaded
// and decoded: the size of each, or an error naming the one that failed.
const pictureSizes = (page) => page.evaluate(async () => {
  const urls = new Set([...document.querySelectorAll('#view img')].map((image) => image.src));
  for (const thumb of document.querySelectorAll('#view .thumb')) {
    urls.add(/url\("?([^")]+)"?\)/.exec(thumb.style.backgroundImage)[1]);
  }
  return Promise.all([...urls].map(async (url) => {
    const image = new Image();
    image.src = new URL(url, document.baseURI).href;
    await image.decode();
    return { url, width: image.naturalWidth, height: image.naturalHeight };
  }));
});

test('the overview counts the changes of each level as diff.json does', async () => {
  const page = await open('', 'overview');
  const paths = await page.$$eval('dd[data-path]', (all) => all.map((e) => e.textContent));
  assert.deepEqual(paths, [diff.old.portal_dat, diff.old.cell_dat, diff.new.portal_dat, diff.new.cell_dat]);
  const tables = await page.$$eval('table.totals', (all) => all.map((table) => {
    const heads = [...table.querySelectorAll('thead th')].slice(1).map((th) => th.textContent);
    return [...table.querySelectorAll('tbody tr')].map((tr) => Object.fromEntries(
      [...tr.querySelectorAll('td')].map((td, i) => [heads[i], Number(td.textContent.replace(/,/g, ''))])));
  }));
  assert.deepEqual(tables[0], [diff.counts.landblocks]);
  assert.deepEqual(tables[1], [diff.counts.surfaces]);
  assert.deepEqual(tables[2], [diff.counts.files.portal, diff.counts.files.cell]);
});

test('every changed surface shows before and after, a picture for each side that decoded', async () => {
  assert.ok(diff.surfaces.length > 0, 'the patched sample world changes surfaces');
  const page = await open('#surfaces', 'surfaces');
  for (let more = await page.$('button.more:not([hidden])'); more; more = await page.$('button.more:not([hidden])')) {
    await more.click();
  }
  const cards = await page.$$eval('article.change', (all) => all.map((card) => ({
    id: card.dataset.surface,
    class: card.dataset.class,
    sides: [...card.querySelectorAll('.pair figure')].map((figure) => ({
      caption: figure.querySelector('figcaption').textContent,
      picture: figure.querySelector('.thumb') !== null,
    })),
  })));
  assert.deepEqual(cards.map((c) => c.id), diff.surfaces.map((s) => hexOf(s.did)));
  diff.surfaces.forEach((surface, i) => {
    const decoded = (side) => side !== null && side.reason === undefined;
    assert.equal(cards[i].class, surface.class);
    assert.deepEqual(cards[i].sides, [
      { caption: 'Before', picture: decoded(surface.old) },
      { caption: 'After', picture: decoded(surface.new) },
    ], `surface ${surface.did}`);
  });
  const sizes = await pictureSizes(page);
  assert.ok(sizes.length > 0);
  for (const size of sizes) assert.ok(size.width > 0 && size.height > 0, size.url);
});

test('a surface asked for by the hash comes first and is marked', async () => {
  const wanted = diff.surfaces[diff.surfaces.length - 1];
  const page = await open(`#surfaces&surface=${hexOf(wanted.did)}`, 'surfaces');
  assert.equal(await page.$eval('article.change', (card) => card.dataset.surface), hexOf(wanted.did));
  assert.ok(await page.$eval('article.change', (card) => card.classList.contains('selected')));
});

test('the map shows every landblock and opens a changed one on a click', async () => {
  const page = await open('#map', 'map');
  const [map] = await pictureSizes(page);
  assert.ok(map.width > 0 && map.height > 0);
  const legend = await page.$$eval('.legend li', (all) => all.map((li) => li.textContent));
  assert.deepEqual(legend, Object.entries(diff.counts.landblocks).map(([c, n]) => `${c} (${n.toLocaleString('en-US')})`));
  const swatches = await page.$$eval('.legend .swatch', (all) => all.map((e) => getComputedStyle(e).backgroundColor));
  assert.equal(new Set(swatches).size, 4);

  // The first listed landblock, clicked at its cell, opens its view.
  const landblock = diff.landblocks[0];
  const key = parseInt(landblock.landblock, 16);
  const box = await page.$eval('img.map', (image) => {
    const r = image.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const cells = 256;
  const x = box.left + ((key >> 8) + 0.5) * box.width / cells;
  const y = box.top + (cells - 1 - (key & 0xff) + 0.5) * box.height / cells;
  await page.mouse.move(x, y);
  assert.equal(await page.$eval('.map-info h3', (e) => e.textContent), landblock.landblock);
  await Promise.all([page.waitForFunction(() => location.hash.startsWith('#landblock=')), page.mouse.click(x, y)]);
  await waitForView(page, 'landblock');
  assert.equal(await page.$eval('h2', (e) => e.textContent), 'Landblock ' + landblock.landblock);
});

test('each changed landblock lists what it gained and lost', async () => {
  const page = await open('#landblocks', 'landblocks');
  const rows = await page.$$eval('tr[data-landblock]', (all) => all.map((tr) => tr.dataset.landblock));
  assert.deepEqual(rows, diff.landblocks.map((l) => l.landblock.replace(/^0x/, '')));
  const changed = diff.landblocks.find((l) => l.gained.length + l.lost.length > 0) || diff.landblocks[0];
  await page.goto(pageUrl + '#landblock=' + changed.landblock.replace(/^0x/, ''));
  await waitForView(page, 'landblock');
  const counts = await page.$$eval('dl.facts dt', (all) => all.map((e) => e.textContent));
  assert.ok(counts.includes(`Gained (${changed.gained.length})`));
  assert.ok(counts.includes(`Lost (${changed.lost.length})`));
});
