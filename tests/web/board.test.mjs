// The score board on the page: a real formation-board on 127.0.0.1 (SQLite in a temporary
// folder) holding a game it re-played, shown when the page's settings name the board; without
// one the page asks nothing of any other address.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, test } from "node:test";

import { NATIVE, ROOT, launchBrowser, openPage, serveSite, waitFor } from "./support.mjs";

const BOARD_BIN = process.env.FORMATION_BOARD_BIN || join(ROOT, "build/formation-board");

let site;
let browser;
let folder;
let board;
let boardUrl;

async function until(what, check, limitMs = 60000) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 20));
  }
}

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "formation_page_board_"));
  board = spawn(BOARD_BIN, ["serve", "--db", "sqlite:" + join(folder, "board.db"), "--listen",
    "127.0.0.1:0"], { stdio: ["ignore", "pipe", "ignore"] });
  const lines = createInterface({ input: board.stdout });
  boardUrl = await new Promise((resolve, reject) => {
    lines.once("line", (line) => {
      const found = /listening on (\S+)/.exec(line);
      if (found) resolve(found[1]);
      else reject(new Error("the board did not start: " + line));
    });
  });
  // A game a player played at level 1: 225 points, the initials ACD.
  const recording = join(folder, "played.rec");
  execFileSync(NATIVE, ["--headless", "--input", join(ROOT, "tests/golden/highscore.txt"),
    "--ticks", "12000", "--record", recording]);
  const answer = await fetch(boardUrl + "/api/games", {
    method: "POST", body: readFileSync(recording),
  });
  assert.equal(answer.status, 202);
  const { id } = await answer.json();
  await until("the game re-played", async () =>
    (await (await fetch(`${boardUrl}/api/games/${id}`)).json()).status === "verified");
  site = await serveSite();
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
  if (board) board.kill();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test("the board a ?board= names is shown, level by level", async () => {
  const { page, problems } = await openPage(browser, `${site.url}?board=${encodeURIComponent(boardUrl)}`);
  await waitFor(page, () => window.formationBoard.shown === 1, null, "the board's entry");
  assert.equal(await page.locator("#board").isVisible(), true);
  assert.deepEqual(await page.locator("#board-entries li").allTextContents(), ["ACD 225"]);
  await page.selectOption("#board-level", "2");
  await waitFor(page, () => document.getElementById("board-note").textContent !== "", null,
    "level 2's answer");
  assert.equal(await page.locator("#board-entries li").count(), 0);
  assert.match(await page.locator("#board-note").textContent(), /No verified game/);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a board address that would send in the clear or with credentials is refused", async () => {
  const cases = [
    ["http://example.com", /must be https/],
    [boardUrl.replace("http://", "http://ann:pw@"), /user or a password/],
    ["not a url", /is not a URL/],
  ];
  for (const [address, said] of cases) {
    const asked = [];
    const context = await browser.newContext();
    context.on("request", (request) => asked.push(request.url()));
    const page = await context.newPage();
    await page.goto(`${site.url}?board=${encodeURIComponent(address)}`);
    await page.waitForFunction(() => window.formation && window.formation.ready);
    await waitFor(page, () => window.formationBoard.error !== "", null, "the refusal");
    assert.match(await page.locator("#board-note").textContent(), said);
    assert.deepEqual(asked.filter((url) => !url.startsWith(site.url)), [], address);
    await context.close();
  }
});

test("without a board the page shows none and asks no other address", async () => {
  const asked = [];
  const context = await browser.newContext();
  context.on("request", (request) => asked.push(request.url()));
  const page = await context.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => window.formation && window.formation.ready);
  assert.equal(await page.locator("#board").isVisible(), false);
  assert.equal(await page.evaluate(() => window.formationBoard.board), "");
  assert.deepEqual(asked.filter((url) => !url.startsWith(site.url)), []);
  await context.close();
});
