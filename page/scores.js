// The scores server's part of the page, shown only where kaplix-scores serves
// it: "Submit this game" sends the run so far as a recording, with the
// initials the game took for a new record or else those typed beside the
// button, and says the rank; the scores view lists a board, each row with
// "Watch". Every text from the server goes into the page as text, never as
// markup. Loaded after page.js, whose window.kaplix it uses.
'use strict';

(() => {
  const panel = document.getElementById('scores');
  const submitButton = document.getElementById('submit');
  const initialsInput = document.getElementById('initials');
  const boardChoice = document.getElementById('board');
  const rows = document.getElementById('board-rows');
  const said = document.getElementById('scores-said');
  const dailyButton = document.getElementById('daily');
  const INITIALS = /^[A-Z]{3}$/;
  const COLUMNS = ['rank', 'initials', 'score', 'level', 'rows', 'startLevel', 'submitted'];

  const say = (text) => { said.textContent = text; };

  function bytesOf(base64) {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++)
      bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  function initials() {
    const state = window.kaplix.state();
    if (state && state.recordChanged && INITIALS.test(state.recordInitials))
      return state.recordInitials;
    return initialsInput.value.trim().toUpperCase();
  }

  function boardQuery() {
    const choice = boardChoice.value;
    if (choice === 'daily')
      return 'board=daily';
    if (choice.startsWith('level-'))
      return 'startLevel=' + choice.slice('level-'.length);
    return 'board=all';
  }

  async function watch(id) {
    const response = await fetch(`/api/runs/${id}/recording`);
    if (!response.ok) {
      say('The recording could not be fetched.');
      return;
    }
    window.kaplix.watch(new Uint8Array(await response.arrayBuffer()), `kaplix-run-${id}.kpr`);
  }

  function rowOf(run) {
    const row = document.createElement('tr');
    for (const column of COLUMNS) {
      const cell = document.createElement('td');
      cell.textContent = String(run[column]);
      row.append(cell);
    }
    const cell = document.createElement('td');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Watch';
    button.addEventListener('click', () => watch(run.id));
    cell.append(button);
    row.append(cell);
    return row;
  }

  async function showBoard() {
    try {
      const response = await fetch('/api/leaderboard?' + boardQuery());
      const answer = await response.json();
      if (!response.ok) {
        say('The board could not be read: ' + answer.error);
        return;
      }
      rows.replaceChildren(...answer.runs.map(rowOf));
    } catch (error) {
      say('The scores server could not be reached.');
    }
  }

  async function submit() {
    const recording = window.kaplix.recording();
    const who = initials();
    if (!recording) {
      say('There is no game to submit yet.');
      return;
    }
    if (!INITIALS.test(who)) {
      say('Type your initials, three letters A to Z, beside the button first.');
      initialsInput.focus();
      return;
    }
    say('Sending the game to be verified...');
    try {
      const response = await fetch('/api/runs?initials=' + who,
        { method: 'POST', body: bytesOf(recording) });
      const answer = await response.json();
      if (response.status === 201)
        say(`Verified: ${answer.best.score} points by ${who}, rank ${answer.rank} of all time.`);
      else
        say('Not entered: ' + answer.error);
    } catch (error) {
      say('The scores server could not be reached.');
    }
    showBoard();
  }

  // The page again, every game of it starting at the day's time of day.
  async function playDaily() {
    try {
      const response = await fetch('/api/daily');
      const daily = await response.json();
      location.search = '?daily=' + daily.timeOfDay;
    } catch (error) {
      say("Today's challenge could not be fetched.");
    }
  }

  submitButton.addEventListener('click', submit);
  dailyButton.addEventListener('click', playDaily);
  boardChoice.addEventListener('change', showBoard);
  // Asked of the page's own file, which every server answers and the
  // service worker answers offline from its copy: only kaplix-scores marks
  // its answers.
  fetch('index.html').then((response) => {
    if (!response.headers.get('X-Kaplix-Scores'))
      return;
    panel.hidden = false;
    showBoard();
  }).catch(() => {});
})();
