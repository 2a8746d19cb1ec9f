// When the page wakes the waiting program, on a clock of the test's own:
// backends/browser/browser_backend.js runs in a bare context whose timers,
// animation frames and performance.now() the test drives. While the picture
// moves, a wake never comes before the program asked for it, comes in the
// middle of one of the display's frames once the page has timed them (even
// when a busy page misses an animation frame now and then), and never twice
// in one frame; a still picture wakes it no sooner than a frame after the
// last wake.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';
import { test } from './browser.mjs';

const SOURCE = readFileSync(join(dirname(fileURLToPath(import.meta.url)),
  '../../backends/browser/browser_backend.js'), 'utf8');
const USUAL_FRAME_MS = 1000 / 60;
// The game's refresh, the most a moving picture waits for.
const REFRESH_MS = 1000 / 70.086;

// The backend's JavaScript with a display of the given period whose frames
// begin at phase, and a clock that moves only when a timer or an animation
// frame is run. A busy page runs every missEvery-th animation frame a
// frame late.
function page(periodMs, phaseMs, missEvery = Infinity) {
  let now = 0;
  let framesRun = 0;
  const timers = [];
  const frames = [];
  const context = {
    Module: {},
    performance: { now: () => now },
    document: { visibilityState: 'visible' },
    addEventListener() {},
    setTimeout(callback, delay) {
      timers.push({ at: now + Math.max(0, delay), callback });
      return timers.length;
    },
    clearTimeout() {},
    requestAnimationFrame(callback) {
      frames.push(callback);
      return frames.length;
    },
    queueMicrotask: (callback) => callback(),
  };
  vm.runInNewContext(SOURCE, context);
  const frameAt = (time) => phaseMs + Math.ceil((time - phaseMs) / periodMs) * periodMs;
  return {
    wait: (ms, moving) => new Promise((woken) => context.Module.kaplixWait(ms, moving, () => woken(now))),
    // Runs what is due next: an animation frame at the display's next frame,
    // or the earliest timer, whichever comes first.
    step() {
      const timer = timers.reduce((first, t) => (!first || t.at < first.at ? t : first), null);
      const frame = frameAt(now === frameAt(now) ? now + periodMs : now);
      if (frames.length && (!timer || frame <= timer.at)) {
        now = frame;
        if (++framesRun % missEvery !== 0)
          frames.splice(0).forEach((callback) => callback(now));
        return;
      }
      timers.splice(timers.indexOf(timer), 1);
      now = timer.at;
      timer.callback();
    },
    get now() { return now; },
  };
}

// The program waits for its next refresh each time (they come every
// REFRESH_MS from the start, whenever it wakes), its work taking no time.
async function wakes(display, count, moving) {
  const times = [];
  let due = 0;
  for (let i = 0; i < count; i++) {
    const ms = Math.max(0, due - display.now);
    const woken = display.wait(ms, moving);
    let time = null;
    woken.then((at) => { time = at; });
    while (time === null) {
      display.step();
      await Promise.resolve();
    }
    assert.ok(time >= due - 1e-9, `wake ${i} at ${time} before ${due}`);
    times.push(time);
    due = (Math.floor(time / REFRESH_MS) + 1) * REFRESH_MS;
  }
  return times;
}

test('a moving picture wakes the program in the middle of a display frame, once a frame', async () => {
  for (const [hz, phase, missEvery] of [[60, 3.1], [120, 0.7], [144, 5.2], [50, 11.9],
    [60, 8.0, 2], [144, 2.0, 3]]) {
    const period = 1000 / hz;
    const display = page(period, phase, missEvery);
    const times = await wakes(display, 200, true);
    // The first wakes come before the page has timed the display.
    const timed = times.slice(10);
    const frameOf = (time) => Math.floor((time - phase) / period);
    for (const time of timed) {
      const into = (time - phase) / period - frameOf(time);
      assert.ok(Math.abs(into - 0.5) < 1e-6, `${hz} Hz: a wake ${into} of the way into a frame`);
    }
    const frames = timed.map(frameOf);
    assert.equal(new Set(frames).size, frames.length, `${hz} Hz: two wakes in one frame`);
    // As often as the display or the game allows, whichever is slower.
    const expected = Math.min(hz, 1000 / REFRESH_MS);
    const rate = (timed.length - 1) / ((timed.at(-1) - timed[0]) / 1000);
    assert.ok(rate > expected * 0.9 && rate <= expected * 1.01, `${hz} Hz: ${rate} wakes a second`);
  }
});

test('a still picture wakes the program no sooner than a frame after the last wake', async () => {
  const display = page(1000 / 144, 0);
  const times = await wakes(display, 50, false);
  for (let i = 1; i < times.length; i++)
    assert.ok(times[i] - times[i - 1] >= USUAL_FRAME_MS - 1e-9,
      `wakes ${times[i] - times[i - 1]} ms apart`);
});
