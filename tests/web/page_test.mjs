// The browser build in a real Chromium, driven by real key events: the title
// shows, a played game's recording replays natively to the same state and
// screen (the reduced-flashing switch changing nothing in the game), the
// record and the switch outlive a reload, a failed save keeps the old record,
// two tabs never lower each other's record, the record is stored at the
// initials and whenever the page is hidden or closed, and a tab closed right
// after its save keeps the record even if the browser drops the write,
// the switch steadies the flash that follows on the canvas, Right Ctrl turns
// (and with R restarts rather than reloads), a hidden page and the Pause key
// pause, Tab reaches the page's controls, which keep their keys, the
// screenshot is the window's, the page has no accessibility fault, its
// messages say plainly what happened, and nothing goes wrong on the console.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { openPage, pageSuite, pause, replayNatively, test } from './browser.mjs';

const TIME_OF_DAY = 45296; // 12:34:56, the seed of every run here
const suite = pageSuite();

// Each test in a context of its own: storage starts empty.
async function open(query = `?time-of-day=${TIME_OF_DAY}`, setUp = undefined) {
  const page = await openPage(await suite.browser.createBrowserContext(), suite.site.url + query, setUp);
  suite.pages.push(page);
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

// From the title: a game whose drops beat the record, up to the last of its
// initials.
async function typeInitials(page, { random, initials, drops }) {
  await pause(300 + random(400));
  await press(page, 'Enter', random);
  await pause(800);
  for (let i = 0; i < drops; i++)
    await press(page, 'Space', random);
  // The record panel slides in before it takes the initials.
  await pause(3000);
  for (const letter of initials)
    await press(page, 'Key' + letter.toUpperCase(), random);
}

// From the title: a game whose drops beat the record and its initials.
async function playToInitials(page, { random, initials, drops = 1 }) {
  await typeInitials(page, { random, initials, drops });
  // The panel slides away after the last initial, before the game goes on.
  await pause(1500);
}

// From the title: a game whose drops beat the record, its initials, some
// play, then Q.
async function playAndQuit(page, { seed, initials, drops = 1, moves = 24 }) {
  const random = randomSource(seed);
  await typeInitials(page, { random, initials, drops });
  const keys = ['ArrowLeft', 'ArrowRight', 'Numpad5', 'Space', 'ArrowLeft', 'Numpad5'];
  for (let i = 0; i < moves; i++)
    await press(page, keys[random(keys.length)], random);
  // The panel slides away after the last initial, before the game goes on.
  await pause(1500);
  await press(page, 'KeyQ', random);
}

// How often a corner of the canvas changes colour over 90 of the page's
// frames (a second and a half), and the colours it shows.
function canvasChanges(page) {
  return page.evaluate(async () => {
    const context = document.getElementById('screen').getContext('2d');
    const seen = new Set();
    let last = null;
    let changes = 0;
    for (let i = 0; i < 90; i++) {
      await new Promise(requestAnimationFrame);
      const colour = context.getImageData(2, 2, 1, 1).data.join();
      changes += last !== null && colour !== last;
      last = colour;
      seen.add(colour);
    }
    return { colours: seen.size, changes };
  });
}

// The colours a corner of the canvas shows over 30 of the page's frames.
function canvasColours(page) {
  return page.evaluate(async () => {
    const context = document.getElementById('screen').getContext('2d');
    const seen = new Set();
    for (let i = 0; i < 30; i++) {
      await new Promise(requestAnimationFrame);
      seen.add(context.getImageData(2, 2, 1, 1).data.join());
    }
    return [...seen];
  }).then((seen) => new Set(seen));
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

const switchedOn = (page) => page.$eval('#reduced-flashing', (box) => box.checked);

// The page's run so far, and the native headless replay of its recording.
async function playedAndReplayed(page) {
  const played = await page.evaluate(() => ({
    state: window.kaplix.state(), screen: window.kaplix.screen(),
    recording: window.kaplix.recording(),
  }));
  return { played, replayed: replayNatively(played.recording) };
}

test('a game played with real keys replays natively to the same state and screen', async () => {
  const page = await open();
  // Switched on midway: the filter changes what the canvas shows, never the game.
  await pause(500);
  await page.click('#reduced-flashing');
  assert.ok(await switchedOn(page));
  await playAndQuit(page, { seed: 7, initials: 'kap' });
  await ended(page);
  const { played, replayed } = await playedAndReplayed(page);
  assert.equal(played.state.end, 'exit');
  assert.ok(played.state.score > 0, 'the game scored');
  assert.equal(played.state.recordInitials, 'KAP');
  assert.equal(replayed.status, 0, replayed.stderr);
  assert.equal(replayed.stderr, '');
  assert.deepEqual(played.state, replayed.state);
  assert.equal(played.screen, replayed.screen, 'the same screen and palette');

  // The record was saved on the way out and the switch remembered: the next
  // visit starts with both.
  await page.click('#again');
  await page.waitForFunction(() => window.kaplix && window.kaplix.framesPainted() > 0);
  const reloaded = await page.evaluate(() => window.kaplix.state());
  assert.equal(reloaded.recordScore, played.state.score);
  assert.equal(reloaded.recordInitials, 'KAP');
  assert.ok(await switchedOn(page), 'the switch is still on');
});

test('a recording taken midway replays to where the page is', async () => {
  const page = await open();
  const random = randomSource(3);
  await pause(400);
  await press(page, 'Enter', random);
  for (const key of ['ArrowLeft', 'ControlRight', 'ArrowRight', 'Numpad5'])
    await press(page, key, random);
  const { played, replayed } = await playedAndReplayed(page);
  // The replay runs to the end of the cut recording and says so.
  assert.equal(replayed.status, 2);
  assert.match(replayed.stderr, /the replay stops there/);
  assert.equal(replayed.state.end, 'replay-stopped');
  assert.deepEqual({ ...played.state, end: 'replay-stopped' }, replayed.state);
  assert.equal(played.screen, replayed.screen);
  // Looking took nothing from the run: it goes on, and replays whole.
  await press(page, 'KeyQ', random);
  await ended(page);
  const whole = await playedAndReplayed(page);
  assert.equal(whole.replayed.status, 0, whole.replayed.stderr);
  assert.deepEqual(whole.played.state, whole.replayed.state);
  assert.equal(whole.played.screen, whole.replayed.screen);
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
  // The failed save ends the game with a flash that waits for a key, and
  // says so. On the canvas it pulses slowly, three flashes a second at the
  // most (six changes), and holds still once the switch is on.
  await pause(1000);
  const pulse = await canvasChanges(page);
  assert.ok(pulse.colours > 1, 'the flash still pulses on the canvas');
  assert.ok(pulse.changes <= 9, `${pulse.changes} changes in a second and a half`);
  assert.equal(await page.$eval('#prompt', (element) => !element.hidden && element.textContent),
               'Press any key to quit');
  await page.click('#reduced-flashing');
  await pause(300);
  assert.equal((await canvasColours(page)).size, 1, 'the switch holds the flash still');
  await page.keyboard.press('Space');
  await ended(page);
  await page.waitForFunction(() => !document.getElementById('notice').hidden, { timeout: 30000 });
  const notice = await page.$eval('#notice', (element) => element.textContent.split('\n'));
  assert.ok(notice.includes('The browser would not store your record and settings; whatever it ' +
    'kept from an earlier game is unchanged.'), notice.join('\n'));
  assert.ok(notice.includes('cannot save /kaplix/KAPLIX.HIS: the browser refused it (any older ' +
    'copy stays)'), notice.join('\n'));
  page.problems = page.problems.filter((text) => !/disk is full/.test(text));
  // The refusal is in the recording: the replay fails the same save and ends
  // the same way.
  const { played, replayed } = await playedAndReplayed(page);
  assert.equal(played.state.end, 'fatal');
  assert.equal(replayed.status, 1, replayed.stderr);
  assert.match(replayed.stderr, /the browser refused it/);
  assert.deepEqual(played.state, replayed.state);
  assert.equal(played.screen, replayed.screen, 'the same screen and palette');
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

// The falling piece's cells (the top of an empty well holds nothing else),
// as its width and height.
function pieceBox(state) {
  const cells = [];
  state.board.slice(0, 15).forEach((row, y) => row.forEach((code, x) => {
    if (code !== 20 && code !== 21)
      cells.push([x, y]);
  }));
  const span = (i) => Math.max(...cells.map((c) => c[i])) - Math.min(...cells.map((c) => c[i])) + 1;
  return cells.length === 4 ? [span(0), span(1)] : null;
}

test('Right Ctrl turns the piece, as keypad 5 does', async () => {
  const page = await open();
  // The first piece dropped beats the empty record; the second is long.
  const random = randomSource(5);
  await pause(400);
  await press(page, 'Enter', random);
  await pause(800);
  await press(page, 'Space', random);
  await pause(3000);
  for (const letter of 'RCT')
    await press(page, 'Key' + letter, random);
  await pause(1500);
  const before = pieceBox(await page.evaluate(() => window.kaplix.state()));
  await page.keyboard.press('ControlRight');
  await pause(150);
  const after = pieceBox(await page.evaluate(() => window.kaplix.state()));
  assert.ok(before && before[0] !== before[1], `a piece that shows a turn: ${before}`);
  assert.deepEqual(after, [before[1], before[0]], 'turned a quarter');

  // Held, it turns again and again, though the browser sends one keydown.
  await page.keyboard.down('ControlRight');
  let turns = 0;
  for (let last = after, looks = 0; turns < 4 && looks < 5000; looks++) {
    const box = pieceBox(await page.evaluate(() => window.kaplix.state()));
    assert.ok(box, 'the piece is still in the well');
    turns += box[0] !== last[0];
    last = box;
  }
  await page.keyboard.up('ControlRight');
  assert.equal(turns, 4, 'turned again while held');

  // Held, it is no Ctrl: R restarts the game, and the page is not reloaded.
  assert.ok((await page.evaluate(() => window.kaplix.state())).score > 0);
  await page.evaluate(() => {
    window.reloadKept = null;
    addEventListener('keydown', (event) => {
      if (event.code === 'KeyR')
        window.reloadKept = event.defaultPrevented;
    });
  });
  await page.keyboard.down('ControlRight');
  await page.keyboard.press('KeyR');
  await page.keyboard.up('ControlRight');
  await page.waitForFunction(() => window.kaplix.state().score === 0, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.reloadKept), true);
});

// The events a layout other than the US one sends: what each key types (key)
// and where it is (code).
function typeAsLayout(page, keys) {
  return page.evaluate((keys) => {
    for (const [code, key, shiftKey] of keys)
      for (const type of ['keydown', 'keyup'])
        document.body.dispatchEvent(new KeyboardEvent(type,
          { code, key, shiftKey: !!shiftKey, bubbles: true, cancelable: true }));
  }, keys);
}

// Types the keys again until the page shows their effect: the fades drop
// the keys that come while they run.
async function typeUntil(page, keys, shown, ...args) {
  for (let tries = 0; tries < 20; tries++) {
    await typeAsLayout(page, keys);
    if (await page.waitForFunction(shown, { timeout: 2000 }, ...args).then(() => true, () => false))
      return;
  }
  assert.fail(`no effect of ${JSON.stringify(keys)}`);
}

test('digits count as the layout types them, and a Cyrillic letter is Q in play only with Shift', async () => {
  const page = await open();
  const state = () => page.evaluate(() => window.kaplix.state());
  // AZERTY types its digits with Shift, its symbols without: both choose.
  await typeUntil(page, [['Digit3', '3', true]], () => window.kaplix.state().level === 3);
  await typeUntil(page, [['Digit5', '(']], () => window.kaplix.state().level === 5);
  // Russian: а is where F is, and switches Quick Fade as f does.
  const options = (await state()).options;
  await typeAsLayout(page, [['KeyF', 'а']]);
  await page.waitForFunction((was) => JSON.stringify(window.kaplix.state().options) !== was, {},
    JSON.stringify(options));

  // In play й, where Q is, is no Q: the cursor up after it still raises the level.
  await typeAsLayout(page, [['Enter', 'Enter']]);
  await typeUntil(page, [['KeyQ', 'й'], ['ArrowUp', 'ArrowUp']],
    () => window.kaplix.state().level > 5);
  assert.equal(await page.evaluate(() => window.kaplix.ended()), false, 'й alone did not quit');
  await typeUntil(page, [['KeyQ', 'Й', true]], () => window.kaplix.ended());
});

// The Greek layout's Q types ';' (':' with Shift): once the letter keys have
// shown the layout is not a Latin one, that key is Q as a Cyrillic one is.
test('on a Greek layout the key typing ; where Q is counts as Q', async () => {
  const page = await open();
  // The title takes keys once its fade is over.
  await typeUntil(page, [['Digit3', '3', true]], () => window.kaplix.state().level === 3);
  const options = await page.evaluate(() => JSON.stringify(window.kaplix.state().options));
  await typeAsLayout(page, [['KeyF', 'φ']]);
  await page.waitForFunction((was) => JSON.stringify(window.kaplix.state().options) !== was, {},
    options);
  await typeAsLayout(page, [['Enter', 'Enter']]);
  await typeUntil(page, [['KeyA', 'α'], ['KeyQ', ':', true]], () => window.kaplix.ended());
});

test('the Pause key holds the game until the next key, which does nothing else', async () => {
  const page = await open();
  await pause(300);
  await page.keyboard.press('Pause');
  await page.waitForFunction(() => window.kaplix.paused());
  assert.match(await page.$eval('#paused', (cover) => cover.textContent), /Press a key/);
  const held = await page.evaluate(() => window.kaplix.state());
  await pause(700);
  assert.equal(await page.evaluate(() => window.kaplix.state().ticks), held.ticks, 'no ticks');
  // At the title f switches Quick Fade; this one only ends the pause.
  await page.keyboard.press('KeyF');
  await page.waitForFunction(() => !window.kaplix.paused());
  await pause(500);
  const going = await page.evaluate(() => window.kaplix.state());
  assert.ok(going.ticks > held.ticks, 'the clock goes on');
  assert.deepEqual(going.options, held.options, 'the key was swallowed');
  assert.equal(going.keysPending, 0);
});

test('the keys the game takes never scroll the page', async () => {
  const page = await open();
  await page.evaluate(() => {
    document.body.style.height = '3000px';
    document.documentElement.style.overflow = 'auto';
    document.body.style.overflow = 'auto';
  });
  for (const key of ['Space', 'ArrowDown', 'PageDown', 'End', 'ControlRight', 'Pause', 'Pause'])
    await page.keyboard.press(key);
  await pause(100);
  assert.equal(await page.evaluate(() => window.scrollY), 0);
});

// The record as the browser keeps it in IndexedDB (what a new tab would
// start from), or null.
function storedRecord(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const opening = indexedDB.open('/kaplix');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const db = opening.result;
      const reading = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/kaplix/KAPLIX.HIS');
      reading.onsuccess = () => {
        db.close();
        const bytes = reading.result && reading.result.contents;
        if (!bytes)
          return resolve(null);
        const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
        resolve({ initials: String.fromCharCode(...bytes.subarray(0, 3)), score: view.getInt32(3, true) });
      };
      reading.onerror = () => reject(reading.error);
    };
  }));
}

