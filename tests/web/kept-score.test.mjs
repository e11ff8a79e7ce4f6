// The high score kept in the browser's localStorage: written once an entry of initials is over,
// loaded at the next boot, never lowered by a lower one, and a damaged entry reported on the page
// and kept aside.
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

// A game at level 1 that ends with 45 units (225 points): the ship goes down and fires until
// bombs take its three lives; then the initials ABC.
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
const GAME_URL = () => `${site.url}?input=${encodeURIComponent(HIGH_SCORE_GAME)}`;

const stored = (page) => page.evaluate((key) => window.localStorage.getItem(key), KEY);
const variables = (page) => page.evaluate(() => window.formation.state().variables);

async function bootAgain(page, url = site.url) {
  await page.goto(url);
  await page.waitForFunction(() => window.formation && window.formation.ready);
  await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the first frame");
}

test("a new high score is kept once its initials are in, and the next boot starts with it", async () => {
  const { page, problems } = await openPage(browser, GAME_URL());
  // Nothing is written while the initials are typed.
  await waitFor(page, () => window.formation.state().variables.initials === "AB ", null,
    "the entry", 30000);
  assert.equal(await stored(page), null, "nothing kept in the middle of the entry");
  await waitFor(page, (key) => window.localStorage.getItem(key) !== null, KEY, "the kept score",
    5000);
  const entry = JSON.parse(await stored(page));
  assert.deepEqual([entry.version, entry.high_score, entry.initials], [2, 45, "ABC"]);
  assert.deepEqual(entry.hall.map((g) => [g.level, g.units, g.initials]), [[1, 45, "ABC"]]);

  await bootAgain(page);
  const v = await variables(page);
  assert.deepEqual([v.high_score, v.initials], [45, "ABC"]);
  assert.equal(await page.isVisible("#notice"), false);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a higher score kept by then stays, and a replayed run starts from 0", async () => {
  const { page, problems } = await openPage(browser, site.url);
  await page.evaluate((key) => {
    window.localStorage.setItem(key, JSON.stringify({ version: 1, high_score: 1000, initials: "XYZ" }));
  }, KEY);
  // A URL with an input script replays the headless run: no kept score in it.
  await bootAgain(page, GAME_URL());
  assert.equal((await variables(page)).high_score, 0);
  await waitFor(page, () => window.formation.state().variables.initials === "ABC", null,
    "the entry", 30000);
  await page.waitForTimeout(1000);
  // The version 1 entry is read and kept, now with the game in its hall.
  const entry = JSON.parse(await stored(page));
  assert.deepEqual([entry.version, entry.high_score, entry.initials], [2, 1000, "XYZ"]);
  assert.deepEqual(entry.hall.map((g) => [g.level, g.units, g.initials]), [[1, 45, "ABC"]]);

  await bootAgain(page);
  const v = await variables(page);
  assert.deepEqual([v.high_score, v.initials], [1000, "XYZ"]);
  assert.deepEqual(problems, []);
  await page.close();
});

// A good hall's game, to damage one field at a time.
const GAME = { level: 1, units: 40, initials: "ABC", date: "2026-12-26T07:00:00Z", start_tick: 100,
  end_tick: 900, recording: null };
const hallText = (hall) => JSON.stringify({ version: 2, high_score: 40, initials: "ABC", hall });

