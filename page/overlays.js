// The page's help for a player, over the picture and never in the game's
// screen: a hint on the title for a newcomer's first games and one while a
// new record's initials are asked, the key help (F1 or the Keys button,
// holding the game until it is put away or a key of the game is pressed),
// and clicks on the title's buttons, which press their keys. Loaded after
// page.js and before kaplix.js; the program tells what it waits for through
// Module.kaplixAwaiting.
'use strict';
(() => {
  // Games started from the title with its hint shown, counted in the
  // browser; from then on the title says nothing.
  const GAMES_STARTED_KEY = 'kaplix.gamesStarted';
  const GAMES_WITH_TITLE_HINT = 3;
  const PICTURE_WIDTH = 320;
  const PICTURE_HEIGHT = 200;
  const TITLE_HINT = 'Enter starts a game (or click the logo) \u00b7 0\u20139 level \u00b7 ' +
    'f s e options \u00b7 Esc leave \u00b7 F1 or Keys: all the keys';
  // Every letter key counts, Q and R as much as any: a newcomer who meant
  // to quit must not be left wondering why nothing happens.
  const INITIALS_HINT = 'New record! Type your three initials: every letter key is a ' +
    'letter now, Q and R too. No other key counts.';

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');

  const hint = document.createElement('div');
  hint.id = 'hint';
  hint.hidden = true;
  hint.setAttribute('aria-live', 'polite');
  stage.append(hint);

  const help = document.createElement('div');
  help.id = 'key-help';
  help.className = 'cover';
  help.hidden = true;
  help.setAttribute('role', 'dialog');
  help.setAttribute('aria-label', 'Keys');
  help.innerHTML = `<div>
    <h2>Keys</h2>
    <p>The game waits while this is shown: F1, the Keys button or any key of the game
      puts it away.</p>
    <h3>At the title</h3>
    <dl>
      <dt>0 to 9</dt><dd>the level games start at</dd>
      <dt>f s e</dt><dd>Quick Fade, Smooth, Quick Erase on or off</dd>
      <dt>Enter</dt><dd>start a game</dd>
      <dt>Esc</dt><dd>leave the game</dd>
      <dt>A click</dt><dd>on a button, as its key; above the buttons, as Enter</dd>
    </dl>
    <h3>In play</h3>
    <dl>
      <dt>&larr; &rarr;</dt><dd>move the piece</dd>
      <dt>Keypad 5, Right Ctrl</dt><dd>turn it</dd>
      <dt>Space, &darr;</dt><dd>drop it</dd>
      <dt>&uarr;</dt><dd>next level</dd>
      <dt>Enter</dt><dd>spend the bonus rows</dd>
      <dt>R</dt><dd>start again</dd>
      <dt>Esc</dt><dd>back to the title</dd>
      <dt>Q</dt><dd>quit</dd>
      <dt>Pause</dt><dd>hold the game until the next key</dd>
    </dl>
    <p>After a game over: Esc goes to the title, any other key plays again.</p>
  </div>`;
  stage.append(help);

  const keysButton = document.createElement('button');
  keysButton.id = 'keys';
  keysButton.type = 'button';
  keysButton.textContent = 'Keys';
  keysButton.setAttribute('aria-expanded', 'false');
  document.getElementById('screenshot').after(' ', keysButton);

  let awaiting = '';
  // What the game waited for before, the fades between waiting for nothing.
  let awaited = '';
  let over = false;

  // Storage may be refused (a private window, a policy): the count then
  // lasts for this visit only.
  let gamesStarted = 0;
  try {
    gamesStarted = Number.parseInt(localStorage.getItem(GAMES_STARTED_KEY) || '0', 10) || 0;
  } catch (error) {
    gamesStarted = 0;
  }
  function countGameStart() {
    if (gamesStarted >= GAMES_WITH_TITLE_HINT)
      return;
    gamesStarted++;
    try {
      localStorage.setItem(GAMES_STARTED_KEY, String(gamesStarted));
    } catch (error) {
      // Counted for this visit; the hint shows again next time, no harm.
    }
  }

  function showHint() {
    let text = '';
    if (!over && awaiting === 'title' && gamesStarted < GAMES_WITH_TITLE_HINT)
      text = TITLE_HINT;
    else if (!over && awaiting === 'initials')
      text = INITIALS_HINT;
    hint.textContent = text;
    hint.hidden = text === '';
  }

  function askForKeyHelp(shown) {
    if (!over && Module._kaplix_key_help)
      Module._kaplix_key_help(shown);
  }

  // A game starts when play follows the title.
  Module.kaplixAwaiting = (what) => {
    if (awaited === 'title' && what === 'play')
      countGameStart();
    if (what !== '')
      awaited = what;
    awaiting = what;
    showHint();
  };
  // The program says when the help is up: it also puts it away at a key.
  Module.kaplixKeyHelp = (shown) => {
    help.hidden = !shown;
    keysButton.setAttribute('aria-expanded', String(Boolean(shown)));
  };
  const pageExit = Module.onExit;
  Module.onExit = (status) => {
    over = true;
    help.hidden = true;
    showHint();
    pageExit(status);
  };

  // F1 is the browser's help otherwise; the game never reads it.
  addEventListener('keydown', (event) => {
    if (event.code !== 'F1')
      return;
    event.preventDefault();
    if (!event.repeat)
      askForKeyHelp(help.hidden);
  }, true);
  keysButton.addEventListener('click', (event) => {
    giveKeysBack(event);
    askForKeyHelp(help.hidden);
  });
  help.addEventListener('click', () => askForKeyHelp(false));

  // Where the click falls on the picture, in its own 320 x 200 pixels.
  canvas.addEventListener('click', (event) => {
    if (over || awaiting !== 'title' || !Module._kaplix_click)
      return;
    const box = canvas.getBoundingClientRect();
    const x = Math.floor(((event.clientX - box.left) * PICTURE_WIDTH) / box.width);
    const y = Math.floor(((event.clientY - box.top) * PICTURE_HEIGHT) / box.height);
    Module._kaplix_click(x, y);
  });

  window.kaplix.hint = () => (hint.hidden ? '' : hint.textContent);
  window.kaplix.keyHelp = () => !help.hidden;
  window.kaplix.awaiting = () => awaiting;
})();
