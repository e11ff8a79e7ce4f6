// The high-score entry without a keyboard: the letter picker types ABC with a gamepad (up and
// down step it, A types, Start ends) and with the touch controls (the arrows, Fire, Start).
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { launchBrowser, openPage, serveSite, waitFor } from "./support.mjs";

let site;
let browser;

before(async () => {
  site = await serveSite();
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
});

// A game at level 1 that ends with 45 units, a new high score: the entry follows.
const HIGH_SCORE_GAME = `seed 5
300 tap y
1500 tap Space
2500 tap Space
3500 tap 1
5000 down Down
5200 down Space
8500 up Space
8500 up Down
`;
const GAME_URL = () => `${site.url}?input=${encodeURIComponent(HIGH_SCORE_GAME)}`;

// Past the high score's rise and the blinks, the entry waits for initials (it flushes the keys
// typed before).
async function atTheEntry(page) {
  await waitFor(page, () => window.formation.state().variables.high_score === 45, null,
    "the new high score", 60000);
  const rise = await page.evaluate(() => window.formation.tick());
  await waitFor(page, (t) => window.formation.tick() > t + 1500, rise, "the entry", 30000);
}

function mockGamepads() {
  window.testPads = [null, null, null, null];
  window.setTestPad = (index, pressed) => {
    const buttons = [];
    for (let b = 0; b < 17; b++) {
      const down = pressed.includes(b);
      buttons.push({ pressed: down, touched: down, value: down ? 1 : 0 });
    }
    window.testPads[index] = {
      index, id: `test pad ${index}`, connected: true, mapping: "standard",
      buttons, axes: [0, 0, 0, 0], timestamp: performance.now(),
    };
  };
  window.setTestPad(0, []);
  Object.defineProperty(Navigator.prototype, "getGamepads", {
    configurable: true,
    value: () => window.testPads.slice(),
  });
}

const initials = (page) => page.evaluate(() => window.formation.state().variables.initials);

test("a gamepad types ABC at the entry with the letter picker", async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 800 } });
  await context.addInitScript(mockGamepads);
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  await page.goto(GAME_URL());
  await page.waitForFunction(() => window.formation && window.formation.ready);
  await atTheEntry(page);
  // The standard mapping's buttons: 0 is A, 9 Start, 12 and 13 the d-pad's up and down. Each
  // tap waits for the press to be seen before letting go.
  const tap = async (button) => {
    const before = await page.evaluate(() => window.formation.tick());
    await page.evaluate((b) => window.setTestPad(0, [b]), button);
    await waitFor(page, (t) => window.formation.tick() > t + 60, before, `button ${button}`);
    await page.evaluate(() => window.setTestPad(0, []));
    await waitFor(page, (t) => window.formation.tick() > t + 120, before, "its release");
  };
  await waitFor(page, () => document.querySelector("#status").textContent.includes("initial: A"),
    null, "the picker shown");
  await tap(0);
  await waitFor(page, () => window.formation.state().variables.initials === "A  ", null, "A");
  await tap(13);
  await tap(0);
  await waitFor(page, () => window.formation.state().variables.initials === "AB ", null, "B");
  await tap(13);
  await tap(0);
  await tap(9);
  await waitFor(page, () => window.formation.state().variables.initials === "ABC", null, "C");
  // Start ended the entry: the next attract cycle draws random numbers again.
  const random = (await page.evaluate(() => window.formation.state().variables)).random_state;
  await waitFor(page, (r) => window.formation.state().variables.random_state !== r, random,
    "the intro after the entry", 30000);
  assert.equal(await initials(page), "ABC");
  assert.deepEqual(problems, []);
  await context.close();
});

test("taps type ABC at the entry with the letter picker", async () => {
  const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
  const { page, problems } = await openPage(browser, GAME_URL(), PHONE);
  await atTheEntry(page);
  const down = '#pad-move [data-keys="ArrowDown"]';
  await page.tap("#fire");
  await waitFor(page, () => window.formation.state().variables.initials === "A  ", null, "A");
  await page.tap(down);
  await page.tap("#fire");
  await waitFor(page, () => window.formation.state().variables.initials === "AB ", null, "B");
  await page.tap(down);
  await page.tap("#fire");
  await waitFor(page, () => window.formation.state().variables.initials === "ABC", null, "C");
  await page.tap('[data-keys="Enter"]');
  const random = (await page.evaluate(() => window.formation.state().variables)).random_state;
  await waitFor(page, (r) => window.formation.state().variables.random_state !== r, random,
    "the intro after the entry", 30000);
  assert.equal(await initials(page), "ABC");
  assert.deepEqual(problems, []);
  await page.close();
});
