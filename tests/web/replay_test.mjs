// Replays on the page, in a real Chromium: a golden recording opened by the
// file picker, dropped on the page or named by a link runs at 8x to the state
// and screen of the native headless replay of the same file, leaving what the
// browser stores for the game as it was; a damaged file or link says what the
// command line says; the replay pauses, goes on and restarts at the speed
// chosen; and the page's own game downloads as a recording and goes out as a
// link that replays it.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { crc32 } from 'node:zlib';
import { openPage, pageSuite, pause, replayNatively, scratch, test } from './browser.mjs';

const GOLDEN = join(import.meta.dirname, '../golden');
const TIME_OF_DAY = 45296;
const suite = pageSuite();

// Each in a context of its own: storage starts empty. A replay is open once
// the recording is running or refused.
async function open(address, ready = undefined) {
  const page = await openPage(await suite.browser.createBrowserContext(), address, undefined, undefined,
    ready);
  suite.pages.push(page);
  return page;
}

const golden = (name) => readFileSync(join(GOLDEN, name));
const linkTo = (bytes) => suite.site.url + '#replay=' + Buffer.from(bytes).toString('base64url');
const ended = (page) => page.waitForFunction(() => window.kaplix.ended(), { timeout: 60000 });
const notice = (page) => page.$eval('#notice', (element) => element.textContent);

// Asked while the page loads again: its scripts add to window.kaplix one by
// one, and a question that threw would end the wait.
const replayRunning = () => window.kaplix && window.kaplix.replaying && window.kaplix.replaying() &&
  (window.kaplix.framesPainted() > 0 || window.kaplix.ended());
const replayStarted = (page) => page.waitForFunction(replayRunning, { timeout: 30000 });

function writtenAs(bytes, name) {
  const path = join(scratch('recording-'), name);
  writeFileSync(path, bytes);
  return path;
}

// The ways a recording reaches a page that is open.
async function pick(page, path) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-recording')]);
  await Promise.all([page.waitForNavigation(), chooser.accept([path])]);
  await replayStarted(page);
}

async function drop(page, path, name) {
  const data = readFileSync(path).toString('base64');
  await Promise.all([page.waitForNavigation(), page.evaluate((bytes, fileName) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0))], fileName));
    document.getElementById('stage').dispatchEvent(new DragEvent('drop',
      { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, data, name)]);
  await replayStarted(page);
}

async function fastestToTheEnd(page) {
  await page.click('[data-speed="8"]');
  await ended(page);
  return page.evaluate(() => ({ state: window.kaplix.state(), screen: window.kaplix.screen() }));
}

// Everything the browser keeps in IndexedDB for this page, as text.
function everythingStored(page) {
  return page.evaluate(async () => {
    const asked = (request) => new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const all = {};
    for (const { name } of await indexedDB.databases()) {
      const db = await asked(indexedDB.open(name));
      for (const store of db.objectStoreNames) {
        const files = db.transaction(store).objectStore(store);
        const keys = await asked(files.getAllKeys());
        const values = await asked(files.getAll());
        all[`${name} ${store}`] = JSON.stringify(keys.map((key, i) =>
          [key, values[i].timestamp, values[i].mode, values[i].contents && [...values[i].contents]]));
      }
      db.close();
    }
    return all;
  });
}

test('a golden recording by the file picker, by a drop and by a link ends as natively', async (t) => {
  await t.test('the file picker', async () => {
    const page = await open(suite.site.url);
    await pick(page, join(GOLDEN, 'game-over.kpr'));
    const native = replayNatively(golden('game-over.kpr').toString('base64'));
    assert.equal(native.status, 0, native.stderr);
    assert.deepEqual(await fastestToTheEnd(page), { state: native.state, screen: native.screen });
    assert.equal(await page.$eval('#replay-name', (name) => name.textContent),
      'Replay of game-over.kpr');
  });

  await t.test('a drop, on a page with a stored record and settings it leaves alone', async () => {
    // A game left at the title with Quick Fade switched stores its settings.
    const page = await open(suite.site.url + `?time-of-day=${TIME_OF_DAY}`);
    await pause(300);
    await page.keyboard.press('KeyF');
    await page.keyboard.press('Escape');
    await ended(page);
    const stored = await everythingStored(page);
    assert.ok(Object.values(stored).some((files) => files.includes('KAPLIX.CFG')), 'settings stored');

    // This one sets a new record, which the replay saves in its memory only.
    await drop(page, join(GOLDEN, 'new-record.kpr'), 'new-record.kpr');
    const native = replayNatively(golden('new-record.kpr').toString('base64'));
    assert.equal(native.status, 0, native.stderr);
    const replayed = await fastestToTheEnd(page);
    assert.deepEqual(replayed, { state: native.state, screen: native.screen });
    assert.equal(replayed.state.recordChanged, 1, 'the replay saved a record');
    assert.deepEqual(await everythingStored(page), stored);
  });

  await t.test('a link', async () => {
    const bytes = golden('four-row-clears.kpr');
    const page = await open(linkTo(bytes));
    assert.equal(await page.evaluate(() => window.kaplix.replaying()), true);
    const native = replayNatively(bytes.toString('base64'));
    assert.equal(native.status, 0, native.stderr);
    assert.deepEqual(await fastestToTheEnd(page), { state: native.state, screen: native.screen });
  });
});

