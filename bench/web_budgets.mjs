// The browser build's budgets, measured in headless Chromium on the loopback:
// page load to the title, the size of the program without the pictures and
// of what keeps the page for playing offline and its replay controls, and
// the page's main-thread time at the title and in play over 10 s each, beside
// that of bench/reference_page.html in the same browser, which paints a
// 320 x 200 frame through a new palette at every animation frame: the title
// may cost no more than it, play no more either. Beside those, the whole
// browser's processor time with the title alone in it, over that with the
// reference page alone: what the page spares its main thread must not just
// go to another of the browser's threads.
// Run: node bench/web_budgets.mjs (after ./web or ./test has built the page).
import { readFileSync, readdirSync, statSync } from 'node:fs';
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
// median ratio counts (two copies of the reference came out at 1.00 and
// 1.02 so; measured in turns, one page against itself ranged from 0.87 to
// 1.39).
const PAIRS = 9;
const PAIR_MS = 2000;
const REFERENCE_PAGE = join(dirname(fileURLToPath(import.meta.url)), 'reference_page.html');
// Each page alone in a browser of its own, in turns.
const ALONE_PAIRS = 3;
const ALONE_SETTLE_MS = 1500;
const ALONE_MS = 4000;
const CLOCK_TICKS_PER_SECOND = 100; // the unit of /proc's times on Linux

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

// The processor time, in seconds, of a process and all its descendants so
// far, from /proc: the browser's renderers, its GPU and network services.
function treeSeconds(root) {
  const children = new Map();
  const fields = (pid) => {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  };
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry))
      continue;
    try {
      const parent = Number(fields(entry)[1]);
      children.set(parent, [...(children.get(parent) || []), Number(entry)]);
    } catch {
      // Gone meanwhile.
    }
  }
  let ticks = 0;
  for (const waiting = [root]; waiting.length;) {
    const pid = waiting.pop();
    waiting.push(...(children.get(pid) || []));
    try {
      const [user, system] = fields(pid).slice(11, 13).map(Number);
      ticks += user + system;
    } catch {
      // Gone meanwhile.
    }
  }
  return ticks / CLOCK_TICKS_PER_SECOND;
}

// The share of one core a fresh browser takes with only the page open.
async function browserShare(open) {
  const alone = await startBrowser();
  try {
    await open(alone);
    await pause(ALONE_SETTLE_MS);
    const before = treeSeconds(alone.process().pid);
    await pause(ALONE_MS);
    return (treeSeconds(alone.process().pid) - before) / (ALONE_MS / 1000);
  } finally {
    await alone.close();
  }
}

async function openReference(browser) {
  const page = await (await browser.createBrowserContext()).newPage();
  await page.setViewport({ width: 1024, height: 800 });
  await page.setContent(readFileSync(REFERENCE_PAGE, 'utf8'));
  await page.waitForFunction(() => window.framesPainted() > 0);
  return page;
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

  const reference = await openReference(browser);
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
  const ratios = [];
  for (let i = 0; i < ALONE_PAIRS; i++) {
    const title = await browserShare(async (alone) =>
      openPage(await alone.createBrowserContext(), site.url));
    ratios.push(title / await browserShare(openReference));
  }
  ratios.sort((a, b) => a - b);
  check(`the whole browser at the title over the reference page's, each alone (median of ${
    ALONE_PAIRS} pairs, not budgeted)`, ratios[Math.floor(ALONE_PAIRS / 2)], Infinity, 'x');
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
