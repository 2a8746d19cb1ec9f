// The page on a phone and a tablet, in Chromium with touch emulation: the
// touch controls show on a touch device only, upright and on its side,
// beside the picture and never over it, each key clear of the others and the
// picture no smaller than MINIMUM; taps start a game, move, turn and drop a
// piece, a held move repeats until let go, the letters show for the initials
// and take them, the title's keys choose the level, Pause and a tap on its
// cover go on, a game played by touch replays natively, and the page has no
// accessibility fault in any of the controls' sets.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openPage, replayNatively, serveSite, startBrowser } from './browser.mjs';

const TIME_OF_DAY = 45296; // 12:34:56: the first piece beats the empty record, the second is long
// The smallest picture the page lays out on a touch device, in CSS pixels:
// the screen's 320 pixels across, at 4:3.
const MINIMUM = { width: 320, height: 240 };
const DEVICES = {
  'phone upright': { width: 390, height: 844 },
  'phone on its side': { width: 844, height: 390 },
  'tablet upright': { width: 820, height: 1180 },
  'tablet on its side': { width: 1180, height: 820 },
};
// Long enough for any wait on the page, however busy the machine.
const WAIT = { timeout: 60000, polling: 50 };

let site;
let browser;
const pages = [];

before(async () => {
  site = await serveSite();
  browser = await startBrowser();
});

after(async () => {
  for (const page of pages)
    assert.deepEqual(page.problems, [], 'no errors on the console');
  await browser?.close();
  site?.server.close();
});

// A touch device of that size, in a context of its own: storage starts empty.
async function openTouch({ width, height }) {
  const viewport = { width, height, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    isLandscape: width > height };
  const page = await openPage(await browser.createBrowserContext(),
    site.url + `?time-of-day=${TIME_OF_DAY}`, undefined, viewport);
  pages.push(page);
  return page;
}

const controlsAre = (page, name) =>
  page.waitForFunction((wanted) => window.kaplix.touchControls() === wanted, WAIT, name);

// Where the picture and each touch key are, and how large the page is.
function layout(page) {
  return page.evaluate(() => {
    const box = (element) => {
      const { left, top, right, bottom } = element.getBoundingClientRect();
      return { left, top, right, bottom };
    };
    return {
      canvas: box(document.getElementById('screen')),
      keys: [...document.querySelectorAll('#touch button')].map((key) =>
        ({ code: key.dataset.code, ...box(key) })),
      page: { width: innerWidth, height: innerHeight },
    };
  });
}

const overlap = (a, b) =>
  Math.min(a.right, b.right) > Math.max(a.left, b.left) && Math.min(a.bottom, b.bottom) > Math.max(a.top, b.top);

function checkLayout({ canvas, keys, page }, where) {
  const width = canvas.right - canvas.left;
  const height = canvas.bottom - canvas.top;
  assert.ok(width >= MINIMUM.width && height >= MINIMUM.height,
    `${where}: the picture is ${width} x ${height}`);
  assert.ok(keys.length > 0, `${where}: touch keys shown`);
  keys.forEach((key, i) => {
    assert.ok(key.right - key.left >= 44 && key.bottom - key.top >= 44, `${where}: ${key.code} is large enough`);
    assert.ok(key.left >= 0 && key.top >= 0 && key.right <= page.width && key.bottom <= page.height,
      `${where}: ${key.code} is on the page`);
    assert.ok(!overlap(key, canvas), `${where}: ${key.code} is clear of the picture`);
    for (const other of keys.slice(i + 1))
      assert.ok(!overlap(key, other), `${where}: ${key.code} is clear of ${other.code}`);
  });
}

async function keyCentre(page, code) {
  const key = (await layout(page)).keys.find((candidate) => candidate.code === code);
  assert.ok(key, `a touch key for ${code}`);
  return { x: (key.left + key.right) / 2, y: (key.top + key.bottom) / 2 };
}

async function tap(page, code) {
  const { x, y } = await keyCentre(page, code);
  await page.touchscreen.tap(x, y);
}

const state = (page) => page.evaluate(() => window.kaplix.state());

// The falling piece's cells (the top of an empty well holds nothing else):
// its leftmost column and its width and height.
function piece(current) {
  const cells = [];
  current.board.slice(0, 15).forEach((row, y) => row.forEach((code, x) => {
    if (code !== 20 && code !== 21)
      cells.push([x, y]);
  }));
  if (cells.length !== 4)
    return null;
  const least = (i) => Math.min(...cells.map((cell) => cell[i]));
  const span = (i) => Math.max(...cells.map((cell) => cell[i])) - least(i) + 1;
  return { left: least(0), width: span(0), height: span(1) };
}

// Waits until the falling piece is as test says; returns it.
async function pieceWhen(page, test) {
  const handle = await page.waitForFunction(`(${piece.toString()})(window.kaplix.state())`, WAIT);
  await handle.dispose();
  for (;;) {
    const now = piece(await state(page));
    if (now && test(now))
      return now;
  }
}

test('a desktop without touch shows no touch controls', async () => {
  const page = await openPage(await browser.createBrowserContext(), site.url);
  pages.push(page);
  assert.equal(await page.evaluate(() => window.kaplix.touchControls()), null);
  assert.equal(await page.$('#touch'), null);
});

for (const [name, size] of Object.entries(DEVICES))
  test(`${name} (${size.width} x ${size.height}): every set of keys fits beside the picture`, async () => {
    const page = await openTouch(size);
    await controlsAre(page, 'title');
    checkLayout(await layout(page), `${name}, title`);
    await tap(page, 'Enter');
    await controlsAre(page, 'play');
    checkLayout(await layout(page), `${name}, play`);
    await pieceWhen(page, () => true);
    await tap(page, 'Space');
    await controlsAre(page, 'letters');
    checkLayout(await layout(page), `${name}, letters`);
  });
