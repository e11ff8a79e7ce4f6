// The page as a phone, a touch laptop and a keyboard player get it: the layout by the pointer,
// full screen with the touch pad and a way out, every control reachable by Tab, the picture at
// device pixels in the window's sharp scaling, a tap on the picture as a key, and the volume.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { launchBrowser, openPage, pressKey, serveSite, waitFor } from "./support.mjs";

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
const PHONE_SIDEWAYS = { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true };

// A touch laptop: a touchpad or a mouse is the main pointer, and the screen can be touched too.
async function touchLaptop(viewport = { width: 1366, height: 768 }) {
  const context = await browser.newContext({ viewport, hasTouch: true });
  await context.addInitScript(() => {
    const real = window.matchMedia.bind(window);
    const answers = { "(pointer: coarse)": false, "(any-pointer: coarse)": true };
    window.matchMedia = (query) =>
      Object.hasOwn(answers, query) ? { matches: answers[query], media: query } : real(query);
    Object.defineProperty(Navigator.prototype, "maxTouchPoints", { get: () => 10 });
  });
  return context;
}

async function open(context, url = site.url) {
  const page = await context.newPage();
  const problems = [];
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warning") problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => problems.push(`exception: ${e.message}`));
  await page.goto(url);
  await page.waitForFunction(() => window.formation && window.formation.ready);
  await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the first frame");
  return { page, problems };
}

// Where each of `selectors` is, in page coordinates (scrolled as far as it goes), and whether
// the top element at its middle is itself (nothing covers it).
function placed(page, selectors) {
  return page.evaluate((list) => {
    const out = {};
    for (const selector of list) {
      const e = document.querySelector(selector);
      const r = e.getBoundingClientRect();
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      const top = document.elementFromPoint(x, y);
      out[selector] = {
        left: r.left + window.scrollX, top: r.top + window.scrollY, right: r.right + window.scrollX,
        bottom: r.bottom + window.scrollY, width: r.width, height: r.height,
        onTop: top !== null && (top === e || e.contains(top)),
      };
    }
    return out;
  }, selectors);
}