// Stored entries the page must not use, and what it says of each.
const DAMAGED = [
  { text: "{\"version\":1,\"high_score\":", says: /not JSON/ },
  { text: "[1,2,3]", says: /not a scores entry/ },
  { text: "{\"best\":300}", says: /no version/ },
  { text: "{\"version\":3,\"high_score\":10,\"initials\":\"ABC\"}", says: /version 3, from a newer page/ },
  { text: "{\"version\":2,\"high_score\":10,\"initials\":\"ABC\"}", says: /hall must be a list/ },
  { text: "{\"version\":1,\"high_score\":10,\"initials\":\"ABC\",\"hall\":[]}", says: /field "hall"/ },
  { text: hallText([{ ...GAME, level: 6 }]), says: /game 1's level must be 1 to 5/ },
  { text: hallText([GAME, { ...GAME, units: 50 }]), says: /game 2 is above a better game/ },
  { text: hallText(Array(11).fill(GAME)), says: /more than 10 games at level 1/ },
  { text: hallText([{ ...GAME, end_tick: 10 }]), says: /end not before its start/ },
  { text: hallText([{ ...GAME, recording: 5 }]), says: /recording must be text/ },
  { text: "{\"version\":1,\"high_score\":70000,\"initials\":\"ABC\"}", says: /high_score must be .* not 70000/ },
  { text: "{\"version\":1,\"high_score\":12.5,\"initials\":\"ABC\"}", says: /not 12\.5/ },
  { text: "{\"version\":1,\"high_score\":10,\"initials\":\"AB\"}", says: /initials must be 3 characters the initials entry can store/ },
  { text: "{\"version\":1,\"high_score\":10,\"initials\":\"A\\u0007C\"}", says: /initials must be 3 characters the initials entry can store/ },
  { text: "{\"version\":1,\"high_score\":10,\"initials\":\"ABC\",\"x\":1}", says: /field "x"/ },
];

test("a damaged stored entry is reported on the page and kept aside; the game starts from 0", async () => {
  const { page } = await openPage(browser, site.url);
  for (const { text, says } of DAMAGED) {
    await page.evaluate(([key, value]) => {
      window.localStorage.clear();
      window.localStorage.setItem(key, value);
    }, [KEY, text]);
    await bootAgain(page);
    const notice = await page.textContent("#notice");
    assert.ok(await page.isVisible("#notice"), `${text}: reported`);
    assert.ok(notice.includes(`"${KEY}"`), `${text}: the notice names the key: ${notice}`);
    assert.match(notice, says, text);
    const kept = await page.evaluate(() => Object.fromEntries(Object.entries(window.localStorage)));
    const aside = Object.keys(kept).filter((k) => k.startsWith(`${KEY}.damaged-`));
    assert.equal(aside.length, 1, `${text}: one copy aside`);
    assert.equal(kept[aside[0]], text, `${text}: kept aside as it was`);
    assert.ok(notice.includes(aside[0]), `${text}: the notice names where it went`);
    assert.equal(kept[KEY], undefined, `${text}: no longer in the way`);
    assert.equal((await variables(page)).high_score, 0, `${text}: the game starts from 0`);
  }
  // The next boot has nothing more to say.
  await bootAgain(page);
  assert.equal(await page.isVisible("#notice"), false);
  await page.close();
});

// The attract cycle left to itself: the skill menu times out into a demo game, which ends with a
// new high score the autopilot signs QVZ (by tick 69,900, as in the golden demo run). The page
// shows it, as the game does within a run, but keeps nothing: what is kept is the players'.
const DEMO = "5 tap y\n300 tap Space\n1200 tap Space\n";

test("a demo game's high score is shown but never kept", async () => {
  const { page, problems } = await openPage(browser, site.url);
  await page.evaluate((key) => window.localStorage.removeItem(key), KEY);
  await bootAgain(page, `${site.url}?input=${encodeURIComponent(DEMO)}`);
  await waitFor(page, () => window.formation.state().variables.initials === "QVZ", null,
    "the demo's QVZ", 150000);
  const signed = (await page.evaluate(() => window.formation.state().tick));
  // Well past the entry's end, when a player's score would have been written.
  await waitFor(page, (tick) => window.formation.state().tick > tick + 4000, signed,
    "the next intro", 30000);
  assert.ok((await variables(page)).high_score > 0, "the demo set the high score on the screen");
  assert.equal(await stored(page), null, "the demo's score is not kept");
  assert.deepEqual(problems, []);
  await page.close();
});

// The same game, left in the middle of its entry: two initials typed, no Enter.
const HALF_ENTRY_GAME = HIGH_SCORE_GAME.replace(`11000 type "ABC"\n11100 tap Enter\n`, `11000 type "AB"\n`);

test("closed or reloaded during the entry, the page keeps the score with the initials typed so far", async () => {
  const { page, problems } = await openPage(browser,
    `${site.url}?input=${encodeURIComponent(HALF_ENTRY_GAME)}`, { hasTouch: true });
  await waitFor(page, () => window.formation.state().variables.initials === "AB ", null,
    "the entry", 30000);
  // A tap on the picture types nothing into the entry, and does not end it.
  await page.tap("#screen");
  await page.waitForTimeout(1000);
  assert.equal((await variables(page)).initials, "AB ");
  assert.equal(await stored(page), null, "nothing kept while the entry goes on");

  await bootAgain(page);
  const kept = JSON.parse(await stored(page));
  assert.deepEqual([kept.high_score, kept.initials], [45, "AB "]);
  const v = await variables(page);
  assert.deepEqual([v.high_score, v.initials], [45, "AB "]);
  assert.deepEqual(problems, []);
  await page.close();
});
