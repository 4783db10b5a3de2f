// The Check view of the world report, and the gallery's filter of the surfaces no
// landblock reaches, read in a real browser and compared with check.json of the same run.
// Run by CTest (see CMakeLists.txt), which first writes:
//   $QUILLFEN_BROWSER_WORK/checked/   quillfen-world-audit --html --check --landblocks A9B4
// of the sample world: reach starts from the town alone, so most of the world is unreached.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { pageSession, waitForView } from './browser.mjs';

const work = process.env.QUILLFEN_BROWSER_WORK;
if (!work) throw new Error('QUILLFEN_BROWSER_WORK is not set: run the browser tests through CTest');
const checked = path.join(work, 'checked');
const readJson = (file) => JSON.parse(fs.readFileSync(file, 'utf8'));
const check = readJson(path.join(checked, 'check.json'));
const reached = readJson(path.join(checked, 'surfaces.json')).surfaces;
const pageUrl = pathToFileURL(path.join(checked, 'report', 'index.html')).href;

const TOWN = 'A9B4';
const hexOf = (id) => id.replace(/^0x/, '');
const unreachedSurfaces = check.findings.filter((f) => f.rule === 'unreached' && f.type === 'Surface').map((f) => f.id);

const { open } = pageSession(pageUrl);

const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// The ids of the gallery's cards, scrolled from top to bottom.
async function galleryIds(page) {
  const ids = new Set();
  await page.evaluate(() => { document.querySelector('.gallery-scroll').scrollTop = 0; });
  for (let step = 0; step < 10000; ++step) {
    await frames(page);
    const seen = await page.evaluate(() => {
      const scroller = document.querySelector('.gallery-scroll');
      const shown = [...scroller.querySelectorAll('.card .card-id')].map((e) => e.textContent);
      const end = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
      scroller.scrollTop += scroller.clientHeight;
      return { shown, end };
    });
    for (const id of seen.shown) ids.add(id);
    if (seen.end) break;
  }
  return [...ids];
}

test('the Check view counts every rule and lists each finding with its landblocks', async () => {
  assert.ok(unreachedSurfaces.length > 100, 'the sample world checked from its town leaves most surfaces unreached');
  const page = await open('#check', 'check');
  const errors = check.findings.filter((f) => f.severity === 'error').length;
  assert.equal(await page.$eval('#check-count', (e) => e.textContent), String(errors));
  const counts = await page.$$eval('.rule-counts li', (all) => Object.fromEntries(
    all.map((li) => [li.dataset.rule, Number(li.textContent.split(': ')[1].replace(/,/g, ''))])));
  assert.deepEqual(counts, check.counts);

  // Every rule with findings has its section; the long one shows the rest on request.
  for (const button of await page.$$('section[data-rule] > button')) await button.click();
  const rows = await page.$$eval('section[data-rule] tbody tr', (all) => all.map((tr) => ({
    rule: tr.closest('section').dataset.rule,
    severity: tr.dataset.severity,
    id: tr.querySelector('.mono').textContent,
    landblocks: [...tr.querySelectorAll('td:nth-child(5) a')].map((a) => a.textContent),
  })));
  // Rule by rule in the document's order, a duplicate rule's groups the most wasteful first.
  const expected = [];
  for (const f of check.findings) {
    const rule = expected.find((group) => group.rule === f.rule);
    if (rule) rule.findings.push(f);
    else expected.push({ rule: f.rule, findings: [f] });
  }
  for (const group of expected) {
    if (group.findings[0].wasted_bytes !== undefined) {
      group.findings.sort((a, b) => b.wasted_bytes - a.wasted_bytes || parseInt(a.id, 16) - parseInt(b.id, 16));
    }
  }
  assert.deepEqual(rows, expected.flatMap((group) => group.findings)
    .map((f) => ({ rule: f.rule, severity: f.severity, id: f.id, landblocks: f.landblocks })));

  // A finding says why in words, and its landblock link opens the landblock.
  const texture = check.findings.find((f) => f.rule === 'unconvertible-texture');
  const row = await page.$(`section[data-rule="unconvertible-texture"] tr[data-record="${hexOf(texture.id)}"]`);
  assert.match(await row.$eval('.finding-text', (e) => e.textContent), /unsupported texture format R5G6B5/);
  await row.$eval('td:nth-child(5) a', (a) => a.click());
  await waitForView(page, 'landblock');
  assert.equal(await page.evaluate(() => location.hash), `#landblock=${TOWN}`);
});

