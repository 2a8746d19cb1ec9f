// Replays on the page: a recording opened by the file picker, dropped on the
// page or named by a link (#replay=BASE64URL) is watched by starting the
// program over in its replay mode, at 1, 2, 4 or 8 times its pace, paused
// and restarted at will; and the page's own last game is downloaded as a
// recording or handed out as such a link. Loaded after page.js and before
// kaplix.js, whose Module it sets up for the replay.
//
// The recording lives in the program's memory only: a replay reads and
// writes nothing of what the browser stores for the game. To outlive the
// reload that starts it, an opened file waits in the tab's sessionStorage
// (a link in the address), as does the game that was going on when it was
// opened, so that it can still be downloaded.
'use strict';

{
  const REPLAY_KEY = 'kaplix.replay';
  const LAST_GAME_KEY = 'kaplix.lastGame';
  const SPEED_KEY = 'kaplix.replaySpeed';
  const LINK_MARK = '#replay=';
  // Where the program finds the recording, in its memory.
  const REPLAY_PATH = '/tmp/replay.kpr';
  // What the program's messages call a recording that came by a link.
  const LINK_NAME = 'the link';
  // A longer link is more than a message or a chat passes whole.
  const LONGEST_LINK_RECORDING = 32768;
  // The program's memory (cmake/web.cmake) holds what the reader makes of a
  // recording this long however it is made (an event a byte), beside the
  // game: the page records some 50 KB in ten minutes of a key every fifth
  // of a second.
  const LONGEST_REPLAY = 262144;

  const controls = document.getElementById('replay-controls');
  const pauseButton = document.getElementById('replay-pause');
  const speedButtons = [...controls.querySelectorAll('[data-speed]')];
  const picker = document.getElementById('recording-file');
  const linkField = document.getElementById('replay-link');

  function fromBase64(text) {
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  }

  // base64url, unpadded, as links carry it.
  function linkText(bytes) {
    return base64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromLinkText(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1)
      return null;
    return fromBase64(text.replace(/-/g, '+').replace(/_/g, '/'));
  }

  function remembered(key) {
    try {
      return sessionStorage.getItem(key);
    } catch (error) {
      return null;
    }
  }

  function tooLong(name, length) {
    return `${name} is too long for the page to replay (${length} bytes, at most ` +
      `${LONGEST_REPLAY}): kaplix --replay plays it.`;
  }

  // The recording to replay: the link's, else the file opened last in this tab.
  function recordingToReplay() {
    let replay = null;
    if (location.hash.startsWith(LINK_MARK)) {
      const bytes = fromLinkText(location.hash.slice(LINK_MARK.length));
      if (!bytes)
        return { problem: 'The link holds no recording: it was cut or changed.' };
      replay = { name: LINK_NAME, bytes };
    } else {
      const kept = remembered(REPLAY_KEY);
      if (!kept)
        return null;
      try {
        const { name, data } = JSON.parse(kept);
        replay = { name: String(name), bytes: fromBase64(data) };
      } catch (error) {
        // Not kept by this page.
        return null;
      }
    }
    return replay.bytes.length > LONGEST_REPLAY ? { problem: tooLong(replay.name, replay.bytes.length) }
      : replay;
  }

  // The page's own game: the run so far, or the one going on when a
  // recording was opened.
  function lastGame() {
    if (replay) {
      const kept = remembered(LAST_GAME_KEY);
      return kept ? fromBase64(kept) : null;
    }
    return readDump(RECORDING);
  }

  // Starts the page again: in the replay mode while a replay is kept.
  function startOver(link = '') {
    history.replaceState(null, '', location.pathname + location.search + link);
    location.reload();
  }

  // A recording opened next starts at its own pace again.
  function leaveReplay() {
    try {
      sessionStorage.removeItem(REPLAY_KEY);
      sessionStorage.removeItem(SPEED_KEY);
    } catch (error) {
      // Nothing was kept, then.
    }
    startOver();
  }

  async function openRecording(file) {
    if (file.size > LONGEST_REPLAY) {
      showNotice(tooLong(file.name, file.size));
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      showNotice(`The browser would not let the page read ${file.name}.`);
      return;
    }
    try {
      if (!replay) {
        const game = readDump(RECORDING);
        if (game)
          sessionStorage.setItem(LAST_GAME_KEY, base64(game));
      }
      sessionStorage.setItem(REPLAY_KEY, JSON.stringify({ name: file.name, data: base64(bytes) }));
      sessionStorage.removeItem(SPEED_KEY);
    } catch (error) {
      showNotice(`The browser would not keep ${file.name} for the page to replay it (${error.name}).`);
      return;
    }
    startOver();
  }

  function chooseSpeed(speed) {
    for (const button of speedButtons)
      button.setAttribute('aria-pressed', String(Number(button.dataset.speed) === speed));
    try {
      sessionStorage.setItem(SPEED_KEY, String(speed));
    } catch (error) {
      // The speed then lasts until the restart.
    }
    if (!ended && Module._kaplix_replay_speed)
      Module._kaplix_replay_speed(speed);
  }

  function setPaused(paused) {
    pauseButton.setAttribute('aria-pressed', String(paused));
    if (!ended && Module._kaplix_replay_pause)
      Module._kaplix_replay_pause(paused);
  }

  function download() {
    const bytes = lastGame();
    if (!bytes) {
      showNotice('There is no game of this page to download yet.');
      return;
    }
    downloadFile(new Blob([bytes], { type: 'application/octet-stream' }), timeStampedName('kpr'));
  }

  function offerLink() {
    const bytes = lastGame();
    if (!bytes) {
      showNotice('There is no game of this page to link to yet.');
      return;
    }
    if (bytes.length > LONGEST_LINK_RECORDING) {
      showNotice(`The last game's recording is too long for a link (${bytes.length} bytes); ` +
        'download it instead.');
      return;
    }
    linkField.value = location.origin + location.pathname + LINK_MARK + linkText(bytes);
    linkField.hidden = false;
    linkField.focus();
    linkField.select();
  }

  const replay = recordingToReplay();
  if (replay && replay.problem) {
    showNotice(replay.problem);
  } else if (replay) {
    Module.arguments = ['--replay', REPLAY_PATH, replay.name];
    Module.kaplixReplay = { path: REPLAY_PATH, bytes: replay.bytes };
    const speed = Number(remembered(SPEED_KEY)) || 1;
    const started = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = () => {
      started();
      chooseSpeed(speed);
    };
    document.getElementById('replay-name').textContent = `Replay of ${replay.name}`;
    document.getElementById('again').textContent = 'Watch again';
    controls.hidden = false;
    chooseSpeed(speed);
  }

  const ending = Module.onExit;
  Module.onExit = (status) => {
    ending(status);
    for (const button of [pauseButton, ...speedButtons])
      button.disabled = true;
  };

  for (const button of controls.querySelectorAll('button'))
    button.addEventListener('click', giveKeysBack);
  pauseButton.addEventListener('click',
    () => setPaused(pauseButton.getAttribute('aria-pressed') !== 'true'));
  for (const button of speedButtons)
    button.addEventListener('click', () => chooseSpeed(Number(button.dataset.speed)));
  document.getElementById('replay-restart').addEventListener('click', () => location.reload());
  document.getElementById('replay-leave').addEventListener('click', leaveReplay);
  document.getElementById('open-recording').addEventListener('click', () => picker.click());
  picker.addEventListener('change', () => {
    if (picker.files.length)
      openRecording(picker.files[0]);
  });
  document.getElementById('download-recording').addEventListener('click', (event) => {
    giveKeysBack(event);
    download();
  });
  document.getElementById('link-recording').addEventListener('click', offerLink);

  // A file dragged over the page may be dropped anywhere on it.
  const carriesFiles = (event) => event.dataTransfer && event.dataTransfer.types.includes('Files');
  addEventListener('dragover', (event) => {
    if (carriesFiles(event))
      event.preventDefault();
  });
  addEventListener('drop', (event) => {
    if (!carriesFiles(event))
      return;
    event.preventDefault();
    if (event.dataTransfer.files.length)
      openRecording(event.dataTransfer.files[0]);
  });
  // A link pasted over this page's address changes only its hash.
  addEventListener('hashchange', () => {
    if (location.hash.startsWith(LINK_MARK))
      location.reload();
  });

  window.kaplix.replaying = () => Boolean(replay && !replay.problem);
  // A recording from elsewhere on the page (the scores' Watch), as if opened.
  window.kaplix.watch = (bytes, name) => openRecording(new File([bytes], name));
}
