// The page played in headless Chromium as a player plays it, and held against the headless
// native run: the same seed and the same timed keys give the same machine at the same tick.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import {
  NATIVE,
  canvasColours,
  canvasMismatches,
  hexBytes,
  holdKey,
  launchBrowser,
  openPage,
  pressKey,
  serveSite,
  snapshot,
  waitEmulated,
  waitFor,
} from "./support.mjs";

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

const MODE_CONTROL_BURST_OFF = 0x04;
const OBJ_ACTIVE = 0x01;
const SKILL_LEVEL_3 = {
  ships_per_game: 3,
  ship_step_delay: 29,
  bomb_step_delay: 14,
  bomb_drop_mask: 15,
  missile_step_delay: 7,
  formation_min_delay: 5,
};

// The screen at a step of the session: drawn from video memory as the CGA shows it.
function assertScreen(s, step) {
  assert.equal(canvasMismatches(s), 0, `${step}: the canvas differs from video memory`);
}

test("a player's session: monitor question, title, menu, a game at level 3, move and fire", async () => {
  const { page, problems } = await openPage(browser, site.url);
  const ready = await page.evaluate(() => window.formation.readyMs);
  console.log(`# the program was ready ${ready.toFixed(0)} ms after navigation`);

  // The monitor question, in mode 5: grey text on black.
  await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the first frame");
  await waitEmulated(page, 300);
  let s = await snapshot(page);
  assert.equal(s.colourMonitor, false);
  assert.ok(s.modeControl & MODE_CONTROL_BURST_OFF, "mode 5 before the answer");
  assert.ok(s.video.some((b) => b !== 0), "the question is on the screen");
  assertScreen(s, "the monitor question");
  for (const colour of canvasColours(s)) {
    const [r, g, b] = colour.split(",");
    assert.ok(r === g && g === b, `mode 5 shows only greys, not ${colour}`);
  }
  // Nothing changes on the screen while the question waits: nothing is drawn again.
  const framesAtQuestion = s.framesDrawn;
  await page.waitForTimeout(500);
  assert.equal(await page.evaluate(() => window.formation.framesDrawn()), framesAtQuestion);

  // Y: a colour monitor, mode 4; the first key also starts the sound.
  await pressKey(page, "KeyY");
  await waitFor(page, () => window.formation.colourMonitor(), null, "the answer Y");
  await waitFor(page, () => window.formation.soundPlaying(), null, "the sound to start");
  s = await snapshot(page);
  assert.equal(s.modeControl & MODE_CONTROL_BURST_OFF, 0, "mode 4 after Y");
  assertScreen(s, "the title picture");

  // A key ends the title picture, another the intro; the intro's tune is heard on the way.
  const beforeTitleKey = s.state.variables.game_counter;
  await page.evaluate(() => window.formation.heard());
  await pressKey(page, "Space");
  await waitEmulated(page, 400);
  await pressKey(page, "Space");
  await waitEmulated(page, 600);
  const tune = await page.evaluate(() => window.formation.heard());
  assert.ok(tune.peak > 1000, `the intro's tune is heard (peak ${tune.peak})`);
  // The menu is silent: the speaker's inaudible count gives no sound at all.
  await waitEmulated(page, 500);
  assert.equal((await page.evaluate(() => window.formation.heard())).peak, 0, "the menu is silent");
  s = await snapshot(page);
  // Enter starts a game at the present level, 3: pressed before the snapshot is looked at, since
  // the menu gives way to a demo after 7.5 s of the PC's time, which a slow check on a busy
  // machine could use up.
  await pressKey(page, "Enter");
  assertScreen(s, "the controls screen");
  assert.ok(canvasColours(s).size >= 2, "the controls screen shows text");
  assert.equal(s.state.variables.demo_mode, 0, "still at the menu, no demo yet");
  await waitFor(
    page,
    (counter) => {
      const st = window.formation.state();
      return st.variables.game_counter !== counter && (st.objects[0].flags & 1) !== 0;
    },
    beforeTitleKey,
    "the game to start and the ship to enter",
  );
  s = await snapshot(page);
  assert.equal(s.state.variables.demo_mode, 0, "a game of the player's, not the demo");
  assert.deepEqual(s.state.skill, SKILL_LEVEL_3);
  assert.equal(s.state.objects[0].kind, 1);
  assertScreen(s, "the game");
  assert.ok(canvasColours(s).size >= 4, "the game shows its colours");

  // The ship enters at the top. Left takes it to the left edge, past the formation's columns,
  // and Right a step or two back (not into the formation's first column); Down takes it below
  // the formation's top, from where it can fire.
  const entered = s.state.objects[0];
  await holdKey(page, "ArrowLeft", 1500);
  s = await snapshot(page);
  const left = s.state.objects[0];
  assert.ok(left.column < entered.column, `the ship moved left: ${entered.column} -> ${left.column}`);
  assertScreen(s, "the ship moved left");
  await holdKey(page, "ArrowRight", 60);
  s = await snapshot(page);
  const right = s.state.objects[0];
  assert.ok(right.column > left.column, `the ship moved right: ${left.column} -> ${right.column}`);
  // Held until the ship is there: how far a fixed hold takes it depends on what the formation
  // and its bombs have come to meanwhile, and on a busy machine more of the game passes between
  // the test's steps.
  await page.keyboard.down("ArrowDown");
  await waitFor(page, () => window.formation.state().objects[0].row >= 60, null,
    "the ship to move down past the formation's top");
  await page.keyboard.up("ArrowDown");
  s = await snapshot(page);
  const down = s.state.objects[0];
  assert.ok(down.row >= 35, `the ship moved down: ${right.row} -> ${down.row}`);
  assert.equal(down.flags, OBJ_ACTIVE, "the ship is alive");
  assertScreen(s, "the ship moved down");

  // Space fires: the missile flies up, and the hold that waited for the first shot ends.
  await holdKey(page, "Space", 100);
  await waitFor(
    page,
    () => (window.formation.state().objects[1].flags & 1) !== 0,
    null,
    "the missile to fly",
    3000,
  );
  s = await snapshot(page);
  assertScreen(s, "the missile in flight");
  const missileRow = s.state.objects[1].row;
  await waitEmulated(page, 100);
  const later = (await snapshot(page)).state.objects[1];
  assert.ok(later.flags === 0 || later.row < missileRow, "the missile flies upwards");

  // The game's keys never scroll the page.
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  assert.deepEqual(problems, [], "the console stays clean");
  await page.close();
});