test('a finding\'s surface link opens the surface, and an unreached one behind the filter', async () => {
  const page = await open('#check', 'check');
  // The texture that cannot be converted leads to the town's surface that uses it.
  const texture = check.findings.find((f) => f.rule === 'unconvertible-texture');
  await page.$eval(`section[data-rule="unconvertible-texture"] tr[data-record="${hexOf(texture.id)}"] td:nth-child(6) a`,
    (a) => a.click());
  await waitForView(page, 'gallery');
  assert.match(await page.$eval('.detail .reason', (e) => e.textContent), new RegExp(`Texture ${texture.id}`));

  await page.goto(`${pageUrl}#check`);
  await waitForView(page, 'check');
  const surface = unreachedSurfaces[0];
  // The unreached records are many: their surfaces come after the first rows.
  await page.click('section[data-rule="unreached"] > button');
  await page.$eval(`section[data-rule="unreached"] tr[data-record="${hexOf(surface)}"] td:nth-child(6) a`, (a) => a.click());
  await waitForView(page, 'gallery');
  assert.equal(await page.evaluate(() => location.hash), `#gallery&reach=none&surface=${hexOf(surface)}`);
  await page.waitForSelector(`.detail h3[data-surface="${hexOf(surface)}"]`);
  assert.equal(await page.$eval('#gallery-reach', (s) => s.value), 'none');
  assert.ok(await page.$(`.card.selected[data-surface="${hexOf(surface)}"]`), 'its card is selected and in sight');
  await page.waitForSelector('.detail .users h4');
  assert.equal(await page.$eval('.detail .users h4', (e) => e.textContent), 'Used by 0 landblocks');
});

test('the gallery shows the reached surfaces, and the unreached ones only behind its filter', async () => {
  const page = await open('#gallery', 'gallery');
  assert.deepEqual(await galleryIds(page), reached.map((s) => s.did));
  await page.select('#gallery-reach', 'none');
  assert.deepEqual(await galleryIds(page), unreachedSurfaces);
  assert.match(await page.$eval('.gallery-count', (e) => e.textContent),
    new RegExp(`^${unreachedSurfaces.length} of ${unreachedSurfaces.length} decoded surfaces reached by no landblock`));
  assert.equal(await page.evaluate(() => location.hash), '#gallery&sort=id&reach=none');
  await page.reload();
  await waitForView(page, 'gallery');
  assert.equal(await page.$eval('#gallery-reach', (s) => s.value), 'none');
});

test('a report without a check says how to get one', async () => {
  const page = await open('#check', 'check', pathToFileURL(path.join(work, 'audit', 'report', 'index.html')).href);
  assert.match(await page.$eval('#view p', (p) => p.textContent), /written without a check/);
  await page.evaluate(() => { location.hash = '#gallery'; });
  await waitForView(page, 'gallery');
  assert.equal(await page.$('#gallery-reach'), null, 'no filter without unreached surfaces');
});

// The Warnings view lists the records discovery skipped after the failed surfaces. The
// sample world has none, so a copy of its report is given one.
test('the warnings view lists the records discovery skipped', async () => {
  const copy = fs.mkdtempSync(path.join(work, 'skipped-'));
  fs.cpSync(path.join(work, 'audit', 'report'), copy, { recursive: true });
  const skipped = { id: 0x02000007, type: 'SetupModel', reason: 'SetupModel 0x02000007: File ID 02000007 not found in provider',
    landblocks: [0xA9B4, 0xA9B5] };
  fs.writeFileSync(path.join(copy, 'report-check.js'),
    `window.quillfenCheck = ${JSON.stringify({ format_version: 1, skipped: [skipped], check: null })};\n`);
  const page = await open('#warnings', 'warnings', pathToFileURL(path.join(copy, 'index.html')).href);
  const rows = await page.$$eval('.skipped tbody tr', (all) => all.map((tr) => ({
    record: tr.dataset.record,
    cells: [...tr.querySelectorAll('td')].slice(0, 3).map((td) => td.textContent),
    landblocks: [...tr.querySelectorAll('.links a')].map((a) => a.getAttribute('href')),
  })));
  assert.deepEqual(rows, [{
    record: '02000007',
    cells: ['0x02000007', 'SetupModel', skipped.reason],
    landblocks: ['#landblock=A9B4', '#landblock=A9B5'],
  }]);
  fs.rmSync(copy, { recursive: true, force: true });
});
