// The JavaScript half of the browser backend, put in front of the program:
// the player's files kept in IndexedDB (the player directory mounted on
// IDBFS, read back before the game starts, whenever another tab stored them,
// and before a read or a save, and written after every save, with a copy in
// localStorage that outlives a closed tab's lost write), and the
// page's hooks the backend calls. The page may define kaplixShow,
// kaplixPaused, kaplixPrompt, kaplixAwaiting, kaplixKeyHelp and kaplixNotice on Module
// before loading the program, and kaplixReplay ({ path, bytes }: the
// recording the arguments name for a replay), which puts the recording in
// the program's memory and leaves IndexedDB alone.

const PLAYER_DIRECTORY = '/kaplix';
const CANNOT_READ = 'The browser would not let the page read what it stores, so this game '
  + 'starts as for a new player.';

// Without IndexedDB (a policy, some private windows) the game plays all the
// same, its every save refused; asking IDBFS then would stop the program.
let storageThere = true;

const replayOnly = Boolean(Module['kaplixReplay']);

Module['preRun'] = (Module['preRun'] || []).concat(() => {
  FS.mkdir(PLAYER_DIRECTORY);
  if (replayOnly) {
    FS.writeFile(Module['kaplixReplay'].path, Module['kaplixReplay'].bytes);
    return;
  }
  storageThere = typeof indexedDB === 'object' && indexedDB !== null;
  if (!storageThere) {
    kaplixNotice(CANNOT_READ);
    return;
  }
  FS.mount(IDBFS, {}, PLAYER_DIRECTORY);
  addRunDependency('kaplix-files');
  FS.syncfs(true, (error) => {
    if (error) {
      kaplixNotice(CANNOT_READ);
      console.warn('kaplix: cannot read the stored record and settings: ' + error);
    }
    noteStoredTimes();
    if (!error && takeNewerKeptCopies())
      Module['kaplixKeepFiles']();
    removeRunDependency('kaplix-files');
  });
});

function kaplixNotice(text) {
  if (Module['kaplixNotice'])
    Module['kaplixNotice'](text);
  else
    console.warn(text);
}

function playerFiles() {
  return FS.readdir(PLAYER_DIRECTORY).map((name) => PLAYER_DIRECTORY + '/' + name)
    .filter((path) => FS.isFile(FS.stat(path).mode));
}

// The time of each file as IndexedDB holds it, as far as this tab knows: a
// file of another time is one this tab wrote since.
let storedTimes = {};
function noteStoredTimes() {
  storedTimes = {};
  for (const path of playerFiles())
    storedTimes[path] = FS.stat(path).mtime.getTime();
}

// A page being closed may lose its last IndexedDB write: the browser may
// drop a transaction of a page that is gone. So each file this tab writes is
// kept in localStorage as well, which is written at once, with its time; and
// whenever the files are read from IndexedDB, a kept copy newer than what
// IndexedDB holds is taken instead, and stored in IndexedDB at once. A copy
// is never taken over a file as new or newer, so another tab's later record
// is never lowered by an older copy.
const KEPT_COPY_PREFIX = 'kaplix-file:';
function keptCopies() {
  try {
    return localStorage;
  } catch (error) {
    return null;
  }
}

// Keeps a copy of each of the files; what was kept before, for putBack.
function keepCopies(paths) {
  const copies = keptCopies();
  const before = {};
  if (!copies)
    return before;
  try {
    for (const path of paths) {
      before[path] = copies.getItem(KEPT_COPY_PREFIX + path);
      copies.setItem(KEPT_COPY_PREFIX + path, JSON.stringify({
        time: FS.stat(path).mtime.getTime(),
        bytes: btoa(String.fromCharCode(...FS.readFile(path))),
      }));
    }
  } catch (error) {
    console.warn('kaplix: cannot keep a copy of the files in local storage: ' + error);
  }
  return before;
}