// The golden game-over recording damaged: each bit is checked, a file cut
// short replays as far as it goes, and another file is no recording at all.
const whole = golden('game-over.kpr');
const flipped = Buffer.from(whole);
flipped[whole.length >> 1] ^= 0x10;
const DAMAGED = [
  { what: 'a flipped bit', bytes: flipped },
  { what: 'a file cut short', bytes: whole.subarray(0, whole.length - 100) },
  { what: 'no recording', bytes: Buffer.from('<html>not a game</html>\n') },
];

test('a damaged file or link gets the message the command line gives', async (t) => {
  for (const { what, bytes } of DAMAGED) {
    const native = replayNatively(bytes.toString('base64'), 'damaged.kpr');
    assert.equal(native.status, 2, native.stderr);
    const said = native.stderr.trim().split('\n').map((line) => line.replace(/^kaplix: /, ''));
    assert.ok(said.length > 0 && said.every((line) => line.startsWith('damaged.kpr: ')), native.stderr);

    await t.test(`${what}, by the file picker`, async () => {
      const page = await open(suite.site.url);
      await pick(page, writtenAs(bytes, 'damaged.kpr'));
      await page.click('[data-speed="8"]');
      await ended(page);
      assert.deepEqual((await notice(page)).split('\n'), said);
      assert.deepEqual(await page.evaluate(() => window.kaplix.state()), native.state);
    });
    await t.test(`${what}, by a link`, async () => {
      const page = await open(linkTo(bytes), replayRunning);
      await page.click('[data-speed="8"]');
      await ended(page);
      assert.deepEqual((await notice(page)).split('\n'),
        said.map((line) => line.replace(/^damaged\.kpr: /, 'the link: ')));
    });
  }
  await t.test('a link that is no base64url', async () => {
    const page = await open(suite.site.url + '#replay=not*a*recording');
    assert.equal(await page.evaluate(() => window.kaplix.replaying()), false, 'the game plays');
    assert.equal(await notice(page), 'The link holds no recording: it was cut or changed.');
  });
});

const AXE = join(import.meta.dirname, 'node_modules/axe-core/axe.min.js');
async function accessibilityFaults(page) {
  await page.addScriptTag({ path: AXE });
  return page.evaluate(async () => (await window.axe.run(document)).violations
    .map((fault) => `${fault.id}: ${fault.nodes.map((node) => node.target).join(' ')}`));
}

const replayMs = (page) => page.evaluate(() => window.kaplix.state().ms);

// The replay's time once it stands still: the pause takes hold at the wait
// the replay is in.
async function standingMs(page) {
  for (let tries = 0; tries < 100; tries++) {
    const ms = await replayMs(page);
    await pause(100);
    if (await replayMs(page) === ms)
      return ms;
  }
  throw new Error('the paused replay went on');
}

test('the replay pauses, goes on, and restarts at the speed chosen', async () => {
  const bytes = golden('four-row-clears.kpr');
  const page = await open(linkTo(bytes));
  await page.click('#replay-pause');
  assert.equal(await page.$eval('#replay-pause', (button) => button.ariaPressed), 'true');
  const held = await standingMs(page);
  await pause(500);
  assert.equal(await replayMs(page), held, 'paused');
  assert.equal(await page.evaluate(() => window.kaplix.paused()), false, 'no cover over it');
  await page.click('#replay-pause');
  await page.waitForFunction((ms) => window.kaplix.state().ms > ms, { timeout: 30000 }, held);

  // The controls are buttons, the keyboard's as much as the pointer's.
  await page.focus('[data-speed="4"]');
  await page.keyboard.press('Enter');
  assert.deepEqual(await accessibilityFaults(page), []);
  await Promise.all([page.waitForNavigation(), page.click('#replay-restart')]);
  await replayStarted(page);
  assert.deepEqual(await page.$$eval('[data-speed]', (buttons) =>
    buttons.map((button) => button.ariaPressed)), ['false', 'false', 'true', 'false']);
  // Looking at it midway takes nothing from the replay.
  await page.evaluate(() => window.kaplix.state());
  const native = replayNatively(bytes.toString('base64'));
  assert.deepEqual(await fastestToTheEnd(page), { state: native.state, screen: native.screen });

  await Promise.all([page.waitForNavigation(), page.click('#replay-leave')]);
  await page.waitForFunction(() => window.kaplix && window.kaplix.framesPainted() > 0);
  assert.equal(await page.evaluate(() => window.kaplix.replaying()), false, 'back to the game');
  assert.equal(await page.evaluate(() => location.hash), '');
});

