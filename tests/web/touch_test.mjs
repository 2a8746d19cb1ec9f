// The page on a phone and a tablet, in Chromium with touch emulation: the
// touch controls show on a touch device only, upright and on its side,
// beside the picture and never over it, each key clear of the others and the
// picture no smaller than MINIMUM; taps start a game, move, turn and drop a
// piece, a held move repeats until let go, the letters show for the initials
// and take them, the title's keys choose the level, Pause and a tap on its
// cover go on, a game played by touch replays natively and ends as from the
// keyboard, and the page has no accessibility fault in any of the controls'
// sets.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openPage, pageSuite, replayNatively, test } from './browser.mjs';

const TIME_OF_DAY = 45296; // 12:34:56: the first piece beats the empty record, the second is long
// The well's left wall is its first column.
const WALL = 0;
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

const suite = pageSuite();

// A touch device of that size, in a context of its own: storage starts empty.
async function openTouch({ width, height }) {
  const viewport = { width, height, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
    isLandscape: width > height };
  const page = await openPage(await suite.browser.createBrowserContext(),
    suite.site.url + `?daily=${TIME_OF_DAY}`, undefined, viewport);
  suite.pages.push(page);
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

// Waits until the falling piece is as the condition (a JavaScript expression
// of the piece p) says; returns it.
async function pieceWhen(page, condition = 'true') {
  const handle = await page.waitForFunction(`(() => {
    const p = (${piece})(window.kaplix.state());
    return p && (${condition}) ? p : null;
  })()`, WAIT);
  return handle.jsonValue();
}

test('a desktop without touch shows no touch controls', async () => {
  const page = await openPage(await suite.browser.createBrowserContext(), suite.site.url);
  suite.pages.push(page);
  assert.equal(await page.evaluate(() => window.kaplix.touchControls()), null);
  assert.equal(await page.$('#touch'), null);
});

const AXE = join(import.meta.dirname, 'node_modules/axe-core/axe.min.js');
async function accessibilityFaults(page) {
  if (!(await page.evaluate(() => Boolean(window.axe))))
    await page.addScriptTag({ path: AXE });
  return page.evaluate(async () => (await window.axe.run(document)).violations
    .map((fault) => `${fault.id}: ${fault.nodes.map((node) => node.target).join(' ')}`));
}

// Each set of keys laid out and checked, with the page's accessibility.
async function checkControls(page, where) {
  checkLayout(await layout(page), where);
  assert.deepEqual(await accessibilityFaults(page), [], where);
}

for (const [name, size] of Object.entries(DEVICES))
  test(`${name} (${size.width} x ${size.height}): every set of keys fits beside the picture`, async () => {
    const page = await openTouch(size);
    await controlsAre(page, 'title');
    await checkControls(page, `${name}, title`);
    await tap(page, 'Enter');
    await controlsAre(page, 'play');
    await checkControls(page, `${name}, play`);
    await pieceWhen(page);
    await tap(page, 'Space');
    await controlsAre(page, 'letters');
    await checkControls(page, `${name}, letters`);
  });

test('a phone turned mid-game lays the keys out again for its side', async () => {
  const page = await openTouch(DEVICES['phone upright']);
  await controlsAre(page, 'title');
  await tap(page, 'Enter');
  await controlsAre(page, 'play');
  for (const name of ['phone on its side', 'phone upright']) {
    const { width, height } = DEVICES[name];
    await page.setViewport({ width, height, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
      isLandscape: width > height });
    await page.waitForFunction((wide) => {
      const canvas = document.getElementById('screen').getBoundingClientRect();
      const pad = document.querySelector('.touch-left').getBoundingClientRect();
      return wide ? pad.right <= canvas.left : pad.top >= canvas.bottom;
    }, WAIT, width > height);
    checkLayout(await layout(page), `turned to ${name}`);
  }
});

test('a game by touch alone: start, drop, initials, move, a held move, turn, pause, and its replay',
  async () => {
    const page = await openTouch(DEVICES['phone upright']);
    await controlsAre(page, 'title');
    await tap(page, 'Enter');
    await controlsAre(page, 'play');
    await pieceWhen(page);
    await tap(page, 'Space');
    // The first piece beats the empty record: the letters take the initials.
    await controlsAre(page, 'letters');
    for (const letter of 'TCH')
      await tap(page, 'Key' + letter);
    await controlsAre(page, 'play');
    assert.equal((await state(page)).recordInitials, 'TCH');

    const long = await pieceWhen(page);
    assert.deepEqual([long.width, long.height], [4, 1], 'the second piece lies long');
    await tap(page, 'ArrowLeft');
    await pieceWhen(page, `p.left === ${long.left - 1}`);
    // Held, the key repeats until the piece is at the wall; one press would
    // move it a column.
    const { x, y } = await keyCentre(page, 'ArrowLeft');
    await page.touchscreen.touchStart(x, y);
    await pieceWhen(page, `p.left === ${WALL + 1} && p.left < ${long.left - 2}`);
    await page.touchscreen.touchEnd();
    await tap(page, 'ArrowRight');
    await pieceWhen(page, `p.left === ${WALL + 2}`);
    await tap(page, 'Numpad5');
    const turned = await pieceWhen(page, 'p.width === 1');
    assert.equal(turned.height, 4);

    await tap(page, 'Pause');
    await page.waitForFunction(() => window.kaplix.paused(), WAIT);
    const held = (await state(page)).ticks;
    const cover = await page.$eval('#paused', (element) => {
      const { left, top, width, height } = element.getBoundingClientRect();
      return { x: left + width / 2, y: top + height / 2 };
    });
    assert.equal((await state(page)).ticks, held, 'no ticks while paused');
    await page.touchscreen.tap(cover.x, cover.y);
    await page.waitForFunction(() => !window.kaplix.paused(), WAIT);

    const before = (await state(page)).score;
    await tap(page, 'Space');
    await page.waitForFunction((score) => window.kaplix.state().score > score, WAIT, before);

    // The keys the touch controls pressed are the keyboard's: the native
    // replay of the run ends where the page is.
    const played = await page.evaluate(() => ({
      state: window.kaplix.state(), screen: window.kaplix.screen(), recording: window.kaplix.recording(),
    }));
    const replayed = replayNatively(played.recording);
    assert.equal(replayed.status, 2, replayed.stderr);
    assert.deepEqual({ ...played.state, end: 'replay-stopped' }, replayed.state);
    assert.equal(played.screen, replayed.screen);

    // Title, then Leave: the program ends as from the keyboard, and the keys
    // pressed after it are nothing.
    await tap(page, 'Escape');
    await controlsAre(page, 'title');
    await tap(page, 'Escape');
    await page.waitForFunction(() => window.kaplix.ended(), WAIT);
    assert.equal((await state(page)).end, 'exit');
    await tap(page, 'Enter');
    assert.equal(await page.$eval('#ended', (cover) => cover.hidden), false, 'Play again is offered');
  });

test("the title's keys choose the level and an option", async () => {
  const page = await openTouch(DEVICES['tablet on its side']);
  await controlsAre(page, 'title');
  const atStart = await state(page);
  await tap(page, 'Digit3');
  await page.waitForFunction(() => window.kaplix.state().level === 3, WAIT);
  await tap(page, 'KeyF');
  await page.waitForFunction((options) => JSON.stringify(window.kaplix.state().options) !== options,
    WAIT, JSON.stringify(atStart.options));
  assert.equal((await state(page)).keysPending, 0);
});
