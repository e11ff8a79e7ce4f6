// Watching a recording on the page: one made by the native headless run, named by ?replay= or
// dropped onto the page, played with the window's controls, and held against the headless run
// at the ticks where it was paused, after seeks back and on and at other speeds.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import {
  NATIVE,
  canvasMismatches,
  hexBytes,
  launchBrowser,
  openPage,
  pressKey,
  serveSite,
  snapshot,
  waitFor,
} from "./support.mjs";

const haveNative = existsSync(NATIVE);
const dir = mkdtempSync(join(tmpdir(), "formation-replay-"));

// A game at level 3 with moves and shots, recorded for 30,000 ticks (about 33 s), started from a
// high score of 500 points kept by an earlier run.
const GAME = `300 tap y
1500 tap Space
2500 tap Space
3500 tap Enter
5000 down Left
6500 up Left
6500 down Right
6560 up Right
6600 down Down
7500 up Down
7600 tap Space
9000 tap Space
12000 tap Space
20000 tap Space
`;
const GAME_TICKS = 30000;
// A game at level 1 that sets a new high score of 45 units and types the initials ABC.
const HIGH_SCORE_GAME = `300 tap y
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
const HIGH_SCORE_TICKS = 13000;

function native(args) {
  return execFileSync(NATIVE, ["--headless", ...args], { encoding: "utf8" });
}

// Records `script` headless; returns the recording's text.
function record(name, script, seed, ticks, highScoreLine = "") {
  const input = join(dir, `${name}.txt`);
  const rec = join(dir, name);
  writeFileSync(input, script);
  native(["--seed", String(seed), "--input", input, "--ticks", String(ticks), "--record", rec]);
  let text = readFileSync(rec, "utf8");
  // The high score an earlier run left, as the window writes it after the seed.
  if (highScoreLine) text = text.replace(/^(seed \d+\n)/m, `$1${highScoreLine}\n`);
  writeFileSync(rec, text);
  return text;
}

let recordings = {};
let site;
let browser;

before(async () => {
  if (haveNative) {
    const game = record("game.rec", GAME, 4660, GAME_TICKS, "high-score 500 5A5A5A");
    const highScore = record("high.rec", HIGH_SCORE_GAME, 5, HIGH_SCORE_TICKS);
    const lines = game.split("\n");
    // A tick that goes back: the tenth line's tick before the ninth's.
    const damaged = lines.map((line, i) => (i === 9 ? line.replace(/^\d+/, "100") : line));
    recordings = {
      "/game.rec": game,
      "/high.rec": highScore,
      "/damaged.rec": damaged.join("\n"),
      "/other.rec": game.replace(/course [0-9a-f]{16}/, "course 0123456789abcdef"),
    };
  }
  site = await serveSite(undefined, recordings);
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
});

// The native headless run of the recording `name` stopped at `tick`.
function nativeAt(name, tick) {
  const dump = join(dir, `${name}-${tick}.json`);
  native(["--input", join(dir, name), "--ticks", String(tick), "--dump", dump]);
  return JSON.parse(readFileSync(dump, "utf8"));
}

// The page's machine held against the headless run's at the same tick.
function assertSameMachine(s, expected, step) {
  assert.equal(s.tick, expected.tick, `${step}: the tick`);
  assert.equal(s.state.cycles, expected.cycles, `${step}: the cycles`);
  const video = hexBytes(expected.video);
  const differing = s.video.reduce((n, b, i) => n + (b !== video[i] ? 1 : 0), 0);
  assert.equal(differing, 0, `${step}: video memory differs in ${differing} bytes`);
  for (const group of ["state", "variables", "skill", "objects"]) {
    assert.deepEqual(s.state[group], expected[group], `${step}: ${group} differ`);
  }
  assert.equal(s.state.cga.mode_control, expected.cga.mode_control, `${step}: the mode`);
  assert.equal(s.state.cga.colour_select, expected.cga.colour_select, `${step}: the colours`);
}

const replayText = (page) => page.evaluate(() => window.formation.replayText());
const tick = (page) => page.evaluate(() => window.formation.tick());

// Pauses (Space) and waits for the replay to stand still; returns the machine as it stands.
async function pauseHere(page) {
  await pressKey(page, "Space");
  await waitFor(page, () => / paused$/.test(window.formation.replayText()), null, "the pause");
  return snapshot(page);
}

async function ticksStandStill(page, ms = 400) {
  const from = await tick(page);
  await page.waitForTimeout(ms);
  assert.equal(await tick(page), from, "the ticks stand still");
}

test("?replay= plays a recording as the headless run: pause, step, seek on and back, speed, end", async (t) => {
  if (!haveNative) return t.skip(`no native binary at ${NATIVE}`);
  // A high score kept in this browser is neither used nor touched by a watched recording.
  const kept = JSON.stringify({ version: 1, high_score: 1000, initials: "KEP" });
  const { page, problems } = await openPage(browser, site.url);
  await page.evaluate((k) => window.localStorage.setItem("formation.scores", k), kept);
  await page.goto(`${site.url}?replay=game.rec`);
  await page.waitForFunction(() => window.formation && window.formation.ready);
  assert.equal(await page.isVisible("#replay-keys"), true, "the replay's keys are listed");

  // Paused in the middle of the game: the machine is the headless run's at that tick, and stays.
  await waitFor(page, () => window.formation.tick() > 5500, null, "the game to start");
  let s = await pauseHere(page);
  assertSameMachine(s, nativeAt("game.rec", s.tick), "paused");
  assert.equal(s.state.variables.high_score, 100, "the recording's high score, 500 points");
  assert.equal(s.state.variables.demo_mode, 0);
  assert.match(await replayText(page), /^replay 0:0\d \/ 0:32 paused$/);
  await ticksStandStill(page);
  assert.equal(canvasMismatches(await snapshot(page)), 0, "the paused picture is the machine's");

  // "." steps a frame, 15 ticks, and stays paused.
  const pausedAt = s.tick;
  await pressKey(page, "Period");
  await waitFor(page, (t0) => window.formation.tick() === t0 + 15, pausedAt, "a frame's step");
  await ticksStandStill(page);
  s = await snapshot(page);
  assertSameMachine(s, nativeAt("game.rec", pausedAt + 15), "a step on");

  // Space goes on; Right seeks 10 s on, straight to the target.
  await pressKey(page, "Space");
  await waitFor(page, (t0) => window.formation.tick() > t0 + 15, pausedAt, "the replay to go on");
  const beforeSeek = await tick(page);
  await pressKey(page, "ArrowRight");
  await waitFor(page, (t0) => window.formation.tick() >= t0 + 9108, beforeSeek, "the seek on", 5000);
  s = await pauseHere(page);
  assertSameMachine(s, nativeAt("game.rec", s.tick), "after a seek on");

  // Left from the paused tick: 10 s back (the PC powered on again), and still paused there.
  const backFrom = s.tick;
  await pressKey(page, "ArrowLeft");
  await waitFor(page, (t0) => window.formation.tick() === t0 - 9108, backFrom, "10 s back");
  await ticksStandStill(page);
  s = await snapshot(page);
  assertSameMachine(s, nativeAt("game.rec", backFrom - 9108), "10 s back");

  // A held Right goes on seeking with the browser's repeats, 10 s each.
  await page.keyboard.down("ArrowRight");
  await page.waitForTimeout(200);
  await page.keyboard.down("ArrowRight");  // a repeat
  await page.waitForTimeout(200);
  await page.keyboard.up("ArrowRight");
  await waitFor(page, (t0) => window.formation.tick() === t0 + 9108, backFrom, "20 s on");
  await ticksStandStill(page);

  // Up: twice the speed, shown on the replay line, and silent; Down: back to normal, heard. Home
  // goes back to the start at x2: the PC is powered on again and plays the recording anew.
  await pressKey(page, "Space");
  await pressKey(page, "ArrowUp");
  await waitFor(page, () => / x2$/.test(window.formation.replayText()), null, "x2");
  await pressKey(page, "Home");
  await waitFor(page, (t0) => window.formation.tick() < t0 - 9108, backFrom, "the seek back to the start");
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.formation.soundPlaying()), false, "no sound at x2");
  const fastFrom = await tick(page);
  await page.waitForTimeout(1000);
  const fastTicks = (await tick(page)) - fastFrom;
  assert.ok(fastTicks > 911 * 1.3, `x2 runs faster than real time (${fastTicks} ticks in 1 s)`);
  await pressKey(page, "ArrowDown");
  await waitFor(page, () => /^replay \S+ \/ 0:32$/.test(window.formation.replayText()), null, "x1");
  await waitFor(page, () => window.formation.soundPlaying(), null, "the sound at normal speed");
  await waitFor(page, () => window.formation.tick() > 7700, null, "the shot");
  s = await pauseHere(page);
  assertSameMachine(s, nativeAt("game.rec", s.tick), "after the seek back, at x2 and x1");

  // End: the recording's last tick, where the picture stays.
  await pressKey(page, "End");
  await waitFor(page, (n) => window.formation.tick() === n, GAME_TICKS, "the end", 10000);
  await waitFor(page, () => / end$/.test(window.formation.replayText()), null, "the end shown");
  await ticksStandStill(page);
  s = await snapshot(page);
  assertSameMachine(s, nativeAt("game.rec", GAME_TICKS), "the end");
  assert.equal(await replayText(page), "replay 0:32 / 0:32 end");
  assert.equal(await page.evaluate(() => window.formation.stopped), false, "held, not stopped");

  assert.equal(await page.evaluate(() => window.localStorage.getItem("formation.scores")), kept);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a watched new high score is not kept in the browser, and x8 lands as the headless run", async (t) => {
  if (!haveNative) return t.skip(`no native binary at ${NATIVE}`);
  const { page, problems } = await openPage(browser, `${site.url}?replay=high.rec`);
  for (let i = 0; i < 4; i++) await pressKey(page, "ArrowUp", 30);
  await waitFor(page, () => / x8$/.test(window.formation.replayText()), null, "x8 (at most)");
  await waitFor(page, (n) => window.formation.tick() === n, HIGH_SCORE_TICKS, "the end", 30000);
  await ticksStandStill(page);
  const s = await snapshot(page);
  assertSameMachine(s, nativeAt("high.rec", HIGH_SCORE_TICKS), "the end at x8");
  assert.equal(s.state.variables.high_score, 45, "the game set its high score");
  assert.equal(await page.evaluate(() => window.localStorage.getItem("formation.scores")), null);
  assert.deepEqual(problems, []);
  await page.close();
});

// What the page says of a recording it cannot play, and that nothing runs.
const REFUSED = [
  {
    what: "a damaged recording (a tick that goes back)",
    url: "?replay=damaged.rec",
    message: /the recording damaged\.rec, line 10: .*back/,
  },
  {
    what: "another build's recording",
    url: "?replay=other.rec",
    message: /course 0123456789abcdef.*this is formation .* \(course [0-9a-f]{16}\).*force=1/,
  },
  {
    what: "a recording and an input script at once",
    url: "?replay=game.rec&input=300%20tap%20y",
    message: /both a recording .* and an input script/,
  },
];

for (const c of REFUSED) {
  test(`${c.what} is refused on the page, and nothing runs`, async (t) => {
    if (!haveNative) return t.skip(`no native binary at ${NATIVE}`);
    const page = await browser.newPage();
    const errors = [];
    page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
    await page.goto(site.url + c.url);
    await waitFor(page, () => document.getElementById("status").classList.contains("error"), null,
      "the message");
    assert.match(await page.textContent("#status"), c.message);
    assert.equal(await tick(page), 0);
    assert.equal(errors.length, 1);
    await page.close();
  });
}

test("force=1 replays another build's recording anyway", async (t) => {
  if (!haveNative) return t.skip(`no native binary at ${NATIVE}`);
  const { page, problems } = await openPage(browser, `${site.url}?replay=other.rec&force=1`);
  await waitFor(page, () => window.formation.tick() > 400, null, "the replay to run");
  assert.deepEqual(problems, []);
  await page.close();
});

test("a recording that cannot be fetched is said on the page", async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  await page.goto(`${site.url}?replay=nowhere.rec`);
  await waitFor(page, () => document.getElementById("status").classList.contains("error"), null,
    "the message");
  assert.match(await page.textContent("#status"),
    /The recording nowhere\.rec could not be fetched \(HTTP 404.*\): nothing runs\./);
  assert.equal(await page.evaluate(() => window.formation.ready), false, "the program never ran");
  await page.close();
});

// A file given to the page, as a drop or through the button.
const GIVEN = {
  dropped: async (page, text) => {
    await page.evaluate((t) => {
      const data = new DataTransfer();
      data.items.add(new File([t], "my game.rec", { type: "text/plain" }));
      const target = document.getElementById("screen");
      target.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true,
        cancelable: true }));
      target.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true,
        cancelable: true }));
    }, text);
  },
  opened: async (page, text) => {
    await page.setInputFiles("#open-recording", {
      name: "my game.rec", mimeType: "text/plain", buffer: Buffer.from(text),
    });
  },
};

for (const [how, give] of Object.entries(GIVEN)) {
  test(`a recording ${how} onto the page plays as the headless run`, async (t) => {
    if (!haveNative) return t.skip(`no native binary at ${NATIVE}`);
    const { page, problems } = await openPage(browser, site.url);
    await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the question");
    await Promise.all([page.waitForURL(/\?replay=dropped$/), give(page, recordings["/game.rec"])]);
    await page.waitForFunction(() => window.formation && window.formation.ready);
    assert.equal(await page.evaluate(() => window.formation.watching), true);
    await waitFor(page, () => window.formation.tick() > 2000, null, "the replay to run");
    const s = await pauseHere(page);
    assertSameMachine(s, nativeAt("game.rec", s.tick), `${how} and paused`);
    assert.deepEqual(problems, []);
    await page.close();
  });
}

test("a dropped recording the tab no longer keeps is said on the page", async () => {
  const page = await browser.newPage();
  await page.goto(`${site.url}?replay=dropped`);
  await waitFor(page, () => document.getElementById("status").classList.contains("error"), null,
    "the message");
  assert.match(await page.textContent("#status"), /no longer kept by this tab/);
  await page.close();
});

const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };

test("on a touch screen the replay's buttons replace the game's and drive the replay", async (t) => {
  if (!haveNative) return t.skip(`no native binary at ${NATIVE}`);
  const { page, problems } = await openPage(browser, `${site.url}?replay=game.rec`, PHONE);
  assert.equal(await page.isVisible("#pad-replay"), true);
  for (const selector of ["#pad-menu", "#pad-level", "#pad-move", "#fire"]) {
    assert.equal(await page.isVisible(selector), false, `${selector} is hidden while watching`);
  }
  const screen = await page.locator("#screen").boundingBox();
  const pad = await page.locator("#pad-replay").boundingBox();
  assert.ok(pad.y >= screen.y + screen.height && pad.y + pad.height <= 844, "below, and fits");

  await waitFor(page, () => window.formation.tick() > 1000, null, "the replay to run");
  await page.tap('#pad-replay [data-keys="Space"]');
  await waitFor(page, () => / paused$/.test(window.formation.replayText()), null, "the pause");
  assert.equal(await page.textContent('#pad-replay [data-keys="Space"]'), "Play");
  await ticksStandStill(page);
  const pausedAt = await tick(page);
  await page.tap('#pad-replay [data-keys="Period"]');
  await waitFor(page, (t0) => window.formation.tick() === t0 + 15, pausedAt, "a step");
  await page.tap('#pad-replay [data-keys="ArrowRight"]');
  await waitFor(page, (t0) => window.formation.tick() === t0 + 15 + 9108, pausedAt, "+10 s");
  await page.tap('#pad-replay [data-keys="ArrowUp"]');
  await waitFor(page, () => / x2 paused$/.test(window.formation.replayText()), null, "faster");
  await page.tap('#pad-replay [data-keys="Home"]');
  // The start: the first tick boundary after the power-on.
  await waitFor(page, () => window.formation.tick() === 1, null, "the start");
  await ticksStandStill(page);
  const s = await snapshot(page);
  assertSameMachine(s, nativeAt("game.rec", 1), "the start");
  assert.deepEqual(problems, []);
  await page.close();
});