test("the page's game downloads as a recording and goes out as a link that replays it", async () => {
  const page = await open(suite.site.url + `?time-of-day=${TIME_OF_DAY}`);
  await pause(300);
  await page.keyboard.press('Enter');
  await pause(600);
  // No piece lands, so no record asks for initials: back to the title, and out.
  for (const key of ['ArrowLeft', 'Numpad5', 'ArrowRight', 'ArrowRight', 'Escape']) {
    await page.keyboard.press(key);
    await pause(150);
  }
  await pause(1000);
  await page.keyboard.press('Escape');
  await ended(page);
  const played = await page.evaluate(() => ({
    state: window.kaplix.state(), screen: window.kaplix.screen(),
    recording: window.kaplix.recording(),
  }));

  // The download is caught at the link the page clicks.
  await page.evaluate(() => {
    window.downloaded = new Promise((resolve) => {
      HTMLAnchorElement.prototype.click = function () {
        resolve(fetch(this.href).then((answer) => answer.arrayBuffer()).then((data) =>
          ({ name: this.download, bytes: btoa(String.fromCharCode(...new Uint8Array(data))) })));
      };
    });
  });
  await page.click('#download-recording');
  const file = await page.evaluate(() => window.downloaded);
  assert.match(file.name, /^kaplix-\d{4}-\d\d-\d\d-\d{6}\.kpr$/);
  assert.equal(file.bytes, played.recording);

  await page.click('#link-recording');
  const link = await page.$eval('#replay-link', (field) => field.value);
  assert.equal(link, linkTo(Buffer.from(played.recording, 'base64')));
  const friend = await open(link);
  assert.deepEqual(await fastestToTheEnd(friend), { state: played.state, screen: played.screen });
});

// A recording of exactly length bytes in the format's chunks, each event the
// code 80 (a clock read a step late): the most events, and so the most
// memory, a file that long can ask of the reader.
const LONGEST_REPLAY = 262144;
function denseRecording(length) {
  const le = (bytes, value) =>
    Buffer.from(Array.from({ length: bytes }, (_, i) => (value >>> (8 * i)) & 0xFF));
  // The mark, format version 2, the program's version and no arguments.
  let file = Buffer.concat([Buffer.from('KAPLIXRP'), le(2, 2), Buffer.from([5]),
    Buffer.from('0.1.0'), Buffer.from([0])]);
  file = Buffer.concat([file, le(4, crc32(file))]);
  while (file.length < length) {
    const events = Math.min(65535, length - file.length - 8);
    file = Buffer.concat([file, le(2, events), le(2, events ^ 0xFFFF), Buffer.alloc(events, 0x80)]);
    file = Buffer.concat([file, le(4, crc32(file))]);
  }
  return file;
}

test('the longest recording the page takes fits its memory; a longer one is refused', async () => {
  const longest = denseRecording(LONGEST_REPLAY);
  assert.equal(longest.length, LONGEST_REPLAY);
  const native = replayNatively(longest.toString('base64'), 'dense.kpr');
  assert.equal(native.status, 2, native.stderr);
  const page = await open(suite.site.url);
  await pick(page, writtenAs(longest, 'dense.kpr'));
  await ended(page);
  assert.deepEqual((await notice(page)).split('\n'),
    native.stderr.trim().split('\n').map((line) => line.replace(/^kaplix: /, '')));
  assert.deepEqual(await page.evaluate(() => window.kaplix.state()), native.state);

  const longer = Buffer.concat([longest, Buffer.from([0xC6])]);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-recording')]);
  await chooser.accept([writtenAs(longer, 'longer.kpr')]);
  await page.waitForFunction(() => document.getElementById('notice').textContent.includes('longer'));
  const refusal = `longer.kpr is too long for the page to replay (${LONGEST_REPLAY + 1} bytes, ` +
    `at most ${LONGEST_REPLAY}): kaplix --replay plays it.`;
  assert.ok((await notice(page)).split('\n').includes(refusal), await notice(page));
});
