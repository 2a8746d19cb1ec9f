// The page as an installed app: after one visit its service worker keeps the
// build, so that with the network gone the page loads, plays and keeps its
// record; a new build served later is the page of the next visit, and its
// cache replaces the old one; Chromium finds it installable, with the icons
// its manifest names; and a browser that refuses the worker still plays.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { SITE, openPage, pageSuite, test } from './browser.mjs';

const TIME_OF_DAY = 45296; // 12:34:56, the seed of every run here
// What the top of an empty well holds (the falling piece is anything else).
const EMPTY_CELLS = [20, 21];
const WELL_TOP_ROWS = 15;
// The screen's dump ends with its palette, black until the title shows.
const PALETTE_BYTES = 768;
const WAIT = { timeout: 60000 };
const suite = pageSuite();

async function open(context, setUp = undefined) {
  const page = await openPage(context, suite.site.url + `?time-of-day=${TIME_OF_DAY}`, setUp);
  suite.pages.push(page);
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
  suite.site.offline = true;
  await page.setOfflineMode(true);
}

async function goOnline(page) {
  await page.setOfflineMode(false);
  suite.site.offline = false;
}

test('after one visit the page loads and plays with no network, and keeps its record', async () => {
  const page = await open(await suite.browser.createBrowserContext());
  await controlled(page);
  const score = await setRecord(page, 'NET');
  assert.ok(score > 0, 'the record was set');

  await goOffline(page);
  try {
    await page.reload();
    await started(page);
    assert.ok(suite.site.refused > 0, 'the page asked the network, which refused');
    const offline = await state(page);
    assert.deepEqual([offline.recordScore, offline.recordInitials], [score, 'NET']);
    // The game plays: it starts and its first piece falls.
    await titleShown(page);
    await page.keyboard.press('Enter');
    await inPlay(page);
  } finally {
    await goOnline(page);
  }
});

test('a new build is the page of the next visit, and its cache replaces the old one', async () => {
  const page = await open(await suite.browser.createBrowserContext());
  await controlled(page);
  const worker = readFileSync(join(SITE, 'sw.js'), 'utf8');
  const build = worker.match(/const BUILD = '([0-9a-f]+)';/)[1];
  assert.deepEqual(await cacheNames(page), ['kaplix-' + build]);
  // The site rebuilt: a page script changed, and the worker naming the build
  // after it. The old files stay fresh in the HTTP cache for a while.
  const now = new Date();
  suite.site.changed.set('/sw.js', { content: worker.replace(build, 'rebuilt'), modified: now });
  suite.site.changed.set('/page.js', { modified: now,
    content: readFileSync(join(SITE, 'page.js'), 'utf8') + '\nwindow.rebuilt = true;\n' });
  try {
    await page.reload();
    await started(page);
    assert.equal(await page.evaluate(() => window.rebuilt), true, 'the next visit is the new build');
    await page.waitForFunction(() => caches.keys().then((names) => names.join() === 'kaplix-rebuilt'),
      WAIT);
    // The new build is the one kept for playing offline.
    await goOffline(page);
    await page.reload();
    await started(page);
    assert.equal(await page.evaluate(() => window.rebuilt), true, 'the new build offline');
  } finally {
    await goOnline(page);
    suite.site.changed.clear();
  }
});

test('Chromium finds the page installable, with the icons its manifest names', async () => {
  // Chromium installs nothing from a private context: this one is the profile's own.
  const page = await open(suite.browser.defaultBrowserContext());
  await controlled(page);
  const session = await page.createCDPSession();
  const manifest = await session.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const fields = JSON.parse(manifest.data);
  assert.deepEqual([fields.name, fields.short_name, fields.start_url, fields.display],
    ['Kaplix', 'Kaplix', './', 'standalone']);
  const icons = await page.evaluate((listed) => Promise.all(listed.map(async (icon) => {
    const answer = await fetch(icon.src);
    const bitmap = await createImageBitmap(await answer.blob());
    return [icon.sizes, answer.headers.get('Content-Type'), `${bitmap.width}x${bitmap.height}`];
  })), fields.icons);
  assert.deepEqual(icons, [['192x192', 'image/png', '192x192'], ['512x512', 'image/png', '512x512']]);
  const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
});

test('a browser that refuses the worker plays online and says the game needs the network', async () => {
  const page = await open(await suite.browser.createBrowserContext(), (blank) => blank.evaluateOnNewDocument(() => {
    navigator.serviceWorker.register = () => Promise.reject(new DOMException('Refused', 'SecurityError'));
  }));
  await page.waitForFunction(() => !document.getElementById('notice').hidden, WAIT);
  assert.equal(await page.$eval('#notice', (element) => element.textContent), 'The browser would ' +
    'not keep the game for playing offline: it needs the network each visit.');
  await titleShown(page);
  await page.keyboard.press('Enter');
  await inPlay(page);
});