async function waitForStoredScore(page, score) {
  for (let tries = 0; tries < 100; tries++) {
    const stored = await storedRecord(page);
    if (stored && stored.score === score)
      return stored;
    await pause(100);
  }
  return storedRecord(page);
}

test('two tabs: the one that ends last never lowers the record the other stored', async () => {
  const context = await suite.browser.createBrowserContext();
  // The later game's tab starts first, with no record stored yet.
  const later = await openPage(context, suite.site.url + `?time-of-day=${TIME_OF_DAY}`);
  const first = await openPage(context, suite.site.url + `?time-of-day=${TIME_OF_DAY}`);
  suite.pages.push(later, first);
  await first.bringToFront();
  const random = randomSource(21);
  await playToInitials(first, { random, initials: 'hhh' });
  for (let i = 0; i < 3; i++)
    await press(first, 'Space', random);
  await press(first, 'KeyQ', random);
  await ended(first);
  const high = await first.evaluate(() => window.kaplix.state());

  await later.bringToFront();
  await playAndQuit(later, { seed: 22, initials: 'lll', drops: 1, moves: 0 });
  await ended(later);
  const low = await later.evaluate(() => window.kaplix.state());
  assert.ok(low.recordScore < high.recordScore, `${low.recordScore} < ${high.recordScore}`);
  assert.equal(low.recordInitials, 'LLL', 'the game goes on with its own record');
  const notice = await later.$eval('#notice', (element) => element.textContent);
  assert.match(notice, new RegExp(`another game stored the record HHH ${high.recordScore}`));
  assert.deepEqual(await storedRecord(later), { initials: 'HHH', score: high.recordScore });

  // Its replay reads the record where the tab read it again, and ends the same.
  const { played, replayed } = await playedAndReplayed(later);
  assert.equal(replayed.status, 0, replayed.stderr);
  assert.match(replayed.stderr, /another game stored the record HHH/);
  assert.deepEqual(played.state, replayed.state);

  await later.reload();
  await later.waitForFunction(() => window.kaplix && window.kaplix.framesPainted() > 0);
  const reloaded = await later.evaluate(() => window.kaplix.state());
  assert.equal(reloaded.recordScore, high.recordScore);
  assert.equal(reloaded.recordInitials, 'HHH');
});

