// The page's touch controls, for a phone or a tablet: shown on a device
// whose main pointer is coarse, or from its first touch. Each button presses
// the PC key the keyboard would, through the program (kaplix_touch); a held
// move button repeats there, on the game's clock, until let go. What the
// program says the game waits for (kaplixAwaiting) picks the keys: those of
// play, the title's, or the letters while it waits for the initials.
// Loaded after page.js and overlays.js, before kaplix.js.
'use strict';

(() => {
  // code and key as the keyboard's event names them; held: repeats while
  // held. The big keys, those of play, show a symbol too.
  const key = (label, code, keyName, held = false) => ({ label, code, key: keyName, held });
  const big = (symbol, ...rest) => ({ ...key(...rest), symbol });
  const digits = [...'0123456789'].map((digit) =>
    ({ ...key(digit, 'Digit' + digit, digit), name: 'Level ' + digit }));
  const letters = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ'].map((letter) => key(letter, 'Key' + letter, letter));
  const LETTERS_LEFT = 13;

  // Two pads each, one for each hand.
  const SETS = {
    play: [
      [big('\u25c0', 'Left', 'ArrowLeft', 'ArrowLeft', true),
        big('\u25b6', 'Right', 'ArrowRight', 'ArrowRight', true),
        key('Level up', 'ArrowUp', 'ArrowUp'), key('Pause', 'Pause', 'Pause')],
      [big('\u21bb', 'Turn', 'Numpad5', '5'), big('\u25bc', 'Drop', 'Space', ' '),
        key('Bonus rows', 'Enter', 'Enter'), key('Title', 'Escape', 'Escape')],
    ],
    title: [
      digits,
      [key('Start', 'Enter', 'Enter'), key('Quick Fade', 'KeyF', 'f'), key('Smooth', 'KeyS', 's'),
        key('Quick Erase', 'KeyE', 'e'), key('Leave', 'Escape', 'Escape')],
    ],
    letters: [letters.slice(0, LETTERS_LEFT), letters.slice(LETTERS_LEFT)],
  };
  const PAD_NAMES = {
    play: ['Move, level and pause', 'Turn, drop and more'],
    title: ['Start level', 'Start and options'],
    letters: ['Initials, A to M', 'Initials, N to Z'],
  };

  const stage = document.getElementById('stage');
  const pausedCover = document.getElementById('paused');
  let shown = 'play';
  let panel = null;
  // How to let go of each key held now.
  const releases = new Set();

  // Nothing until the program's script has come.
  const press = (control, held) => Module.kaplixTouch?.(control.code, control.key, held);
  const letGo = (control) => Module.kaplixTouchUp?.(control.code);

  // A finger on a button presses its key at once, without the focus moving
  // off the game; a press from a keyboard or a screen reader (a click that
  // no pointer made) presses it once.
  function button(control) {
    const element = document.createElement('button');
    element.type = 'button';
    element.className = control.symbol ? 'touch-big' : '';
    element.dataset.code = control.code;
    if (control.symbol) {
      const symbol = document.createElement('span');
      symbol.setAttribute('aria-hidden', 'true');
      symbol.textContent = control.symbol + ' ';
      element.append(symbol);
    }
    element.append(control.label);
    if (control.name)
      element.setAttribute('aria-label', control.name);
    const release = () => {
      if (!releases.delete(release))
        return;
      element.classList.remove('touch-down');
      if (control.held)
        letGo(control);
    };
    element.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      element.setPointerCapture(event.pointerId);
      releases.add(release);
      element.classList.add('touch-down');
      press(control, control.held);
    });
    element.addEventListener('pointerup', release);
    element.addEventListener('pointercancel', release);
    element.addEventListener('lostpointercapture', release);
    element.addEventListener('click', (event) => {
      if (event.detail === 0)
        press(control, false);
    });
    element.addEventListener('contextmenu', (event) => event.preventDefault());
    return element;
  }

  // A key held while its set goes away is let go with it.
  function fill() {
    releases.forEach((release) => release());
    panel.dataset.controls = shown;
    SETS[shown].forEach((controls, side) => {
      const pad = panel.children[side];
      pad.setAttribute('aria-label', PAD_NAMES[shown][side]);
      pad.replaceChildren(...controls.map(button));
    });
    // The pads may have changed size: the picture takes what is left.
    dispatchEvent(new Event('resize'));
  }

  function showControls() {
    if (panel)
      return;
    // A landmark of its own, beside the game's and the footer's.
    panel = document.createElement('section');
    panel.id = 'touch';
    panel.setAttribute('aria-label', 'Touch controls');
    for (const side of ['left', 'right']) {
      const pad = document.createElement('div');
      pad.className = 'touch-pad touch-' + side;
      pad.setAttribute('role', 'group');
      panel.append(pad);
    }
    stage.after(panel);
    document.body.classList.add('touch');
    fill();
  }

  // The keys that fit what the game waits for: the title's, the letters
  // of the initials, or those of play (also while it waits for nothing).
  const SET_AWAITED = { title: 'title', initials: 'letters' };
  const awaitingBefore = Module.kaplixAwaiting || (() => {});
  Module.kaplixAwaiting = (what) => {
    awaitingBefore(what);
    const name = SET_AWAITED[what] || 'play';
    if (name === shown)
      return;
    shown = name;
    if (panel)
      fill();
  };

  // A tap on the pause cover goes on, as a key would.
  pausedCover.addEventListener('pointerdown', () => press(key('Pause', 'Pause', 'Pause'), false));

  if (matchMedia('(pointer: coarse)').matches)
    showControls();
  else
    addEventListener('touchstart', showControls, { once: true, passive: true });

  window.kaplix.touchControls = () => (panel ? shown : null);
})();