// A write that IndexedDB refused leaves the files as they were before it,
// copies and all.
function putBack(before) {
  const copies = keptCopies();
  try {
    for (const path of Object.keys(before)) {
      const copy = before[path];
      if (copy === null)
        copies.removeItem(KEPT_COPY_PREFIX + path);
      else
        copies.setItem(KEPT_COPY_PREFIX + path, copy);
    }
  } catch (error) {
    console.warn('kaplix: cannot put back the copies in local storage: ' + error);
  }
}

// How many copies it took, each then stored in IndexedDB too.
function takeNewerKeptCopies() {
  const copies = keptCopies();
  let taken = 0;
  if (!copies)
    return taken;
  try {
    for (const key of Object.keys(copies)) {
      const path = key.slice(KEPT_COPY_PREFIX.length);
      if (!key.startsWith(KEPT_COPY_PREFIX) || !path.startsWith(PLAYER_DIRECTORY + '/')
          || path.lastIndexOf('/') !== PLAYER_DIRECTORY.length)
        continue;
      const copy = JSON.parse(copies.getItem(key));
      if (!copy || typeof copy.time !== 'number' || typeof copy.bytes !== 'string'
          || (path in storedTimes && storedTimes[path] >= copy.time))
        continue;
      FS.writeFile(path, Uint8Array.from(atob(copy.bytes), (c) => c.charCodeAt(0)));
      FS.utime(path, copy.time, copy.time);
      taken++;
    }
  } catch (error) {
    console.warn('kaplix: cannot read the copies in local storage: ' + error);
  }
  return taken;
}

// Once the page is being left, nothing may wait for IndexedDB: the page may
// be gone before it answers.
let leaving = false;
addEventListener('pageshow', () => {
  leaving = false;
});

// Taking the files from IndexedDB: every file whose time differs from the
// stored one's is replaced, and a file it does not hold is removed, so the
// player's directory is what the browser keeps, whatever this tab wrote that
// it refused. If IndexedDB cannot be read the files stay as they were. One
// at a time, whoever asks.
let refreshing = Promise.resolve();
function refreshFiles() {
  refreshing = refreshing.then(() => new Promise((resolve) => {
    if (!storageThere)
      return resolve();
    FS.syncfs(true, (error) => {
      if (error)
        console.warn('kaplix: cannot read the stored record and settings again: ' + error);
      else
        noteStoredTimes();
      if (!error && takeNewerKeptCopies())
        Module['kaplixKeepFiles']();
      resolve();
    });
  }));
  return refreshing;
}
Module['kaplixRefreshFiles'] = () => (leaving ? Promise.resolve() : refreshFiles());

// A tab that stored files tells the others, which take them at once: a tab
// being closed cannot wait to read them, and must not store its record over
// a higher one it has not seen.
const otherTabs = typeof BroadcastChannel === 'function' && !replayOnly
  ? new BroadcastChannel('kaplix-files') : null;
if (otherTabs)
  otherTabs.onmessage = () => refreshFiles();

// Every file this tab wrote since goes to IndexedDB in one transaction:
// when it fails, none is written and the browser still holds the files
// saved before. The requests are all made at once, so that a page being
// left has made them before it goes; it does not wait for the answer.
Module['kaplixKeepFiles'] = () => new Promise((resolve) => {
  let before = {};
  const refused = (error) => {
    putBack(before);
    kaplixNotice('The browser would not store your record and settings; whatever it kept from '
      + 'an earlier game is unchanged.');
    console.warn('kaplix: IndexedDB refused the files: ' + error);
    resolve(0);
  };
  const changed = playerFiles().filter((path) => FS.stat(path).mtime.getTime() !== storedTimes[path]);
  if (!changed.length)
    return resolve(1);
  if (!storageThere)
    return refused('no IndexedDB');
  before = keepCopies(changed);
  IDBFS.getDB(PLAYER_DIRECTORY, (error, db) => {
    if (error)
      return refused(error);
    let transaction = null;
    try {
      transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      for (const path of changed) {
        const stat = FS.stat(path);
        store.put({ timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path) }, path);
      }
    } catch (problem) {
      if (transaction)
        transaction.abort();
      return refused(problem);
    }
    transaction.oncomplete = () => {
      for (const path of changed)
        storedTimes[path] = FS.stat(path).mtime.getTime();
      if (otherTabs)
        otherTabs.postMessage('stored');
      resolve(1);
    };
    transaction.onabort = () => refused(transaction.error);
    if (leaving) {
      if (transaction.commit)
        transaction.commit();
      resolve(1);
    }
  });
});