test('the record is stored at the initials, when the page is hidden, and when it is left', async () => {
  const page = await open();
  const random = randomSource(31);
  await playToInitials(page, { random, initials: 'ini' });
  const atInitials = await page.evaluate(() => window.kaplix.state());
  assert.deepEqual(await waitForStoredScore(page, atInitials.recordScore),
    { initials: 'INI', score: atInitials.recordScore });

  // The record follows the score: stored again once the page is hidden.
  for (let i = 0; i < 3; i++)
    await press(page, 'Space', random);
  const beforeHiding = await page.evaluate(() => window.kaplix.state());
  assert.ok(beforeHiding.recordScore > atInitials.recordScore);
  // Another tab of the same site, at its title.
  const other = await openPage(page.browserContext(), suite.site.url);
  suite.pages.push(other);
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { timeout: 10000 });
  assert.equal((await waitForStoredScore(page, beforeHiding.recordScore)).score,
    beforeHiding.recordScore);

  // The game went on where it was, and its replay stores the same there.
  await page.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'visible');
  const { played, replayed } = await playedAndReplayed(page);
  assert.equal(replayed.status, 2, replayed.stderr);
  assert.deepEqual({ ...played.state, end: 'replay-stopped' }, replayed.state);
  assert.equal(played.screen, replayed.screen);

  // Left (closed, or gone elsewhere) without Q: the page stores without
  // waiting for anything, since it may be gone before an answer comes. The
  // page comes back from the browser's cache, and the game goes on.
  for (let i = 0; i < 3; i++)
    await press(page, 'Space', random);
  const beforeLeaving = await page.evaluate(() => window.kaplix.state());
  assert.ok(beforeLeaving.recordScore > beforeHiding.recordScore);
  await page.evaluate(() => dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true })));
  assert.equal((await waitForStoredScore(other, beforeLeaving.recordScore)).score,
    beforeLeaving.recordScore);
  await page.evaluate(() => dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true })));
  await press(page, 'Space', random);
  const back = await playedAndReplayed(page);
  assert.ok(back.played.state.ticks > beforeLeaving.ticks, 'the game goes on');
  assert.equal(back.replayed.status, 2, back.replayed.stderr);
  assert.deepEqual({ ...back.played.state, end: 'replay-stopped' }, back.replayed.state);
});

