// The town exported by `quillfen export --scenes --landblocks A9B4` (a self-contained GLB),
// opened by a real client: three.js's GLTFLoader in headless Chromium (WebGL on
// SwiftShader). The frame it draws must show the town, not an empty sky, and is kept as a
// picture (QUILLFEN_TOWN_PICTURE; scripts/export-town-picture.sh copies it to the docs).
// Run by CTest after prepare.sh has written $QUILLFEN_BROWSER_WORK/export/scenes/A9B4.glb.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

import { launchBrowser } from './browser.mjs';

const work = process.env.QUILLFEN_BROWSER_WORK;
const viewerNpm = process.env.QUILLFEN_VIEWER_NPM_DIR;
if (!work || !viewerNpm) throw new Error('QUILLFEN_BROWSER_WORK or QUILLFEN_VIEWER_NPM_DIR is not set: run through CTest');
const glbPath = path.join(work, 'export', 'scenes', 'A9B4.glb');
const picture = process.env.QUILLFEN_TOWN_PICTURE || path.join(work, 'export-town.png');
const WIDTH = 800;
const HEIGHT = 450;

// three.js and esbuild are those the report's 3D view is bundled with.
const esbuild = createRequire(path.join(viewerNpm, 'package.json'))('esbuild');
const bundle = esbuild.buildSync({
  entryPoints: [path.join(path.dirname(new URL(import.meta.url).pathname), 'glb_view.js')],
  nodePaths: [path.join(viewerNpm, 'node_modules')],
  bundle: true,
  format: 'iife',
  target: 'es2020',
  write: false,
  logLevel: 'warning',
}).outputFiles[0].text;

let chromium;
before(async () => { chromium = await launchBrowser({ webgl: true }); });
after(async () => { await chromium?.close(); });

test('three.js opens the exported town GLB and draws the town', async () => {
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`JavaScript error: ${error.message}`));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(`console error: ${message.text()}`); });
  await page.setContent('<!doctype html><html><body style="margin:0"></body></html>');
  await page.addScriptTag({ content: bundle });
  const glb = fs.readFileSync(glbPath).toString('base64');
  const drawn = await page.evaluate((b64, w, h) => window.renderGlb(b64, w, h), glb, WIDTH, HEIGHT);
  assert.deepEqual(problems, []);
  assert.ok(drawn.meshes > 10, `${drawn.meshes} meshes drawn`);
  // Not a blank frame: the town (it has no terrain, so the sky shows between its buildings)
  // in many colours (its textures).
  assert.ok(drawn.covered > 0.08, `only ${(100 * drawn.covered).toFixed(1)} % of the frame is not sky`);
  assert.ok(drawn.colours > 500, `only ${drawn.colours} colours`);
  fs.mkdirSync(path.dirname(picture), { recursive: true });
  fs.writeFileSync(picture, Buffer.from(drawn.png.slice(drawn.png.indexOf(',') + 1), 'base64'));
  console.log(`${picture}: ${drawn.meshes} meshes, ${(100 * drawn.covered).toFixed(1)} % covered, ${drawn.colours} colours`);
});