// The page's pagehide: what the end of the run would store is stored now,
// the run going on if the page comes back.
Module['kaplixLeave'] = () => {
  leaving = true;
  if (Module['_kaplix_store'])
    Module['_kaplix_store']();
};

// Sleeps at least ms of the page's time, and at least a frame's time since
// the last wake-up, so that the program runs all its refreshes and ticks due
// by then at once. A timer wakes it, never an animation frame: the canvas
// hands its frames to the compositor itself (desynchronized, page/page.js),
// so a new frame needs nothing of the page's own rendering, which an
// animation frame would run for nothing at each one. While the picture
// moves, the wake comes in the middle of a display frame, at most one a
// frame, so that each picture made reaches the display's next refresh: a
// wake near a refresh would now and then miss it. The display's period and
// the time of one of its frames are learnt from three animation frames now
// and then. A hidden page draws no frames; becoming hidden pauses the
// game, whose wait then ends (kaplixWakeUp, as for a key or any other pause
// or its end).
//
// The program is resumed (wakeUp, from Asyncify.handleSleep) straight from
// the timer: a wait happens about once a frame, so it makes no promise, and
// its callbacks are made once.
const USUAL_FRAME_MS = 1000 / 60;
// How long a timing of the display's frames is trusted while the picture
// moves, and the periods taken for one (a display runs at 48 to 360 Hz).
const FRAME_TIMING_MS = 1000;
const SHORTEST_FRAME_MS = 1000 / 360;
const LONGEST_FRAME_MS = 1000 / 48;
let framePeriod = USUAL_FRAME_MS;
let frameStart = 0; // when one of the display's frames began
let framesTimedAt = -Infinity;
let sleeping = null; // the waiting program's wakeUp, null while it runs
let timer = 0;
let lastWake = 0;
let lastMiddle = -Infinity; // the middle of a frame aimed at by the last wake

// Three animation frames in a row: a busy page may miss a frame between two
// of them, but hardly twice in a row, so the shorter gap is the period.
function timeFrames(now) {
  framesTimedAt = now;
  requestAnimationFrame((first) => requestAnimationFrame((second) =>
    requestAnimationFrame((third) => {
      const period = Math.min(second - first, third - second);
      if (period >= SHORTEST_FRAME_MS && period <= LONGEST_FRAME_MS)
        framePeriod = period;
      frameStart = third;
    })));
}

// The middle of the first display frame that lies at or after time, and at
// least a frame after the one the last wake aimed at.
function frameMiddleFrom(time) {
  const from = Math.max(time, lastMiddle + framePeriod / 2);
  const frames = Math.ceil((from - frameStart) / framePeriod - 0.5);
  lastMiddle = frameStart + (frames + 0.5) * framePeriod;
  return lastMiddle;
}

function resume() {
  const wakeUp = sleeping;
  sleeping = null;
  timer = 0;
  lastWake = performance.now();
  wakeUp();
}

Module['kaplixWait'] = (ms, moving, wakeUp) => {
  const now = performance.now();
  const due = now + ms;
  sleeping = wakeUp;
  const visible = document.visibilityState === 'visible';
  if (moving && visible && now - framesTimedAt > FRAME_TIMING_MS)
    timeFrames(now);
  const at = moving && visible && ms <= USUAL_FRAME_MS ? frameMiddleFrom(due)
    : Math.max(due, lastWake + USUAL_FRAME_MS);
  timer = setTimeout(resume, at - now);
};

