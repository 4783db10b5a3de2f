// Debian's Chromium, headless, driven through the DevTools protocol with puppeteer-core
// (nothing here downloads a browser). Every page it opens fails the test on a JavaScript
// error, an error logged to the console, a file that cannot be loaded, or any request
// that is not for a file: a report must work offline.
import { before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// puppeteer-core is installed by `npm ci` in the build tree, not beside this file.
const npmDir = process.env.QUILLFEN_NPM_DIR;
if (!npmDir) throw new Error('QUILLFEN_NPM_DIR is not set: run the browser tests through CTest');
const puppeteer = createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');

export const VIEWPORT = { width: 1280, height: 800 };

// `readFiles` lets a page read back what it drew from the report's own files through a
// canvas (Chromium treats each file: URL as an origin of its own): only for tests that
// compare pixels. The report itself never reads pixels back.
// `webgl` draws WebGL with SwiftShader, on the processor, as there is no GPU; without it
// the GPU is off altogether.
export async function launchBrowser({ readFiles = false, webgl = false } = {}) {
  // A fresh profile each run: no state from a previous run, and nothing left behind.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quillfen-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.QUILLFEN_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    defaultViewport: VIEWPORT,
    args: [
      // The tests run as root in CI, where Chromium's sandbox cannot start.
      '--no-sandbox',
      ...(webgl ? ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'] : ['--disable-gpu']),
      '--no-first-run',
      // Chromium's own traffic (updates, sync, field trials) would reach for a network
      // that the machine does not have.
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      ...(readFiles ? ['--allow-file-access-from-files'] : []),
    ],
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page that records what must never happen; `problems()` lists it.
export async function openPage(browser) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`JavaScript error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('requestfailed', (request) => {
    if (request.url().startsWith('file:')) problems.push(`could not load ${request.url()}`);
  });
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    // data: URLs are the page's own bytes (the 3D view's images arrive so), not a network.
    if (request.url().startsWith('file:') || request.url().startsWith('data:')) {
      request.continue();
    } else {
      problems.push(`network request: ${request.url()}`);
      request.abort('blockedbyclient');
    }
  });
  return { page, problems: () => problems };
}

// Waits until the view `name` says it is drawn.
export async function waitForView(page, name) {
  await page.waitForSelector(`#view > .view[data-view="${name}"][data-state="ready"]`, { timeout: 30000 });
}

// One browser for a test file and one page open at a time, whose record is checked when
// each test ends: open(hash, view, url) loads `url` (the file's page by default) at
// `hash` and waits for `view`.
export function pageSession(pageUrl) {
  let chromium;
  let current = null;
  before(async () => { chromium = await launchBrowser(); });
  after(async () => { await chromium.close(); });
  afterEach(async () => {
    if (!current) return;
    const problems = current.problems();
    await current.page.close();
    current = null;
    assert.deepEqual(problems, []);
  });
  return {
    async open(hash, view, url = pageUrl) {
      current = await openPage(chromium.browser);
      await current.page.goto(url + hash);
      await waitForView(current.page, view);
      return current.page;
    },
  };
}
