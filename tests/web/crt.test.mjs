// The CRT look on the page (?scaling=crt): the picture through the WebGL shader, held against the
// page's own 320 x 200 canvas: each scan line as bright at its centre as the canvas's pixels,
// darker between lines; and without the option the page's canvas as it always was.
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

test("scan lines over the page's picture at two sizes, the gaps darker", async () => {
  for (const viewport of [{ width: 1024, height: 800 }, { width: 1600, height: 1200 }]) {
    const { page, problems } = await openPage(browser, site.url + "?scaling=crt", { viewport });
    await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the first frame");
    // The title: its letters are blocks of one colour, many pixels wide and high.
    await pressKey(page, "KeyY");
    await waitFor(page, () => {
      const c = document.getElementById("screen-source").getContext("2d")
        .getImageData(0, 0, 320, 200).data;
      let lit = 0;
      for (let i = 0; i < c.length; i += 4) if (c[i] + c[i + 1] + c[i + 2] > 200) lit++;
      return lit > 8000;
    }, null, "the title's letters");
    const shown = await page.evaluate(() => {
      const source = document.getElementById("screen-source");
      const picture = source.getContext("2d").getImageData(0, 0, 320, 200);
      return { crt: window.formationCrt.attached.read(), source: Array.from(picture.data),
               hidden: source.hidden, tag: document.getElementById("screen").tagName };
    });
    assert.equal(shown.tag, "CANVAS");
    assert.ok(shown.hidden, "the page's own canvas is hidden behind the look");
    const { width, height, data } = shown.crt;
    // readPixels' rows start at the bottom.
    const light = (x, y) => {
      const i = ((height - 1 - y) * width + x) * 4;
      return data[i] + data[i + 1] + data[i + 2];
    };
    const source = (x, y) => {
      const i = (y * 320 + x) * 4;
      return shown.source[i] * 65536 + shown.source[i + 1] * 256 + shown.source[i + 2];
    };
    const sourceLight = (x, y) => {
      const i = (y * 320 + x) * 4;
      return shown.source[i] + shown.source[i + 1] + shown.source[i + 2];
    };
    let seen = 0;
    for (let line = 1; line < 198; line++) {
      for (let x = 1; x < 319; x++) {
        // A pixel inside a block of its colour, the line below it alike: the gap between the two
        // lines is their own light, dimmed.
        const p = source(x, line);
        if (sourceLight(x, line) < 100) continue;
        let alike = true;
        for (let dy = -1; dy <= 2 && alike; dy++)
          for (let dx = -1; dx <= 1 && alike; dx++) alike = source(x + dx, line + dy) === p;
        if (!alike) continue;
        seen++;
        const column = Math.floor(((x + 0.5) * width) / 320);
        const centre = light(column, Math.floor(((line + 0.5) * height) / 200));
        const gap = light(column, Math.floor(((line + 1) * height) / 200));
        assert.ok(centre >= sourceLight(x, line) * 0.85,
                  `${width}: (${x}, ${line}) centre ${centre} of ${sourceLight(x, line)}`);
        assert.ok(gap <= centre * 0.75, `${width}: (${x}, ${line}) gap ${gap}, centre ${centre}`);
      }
    }
    assert.ok(seen > 50, `${width}: only ${seen} pixels to look at`);
    // The test's own read-backs (the GPU's picture, the canvas polled) are slow, and the browser
    // says so; nothing else may be said.
    const ours = /GPU stall due to ReadPixels|Multiple readback operations using getImageData/;
    assert.deepEqual(problems.filter((p) => !ours.test(p)), []);
    await page.close();
  }
});

test("without the option the page draws its canvas as before", async () => {
  const { page, problems } = await openPage(browser, site.url);
  await waitFor(page, () => window.formation.framesDrawn() > 0, null, "the first frame");
  const state = await page.evaluate(() => ({
    source: document.getElementById("screen-source"),
    attached: window.formationCrt.attached || null,
  }));
  assert.equal(state.source, null);
  assert.equal(state.attached, null);
  assert.deepEqual(problems, []);
  await page.close();
});
