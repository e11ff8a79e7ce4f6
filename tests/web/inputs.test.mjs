// Playing without a keyboard: the touch controls of a phone and gamepads, each held as a
// player holds them, the ship's record read from the machine.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { launchBrowser, openPage, serveSite, waitEmulated, waitFor } from "./support.mjs";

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

const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
const SKILL_LEVEL_1 = {
  ships_per_game: 3,
  ship_step_delay: 15,
  bomb_step_delay: 8,
  bomb_drop_mask: 1,
  missile_step_delay: 3,
  formation_min_delay: 2,
};
const SKILL_LEVEL_2 = { ...SKILL_LEVEL_1, ship_step_delay: 25, bomb_step_delay: 10, bomb_drop_mask: 3,
  missile_step_delay: 7, formation_min_delay: 3 };

const ship = (page) => page.evaluate(() => window.formation.state().objects[0]);
const missileFlies = () => (window.formation.state().objects[1].flags & 1) !== 0;

async function centre(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
}

// The columns the ship takes over `ms`, read at its start and end.
async function columnsOver(page, ms) {
  const from = (await ship(page)).column;
  await waitEmulated(page, ms);
  return [from, (await ship(page)).column];
}

test("a phone: the touch controls answer, start a game, move the ship and fire at once", async () => {
  const { page, problems } = await openPage(browser, `${site.url}?seed=7`, PHONE);
  const touch = await page.context().newCDPSession(page);
  // Fingers as the phone's screen reports them: every finger down in each event.
  const fingers = (type, points) =>
    touch.send("Input.dispatchTouchEvent", { type, touchPoints: points });

  assert.ok(await page.isVisible("#touch"), "the touch controls are shown");
  // Upright: the controls below the picture, all on the screen.
  const screen = await page.locator("#screen").boundingBox();
  for (const selector of ["#pad-menu", "#pad-level", "#pad-move", "#fire"]) {
    const box = await page.locator(selector).boundingBox();
    assert.ok(box.y >= screen.y + screen.height, `${selector} is below the picture`);
    assert.ok(box.y + box.height <= 844 && box.x + box.width <= 390, `${selector} fits`);
  }

  await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the question");
  await page.tap('[data-keys="KeyY"]');
  await waitFor(page, () => window.formation.colourMonitor(), null, "the answer Y");
  await page.tap("#fire");
  await waitEmulated(page, 400);
  await page.tap("#fire");
  await waitEmulated(page, 600);
  // 5 starts a game at level 5, where bombs are few.
  await page.tap('[data-keys="Digit5"]');
  await waitFor(page, () => (window.formation.state().objects[0].flags & 1) !== 0, null,
    "the ship to enter");
  assert.equal((await page.evaluate(() => window.formation.state())).skill.ships_per_game, 5);

  // A finger that slides off the button lets it go.
  const right = await centre(page, '#pad-move [data-keys="ArrowRight"]');
  await fingers("touchStart", [{ ...right, id: 3 }]);
  await waitEmulated(page, 300);
  const [r0, r1] = await columnsOver(page, 300);
  assert.ok(r1 > r0, `the ship moves right while held: ${r0} -> ${r1}`);
  await fingers("touchMove", [{ x: right.x, y: 100, id: 3 }]);
  await waitEmulated(page, 100);
  const [off0, off1] = await columnsOver(page, 500);
  assert.equal(off1, off0, "the ship stops when the finger slides off onto the picture");
  await fingers("touchEnd", []);

  // A finger held on Left takes the ship to the left edge, past the formation's columns, while
  // it stays; sliding onto the lower left corner takes it down too, below the formation's top,
  // and a second finger on Fire fires meanwhile.
  const left = await centre(page, '#pad-move [data-keys="ArrowLeft"]');
  const corner = await centre(page, '#pad-move [data-keys="ArrowDown ArrowLeft"]');
  const fire = await centre(page, "#fire");
  await fingers("touchStart", [{ ...left, id: 1 }]);
  await waitEmulated(page, 200);
  const [start, moving] = await columnsOver(page, 400);
  assert.ok(moving < start, `the ship moves left while held: ${start} -> ${moving}`);
  assert.ok(await page.locator('#pad-move [data-keys="ArrowLeft"]').evaluate(
    (b) => b.classList.contains("held")), "the held button shows it");
  await waitFor(page, () => window.formation.state().objects[0].column === 0, null,
    "the left edge", 4000);
  const high = await ship(page);
  await fingers("touchMove", [{ ...corner, id: 1 }]);
  await waitEmulated(page, 600);
  const low = await ship(page);
  assert.ok(low.row > high.row, `the corner moves the ship down: ${high.row} -> ${low.row}`);
  assert.equal(low.flags, 1, "the ship is alive");
  await fingers("touchStart", [{ ...corner, id: 1 }, { ...fire, id: 2 }]);
  await waitFor(page, missileFlies, null, "the missile, with the corner still held", 3000);
  const lower = await ship(page);
  assert.ok(lower.row > low.row || lower.row >= 40, `still moving: ${low.row} -> ${lower.row}`);
  await fingers("touchEnd", []);
  await waitEmulated(page, 100);
  const stopped = await ship(page);
  await waitEmulated(page, 500);
  const stays = await ship(page);
  assert.deepEqual([stays.row, stays.column], [stopped.row, stopped.column],
    "the ship stops when the fingers lift");

  // Nothing scrolled or zoomed; sideways, the controls go to the sides of the picture.
  assert.deepEqual(await page.evaluate(() => [window.scrollY, window.visualViewport.scale]), [0, 1]);
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForTimeout(100);
  const wide = await page.locator("#screen").boundingBox();
  const pad = await page.locator("#pad-move").boundingBox();
  const fireBox = await page.locator("#fire").boundingBox();
  assert.ok(pad.x + pad.width <= wide.x, "the ship's pad at the left of the picture");
  assert.ok(fireBox.x >= wide.x + wide.width, "Fire at the right of the picture");
  assert.ok(wide.y + wide.height <= 390 && fireBox.y + fireBox.height <= 390, "all on the screen");
  assert.deepEqual(problems, []);
  await page.close();
});