// The record in the copy the page keeps in localStorage, or null.
function keptCopyScore(page) {
  return page.evaluate(() => {
    const copy = JSON.parse(localStorage.getItem('kaplix-file:/kaplix/KAPLIX.HIS'));
    if (!copy)
      return null;
    const bytes = Uint8Array.from(atob(copy.bytes), (c) => c.charCodeAt(0));
    return new DataView(bytes.buffer).getInt32(3, true);
  });
}

test('a record saved as the tab closes is there when the page is opened again', async () => {
  const context = await suite.browser.createBrowserContext();
  const url = suite.site.url + `?time-of-day=${TIME_OF_DAY}`;
  const page = await openPage(context, url);
  suite.pages.push(page);
  const random = randomSource(41);
  await playToInitials(page, { random, initials: 'cls' });
  const atInitials = await page.evaluate(() => window.kaplix.state());
  assert.equal((await waitForStoredScore(page, atInitials.recordScore)).score, atInitials.recordScore);
  for (let i = 0; i < 3; i++)
    await press(page, 'Space', random);
  const beforeClosing = await page.evaluate(() => window.kaplix.state());
  assert.ok(beforeClosing.recordScore > atInitials.recordScore);

  // The tab is closed right after its save, and the browser drops the
  // closing page's IndexedDB write, as Chromium may.
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = function () {
      return {};
    };
    dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false }));
  });
  await page.waitForFunction((score) => {
    const copy = JSON.parse(localStorage.getItem('kaplix-file:/kaplix/KAPLIX.HIS'));
    const bytes = copy && Uint8Array.from(atob(copy.bytes), (c) => c.charCodeAt(0));
    return bytes && new DataView(bytes.buffer).getInt32(3, true) === score;
  }, { timeout: 30000 }, beforeClosing.recordScore);
  await page.close();

  const again = await openPage(context, url);
  suite.pages.push(again);
  const reopened = await again.evaluate(() => window.kaplix.state());
  assert.equal(reopened.recordScore, beforeClosing.recordScore);
  assert.equal(reopened.recordInitials, 'CLS');
  // The copy taken is stored in IndexedDB again at once.
  assert.deepEqual(await waitForStoredScore(again, beforeClosing.recordScore),
    { initials: 'CLS', score: beforeClosing.recordScore });
  assert.equal(await keptCopyScore(again), beforeClosing.recordScore);
});

