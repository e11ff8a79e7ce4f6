// The page's hall of fame: a player's game placed by the window's rule (per level, best first,
// the earlier holder keeping a tie, ten a level), its recordings bounded, the table kept across
// a reload and shown, and "watch" replaying the kept game.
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

const KEY = "formation.scores";

// The game of kept-score.test.mjs: level 1, 45 units (225 points), initials ABC.
const HIGH_SCORE_GAME = `seed 5
300 tap y
1500 tap Space
2500 tap Space
3500 tap 1
5000 down Down
5200 down Space
8500 up Space
8500 up Down
11000 type "ABC"
11100 tap Enter
`;

test("games are placed per level, best first, a tie behind the earlier game, ten a level", async () => {
  const { page } = await openPage(browser, site.url);
  const placed = await page.evaluate(() => {
    const { add } = window.formationHall;
    const game = (level, units, name) => ({ level, units, initials: name, date: null,
      start_tick: 0, end_tick: 1, recording: null });
    const names = (hall) => hall.map((g) => g.initials);
    const cases = {};
    let hall = [game(1, 50, "A1"), game(1, 30, "A2"), game(3, 20, "C1")];
    let r = add(hall, game(1, 40, "NEW"));
    cases.between = [r.place, names(r.hall)];
    r = add(hall, game(1, 30, "TIE"));
    cases.tie = [r.place, names(r.hall)];
    r = add(hall, game(2, 5, "B1"));
    cases.newLevel = [r.place, names(r.hall)];
    r = add(hall, game(0, 999, "NOL"));
    cases.noLevel = [r.place, names(r.hall)];
    hall = Array.from({ length: 10 }, (_, i) => game(4, 100 - i, "D" + i));
    r = add(hall, game(4, 91, "LOW"));
    cases.full = [r.place, r.hall.length];
    r = add(hall, game(4, 95, "MID"));
    cases.pushedOut = [r.place, r.hall.length, r.hall[r.hall.length - 1].initials];
    return cases;
  });
  assert.deepEqual(placed, {
    between: [2, ["A1", "NEW", "A2", "C1"]],
    tie: [3, ["A1", "A2", "TIE", "C1"]],
    newLevel: [1, ["A1", "A2", "B1", "C1"]],
    noLevel: [0, ["A1", "A2", "C1"]],
    full: [0, 10],
    pushedOut: [7, 10, "D8"],
  });
  // Past the bound, the lowest games' recordings go first; the games stay.
  const bounded = await page.evaluate(() => {
    const hall = [80, 20, 50].map((units) => ({ level: 1, units, recording: "x".repeat(100) }));
    const dropped = window.formationHall.bound(hall, 150);
    return [dropped, hall.map((g) => g.recording !== null)];
  });
  assert.deepEqual(bounded, [2, [true, false, false]]);
  await page.close();
});

test("the hall of fame is kept across a reload, shown on the page, and watch replays a game", async () => {
  const { page, problems } = await openPage(browser, site.url);
  await page.evaluate((key) => window.localStorage.removeItem(key), KEY);
  await page.goto(`${site.url}?input=${encodeURIComponent(HIGH_SCORE_GAME)}`);
  await page.waitForFunction(() => window.formation && window.formation.ready);
  await waitFor(page, (key) => window.localStorage.getItem(key) !== null, KEY, "the kept game",
    40000);
  const kept = JSON.parse(await page.evaluate((key) => window.localStorage.getItem(key), KEY));
  const game = kept.hall[0];
  assert.match(game.date, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
  assert.ok(game.end_tick > game.start_tick && game.start_tick > 3500, "the game's own ticks");
  assert.match(game.recording, /^seed 5$/m, "the recording replays this run");
  assert.match(game.recording, /^stop \d+$/m);

  // Reloaded (another boot, a new run): the table is there, and the view shows it.
  await page.goto(site.url);
  await page.waitForFunction(() => window.formation && window.formation.ready);
  await page.click("#hall-button");
  const rows = await page.$$eval("#hall table[data-level='1'] tr",
    (trs) => trs.map((tr) => Array.from(tr.cells).map((c) => c.textContent)));
  assert.equal(rows.length, 1);
  assert.deepEqual(rows[0].slice(0, 3), ["1.", "225", "ABC"]);
  assert.match(rows[0][4], /^0:\d\d$/, "the game's length");
  assert.equal(await page.textContent("#hall table[data-level='2'] td"), "no games yet");

  // Watch: the kept recording plays, and at its end the game's score is on the machine.
  await page.click("#hall table[data-level='1'] button.watch");
  await page.waitForFunction(() => window.formation && window.formation.ready &&
    window.formation.watching);
  await page.keyboard.press("End");
  await waitFor(page, () => / \/ /.test(window.formation.replayText()) &&
    window.formation.state().variables.high_score === 45, null, "the watched game's end", 30000);
  assert.equal((await page.evaluate(() => window.formation.state().variables.initials)), "ABC");
  assert.deepEqual(problems, []);
  await page.close();
});
