// The Kaplix page: lays the picture out at 4:3, paints the frames the
// program hands over, shows the pause and the end, and offers the test hook
// window.kaplix. Loaded before kaplix.js, which reads the Module set up here.
'use strict';

const canvas = document.getElementById('screen');
const screenContext = canvas.getContext('2d', { alpha: false });
// The frame as the program made it, before enlarging.
const source = document.createElement('canvas');
const sourceContext = source.getContext('2d', { alpha: false });
const stage = document.getElementById('stage');
const pausedCover = document.getElementById('paused');
const keyPrompt = document.getElementById('prompt');
const endedCover = document.getElementById('ended');
const notice = document.getElementById('notice');
const reducedFlashing = document.getElementById('reduced-flashing');

// The files the program leaves for the hook (see app/web_main.cpp).
const STATE_DUMP = '/tmp/state.json';
const SCREEN_DUMP = '/tmp/screen.kpx';
const RECORDING = '/tmp/recording.kpr';
// Where the reduced-flashing switch is remembered between visits.
const REDUCED_FLASHING_KEY = 'kaplix.reducedFlashing';

let latestFrame = null;
let paintPending = false;
let framesPainted = 0;
let ended = false;

// The largest 4:3 box in the stage; the canvas holds the frame enlarged by
// the smallest whole multiple that covers that box in device pixels.
function layOut() {
  const width = stage.clientWidth;
  const height = stage.clientHeight;
  const boxWidth = Math.max(1, Math.floor(Math.min(width, (height * 4) / 3)));
  const boxHeight = Math.max(1, Math.floor((boxWidth * 3) / 4));
  canvas.style.width = boxWidth + 'px';
  canvas.style.height = boxHeight + 'px';
  const scale = window.devicePixelRatio || 1;
  const multiple = Math.max(1, Math.ceil((boxWidth * scale) / source.width),
                            Math.ceil((boxHeight * scale) / source.height));
  if (canvas.width !== source.width * multiple || canvas.height !== source.height * multiple) {
    canvas.width = source.width * multiple;
    canvas.height = source.height * multiple;
  }
  screenContext.imageSmoothingEnabled = false;
  screenContext.drawImage(source, 0, 0, canvas.width, canvas.height);
}

// Only the latest frame is painted, at the browser's own next frame.
function paint() {
  paintPending = false;
  const frame = latestFrame;
  latestFrame = null;
  if (!frame)
    return;
  if (source.width !== frame.width || source.height !== frame.height) {
    source.width = frame.width;
    source.height = frame.height;
  }
  // A view of the program's own frame, which it changes only while it runs,
  // never while the page paints.
  const pixels = new Uint8ClampedArray(frame.bytes.buffer, frame.bytes.byteOffset,
                                       frame.width * frame.height * 4);
  sourceContext.putImageData(new ImageData(pixels, frame.width, frame.height), 0, 0);
  layOut();
  framesPainted++;
}

// Each message once, a line of its own, the latest last.
function showNotice(text) {
  const lines = notice.hidden ? [] : notice.textContent.split('\n');
  if (!lines.includes(text))
    lines.push(text);
  notice.textContent = lines.join('\n');
  notice.hidden = false;
}

// What the native game says on stderr (a record kept because another tab's
// is higher, a file that cannot be saved) is said on the page too.
const PROGRAM_PREFIX = 'kaplix: ';
function programMessage(text) {
  console.warn(text);
  if (text.startsWith(PROGRAM_PREFIX))
    showNotice(text.slice(PROGRAM_PREFIX.length));
}

function readDump(path) {
  if (!ended && Module._kaplix_dump)
    Module._kaplix_dump();
  return Module.kaplixReadFile ? Module.kaplixReadFile(path) : null;
}

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function stateNow() {
  const bytes = readDump(STATE_DUMP);
  return bytes ? JSON.parse(new TextDecoder().decode(bytes)) : null;
}

// The address may fix the time of day the game starts at (its seed).
const timeOfDay = new URLSearchParams(location.search).get('time-of-day');

var Module = {
  arguments: timeOfDay === null ? [] : ['--time-of-day', timeOfDay],
  kaplixShow(bytes, width, height) {
    latestFrame = { bytes, width, height };
    if (!paintPending) {
      paintPending = true;
      requestAnimationFrame(paint);
    }
  },
  // The Pause key's pause ends at the next key; going away ends by coming back.
  kaplixPaused(paused, byKeyOnly) {
    pausedCover.textContent = byKeyOnly ? 'Paused. Press a key to go on.'
      : 'Paused. Click here to go on.';
    pausedCover.hidden = !paused || ended;
  },
  // The red flash of a failure lasts until a key: the page says so over it.
  kaplixPrompt(shown) {
    keyPrompt.hidden = !shown || ended;
  },
  onRuntimeInitialized() {
    Module._kaplix_reduce_flashing(reducedFlashing.checked);
  },
  kaplixNotice: showNotice,
  printErr: programMessage,
  onExit(status) {
    ended = true;
    pausedCover.hidden = true;
    keyPrompt.hidden = true;
    endedCover.hidden = false;
    document.getElementById('again').focus();
    // A failed save has said what failed already; its status adds nothing.
    if (status !== 0 && notice.hidden)
      showNotice('The game ended with an error (status ' + status + ').');
  },
};

window.kaplix = {
  state: stateNow,
  screen() {
    const bytes = readDump(SCREEN_DUMP);
    return bytes ? base64(bytes) : null;
  },
  // The run so far in the replay format (docs/replay-format.md): the native
  // kaplix --headless --replay of it ends where the page is now.
  recording() {
    const bytes = readDump(RECORDING);
    return bytes ? base64(bytes) : null;
  },
  framesPainted: () => framesPainted,
  ended: () => ended,
  paused: () => !pausedCover.hidden,
};

window.addEventListener('resize', layOut);
document.getElementById('fullscreen').addEventListener('click', (event) => {
  event.currentTarget.blur();
  if (document.fullscreenElement)
    document.exitFullscreen();
  else
    stage.requestFullscreen().catch((error) => showNotice('No fullscreen here: ' + error.message));
});
document.getElementById('again').addEventListener('click', () => location.reload());

// Storage may be refused (a private window, a policy): the switch then
// lasts for this visit only.
function storedReducedFlashing() {
  try {
    return localStorage.getItem(REDUCED_FLASHING_KEY) === 'yes';
  } catch (error) {
    return false;
  }
}
reducedFlashing.checked = storedReducedFlashing();
reducedFlashing.addEventListener('change', () => {
  // The game's keys go back to the game, not to the switch.
  reducedFlashing.blur();
  try {
    localStorage.setItem(REDUCED_FLASHING_KEY, reducedFlashing.checked ? 'yes' : 'no');
  } catch (error) {
    showNotice('This browser cannot remember the reduced-flashing choice.');
  }
  if (!ended && Module._kaplix_reduce_flashing)
    Module._kaplix_reduce_flashing(reducedFlashing.checked);
});
pausedCover.addEventListener('click', () => window.focus());

// A page left (closed, reloaded, gone elsewhere) is hidden first, which
// stores the files already; a page left without being hidden stores them here.
window.addEventListener('pagehide', () => {
  if (!ended && Module.kaplixLeave)
    Module.kaplixLeave();
});