// A key or a pause may come while the program runs (an event it handles
// itself) or waits: a waiting one is resumed once the event is over, never
// inside the program's own call.
let waking = false;
Module['kaplixWakeUp'] = () => {
  if (!sleeping || waking)
    return;
  clearTimeout(timer);
  waking = true;
  queueMicrotask(() => {
    waking = false;
    resume();
  });
};

// The frame as the program hands it over, a view of its memory made once:
// the program keeps its picture in one place, and its memory never grows.
let shownBytes = null;
Module['kaplixShowPixels'] = (pixels, width, height) => {
  const length = width * height * 4;
  if (!shownBytes || shownBytes.byteOffset !== pixels || shownBytes.length !== length)
    shownBytes = HEAPU8.subarray(pixels, pixels + length);
  Module['kaplixShow'](shownBytes, width, height);
};

Module['kaplixSecondsOfDay'] = () => {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
};

// The program's end unwinds through the wait it was resumed from; that is
// how it stops, not an error of the page.
for (const kind of ['error', 'unhandledrejection'])
  addEventListener(kind, (event) => {
    if ((event.reason || event.error) instanceof ExitStatus)
      event.preventDefault();
  });

Module['kaplixShow'] = Module['kaplixShow'] || (() => {});
Module['kaplixPaused'] = Module['kaplixPaused'] || (() => {});
Module['kaplixPrompt'] = Module['kaplixPrompt'] || (() => {});
Module['kaplixAwaiting'] = Module['kaplixAwaiting'] || (() => {});
Module['kaplixKeyHelp'] = Module['kaplixKeyHelp'] || (() => {});

// The page's touch controls press and let go of keys by their code and key
// (as a key event names them), handed to the program in its buffer for them.
// Nothing once the program has ended, or before it started.
function touchNames(...names) {
  if (!runtimeInitialized || ABORT)
    return false;
  const bytes = new TextEncoder().encode(names.join('\0') + '\0');
  const room = Module['_kaplix_touch_names'](bytes.length);
  if (room)
    HEAPU8.set(bytes, room);
  return room !== 0;
}
Module['kaplixTouch'] = (code, key, held) => {
  if (touchNames(code, key))
    Module['_kaplix_touch'](held ? 1 : 0);
};
Module['kaplixTouchUp'] = (code) => {
  if (touchNames(code))
    Module['_kaplix_touch_up']();
};

// Reads a file the program left, for the page's test hook; null if none.
Module['kaplixReadFile'] = (path) => {
  try {
    return FS.readFile(path);
  } catch (error) {
    return null;
  }
};

// The keyboard's layout, where the browser tells it: on one whose letter keys
// type another alphabet, a letter's key that types a punctuation mark counts
// as that letter's key from the first press. Elsewhere the letter keys
// pressed tell it. The answer may come before the program can take it.
let layoutOfAnotherAlphabet = null;
function tellTheLayout() {
  if (layoutOfAnotherAlphabet !== null && runtimeInitialized && !ABORT)
    Module['_kaplix_layout_alphabet'](layoutOfAnotherAlphabet ? 1 : 0);
}
Module['preRun'] = Module['preRun'].concat(() => {
  const started = Module['onRuntimeInitialized'];
  Module['onRuntimeInitialized'] = () => {
    if (started)
      started();
    tellTheLayout();
  };
  const keyboard = navigator.keyboard;
  if (!keyboard || !keyboard.getLayoutMap)
    return;
  keyboard.getLayoutMap().then((map) => {
    let latin = false;
    let another = false;
    for (let letter = 0; letter < 26; letter++) {
      const typed = map.get('Key' + String.fromCharCode(65 + letter)) || '';
      latin = latin || /^[a-z]$/i.test(typed);
      another = another || (typed.length === 1 && typed.charCodeAt(0) >= 0x80);
    }
    layoutOfAnotherAlphabet = another && !latin;
    tellTheLayout();
  }, () => {});
});
