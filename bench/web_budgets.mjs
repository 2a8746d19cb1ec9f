// The browser build's budgets, measured in headless Chromium on the loopback:
// page load to the title, the size of the program without the pictures and
// of what keeps the page for playing offline and its replay controls, and
// the page's main-thread time at the title and in play over 10 s each, beside
// that of bench/reference_page.html in the same browser, which paints a
// 320 x 200 frame through a new palette at every animation frame: the title
// may cost no more than it, play no more either.
// Run: node bench/web_budgets.mjs (after ./web or ./test has built the page).
import { readFileSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { SITE, openPage, pause, serveSite, startBrowser } from '../tests/web/browser.mjs';

const LOAD_BUDGET_MS = 1500;
const SIZE_BUDGET_BYTES = 1.5 * 1024 * 1024;
// The worker, its registration, the manifest and the replay controls,
// within the page's allowance for what it adds beside the program.
const OFFLINE_FILES = ['sw.js', 'offline.js', 'manifest.webmanifest', 'replay.js'];
const OFFLINE_BUDGET_BYTES = 50 * 1024;
const TITLE_BUDGET = 0.15;
const PLAY_BUDGET = 0.02;
const WINDOW_MS = 10000;
const REFERENCE_BUDGET = 1.0; // the page's main thread over the reference page's
// Both pages run all along; each pair of figures is their main threads over
// the same short span, so that a busy machine moves both alike, and the
// median ratio counts (two copies of the reference come out at 1.00 so,
// each pair within a fifth; measured in turns, pairs ranged over a half).
const PAIRS = 9;
const PAIR_MS = 2000;
const REFERENCE_PAGE = join(dirname(fileURLToPath(import.meta.url)), 'reference_page.html');

// The seconds the page's main thread has been busy, by the browser's own
// task-duration metric, read at each call of what this returns.
async function taskSeconds(page) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  return async () => (await session.send('Performance.getMetrics')).metrics
    .find((entry) => entry.name === 'TaskDuration').value;
}

// The share of one core the page's main thread was busy over ms.
async function mainThreadShare(page, ms) {
  const busy = await taskSeconds(page);
  const before = await busy();
  await pause(ms);
  return ((await busy()) - before) / (ms / 1000);
}

const site = await serveSite();
const browser = await startBrowser();
const results = [];
const check = (name, value, budget, unit) => {
  results.push({ name, value, budget, unit, ok: value <= budget });
};
try {
  const program = ['kaplix.js', 'kaplix.wasm'].reduce((sum, file) =>
    sum + statSync(join(SITE, file)).size, 0);
  check('kaplix.js + kaplix.wasm', program, SIZE_BUDGET_BYTES, 'bytes');
  check(OFFLINE_FILES.join(' + '), OFFLINE_FILES.reduce((sum, file) =>
    sum + statSync(join(SITE, file)).size, 0), OFFLINE_BUDGET_BYTES, 'bytes');
  check('pictures (kaplix.data, not budgeted)', statSync(join(SITE, 'kaplix.data')).size,
    Infinity, 'bytes');

  const started = Date.now();
  const page = await openPage(await browser.createBrowserContext(), site.url);
  check('load to the title', Date.now() - started, LOAD_BUDGET_MS, 'ms');

  const reference = await browser.newPage();
  await reference.setViewport({ width: 1024, height: 800 });
  await reference.setContent(readFileSync(REFERENCE_PAGE, 'utf8'));
  await reference.waitForFunction(() => window.framesPainted() > 0);
  const beside = async (name, budget) => {
    const clocks = await Promise.all([taskSeconds(page), taskSeconds(reference)]);
    const read = () => Promise.all(clocks.map((busy) => busy()));
    const ratios = [];
    for (let i = 0; i < PAIRS; i++) {
      const before = await read();
      await pause(PAIR_MS);
      const after = await read();
      ratios.push((after[0] - before[0]) / (after[1] - before[1]));
    }
    ratios.sort((a, b) => a - b);
    check(`${name} over the reference page (median of ${PAIRS} pairs)`,
      ratios[Math.floor(PAIRS / 2)], budget, 'x');
  };
  check('main thread at the title', await mainThreadShare(page, WINDOW_MS), TITLE_BUDGET, 'core');
  check('main thread of the reference page', await mainThreadShare(reference, WINDOW_MS),
    Infinity, 'core');
  await beside('the title', REFERENCE_BUDGET);
  await page.keyboard.press('Enter');
  await pause(1500);
  check('main thread in play', await mainThreadShare(page, WINDOW_MS), PLAY_BUDGET, 'core');
  await beside('play', REFERENCE_BUDGET);
  await reference.close();
} finally {
  await browser.close();
  site.server.close();
}
for (const result of results) {
  const shown = result.unit === 'core' ? (100 * result.value).toFixed(1) + ' %'
    : result.unit === 'x' ? result.value.toFixed(2) + 'x' : result.value + ' ' + result.unit;
  const budget = result.budget === Infinity ? '' : result.unit === 'core'
    ? ` (budget ${100 * result.budget} %)` : result.unit === 'x' ? ` (budget ${result.budget}x)`
      : ` (budget ${result.budget} ${result.unit})`;
  console.log(`${result.ok ? 'ok  ' : 'OVER'} ${result.name}: ${shown}${budget}`);
}
process.exitCode = results.every((result) => result.ok) ? 0 : 1;