test("a phone in full screen keeps the picture, the touch pad and a way out, upright and sideways", async () => {
  for (const profile of [PHONE, PHONE_SIDEWAYS]) {
    const { width, height } = profile.viewport;
    const { page, problems } = await openPage(browser, `${site.url}?seed=7`, profile);
    await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the first frame");
    // A synthetic tap can be lost while the page's one thread runs the game on a busy machine:
    // a player taps again, and so does the test, three times at most.
    for (let attempt = 1; ; attempt++) {
      await page.tap("#fullscreen");
      const full = await page.waitForFunction(
        () => document.fullscreenElement === document.documentElement, null, { timeout: 5000 })
        .then(() => true, () => false);
      if (full) break;
      assert.ok(attempt < 3, `${width} x ${height}: three taps on Full screen, and no full screen`);
    }
    await page.waitForTimeout(100);
    const at = await placed(page, ["#screen", "#fire", "#pad-move", "#fullscreen"]);
    for (const [selector, box] of Object.entries(at)) {
      assert.ok(box.width > 0 && box.onTop, `${width} x ${height}: ${selector} shown, uncovered`);
      assert.ok(box.right <= width && box.bottom <= height,
        `${width} x ${height}: ${selector} on the screen: ${JSON.stringify(box)}`);
    }
    assert.equal(await page.textContent("#fullscreen"), "Leave full screen");
    // The pad still plays: Y answers the monitor question.
    await page.tap('[data-keys="KeyY"]');
    await waitFor(page, () => window.formation.colourMonitor(), null, "the answer Y");
    await page.tap("#fullscreen");
    await waitFor(page, () => document.fullscreenElement === null &&
      document.getElementById("fullscreen").textContent === "Full screen", null, "full screen left");
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test("a desktop in full screen says which key leaves it, by whether Esc can be the game's", async () => {
  for (const lock of [true, false]) {
    const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
    if (!lock) await context.addInitScript(() => { delete Navigator.prototype.keyboard; });
    const { page, problems } = await open(context);
    await page.click("#fullscreen");
    await waitFor(page, () => !document.getElementById("fullscreen-hint").hidden, null, "the hint");
    const hint = lock ? /^Hold Esc to leave full screen/ : /^Esc leaves full screen/;
    await waitFor(page, (h) => new RegExp(h).test(document.getElementById("fullscreen-hint")
      .textContent), hint.source, `the hint ${hint}`);
    const at = await placed(page, ["#screen", "#fullscreen"]);
    assert.ok(at["#fullscreen"].onTop && at["#fullscreen"].bottom <= 768, "the way out is shown");
    assert.ok(at["#screen"].bottom <= 768);
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test("the layout follows the main pointer: a touch laptop gets the desktop page and can show the pad", async () => {
  const context = await touchLaptop();
  const { page, problems } = await open(context);
  assert.equal(await page.isVisible("#touch"), false, "no touch pad at first");
  assert.ok(await page.isVisible("#keys"), "the keys' help is shown");
  assert.ok(await page.isVisible("#open") && await page.isVisible("#fullscreen"));
  await page.click("#show-pad");
  assert.ok(await page.isVisible("#fire"), "the button shows the pad");
  assert.equal(await page.getAttribute("#show-pad", "aria-pressed"), "true");
  // The pad's Y answers the monitor question, as on a phone.
  await page.tap('[data-keys="KeyY"]');
  await waitFor(page, () => window.formation.colourMonitor(), null, "the answer Y");
  await page.click("#show-pad");
  assert.equal(await page.isVisible("#touch"), false, "and hides it again");
  assert.deepEqual(problems, []);
  await context.close();

  // A desktop with no touch screen has no such button.
  const plain = await openPage(browser, site.url, { viewport: { width: 1366, height: 768 } });
  assert.equal(await plain.page.isVisible("#show-pad"), false);
  await plain.page.close();
});

test("every part of the page fits the width and can be scrolled to, on phones and desktops", async () => {
  const cases = [
    { what: "a phone upright", profile: PHONE },
    { what: "a phone sideways", profile: PHONE_SIDEWAYS },
    { what: "a laptop", profile: { viewport: { width: 1366, height: 768 } } },
    { what: "a desktop", profile: { viewport: { width: 1920, height: 1080 } } },
  ];
  const parts = ["#screen", "#status", "#open", "#volume", "#mute", "#fullscreen"];
  for (const { what, profile } of cases) {
    const { width, height } = profile.viewport;
    const { page, problems } = await openPage(browser, site.url, profile);
    const coarse = profile.hasTouch === true;
    const list = coarse ? [...parts, "#fire", "#pad-move", "#pad-menu", "#pad-level"]
      : [...parts, "#keys"];
    const at = await placed(page, list);
    const extent = await page.evaluate(() =>
      [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
    assert.ok(extent[0] <= width, `${what}: nothing wider than the screen (${extent[0]})`);
    for (const [selector, box] of Object.entries(at)) {
      assert.ok(box.width > 0 && box.height > 0, `${what}: ${selector} shown`);
      assert.ok(box.left >= 0 && box.right <= width, `${what}: ${selector} within the width`);
      assert.ok(box.bottom <= extent[1], `${what}: ${selector} within the page`);
    }
    // The picture and the bar below it on the first screen, before any scrolling.
    assert.ok(at["#screen"].bottom <= height && at["#fullscreen"].bottom <= height,
      `${what}: the picture and its bar fit the screen: ${JSON.stringify(at["#fullscreen"])}`);
    // The page scrolls when it is longer than the screen.
    if (extent[1] > height) {
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      assert.ok(await page.evaluate(() => window.scrollY) > 0, `${what}: the page scrolls`);
    }
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test("Tab reaches every control, each named and visibly focused; a focused control keeps its keys", async () => {
  const context = await touchLaptop();
  const { page, problems } = await open(context);
  const seen = [];
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press("Tab");
    const focused = await page.evaluate(() => {
      const e = document.activeElement;
      if (e === document.body) return null;
      const style = getComputedStyle(e);
      const name = e.getAttribute("aria-label") || e.textContent.trim();
      return { id: e.id, name, outline: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2 };
    });
    // Past the last control, Tab leaves the page, and comes back to the first.
    if (focused === null) continue;
    if (seen.length > 0 && focused.id === seen[0].id) break;
    seen.push(focused);
  }
  const ids = seen.map((f) => f.id);
  for (const id of ["screen", "show-pad", "open", "volume", "mute", "fullscreen"]) {
    assert.ok(ids.includes(id), `Tab reaches #${id}: ${ids.join(", ")}`);
  }
  for (const f of seen) {
    assert.ok(f.name.length > 0, `#${f.id} has a name`);
    assert.ok(f.outline, `#${f.id} shows its focus`);
  }
  // Tab is the page's: the PC never sees it.
  assert.equal(await page.evaluate(() => window.formation.colourMonitor()), false);

  // Enter on the focused Mute is the button's, not the game's; Y still answers the game.
  await page.focus("#mute");
  await page.keyboard.press("Enter");
  assert.equal(await page.textContent("#mute"), "Unmute");
  assert.equal(await page.evaluate(() => window.formationVolume.level()), 0);
  await pressKey(page, "KeyY");
  await waitFor(page, () => window.formation.colourMonitor(), null, "the answer Y");
  // Esc hands the keys back to the game, and is not the game's.
  await page.keyboard.press("Escape");
  assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
  assert.deepEqual(problems, []);
  await context.close();
});

// The window's sharp scaling of one axis: for each of `dest` pixels, the source pixel it shows
// and the share (of 256) of the next one blended in.
function sharpAxis(source, dest) {
  const steps = [];
  for (let i = 0; i < dest; i++) {
    const begin = i * source;
    const end = begin + source;
    let index = Math.floor(begin / dest);
    const seam = (index + 1) * dest;
    let weight = 0;
    if (seam < end && index + 1 < source) {
      weight = Math.floor((Math.min(end - seam, source) * 256 + Math.floor(source / 2)) / source);
    }
    if (weight >= 256) {
      index++;
      weight = 0;
    }
    steps.push({ index, weight });
  }
  return steps;
}

// By the program, and by the graphics card (here a software one, which the page would not
// choose by itself).
for (const scaler of ["program", "gl"]) {
test(`at 1366 x 768 the picture is drawn at device pixels, every scan line as high to one blended row (${scaler})`, async () => {
  const { page, problems } = await openPage(browser, `${site.url}?scaler=${scaler}`,
    { viewport: { width: 1366, height: 768 } });
  await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the first frame");
  await page.waitForTimeout(300);
  const got = await page.evaluate(() => {
    const screen = document.getElementById("screen");
    const box = screen.getBoundingClientRect();
    const copy = document.createElement("canvas");
    copy.width = screen.width;
    copy.height = screen.height;
    const c = copy.getContext("2d", { willReadFrequently: true });
    c.drawImage(screen, 0, 0);
    return {
      width: screen.width, height: screen.height, cssWidth: box.width, cssHeight: box.height,
      pixels: Array.from(c.getImageData(0, 0, copy.width, copy.height).data),
    };
  });
  // One canvas pixel to a pixel of the screen: no scaling by the browser.
  assert.equal(got.width, Math.round(got.cssWidth));
  assert.equal(got.height, Math.round(got.cssHeight));
  assert.ok(got.height > 600, `the picture is ${got.width} x ${got.height}`);

  // Each scan line: the rows that show it alone, between at most one blended row at each edge,
  // read from the canvas down one column of the question's text. A line of the text differs from
  // the one above; every line gets the same number of whole rows to one.
  const rows = sharpAxis(200, got.height);
  const perLine = new Map();
  for (const step of rows) {
    if (step.weight === 0) perLine.set(step.index, (perLine.get(step.index) ?? 0) + 1);
  }
  const counts = new Set(perLine.values());
  const k = got.height / 200;
  for (const n of counts) assert.ok(n === Math.floor(k) || n === Math.floor(k) - 1 || n === Math.ceil(k));
  for (let i = 1; i < rows.length; i++) {
    if (rows[i].weight > 0) assert.equal(rows[i - 1].weight, 0, "never two blended rows together");
  }
  // The canvas is that picture: each row of it is the scan line the table says, or the blend.
  const columns = sharpAxis(320, got.width);
  const video = await page.evaluate(() => Array.from(window.formation.video()));
  const mode = await page.evaluate(() => [window.formation.modeControl(), window.formation.colourSelect()]);
  const { expectedPicture } = await import("./support.mjs");
  const source = expectedPicture(Uint8Array.from(video), mode[0], mode[1]);
  const at = (x, y, ch) => source[(y * 320 + x) * 4 + ch];
  const scaled = (x, y, ch) => {
    const c = columns[x];
    const r = rows[y];
    const across = (sy) => {
      const p = at(c.index, sy, ch);
      if (c.weight === 0) return p;
      const q = at(c.index + 1, sy, ch);
      return p === q ? p : ((p * (256 - c.weight) + q * c.weight) >> 8);
    };
    const a = across(r.index);
    if (r.weight === 0) return a;
    const b = across(r.index + 1);
    return a === b ? a : ((a * (256 - r.weight) + b * r.weight) >> 8);
  };
  let wrong = 0;
  for (let y = 0; y < got.height; y++) {
    for (let x = 0; x < got.width; x++) {
      for (let ch = 0; ch < 3; ch++) {
        if (got.pixels[(y * got.width + x) * 4 + ch] !== scaled(x, y, ch)) wrong++;
      }
    }
  }
  assert.equal(wrong, 0, "the canvas is the sharp-scaled picture");
  assert.deepEqual(problems, []);
  await page.close();
});
}

test("a tap on the picture is a key where the game waits for any key", async () => {
  const { page, problems } = await openPage(browser, `${site.url}?seed=7`, PHONE);
  await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the first frame");
  await page.tap('[data-keys="KeyY"]');
  await waitFor(page, () => window.formation.colourMonitor(), null, "the answer Y");
  // The title waits for a key: nothing draws a random number there.
  await page.waitForTimeout(500);
  const random = await page.evaluate(() => window.formation.state().variables.random_state);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.formation.state().variables.random_state), random,
    "the title waits");
  await page.tap("#screen");
  await waitFor(page, (r) => window.formation.state().variables.random_state !== r, random,
    "the intro after the title", 5000);
  assert.deepEqual(problems, []);
  await page.close();
});

test("the volume and mute are kept for the next visit; a gamepad alone is told how to start the sound", async () => {
  const { page, problems } = await openPage(browser, site.url);
  await page.locator("#volume").fill("40");
  await page.click("#mute");
  assert.equal(await page.evaluate(() => window.formationVolume.level()), 0);
  await page.reload();
  await page.waitForFunction(() => window.formation && window.formation.ready);
  assert.equal(await page.inputValue("#volume"), "40");
  assert.equal(await page.textContent("#mute"), "Unmute");
  await page.click("#mute");
  assert.equal(await page.evaluate(() => window.formationVolume.level()), 0.4);

  // A damaged entry is said, put aside as it was, and the sound starts at full volume.
  const DAMAGED = [
    { text: "{\"volume\":", says: /not JSON/ },
    { text: "[40]", says: /not a volume entry/ },
    { text: "{\"volume\":40,\"muted\":false,\"bass\":1}", says: /field "bass"/ },
    { text: "{\"volume\":400,\"muted\":false}", says: /its volume .* not 400/ },
    { text: "{\"volume\":40.5,\"muted\":false}", says: /its volume .* not 40\.5/ },
    { text: "{\"volume\":40,\"muted\":\"yes\"}", says: /its muted .* not "yes"/ },
  ];
  for (const { text, says } of DAMAGED) {
    await page.evaluate((t) => {
      window.localStorage.clear();
      window.localStorage.setItem("formation.volume", t);
    }, text);
    await page.reload();
    await page.waitForFunction(() => window.formation && window.formation.ready);
    const notice = await page.textContent("#notice");
    assert.match(notice, /"formation.volume" is damaged/, text);
    assert.match(notice, says, text);
    assert.equal(await page.inputValue("#volume"), "100", `${text}: full volume`);
    assert.equal(await page.textContent("#mute"), "Mute", `${text}: not muted`);
    const aside = await page.evaluate(() => Object.keys(window.localStorage).filter((k) =>
      k.startsWith("formation.volume.damaged-")).map((k) => window.localStorage.getItem(k)));
    assert.deepEqual(aside, [text], `${text}: kept aside as it was`);
  }
  assert.ok(problems.every((p) => /formation.volume/.test(p)), problems.join("; "));
  await page.close();

  // No key, click or tap yet: a gamepad's button cannot start the sound, and the page says so.
  const context = await browser.newContext({ viewport: { width: 1024, height: 800 } });
  await context.addInitScript(() => {
    const buttons = Array.from({ length: 17 }, (_, b) => ({ pressed: b === 0, touched: b === 0, value: b === 0 ? 1 : 0 }));
    const pad = { index: 0, id: "test pad", connected: true, mapping: "standard", buttons, axes: [0, 0, 0, 0], timestamp: 0 };
    Object.defineProperty(Navigator.prototype, "getGamepads", { configurable: true, value: () => [pad] });
  });
  const padPage = await context.newPage();
  await padPage.goto(site.url);
  await waitFor(padPage, () => !document.getElementById("sound-note").hidden, null, "the note");
  assert.match(await padPage.textContent("#sound-note"), /a key, a click or a tap/);
  await pressKey(padPage, "KeyY");
  await waitFor(padPage, () => document.getElementById("sound-note").hidden, null, "the note gone");
  await context.close();
});
