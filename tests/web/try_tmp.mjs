import { openPage, serveSite, startBrowser } from './browser.mjs';
const site = await serveSite();
const browser = await startBrowser();
try {
  const page = await openPage(await browser.createBrowserContext(), site.url);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-recording')]);
  await Promise.all([page.waitForNavigation(), chooser.accept([process.argv[2]])]);
  await page.waitForFunction(() => window.kaplix && (window.kaplix.framesPainted() > 0 || window.kaplix.ended()), { timeout: 20000 }).catch((e) => console.log('timeout', page.problems));
  await new Promise((r) => setTimeout(r, 2000));
  console.log('ended', await page.evaluate(() => window.kaplix.ended()), await page.$eval('#notice', (e) => e.textContent), page.problems);
} finally { await browser.close(); site.server.close(); }