test("Tab moves between the game and the page's controls, which keep their keys", async () => {
  const page = await open();
  const focused = () => page.evaluate(() => document.activeElement.id);
  const options = () => page.evaluate(() => window.kaplix.state().options);
  const atStart = await options();
  const order = ['screen', 'reduced-flashing', 'fullscreen', 'screenshot'];
  for (const id of order) {
    await page.keyboard.press('Tab');
    assert.equal(await focused(), id);
  }
  // At the title f switches Quick Fade: not on the switch, whose Space ticks it.
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focused(), 'reduced-flashing');
  await page.keyboard.press('KeyF');
  await page.keyboard.press('Space');
  assert.equal(await page.$eval('#reduced-flashing', (box) => box.checked), true);
  assert.equal(await focused(), 'reduced-flashing', 'the keyboard keeps its place');
  await pause(200);
  assert.deepEqual(await options(), atStart, 'the game saw none of it');
  assert.equal((await page.evaluate(() => window.kaplix.state())).keysPending, 0);
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await focused(), 'screen');
  await page.keyboard.press('KeyF');
  await page.waitForFunction((start) => JSON.stringify(window.kaplix.state().options) !== start,
    { timeout: 10000 }, JSON.stringify(atStart));
});

const AXE = join(import.meta.dirname, 'node_modules/axe-core/axe.min.js');
async function accessibilityFaults(page) {
  await page.addScriptTag({ path: AXE });
  return page.evaluate(async () => (await window.axe.run(document)).violations
    .map((fault) => `${fault.id}: ${fault.nodes.map((node) => node.target).join(' ')}`));
}

