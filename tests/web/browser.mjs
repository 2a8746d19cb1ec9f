// What the browser tests and budgets share: the built page served on the
// loopback, Debian's Chromium started headless through puppeteer-core, and
// the native headless build that replays the page's recordings.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { after, before, test as nodeTest } from 'node:test';
import puppeteer from 'puppeteer-core';

const root = resolve(import.meta.dirname, '../..');
export const SITE = process.env.KAPLIX_SITE || join(root, 'build/web/site');
export const PICTURES = resolve(process.env.KAPLIX_PICTURES || join(root, 'build/web/host'));
export const NATIVE = resolve(process.env.KAPLIX_NATIVE || join(root, 'build/release/kaplix'));

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

// A static server of the site on 127.0.0.1, on a port of the system's choice.
// Like Python's, it says when each file was last changed, which lets the
// browser keep files in its HTTP cache. A test may take it off the network
// (offline: every request fails as an unplugged cable would, and is counted)
// or serve other contents at some paths (changed), as a new build would.
export async function serveSite() {
  const site = { offline: false, refused: 0, changed: new Map() };
  site.server = createServer((request, response) => {
    if (site.offline) {
      site.refused++;
      request.socket.destroy();
      return;
    }
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    const file = join(SITE, path === '/' ? 'index.html' : path);
    const changed = site.changed.get(path);
    if (changed === undefined && (!file.startsWith(SITE) || !existsSync(file))) {
      response.writeHead(404).end();
      return;
    }
    const modified = changed === undefined ? statSync(file).mtime : changed.modified;
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
      'Last-Modified': modified.toUTCString() });
    response.end(changed === undefined ? readFileSync(file) : changed.content);
  });
  await new Promise((done) => site.server.listen(0, '127.0.0.1', done));
  site.url = `http://127.0.0.1:${site.server.address().port}/`;
  return site;
}

// What a test file leaves on disk (browser profiles, recordings, replays'
// dumps, databases) lies in one directory of its own, gone with its process.
let scratchDir;
export function scratch(prefix) {
  if (!scratchDir) {
    scratchDir = mkdtempSync(join(tmpdir(), 'kaplix-web-'));
    process.on('exit', () => rmSync(scratchDir, { recursive: true, force: true }));
  }
  return mkdtempSync(join(scratchDir, prefix));
}

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (found.status === 0)
      return found.stdout.trim();
  }
  throw new Error('no chromium on PATH');
}

// A fresh profile each time, so that no stored record leaks between runs. A
// busy machine can make the first start slow: it is tried three times.
export async function startBrowser() {
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  let failure;
  for (let attempt = 0; attempt < 3; attempt++) {
    try {
      return await puppeteer.launch({
        executablePath: chromiumPath(), args, headless: true, timeout: 60000,
        protocolTimeout: 120000,
        userDataDir: scratch('chromium-'),
      });
    } catch (error) {
      failure = error;
    }
  }
  throw failure;
}

// A page, in a browser or one of its contexts, that keeps what went wrong on
// its console; setUp may change the page before it loads, viewport is
// puppeteer's (a phone's, with touch), and ready says when it is open (by
// default, once it has shown a frame).
export const DESKTOP = { width: 1024, height: 800 };
export async function openPage(browser, url, setUp = async () => {}, viewport = DESKTOP,
  ready = () => window.kaplix && window.kaplix.framesPainted() > 0) {
  const page = await browser.newPage();
  await setUp(page);
  page.problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error')
      page.problems.push(message.text());
  });
  page.on('pageerror', (error) => page.problems.push(error.message));
  await page.setViewport(viewport);
  await page.goto(url);
  await page.waitForFunction(ready, { timeout: 30000 });
  return page;
}

export const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// Each test and hook that hangs fails by its name after five minutes. A
// file as a whole has no such bound (node's --test-timeout would give it
// one): on a machine of two cores its tests, one after another, take longer.
const TEST_TIMEOUT_MS = 300000;
export const test = (name, body) => nodeTest(name, { timeout: TEST_TIMEOUT_MS }, body);
export const bounded = { timeout: TEST_TIMEOUT_MS };

// The native headless replay of a recording the page made (base64), with
// its dumps; the recording is named as given, in the directory it runs in.
export function replayNatively(recording, name = 'run.kpr') {
  const dir = scratch('replay-');
  writeFileSync(join(dir, name), Buffer.from(recording, 'base64'));
  const run = spawnSync(NATIVE, ['--headless', '--replay', name,
    '--data-dir', PICTURES, '--dump-state', join(dir, 'state.json'),
    '--dump-screen', join(dir, 'screen.kpx')], { cwd: dir, encoding: 'utf8', timeout: 120000 });
  if (run.status === null)
    throw new Error(`the replay failed: ${run.error || run.signal}: ${run.stderr}`);
  // A recording refused at the start leaves no dumps.
  const dumped = existsSync(join(dir, 'state.json'));
  return {
    status: run.status,
    stderr: run.stderr,
    state: dumped ? JSON.parse(readFileSync(join(dir, 'state.json'), 'utf8')) : null,
    screen: dumped ? readFileSync(join(dir, 'screen.kpx')).toString('base64') : null,
  };
}

// A test file's site and Chromium, from before its first test to after its
// last, when every page it opened (pushed on pages) must have logged no error.
export function pageSuite() {
  const suite = { site: null, browser: null, pages: [] };
  before(async () => {
    suite.site = await serveSite();
    suite.browser = await startBrowser();
  }, bounded);
  // Closed before the pages' errors are judged: a browser left open would
  // keep the file's process alive after a failure.
  after(async () => {
    await suite.browser?.close();
    suite.site?.server.close();
    for (const page of suite.pages)
      assert.deepEqual(page.problems, [], 'no errors on the console');
  }, bounded);
  return suite;
}