test("the page's keys: physical codes, and only the game's keys kept from the browser", async () => {
  const { page, problems } = await openPage(browser, `${site.url}?seed=7`);
  // The grey arrows and the keypad's are apart; the layout's letters are not used.
  const usages = await page.evaluate(() =>
    ["ArrowLeft", "Numpad4", "KeyY", "Space", "Enter", "ScrollLock", "Pause", "MetaLeft", "F12"].map(
      (c) => window.formation.usageOfCode(c) ?? null,
    ),
  );
  assert.deepEqual(usages, [80, 92, 28, 44, 40, 71, 72, null, null]);

  // A key the game uses has its default prevented (no scrolling); one it does not, kept.
  const prevented = await page.evaluate(() =>
    ["ArrowDown", "Space", "F5", "KeyQ", "Tab"].map((code) => {
      const event = new KeyboardEvent("keydown", { code, cancelable: true, bubbles: true });
      window.dispatchEvent(event);
      window.dispatchEvent(new KeyboardEvent("keyup", { code, cancelable: true, bubbles: true }));
      return event.defaultPrevented;
    }),
  );
  // Tab is the browser's: the game has no use for it, and it reaches the page's buttons.
  assert.deepEqual(prevented, [true, true, false, true, false]);

  assert.deepEqual(problems, []);
  await page.close();
});