test("a desktop without a touch screen shows no touch controls", async () => {
  const { page, problems } = await openPage(browser, `${site.url}?seed=7`);
  assert.equal(await page.isVisible("#touch"), false);
  assert.equal(await page.isVisible("#fire"), false);
  assert.deepEqual(problems, []);
  await page.close();
});

// Gamepads of the standard mapping, as navigator.getGamepads reports them; the test sets their
// buttons and axes.
function mockGamepads() {
  window.testPads = [null, null, null, null];
  window.setTestPad = (index, pressed, axes) => {
    if (pressed === null) {
      window.testPads[index] = null;
      return;
    }
    const buttons = [];
    for (let b = 0; b < 17; b++) {
      const down = pressed.includes(b);
      buttons.push({ pressed: down, touched: down, value: down ? 1 : 0 });
    }
    window.testPads[index] = {
      index, id: `test pad ${index}`, connected: true, mapping: "standard",
      buttons, axes: axes || [0, 0, 0, 0], timestamp: performance.now(),
    };
  };
  window.setTestPad(0, []);
  Object.defineProperty(Navigator.prototype, "getGamepads", {
    configurable: true,
    value: () => window.testPads.slice(),
  });
}

test("gamepads: Y answers, A goes on, the right shoulder chooses the level Start begins, sticks move", async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 800 } });
  await context.addInitScript(mockGamepads);
  const page = await context.newPage();
  const problems = [];
  page.on("console", (m) => ["error", "warning"].includes(m.type()) && problems.push(m.text()));
  page.on("pageerror", (e) => problems.push(e.message));
  await page.goto(`${site.url}?seed=7`);
  await page.waitForFunction(() => window.formation && window.formation.ready);
  const pad = (index, pressed, axes) =>
    page.evaluate(([i, p, a]) => window.setTestPad(i, p, a), [index, pressed, axes]);
  const tapButton = async (button) => {
    await pad(0, [button]);
    await page.waitForTimeout(80);
    await pad(0, []);
  };

  await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the question");
  await tapButton(3);
  await waitFor(page, () => window.formation.colourMonitor(), null, "Y: yes, a colour monitor");
  await tapButton(0);
  await waitEmulated(page, 400);
  await tapButton(0);
  await waitEmulated(page, 600);
  // The right shoulder's first press chooses level 1, shown on the page; Start begins it.
  await tapButton(5);
  await waitFor(page, () => document.querySelector("#status").textContent.includes("level 1"),
    null, "the level shown");
  await tapButton(9);
  await waitFor(page, () => (window.formation.state().objects[0].flags & 1) !== 0, null,
    "the ship to enter");
  assert.deepEqual((await page.evaluate(() => window.formation.state())).skill, SKILL_LEVEL_1);

  // The stick past half way moves the ship; inside the dead zone it does not.
  await pad(0, [], [-0.9, 0.1, 0, 0]);
  await waitEmulated(page, 200);
  const [a0, a1] = await columnsOver(page, 400);
  assert.ok(a1 < a0, `the stick moves the ship left: ${a0} -> ${a1}`);
  // Below 3/8 of its travel the stick lets go, as the window's does.
  await pad(0, [], [-0.3, 0.3, 0, 0]);
  await waitEmulated(page, 100);
  const [b0, b1] = await columnsOver(page, 400);
  assert.equal(b1, b0, "inside the dead zone the ship stays");

  // Two pads hold Right together: it stays down while either holds it, and a pad unplugged
  // with its stick over lets go at once.
  await pad(0, [15]);
  await pad(1, [], [0.9, 0, 0, 0]);
  await waitEmulated(page, 200);
  await pad(0, []);
  await waitEmulated(page, 100);
  const [c0, c1] = await columnsOver(page, 400);
  assert.ok(c1 > c0, `the second pad still holds Right: ${c0} -> ${c1}`);
  await pad(1, null);
  await waitEmulated(page, 100);
  const [d0, d1] = await columnsOver(page, 400);
  assert.equal(d1, d0, "the unplugged pad's Right is let go");

  // Back ends the game; past the intro, the right shoulder's next press is 2.
  await tapButton(8);
  await waitEmulated(page, 1500);
  await tapButton(0);
  await waitEmulated(page, 600);
  const counter = await page.evaluate(() => window.formation.state().variables.game_counter);
  await tapButton(5);
  await tapButton(9);
  await waitFor(page, (n) => window.formation.state().variables.game_counter > n, counter,
    "the next game");
  assert.deepEqual((await page.evaluate(() => window.formation.state())).skill, SKILL_LEVEL_2);
  assert.deepEqual(problems, []);
  await context.close();
});
