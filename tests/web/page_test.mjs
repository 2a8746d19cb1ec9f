// The browser build in a real Chromium, driven by real key events: the title
// shows, a played game is the native headless run of the keys the page took
// in, the record outlives a reload, a failed save keeps the old record, a
// hidden page pauses, and nothing goes wrong on the console.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openPage, pause, runHeadless, serveSite, startBrowser } from './browser.mjs';

const TIME_OF_DAY = 45296; // 12:34:56, the seed of every run here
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

// Each test in a context of its own: storage starts empty.
async function open(query = `?time-of-day=${TIME_OF_DAY}`) {
  const page = await openPage(await browser.createBrowserContext(), site.url + query);
  pages.push(page);
  return page;
}

// A small fixed generator, so that the irregular times are the same each run.
function randomSource(seed) {
  let state = seed;
  return (limit) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state % limit;
  };
}

async function press(page, key, random) {
  await page.keyboard.press(key);
  await pause(40 + random(260));
}

// From the title: a game whose drops beat the record, its initials, some
// play, then Q.
async function playAndQuit(page, { seed, initials, drops = 1, moves = 24 }) {
  const random = randomSource(seed);
  await pause(300 + random(400));
  await press(page, 'Enter', random);
  await pause(800);
  for (let i = 0; i < drops; i++)
    await press(page, 'Space', random);
  // The record panel slides in before it takes the initials.
  await pause(3000);
  for (const letter of initials)
    await press(page, 'Key' + letter.toUpperCase(), random);
  const keys = ['ArrowLeft', 'ArrowRight', 'Numpad5', 'Space', 'ArrowLeft', 'Numpad5'];
  for (let i = 0; i < moves; i++)
    await press(page, keys[random(keys.length)], random);
  // The panel slides away after the last initial, before the game goes on.
  await pause(1500);
  await press(page, 'KeyQ', random);
}

const ended = (page) => page.waitForFunction(() => window.kaplix.ended(), { timeout: 30000 });

test('the title appears, sharp at 4:3 with black around it', async () => {
  const page = await open();
  await pause(500);
  const screen = Buffer.from(await page.evaluate(() => window.kaplix.screen()), 'base64');
  assert.equal(screen.length, 64772);
  const colours = new Set(screen.subarray(4, 4 + 64000));
  assert.ok(colours.size > 16, `the title shows ${colours.size} colours`);
  const box = await page.$eval('#screen', (canvas) => ({
    width: canvas.clientWidth, height: canvas.clientHeight,
    inner: [canvas.width % 320, canvas.height % 200],
  }));
  assert.ok(Math.abs(box.width * 3 - box.height * 4) <= 4, `4:3: ${box.width} x ${box.height}`);
  assert.deepEqual(box.inner, [0, 0], 'enlarged by a whole multiple');
  const state = await page.evaluate(() => window.kaplix.state());
  assert.equal(state.score, 0);
});

test('a game played with real keys ends as the native headless run of those keys', async () => {
  const page = await open();
  await playAndQuit(page, { seed: 7, initials: 'kap' });
  await ended(page);
  const played = await page.evaluate(() => ({
    state: window.kaplix.state(), screen: window.kaplix.screen(), keys: window.kaplix.keyScript(),
  }));
  assert.equal(played.state.end, 'exit');
  assert.ok(played.state.score > 0, 'the game scored');
  assert.equal(played.state.recordInitials, 'KAP');
  const native = runHeadless(played.keys, played.state.ms + 60000, TIME_OF_DAY);
  assert.deepEqual(played.state, native.state);
  assert.equal(played.screen, native.screen, 'the same screen and palette');

  // The record was saved on the way out: the next visit starts with it.
  await page.click('#again');
  await page.waitForFunction(() => window.kaplix && window.kaplix.framesPainted() > 0);
  const reloaded = await page.evaluate(() => window.kaplix.state());
  assert.equal(reloaded.recordScore, played.state.score);
  assert.equal(reloaded.recordInitials, 'KAP');
});

test('a save the browser cannot keep leaves the old record and says so', async () => {
  const page = await open();
  await playAndQuit(page, { seed: 11, initials: 'old', moves: 0 });
  await ended(page);
  await page.reload();
  await page.waitForFunction(() => window.kaplix && window.kaplix.framesPainted() > 0);
  const kept = await page.evaluate(() => window.kaplix.state());
  // Every write to IndexedDB fails from here on, as on a full disk.
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = () => {
      throw new DOMException('The disk is full', 'QuotaExceededError');
    };
  });
  await playAndQuit(page, { seed: 11, initials: 'new', drops: 2, moves: 0 });
  // The failed save ends the game with a flash that waits for a key.
  await pause(1500);
  await page.keyboard.press('Space');
  await ended(page);
  await page.waitForFunction(() => !document.getElementById('notice').hidden, { timeout: 30000 });
  const notice = await page.$eval('#notice', (element) => element.textContent);
  assert.match(notice, /could not be saved.*before is kept/);
  page.problems = page.problems.filter((text) => !/disk is full/.test(text));
  await page.reload();
  await page.waitForFunction(() => window.kaplix && window.kaplix.framesPainted() > 0);
  const after = await page.evaluate(() => window.kaplix.state());
  assert.equal(after.recordScore, kept.recordScore);
  assert.equal(after.recordInitials, 'OLD');
});

test('a hidden page is paused and the game never sees it', async () => {
  const page = await open();
  await pause(300);
  const other = await page.browserContext().newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: 10000 });
  const hidden = await page.evaluate(() => window.kaplix.state().ticks);
  await pause(1000);
  assert.equal(await page.evaluate(() => window.kaplix.state().ticks), hidden, 'no ticks while hidden');
  await page.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'visible');
  await pause(500);
  const shown = await page.evaluate(() => window.kaplix.state().ticks);
  assert.ok(shown > hidden && shown < hidden + 14, `ticks go on from where they were: ${hidden} -> ${shown}`);
  await other.close();
});

test('the keys the game takes never scroll the page', async () => {
  const page = await open();
  await page.evaluate(() => {
    document.body.style.height = '3000px';
    document.documentElement.style.overflow = 'auto';
    document.body.style.overflow = 'auto';
  });
  for (const key of ['Space', 'ArrowDown', 'PageDown', 'End'])
    await page.keyboard.press(key);
  await pause(100);
  assert.equal(await page.evaluate(() => window.scrollY), 0);
});