test('the page has a heading, a described game and a live region, and no accessibility fault', async () => {
  const page = await open();
  assert.deepEqual(await accessibilityFaults(page), []);
  assert.deepEqual(await page.$eval('#screen', (screen) =>
    [screen.getAttribute('role'), screen.getAttribute('aria-label')?.startsWith('Kaplix')]),
  ['application', true]);
  // The pause is said in the live region, and unsaid when it ends.
  await page.keyboard.press('Pause');
  await page.waitForFunction(() => window.kaplix.paused());
  assert.equal(await page.$eval('#spoken', (spoken) => spoken.closest('[role=status]') &&
    spoken.textContent), 'Paused. Press a key to go on.');
  assert.deepEqual(await accessibilityFaults(page), []);
  await page.keyboard.press('KeyF');
  await page.waitForFunction(() => !window.kaplix.paused());
  assert.equal(await page.$eval('#spoken', (spoken) => spoken.textContent), '');
  await page.keyboard.press('Escape');
  await ended(page);
  assert.deepEqual(await accessibilityFaults(page), []);
});

test("the screenshot button saves the picture as the window's F12 does", async () => {
  const page = await open();
  await pause(300);
  // The download is caught at the link the page clicks.
  await page.evaluate(() => {
    window.shot = new Promise((resolve) => {
      HTMLAnchorElement.prototype.click = function () {
        resolve(fetch(this.href).then((answer) => answer.blob()).then(async (blob) =>
          ({ name: this.download, type: blob.type, bitmap: await createImageBitmap(blob) })));
      };
    });
  });
  await page.click('#screenshot');
  const shot = await page.evaluate(async () => {
    const { name, type, bitmap } = await window.shot;
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const pixels = new Uint32Array(context.getImageData(0, 0, bitmap.width, bitmap.height).data.buffer);
    // Each 5 x 6 block is one colour.
    let blurred = 0;
    const colours = new Set();
    for (let y = 0; y < bitmap.height; y++)
      for (let x = 0; x < bitmap.width; x++) {
        const corner = pixels[(y - (y % 6)) * bitmap.width + x - (x % 5)];
        blurred += pixels[y * bitmap.width + x] !== corner;
        colours.add(corner);
      }
    return { name, type, width: bitmap.width, height: bitmap.height, blurred, colours: colours.size };
  });
  assert.match(shot.name, /^kaplix-\d{4}-\d\d-\d\d-\d{6}\.png$/);
  assert.deepEqual([shot.type, shot.width, shot.height, shot.blurred], ['image/png', 1600, 1200, 0]);
  assert.ok(shot.colours > 16, `the title's colours: ${shot.colours}`);
  assert.equal(await page.evaluate(() => document.activeElement.id), '', 'the keys go back to the game');
});

