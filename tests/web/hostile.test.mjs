// What the page is given from outside, tried as a hostile user would: it refuses what the native
// reader refuses, with the same message; a recording over the cap is refused by its size before
// it is fetched whole; the initials' rule is the program's own.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { NATIVE, launchBrowser, openPage, serveSite, waitFor } from "./support.mjs";

const haveNative = existsSync(NATIVE);
const dir = mkdtempSync(join(tmpdir(), "formation-hostile-"));
let site;
let browser;
let recording = "";
// Answers beside the site: a recording that claims 40 MB and never ends.
let other;
let otherUrl;

before(async () => {
  if (haveNative) {
    const rec = join(dir, "plain.rec");
    execFileSync(NATIVE, ["--headless", "--ticks", "600", "--record", rec]);
    recording = execFileSync("cat", [rec], { encoding: "utf8" });
  }
  // The NUL sits on the line after the seed.
  const withNul = recording.replace(/^(seed \d+\n)/m, "$1100 tap Enter\u0000junk\n");
  // Larger than the program's first 16 MB of memory holds with its copies: it must grow.
  const padded = recording.replace(/^(seed \d+\n)/m,
    `$1${"# a comment of padding, as long as a line of a long recording\n".repeat(200000)}`);
  site = await serveSite(undefined, { "/nul.rec": withNul, "/padded.rec": padded });
  writeFileSync(join(dir, "nul.rec"), withNul);
  other = createServer((request, response) => {
    response.writeHead(200, { "Content-Type": "text/plain", "Content-Length": String(40 << 20),
      "Access-Control-Allow-Origin": "*" });
    response.write("recording formation ");  // and nothing more, ever
  });
  await new Promise((ready) => other.listen(0, "127.0.0.1", ready));
  otherUrl = `http://127.0.0.1:${other.address().port}/huge.rec`;
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
  if (other) {
    other.closeAllConnections();
    await new Promise((r) => other.close(r));
  }
});

async function errorShown(page) {
  await waitFor(page, () => document.getElementById("status").classList.contains("error"), null,
    "the message");
  return page.textContent("#status");
}

test("a recording or ?input= with a NUL is refused as the native reader refuses it", async (t) => {
  if (!haveNative) return t.skip(`no native binary at ${NATIVE}`);
  const native = spawnSync(NATIVE, ["--verify", join(dir, "nul.rec")], { encoding: "utf8" });
  assert.equal(native.status, 2);
  const said = "line 4: a NUL byte (\\x00): not a text file";
  assert.ok(native.stderr.includes(said), native.stderr);
  const page = await browser.newPage();
  for (const url of [`${site.url}?replay=nul.rec`,
    `${site.url}?input=${encodeURIComponent("seed 1\n\n\n10 tap Enter\u0000junk\n")}`]) {
    await page.goto(url);
    const status = await errorShown(page);
    assert.ok(status.includes(said), `${url}: ${status}`);
    assert.equal(await page.evaluate(() => window.formation.tick()), 0, "nothing ran");
    assert.equal(await page.textContent("#replay"), "", "one status at a time");
  }
  await page.close();
});

test("a recording of 12 MB plays: the program's memory grows for it", async (t) => {
  if (!haveNative) return t.skip(`no native binary at ${NATIVE}`);
  const { page, problems } = await openPage(browser, `${site.url}?replay=padded.rec`);
  await waitFor(page, () => window.formation.tick() > 300, null, "the replay to run");
  assert.deepEqual(problems, []);
  await page.close();
});

test("a recording over the cap is refused by its size before it is fetched whole", async () => {
  const page = await browser.newPage();
  await page.goto(`${site.url}?replay=${encodeURIComponent(otherUrl)}`);
  const status = await errorShown(page);
  assert.match(status, /huge\.rec: larger than 32 MB/);
  // One status at a time: the loading line is gone.
  assert.equal(await page.textContent("#replay"), "");
  assert.equal(await page.evaluate(() => window.formation.ready), false, "the program never ran");
  await page.close();
});

test("initials the entry can store, DEL (Ctrl+Backspace) too, are read back as kept", async () => {
  const { page, problems } = await openPage(browser, site.url);
  await page.evaluate(() => {
    window.localStorage.clear();
    window.localStorage.setItem("formation.scores",
      JSON.stringify({ version: 1, high_score: 10, initials: "A\u007fC" }));
  });
  await page.goto(site.url);
  await page.waitForFunction(() => window.formation && window.formation.ready);
  await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the first frame");
  const v = await page.evaluate(() => window.formation.state().variables);
  assert.deepEqual([v.high_score, v.initials], [10, "A\u007fC"]);
  assert.equal(await page.isVisible("#notice"), false, "nothing called damaged");
  assert.deepEqual(problems, []);
  await page.close();
});
