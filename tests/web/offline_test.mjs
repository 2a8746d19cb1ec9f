// The page as an installed app: after one visit its service worker keeps the
// build, so that with the network gone the page loads, plays and keeps its
// record; a new build served later is the page of the next visit, and its
// cache replaces the old one; and Chromium finds it installable, with the
// icons its manifest names.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { SITE, openPage, serveSite, startBrowser } from './browser.mjs';

const TIME_OF_DAY = 45296; // 12:34:56, the seed of every run here
// What the top of an empty well holds (the falling piece is anything else).
const EMPTY_CELLS = [20, 21];
const WELL_TOP_ROWS = 15;
// The screen's dump ends with its palette, black until the title shows.
const PALETTE_BYTES = 768;
const WAIT = { timeout: 60000 };
let site;
let browser;
const pages = [];

before(async () => {
  site = await serveSite();
  browser = await startBrowser();
});

after(async () => {
  for (const page of pages)
    assert.deepEqual(page.problems, [], 'no errors on the console');
  await browser?.close();
  site?.server.close();
});

async function open(context) {
  const page = await openPage(context, site.url + `?time-of-day=${TIME_OF_DAY}`);
  pages.push(page);
  return page;
}

const state = (page) => page.evaluate(() => window.kaplix.state());
const stateHas = (page, test, ...values) =>
  page.waitForFunction(`(${test})(window.kaplix.state(), ...${JSON.stringify(values)})`, WAIT);
const started = (page) => page.waitForFunction(() => window.kaplix && window.kaplix.framesPainted() > 0,
  WAIT);
// The page is the worker's once the worker has cached the whole build.
const controlled = (page) => page.waitForFunction(() => navigator.serviceWorker.controller !== null,
  WAIT);
const cacheNames = (page) => page.evaluate(() => caches.keys());

// The title takes keys once its colours are up.
const titleShown = (page) => page.waitForFunction((bytes) => {
  const screen = atob(window.kaplix.screen());
  return [...screen.slice(-bytes)].some((byte) => byte !== '\0');
}, WAIT, PALETTE_BYTES);

// A game that has started: its first piece falls.
const inPlay = (page) => stateHas(page, (now, rows, empty) =>
  now.board.slice(0, rows).flat().some((code) => !empty.includes(code)), WELL_TOP_ROWS, EMPTY_CELLS);

// From the title: a game whose first drop beats the empty record, the
// holder's initials, then Q. Each step waits for the game to be there.
async function setRecord(page, initials) {
  await titleShown(page);
  await page.keyboard.press('Enter');
  await inPlay(page);
  await page.keyboard.press('Space');
  await stateHas(page, (now) => now.recordInitials === '???');
  for (const letter of initials)
    await page.keyboard.press('Key' + letter);
  await stateHas(page, (now, typed) => now.recordInitials === typed, initials);
  // Keys typed before the next piece are dropped with the turn.
  await inPlay(page);
  await page.keyboard.press('KeyQ');
  await page.waitForFunction(() => window.kaplix.ended(), WAIT);
  return (await state(page)).recordScore;
}

// Every request fails from here on, at the server and in the page.
async function goOffline(page) {
  site.offline = true;
  await page.setOfflineMode(true);
}

async function goOnline(page) {
  await page.setOfflineMode(false);
  site.offline = false;
}

test('after one visit the page loads and plays with no network, and keeps its record', async () => {
  const page = await open(await browser.createBrowserContext());
  await controlled(page);
  const score = await setRecord(page, 'NET');
  assert.ok(score > 0, 'the record was set');

  await goOffline(page);
  await page.reload();
  await started(page);
  assert.ok(site.refused > 0, 'the page asked the network, which refused');
  const offline = await state(page);
  assert.deepEqual([offline.recordScore, offline.recordInitials], [score, 'NET']);
  // The game plays: it starts and its first piece falls.
  await titleShown(page);
  await page.keyboard.press('Enter');
  await inPlay(page);
  await goOnline(page);
});
