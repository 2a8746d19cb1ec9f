// The browser build's budgets, measured in headless Chromium on the loopback:
// page load to the title, the size of the program without the pictures and
// of what keeps the page for playing offline, and the page's main-thread
// time at the title and in play over 10 s each.
// Run: node bench/web_budgets.mjs (after ./web or ./test has built the page).
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { SITE, openPage, pause, serveSite, startBrowser } from '../tests/web/browser.mjs';

const LOAD_BUDGET_MS = 1500;
const SIZE_BUDGET_BYTES = 1.5 * 1024 * 1024;
// The worker, its registration and the manifest, within the page's
// allowance for what it adds beside the program.
const OFFLINE_FILES = ['sw.js', 'offline.js', 'manifest.webmanifest'];
const OFFLINE_BUDGET_BYTES = 50 * 1024;
const TITLE_BUDGET = 0.15;
const PLAY_BUDGET = 0.02;
const WINDOW_MS = 10000;

// The share of one core the page's main thread was busy, by the browser's
// own task-duration metric.
async function mainThreadShare(page, ms) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const metric = async () => (await session.send('Performance.getMetrics')).metrics
    .find((entry) => entry.name === 'TaskDuration').value;
  const before = await metric();
  await pause(ms);
  return ((await metric()) - before) / (ms / 1000);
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

  check('main thread at the title', await mainThreadShare(page, WINDOW_MS), TITLE_BUDGET, 'core');
  await page.keyboard.press('Enter');
  await pause(1500);
  check('main thread in play', await mainThreadShare(page, WINDOW_MS), PLAY_BUDGET, 'core');
} finally {
  await browser.close();
  site.server.close();
}
for (const result of results) {
  const shown = result.unit === 'core' ? (100 * result.value).toFixed(1) + ' %'
    : result.value + ' ' + result.unit;
  const budget = result.budget === Infinity ? '' : result.unit === 'core'
    ? ` (budget ${100 * result.budget} %)` : ` (budget ${result.budget} ${result.unit})`;
  console.log(`${result.ok ? 'ok  ' : 'OVER'} ${result.name}: ${shown}${budget}`);
}
process.exitCode = results.every((result) => result.ok) ? 0 : 1;
