// What the page remembers across a reload, as the window's state file does: the hall of fame's
// view left open (the volume is kept by volume.js, tested with the layout); a damaged entry is
// reported and kept aside.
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

const KEY = "formation.state";

async function reload(page) {
  await page.goto(site.url);
  await page.waitForFunction(() => window.formation && window.formation.ready);
}

test("the open hall of fame is remembered across a reload", async () => {
  const { page, problems } = await openPage(browser, site.url);
  await page.evaluate((key) => window.localStorage.removeItem(key), KEY);
  await reload(page);
  // The player's choice: the hall of fame opened.
  await page.click("#hall-button");
  assert.deepEqual(JSON.parse(await page.evaluate((key) => localStorage.getItem(key), KEY)),
    { version: 1, hall_open: true });

  await reload(page);
  assert.equal(await page.isVisible("#hall"), true, "the hall of fame is open as it was left");
  await waitFor(page, () => document.querySelectorAll("#hall table").length === 5, null,
    "the hall's five levels");
  // Closed again: remembered closed.
  await page.click("#hall-button");
  await reload(page);
  assert.equal(await page.isVisible("#hall"), false);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a damaged state entry is reported and kept aside; the page starts as new", async () => {
  const { page } = await openPage(browser, site.url);
  const cases = [
    { text: "{\"version\":1,", says: /not JSON/ },
    { text: "{\"version\":2,\"hall_open\":true}", says: /version 2, from a newer page/ },
    { text: "{\"version\":1,\"hall_open\":3}", says: /hall_open must be true or false/ },
    { text: "{\"version\":1,\"size\":3}", says: /field "size"/ },
  ];
  for (const { text, says } of cases) {
    await page.evaluate(([key, value]) => {
      window.localStorage.clear();
      window.localStorage.setItem(key, value);
    }, [KEY, text]);
    await reload(page);
    const notice = await page.textContent("#notice");
    assert.match(notice, says, text);
    const kept = await page.evaluate(() => Object.fromEntries(Object.entries(window.localStorage)));
    const aside = Object.keys(kept).filter((k) => k.startsWith(`${KEY}.damaged-`));
    assert.deepEqual(aside.map((k) => kept[k]), [text], `${text}: kept aside as it was`);
    assert.ok(notice.includes(aside[0]), `${text}: the notice names where it went`);
    assert.equal(kept[KEY], undefined, `${text}: no longer in the way`);
    assert.equal(await page.isVisible("#hall"), false, `${text}: the hall of fame closed, as new`);
  }
  await page.close();
});
