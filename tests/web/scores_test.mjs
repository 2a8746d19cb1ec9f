// The page served by kaplix-scores, in a real Chromium: the daily challenge
// chosen, a short game played to its game over is submitted with the
// initials typed in the game, its row shows on the all-time board and on the
// day's, and Watch hands its stored recording over.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before } from 'node:test';
import { PICTURES, SITE, bounded, openPage, pause, scratch, startBrowser, test } from './browser.mjs';

const SCORES = process.env.KAPLIX_SCORES ||
  join(resolve(import.meta.dirname, '../..'), 'build/test/kaplix-scores');
// Eleven levels up: each pass is a fall step, and the well fills in seconds.
const LEVELS_UP = 11;
const WAIT = { timeout: 60000 };

// Until the game waits for that (the title, play, the initials).
const awaited = (page, what) =>
  page.waitForFunction((w) => window.kaplix.awaiting() === w, WAIT, what);

let server;
let url;
let browser;

before(async () => {
  const db = join(scratch('scores-'), 'scores.db');
  server = spawn(SCORES, ['--port', '0', '--site', SITE, '--data-dir', PICTURES,
    '--db', 'sqlite:' + db, '--rate', '1000'], { stdio: ['ignore', 'pipe', 'inherit'] });
  // The server says where it listens once it does; one that ends first
  // fails the file at once.
  const lines = createInterface({ input: server.stdout });
  const line = await new Promise((done, fail) => {
    lines.once('line', done);
    server.once('exit', (status) => fail(new Error(`kaplix-scores ended first: ${status}`)));
  });
  url = line.match(/listening on (http:\/\/\S+)/)[1];
  browser = await startBrowser();
}, bounded);

after(async () => {
  await browser?.close();
  server?.kill('SIGTERM');
}, bounded);

test("a game of the day's challenge is submitted, ranked, listed and watched", async () => {
  const page = await openPage(await browser.createBrowserContext(), url);
  await page.waitForSelector('#scores:not([hidden])');
  const daily = await page.evaluate(() => fetch('/api/daily').then((response) => response.json()));
  await Promise.all([page.waitForNavigation(), page.click('#daily')]);
  assert.equal(new URL(page.url()).searchParams.get('daily'), String(daily.timeOfDay));
  await page.waitForFunction(() => window.kaplix && window.kaplix.framesPainted() > 0);
  await page.waitForSelector('#scores:not([hidden])');
  await awaited(page, 'title');
  await page.keyboard.press('Enter');
  await awaited(page, 'play');
  // The first drop beats the empty record: the game stops for the initials.
  await page.keyboard.press('Space');
  await awaited(page, 'initials');
  for (const letter of 'KAP')
    await page.keyboard.press('Key' + letter);
  await awaited(page, 'play');
  // Each level's fade drops the keys typed during it: one press a second.
  for (let i = 0; i < LEVELS_UP; i++) {
    await page.keyboard.press('ArrowUp');
    await pause(1000);
  }
  // Submitted until the game is over: before that the run holds no finished game.
  await page.waitForFunction(() => {
    const said = document.getElementById('scores-said').textContent;
    if (said.startsWith('Verified'))
      return true;
    if (!said.startsWith('Sending'))
      document.getElementById('submit').click();
    return false;
  }, { polling: 1000, timeout: 120000 }).catch(async (error) => {
    const last = await page.$eval('#scores-said', (element) => element.textContent);
    throw new Error(`${error.message}; the page said: ${last}`);
  });
  const said = await page.$eval('#scores-said', (element) => element.textContent);
  assert.match(said, /^Verified: -?\d+ points by KAP, rank 1 of all time\.$/);
  await page.waitForFunction(() => document.querySelectorAll('#board-rows tr').length === 1);
  const row = await page.$$eval('#board-rows td', (cells) => cells.map((cell) => cell.textContent));
  assert.equal(row[0], '1');
  assert.equal(row[1], 'KAP');
  const today = await page.evaluate(
    () => fetch('/api/leaderboard?board=daily').then((response) => response.json()));
  assert.deepEqual(today.runs.map((run) => run.initials), ['KAP']);
  // The view of a board without the run shows no row of it.
  await page.select('#board', 'level-5');
  await page.waitForFunction(() => document.querySelectorAll('#board-rows tr').length === 0);
  await page.select('#board', 'daily');
  await page.waitForFunction(() => document.querySelectorAll('#board-rows tr').length === 1);
  // Watch plays the stored recording in the page's replay viewer.
  await Promise.all([page.waitForNavigation(), page.click('#board-rows button')]);
  // Asked from here rather than in the page, which Watch loads again
  // meanwhile (a wait in the page may be lost with its document).
  const deadline = Date.now() + WAIT.timeout;
  while (!(await page.evaluate(() => window.kaplix.replaying()).catch(() => false))) {
    assert.ok(Date.now() < deadline, 'Watch starts the replay');
    await pause(100);
  }
  assert.match(await page.$eval('#replay-name', (element) => element.textContent), /kaplix-run-1\.kpr$/);
  // The browser logs each submission refused before the game over (400).
  const refusedEarly = /status of 400 \(Bad Request\)$/;
  assert.deepEqual(page.problems.filter((problem) => !refusedEarly.test(problem)), [],
    'no errors on the console');
});
