// Installable and offline: the manifest and its icons, the service worker that keeps this
// build's files after one visit and serves them with no server, and a new build that takes the
// old one's place at the next visit.
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { SITE, launchBrowser, serveSite, waitFor } from "./support.mjs";

let browser;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
});

async function visit(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.formation && window.formation.ready);
  await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the first frame");
  return page;
}

test("the manifest names the game and its icons, drawn from the game's art", async () => {
  const manifest = JSON.parse(readFileSync(join(SITE, "formation.webmanifest"), "utf8"));
  assert.equal(manifest.name, "formation");
  assert.ok(manifest.start_url && manifest.display && manifest.background_color);
  for (const icon of manifest.icons) {
    const png = readFileSync(join(SITE, icon.src));
    assert.deepEqual([...png.subarray(1, 4)], [0x50, 0x4e, 0x47], `${icon.src} is a PNG`);
    const size = png.readUInt32BE(16);
    assert.equal(`${size}x${png.readUInt32BE(20)}`, icon.sizes, `${icon.src} is as large as said`);
  }
  assert.ok(manifest.icons.some((i) => i.sizes === "512x512"), "an icon for a splash screen");
});

test("after one visit the page plays offline; a new build replaces the old at the next visit", async () => {
  // A copy of the site, so that the test can make a new build of it.
  const root = mkdtempSync(join(tmpdir(), "formation-site-"));
  cpSync(SITE, root, { recursive: true });
  // The same port each time the server comes back, so that it is the same origin.
  let site = await serveSite(root);
  const { port } = new URL(site.url);
  const context = await browser.newContext({ viewport: { width: 1024, height: 800 } });
  try {
    let page = await visit(context, site.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await waitFor(page, () => navigator.serviceWorker.controller !== null, null, "the worker");
    const kept = await page.evaluate(async () => {
      const names = await caches.keys();
      const cache = await caches.open(names[0]);
      return { names, files: (await cache.keys()).map((r) => new URL(r.url).pathname) };
    });
    assert.equal(kept.names.length, 1);
    for (const file of ["/", "/formation.wasm", "/formation.js", "/page.js", "/formation.css"]) {
      assert.ok(kept.files.includes(file), `${file} is kept`);
    }

    // No server at all: everything comes from the worker, and the game runs.
    await site.close();
    await page.reload();
    await page.waitForFunction(() => window.formation && window.formation.ready);
    await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the first frame offline");
    const offline = await page.evaluate(() => performance.getEntriesByType("resource")
      .filter((e) => !e.name.startsWith("data:")).map((e) => e.name));
    assert.ok(offline.some((n) => n.endsWith("formation.wasm")), "the program came from the worker");
    await page.close();

    // A new build: its worker and a changed page. At the next visit the page is the new one.
    const worker = join(root, "service-worker.js");
    writeFileSync(worker, readFileSync(worker, "utf8").replace(/const VERSION = "[^"]*"/,
      "const VERSION = \"a-new-build\""));
    const index = join(root, "index.html");
    writeFileSync(index, readFileSync(index, "utf8").replace("<title>formation</title>",
      "<title>formation, the new build</title>"));
    site = await serveSite(root, {}, Number(port));
    // The old build answers first; its page loads again once the new worker is in charge.
    page = await context.newPage();
    await page.goto(site.url);
    const until = Date.now() + 30000;
    while ((await page.title()) !== "formation, the new build") {
      assert.ok(Date.now() < until, "the new build within 30 s");
      await new Promise((r) => setTimeout(r, 50));
    }
    await page.waitForFunction(() => window.formation && window.formation.ready);
    const names = await page.evaluate(() => caches.keys());
    assert.deepEqual(names, ["formation-a-new-build"], "the old build's files are gone");
    await page.close();
  } finally {
    await context.close();
    await site.close();
    rmSync(root, { recursive: true, force: true });
  }
});
