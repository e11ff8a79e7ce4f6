// Sharing a game from the page: the run the page records, carried whole in a link's fragment and
// replayed from it to the state the native headless run of the same recording reaches; saved as
// a file that the native program verifies; and a damaged fragment refused as any recording is.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import {
  NATIVE,
  hexBytes,
  launchBrowser,
  openPage,
  pressKey,
  serveSite,
  snapshot,
  waitFor,
} from "./support.mjs";

const haveNative = existsSync(NATIVE);
const dir = mkdtempSync(join(tmpdir(), "formation-share-"));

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

function nativeDump(recordingPath, tick) {
  const dump = join(dir, `dump-${tick}.json`);
  execFileSync(NATIVE, ["--headless", "--input", recordingPath, "--ticks", String(tick), "--dump",
    dump]);
  return JSON.parse(readFileSync(dump, "utf8"));
}

// A game played with the page's keys, as a player plays it: colour, start at level 3, moves
// and shots. Returns the page, once the game has run past `tick`.
async function playOnPage(tick) {
  const opened = await openPage(browser, site.url);
  const { page } = opened;
  await waitFor(page, () => window.formation.tick() > 200, null, "the question");
  await pressKey(page, "KeyY");
  await waitFor(page, () => window.formation.tick() > 1400, null, "the title");
  await pressKey(page, "Space");
  await page.waitForTimeout(300);
  await pressKey(page, "Digit3");
  await pressKey(page, "Enter");
  await pressKey(page, "ArrowLeft", 400);
  await pressKey(page, "Space");
  await pressKey(page, "ArrowRight", 200);
  await pressKey(page, "Space");
  await waitFor(page, (t) => window.formation.tick() > t, tick, "the game to go on", 30000);
  return opened;
}

test("a link carries the page's recording whole: replayed, it reaches the native run's state", async (t) => {
  if (!haveNative) return t.skip(`no native binary at ${NATIVE}`);
  const { page, problems } = await playOnPage(5000);
  const text = await page.evaluate(() => window.formation.recording());
  assert.match(text, /^recording formation /m, "the recording names its build");
  assert.match(text, /^\d+ down Y$/m, "the keys the player pressed are recorded");
  const stop = Number(text.match(/^stop (\d+)$/m)[1]);
  const link = await page.evaluate((r) => window.formationShare.linkFor(r), text);
  assert.match(link, /^http:\/\/127\.0\.0\.1:\d+\/#rec=[A-Za-z0-9_-]+$/);
  await page.close();
  assert.deepEqual(problems, []);

  // The native program reads the recording as the page wrote it.
  const file = join(dir, "played.formation");
  writeFileSync(file, text);
  execFileSync(NATIVE, ["--verify", file], { encoding: "utf8" });
  const expected = nativeDump(file, stop);

  // A fresh page that has only the link: it watches the game and holds at its end.
  const watcher = await openPage(browser, link);
  assert.equal(await watcher.page.evaluate(() => window.formation.watching), true);
  await pressKey(watcher.page, "End");
  await waitFor(watcher.page, (s) => window.formation.tick() === s &&
    / \/ /.test(window.formation.replayText()), stop, "the end of the linked game", 30000);
  const s = await snapshot(watcher.page);
  assert.equal(s.state.cycles, expected.cycles, "the cycles");
  const video = hexBytes(expected.video);
  assert.deepEqual(s.video, video, "the video memory");
  for (const group of ["state", "variables", "skill", "objects"]) {
    assert.deepEqual(s.state[group], expected[group], `${group} differ`);
  }
  // Watching records nothing, and the watched game is the one passed on again.
  assert.equal(await watcher.page.evaluate(() => window.formation.recording()), "");
  assert.equal(await watcher.page.evaluate(() => window.formationWatched()),
    await watcher.page.evaluate((r) => window.formationShare.compact(r), text));
  await watcher.page.close();
  assert.deepEqual(watcher.problems, []);
});

test("\"save the recording\" downloads a file the native program verifies", async (t) => {
  if (!haveNative) return t.skip(`no native binary at ${NATIVE}`);
  const { page, problems } = await playOnPage(4000);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#save-recording")]);
  assert.match(download.suggestedFilename(), /^\d{4}-\d\d-\d\dT\d\d-\d\d-\d\dZ\.formation$/);
  const file = join(dir, download.suggestedFilename());
  await download.saveAs(file);
  const saved = readFileSync(file, "utf8");
  assert.match(saved, /^\d+ down Y$/m);
  const report = execFileSync(NATIVE, ["--verify", file], { encoding: "utf8" });
  assert.match(report, /after \d+ ticks/);
  await page.close();
  assert.deepEqual(problems, []);
});

test("a damaged link is refused by its line, or by what is wrong with its text", async () => {
  const { page } = await openPage(browser, site.url);
  // The page's own first lines (its build, its seed), then a key let go before it was pressed.
  const head = (await page.evaluate(() => window.formation.recording())).split("\n").slice(0, 3);
  const damaged = [...head, "300 down Y", "100 up Y", "stop 500", ""].join("\n");
  const backwards = await page.evaluate((r) => window.formationShare.linkFor(r), damaged);
  // Cut short by a whole number of base64 groups, so that only the compressed stream is at fault.
  const payload = backwards.slice(backwards.indexOf("#rec=") + 5);
  const cut = backwards.slice(0, backwards.indexOf("#rec=") + 5) +
    payload.slice(0, Math.floor((payload.length - 8) / 4) * 4);
  await page.close();
  const cases = [
    { what: "a tick that goes back", link: backwards, error: /the recording of the link, line 4: tick 100 goes back before tick 300 of line 3/ },
    { what: "not base64url", link: site.url + "#rec=ab$cd", error: /cannot be read: its text is not base64url/ },
    { what: "cut short", link: cut, error: /cannot be read: it does not decompress/ },
  ];
  for (const c of cases) {
    const opened = await browser.newPage();
    const errors = [];
    opened.on("console", (m) => {
      if (m.type() === "error") errors.push(m.text());
    });
    await opened.goto(c.link);
    await waitFor(opened, () => document.getElementById("status").classList.contains("error"),
      null, `the refusal of ${c.what}`);
    const status = await opened.textContent("#status");
    assert.match(status, c.error, c.what);
    assert.ok(errors.length > 0, `${c.what}: the refusal is on the console too`);
    await opened.close();
  }
});