// Whatever makes the page lose the keyboard lets go of every held key.
const LOSING_FOCUS = {
  blur: () => window.dispatchEvent(new Event("blur")),
  hidden: () => {
    Object.defineProperty(document, "hidden", { value: true, configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  },
};

for (const [how, lose] of Object.entries(LOSING_FOCUS)) {
  test(`the browser's repeats are ignored and a ${how} page holds no key`, async () => {
    const { page, problems } = await openPage(browser, `${site.url}?seed=7`);
    await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the question");
    // N goes down, the browser repeats it, then the page loses the keyboard with N still down.
    await page.evaluate((loseSource) => {
      const key = (type, code, repeat) =>
        window.dispatchEvent(new KeyboardEvent(type, { code, repeat, cancelable: true }));
      key("keydown", "KeyN", false);
      key("keydown", "KeyN", true);
      key("keydown", "KeyN", true);
      new Function(`(${loseSource})()`)();
    }, lose.toString());
    // The page is paused, as the window is, with N let go: the first key only goes on.
    await waitFor(page, () => /paused, press a key/.test(document.getElementById("status").textContent),
      null, "the pause");
    await pressKey(page, "ShiftLeft");
    // N answered the question; the title picture waits for a key. Had N stayed down, the PC's
    // own repeat would end the picture after half a second.
    await waitFor(page, () => window.formation.framesDrawn() > 1, null, "the answer N");
    await waitEmulated(page, 200);
    let s = await snapshot(page);
    assert.equal(s.colourMonitor, false);
    assert.ok(s.modeControl & MODE_CONTROL_BURST_OFF, "N keeps mode 5");
    assertScreen(s, "the title picture in greys");
    const frames = s.framesDrawn;
    await page.evaluate(() => {
      window.dispatchEvent(new KeyboardEvent("keyup", { code: "KeyN", cancelable: true }));
      // A repeat whose press the page never saw is no press either.
      window.dispatchEvent(new KeyboardEvent("keydown", { code: "Space", repeat: true }));
    });
    await waitEmulated(page, 1200);
    s = await snapshot(page);
    assert.equal(s.framesDrawn, frames, "the title picture stays: no key was held or repeated");
    // A real key ends it.
    await pressKey(page, "Space");
    await waitFor(page, (f) => window.formation.framesDrawn() > f, frames, "the title to end");
    assert.deepEqual(problems, []);
    await page.close();
  });
}

test("a bad script in the URL is reported on the page and nothing runs", async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  await page.goto(`${site.url}?input=${encodeURIComponent("10 tap NoSuchKey")}`);
  await page.waitForFunction(() => /NoSuchKey/.test(document.getElementById("status").textContent));
  assert.equal(await page.evaluate(() => window.formation.tick()), 0);
  assert.equal(errors.length, 1);
  assert.match(errors[0], /line 1: unknown key "NoSuchKey"/);
  await page.close();
});

test("Ctrl+C at the menu restarts the machine, and the page's PC boots afresh", async () => {
  const script = "100 tap y\n300 tap Space\n500 tap Space\n700 tap Ctrl+c\n";
  const url = `${site.url}?seed=3&input=${encodeURIComponent(script)}`;
  const { page, problems } = await openPage(browser, url);
  await waitFor(page, () => window.formation.tick() > 700, null, "the menu");
  // The ticks count again from the power-on, and the program's variables are loaded anew: the
  // monitor question is asked again, in mode 5.
  await waitFor(page, () => window.formation.tick() < 700, null, "the restart");
  await waitEmulated(page, 300);
  const s = await snapshot(page);
  assert.equal(s.colourMonitor, false);
  assert.equal(s.state.variables.game_counter, 0);
  assert.ok(s.modeControl & MODE_CONTROL_BURST_OFF, "mode 5 at the question");
  assert.ok(s.video.some((b) => b !== 0), "the question is on the screen");
  assertScreen(s, "the question again");
  assert.equal(await page.evaluate(() => window.formation.stopped), false);
  assert.deepEqual(problems, []);
  await page.close();
});

// A game at level 3 with moves and shots, in timed keys that both runs read.
const SCRIPT = `# answer, end the title and the intro, start at level 3
300 tap y
1500 tap Space
2500 tap Space
3500 tap Enter
# to the left edge and a step back, down below the formation's top, and fire
5000 down Left
6500 up Left
6500 down Right
6560 up Right
6600 down Down
7500 up Down
7600 tap Space
`;

test("the page's game matches the native headless run, tick for tick", async (t) => {
  if (!existsSync(NATIVE)) {
    t.skip(`no native binary at ${NATIVE} (build the native program first)`);
    return;
  }
  const seed = 4660;
  const ticks = 8200;
  const dir = mkdtempSync(join(tmpdir(), "formation-web-"));
  const input = join(dir, "keys.txt");
  const dump = join(dir, "native.json");
  writeFileSync(input, SCRIPT);
  execFileSync(NATIVE, [
    "--headless", "--seed", String(seed), "--input", input, "--ticks", String(ticks), "--dump", dump,
  ]);
  const native = JSON.parse(readFileSync(dump, "utf8"));

  const url = `${site.url}?seed=${seed}&ticks=${ticks}&input=${encodeURIComponent(SCRIPT)}`;
  const { page, problems } = await openPage(browser, url);
  await waitFor(page, () => window.formation.stopped, null, "the run to stop", 60000);
  const s = await snapshot(page);

  assert.equal(s.tick, native.tick);
  assert.equal(s.state.cycles, native.cycles);
  const nativeVideo = hexBytes(native.video);
  const differing = s.video.reduce((n, b, i) => n + (b !== nativeVideo[i] ? 1 : 0), 0);
  assert.equal(differing, 0, "video memory differs in bytes");
  for (const group of ["state", "variables", "skill", "objects"]) {
    assert.deepEqual(s.state[group], native[group], `${group} differ`);
  }
  assert.equal(s.state.cga.mode_control, native.cga.mode_control);
  assert.equal(s.state.cga.colour_select, native.cga.colour_select);
  // The run was a game: the ship went down and fired, and the stop kept the last screen.
  assert.equal(s.state.variables.demo_mode, 0);
  assert.ok(s.state.objects[0].row > 35, "the ship went down");
  assertScreen(s, "the stopped run");
  assert.match(await page.textContent("#status"), new RegExp(`tick ${ticks}`));
  assert.deepEqual(problems, []);
  await page.close();
});
