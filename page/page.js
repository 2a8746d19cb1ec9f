// The Kaplix page: lays the picture out at 4:3, paints the frames the
// program hands over, shows the pause and the end, and offers the test hook
// window.kaplix. Loaded before kaplix.js, which reads the Module set up here.
'use strict';

// The frame as the program made it: the browser enlarges it to the 4:3 box.
// Desynchronized, the canvas hands each frame to the compositor itself
// instead of waiting for the page's commit of all its layers: a frame costs
// the main thread less and reaches the screen sooner.
const canvas = document.getElementById('screen');
const screenContext = canvas.getContext('2d', { alpha: false, desynchronized: true });
const source = canvas;
const stage = document.getElementById('stage');
const pausedCover = document.getElementById('paused');
const keyPrompt = document.getElementById('prompt');
const endedCover = document.getElementById('ended');
const notice = document.getElementById('notice');
const reducedFlashing = document.getElementById('reduced-flashing');
const spoken = document.getElementById('spoken');

// The files the program leaves for the hook (see app/web_main.cpp).
const STATE_DUMP = '/tmp/state.json';
const SCREEN_DUMP = '/tmp/screen.kpx';
const RECORDING = '/tmp/recording.kpr';
// Where the reduced-flashing switch is remembered between visits.
const REDUCED_FLASHING_KEY = 'kaplix.reducedFlashing';
// The window's enlarged screenshot: each pixel of the 320 x 200 picture
// 5 x 6, exactly 4:3; the text screen is saved as it is.
const SCREENSHOT_SCALE_X = 5;
const SCREENSHOT_SCALE_Y = 6;
const PICTURE_WIDTH = 320;

let framesPainted = 0;
let image = null;
let imageOffset = 0;
let ended = false;

// The largest 4:3 box in the stage, in CSS pixels. The canvas keeps the
// frame's own size; the browser scales it to the box with sharp pixels
// (see page.css), however wide the pixels come out.
function layOut() {
  const width = stage.clientWidth;
  const height = stage.clientHeight;
  const boxWidth = Math.max(1, Math.floor(Math.min(width, (height * 4) / 3)));
  const boxHeight = Math.max(1, Math.floor((boxWidth * 3) / 4));
  canvas.style.width = boxWidth + 'px';
  canvas.style.height = boxHeight + 'px';
}

// Each frame as it comes: the program hands over at most about one a frame
// of the browser's.
function paint(bytes, width, height) {
  if (canvas.width !== width || canvas.height !== height || framesPainted === 0) {
    canvas.width = width;
    canvas.height = height;
    layOut();
  }
  // A view of the program's own frame, which it changes only while it runs,
  // never while the page paints; made again only when the frame moves.
  if (!image || image.data.buffer !== bytes.buffer || imageOffset !== bytes.byteOffset
      || image.width !== width || image.height !== height) {
    const pixels = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, width * height * 4);
    image = new ImageData(pixels, width, height);
    imageOffset = bytes.byteOffset;
  }
  screenContext.putImageData(image, 0, 0);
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

// The address may fix the time of day the game starts at (its seed), or, for
// the daily challenge, the time of day every game starts at.
const address = new URLSearchParams(location.search);
const timeOfDay = address.get('time-of-day');
const dailyTimeOfDay = address.get('daily');

var Module = {
  arguments: dailyTimeOfDay !== null ? ['--daily', dailyTimeOfDay]
    : timeOfDay === null ? [] : ['--time-of-day', timeOfDay],
  kaplixShow: paint,
  // The Pause key's pause ends at the next key; going away ends by coming back.
  kaplixPaused(paused, byKeyOnly) {
    pausedCover.textContent = byKeyOnly ? 'Paused. Press a key to go on.'
      : 'Paused. Click here to go on.';
    pausedCover.hidden = !paused || ended;
    spoken.textContent = pausedCover.hidden ? '' : pausedCover.textContent;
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
    spoken.textContent = '';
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

// Keys typed on the page's own controls are theirs (Space ticks the switch,
// Enter presses a button); the game takes those typed anywhere else. Heard
// before the program's own handler, which is added later.
addEventListener('keydown', (event) => {
  if (event.target instanceof Element && event.target.closest('button, input, select'))
    event.stopImmediatePropagation();
}, true);

// A control clicked with the mouse hands the game's keys back to the game;
// one pressed from the keyboard keeps the focus, so Tab goes on from there.
function giveKeysBack(event) {
  if (event.detail > 0)
    event.currentTarget.blur();
}

// kaplix-DATE-TIME.EXTENSION, as the window names its screenshots.
function timeStampedName(extension) {
  const now = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `kaplix-${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}-` +
    `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.${extension}`;
}

function downloadFile(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href));
}

// The picture as it is shown, enlarged as the window's F12 does, downloaded.
function saveScreenshot() {
  const enlarged = source.width === PICTURE_WIDTH;
  const shot = document.createElement('canvas');
  shot.width = source.width * (enlarged ? SCREENSHOT_SCALE_X : 1);
  shot.height = source.height * (enlarged ? SCREENSHOT_SCALE_Y : 1);
  const context = shot.getContext('2d', { alpha: false });
  context.imageSmoothingEnabled = false;
  context.drawImage(source, 0, 0, shot.width, shot.height);
  const name = timeStampedName('png');
  shot.toBlob((blob) => {
    if (!blob) {
      showNotice('The browser could not make the screenshot.');
      return;
    }
    downloadFile(blob, name);
  }, 'image/png');
}

window.addEventListener('resize', layOut);
document.getElementById('fullscreen').addEventListener('click', (event) => {
  giveKeysBack(event);
  if (document.fullscreenElement)
    document.exitFullscreen();
  else
    stage.requestFullscreen().catch(() => showNotice('The browser would not show the game full screen.'));
});
document.getElementById('screenshot').addEventListener('click', (event) => {
  giveKeysBack(event);
  saveScreenshot();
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
reducedFlashing.addEventListener('click', giveKeysBack);
reducedFlashing.addEventListener('change', () => {
  try {
    localStorage.setItem(REDUCED_FLASHING_KEY, reducedFlashing.checked ? 'yes' : 'no');
  } catch (error) {
    showNotice('The browser would not remember the reduced-flashing choice: it lasts for this visit.');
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