test('a browser that will not let the page read its storage is told plainly', async () => {
  const page = await open(undefined, (blank) => blank.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'indexedDB', { get: () => undefined });
  }));
  assert.equal(await page.$eval('#notice', (element) => element.textContent), 'The browser would ' +
    'not let the page read what it stores, so this game starts as for a new player.');
  // The game plays all the same; leaving it with an option changed, its save
  // is refused as any other.
  await pause(300);
  await page.keyboard.press('KeyF');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('prompt').hidden, { timeout: 30000 });
  await page.keyboard.press('Space');
  await ended(page);
  assert.match(await page.$eval('#notice', (element) => element.textContent),
    /^The browser would not store your record and settings; /m);
});

// The page's help for a player (page/overlays.js): hints over the picture,
// the key help, and clicks on the title's buttons.
const awaitingIs = (page, what) =>
  page.waitForFunction((w) => window.kaplix.awaiting() === w, { timeout: 30000 }, what);

// The middle of a pixel of the 320 x 200 screen, in the page's coordinates.
async function clickScreen(page, x, y) {
  const box = await page.$eval('#screen', (canvas) => {
    const r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  await page.mouse.click(box.left + ((x + 0.5) * box.width) / 320,
                         box.top + ((y + 0.5) * box.height) / 200);
}

test("a newcomer's title says how to start, for the first three games only", async () => {
  const page = await open();
  await awaitingIs(page, 'title');
  assert.match(await page.evaluate(() => window.kaplix.hint()), /Enter starts a game/);
  assert.ok(await page.$eval('#hint', (hint) => hint.getBoundingClientRect().height > 0));
  await page.keyboard.press('Enter');
  await awaitingIs(page, 'play');
  assert.equal(await page.evaluate(() => window.kaplix.hint()), '');
  assert.equal(await page.evaluate(() => localStorage.getItem('kaplix.gamesStarted')), '1');

  const known = await open(`?time-of-day=${TIME_OF_DAY}`, (p) => p.evaluateOnNewDocument(() =>
    localStorage.setItem('kaplix.gamesStarted', '3')));
  await awaitingIs(known, 'title');
  assert.equal(await known.evaluate(() => window.kaplix.hint()), '');
});

test('the initials are asked with a hint that every letter key is a letter, Q too', async () => {
  const page = await open();
  await awaitingIs(page, 'title');
  await page.keyboard.press('Enter');
  await awaitingIs(page, 'play');
  // The first landing beats the empty record.
  await page.keyboard.press('Space');
  await awaitingIs(page, 'initials');
  assert.match(await page.evaluate(() => window.kaplix.hint()), /three initials.*Q and R too/);
  for (const key of ['KeyQ', 'KeyR', 'KeyE'])
    await page.keyboard.press(key);
  await awaitingIs(page, 'play');
  assert.equal(await page.evaluate(() => window.kaplix.hint()), '');
  assert.equal((await page.evaluate(() => window.kaplix.state())).recordInitials, 'QRE');
  assert.equal(await page.evaluate(() => window.kaplix.ended()), false, 'Q was a letter');
});

test('F1 and the Keys button show the keys, holding the game until a key', async () => {
  const page = await open();
  await awaitingIs(page, 'title');
  await page.keyboard.press('F1');
  await page.waitForFunction(() => window.kaplix.keyHelp());
  assert.equal(await page.evaluate(() => window.kaplix.paused()), false,
               'the help says itself what ends it');
  const held = (await page.evaluate(() => window.kaplix.state())).ms;
  // Some of the page's own frames pass.
  await page.evaluate(() => new Promise((done) =>
    requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done)))));
  assert.equal((await page.evaluate(() => window.kaplix.state())).ms, held, 'the game is held');
  // The key that puts the help away does nothing else.
  await page.keyboard.press('Digit3');
  await page.waitForFunction(() => !window.kaplix.keyHelp());
  assert.equal((await page.evaluate(() => window.kaplix.state())).level, 0);

  // The button is reached with Tab and pressed from the keyboard.
  await page.focus('#screenshot');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.kaplix.keyHelp());
  assert.equal(await page.$eval('#keys', (b) => b.getAttribute('aria-expanded')), 'true');
  assert.match(await page.$eval('#key-help', (help) => help.textContent), /Quick Erase/);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !window.kaplix.keyHelp());
});

test("a click on a title button does what its key does, and replays so", async () => {
  const page = await open();
  await awaitingIs(page, 'title');
  const before = await page.evaluate(() => window.kaplix.state());
  await clickScreen(page, 121 + 16 * 3 + 8, 176); // level 3
  await page.waitForFunction(() => window.kaplix.state().level === 3);
  await clickScreen(page, 16 + 40, 192); // Quick Fade
  await page.waitForFunction((options) =>
    JSON.stringify(window.kaplix.state().options) !== options, {},
    JSON.stringify(before.options));
  await clickScreen(page, 60, 176); // the level label: nothing
  await clickScreen(page, 160, 60); // the logo: Enter
  await awaitingIs(page, 'play');
  const { played, replayed } = await playedAndReplayed(page);
  assert.equal(replayed.state.end, 'replay-stopped');
  assert.deepEqual({ ...played.state, end: 'replay-stopped' }, replayed.state);
  assert.equal(played.state.startLevel, 3);
});
