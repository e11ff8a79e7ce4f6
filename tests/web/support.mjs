// What the page's tests share: a static server for the built site, Debian's Chromium driven by
// playwright-core, a console that must stay clean, and the CGA picture worked out on its own
// from video memory and the two registers, to hold the canvas against.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const SITE = process.env.FORMATION_SITE || join(ROOT, "build-web/site");
export const NATIVE = process.env.FORMATION_BIN || join(ROOT, "build/formation");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
};

// Serves the site on a free port of 127.0.0.1, and `files` beside it (a path such as "/a.rec"
// to its text). Resolves to { url, close }.
// `port` 0 takes a free one.
export function serveSite(root = SITE, files = {}, port = 0) {
  if (!existsSync(join(root, "index.html"))) {
    throw new Error(`no page in ${root}: run scripts/web-build first`);
  }
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    if (Object.hasOwn(files, path)) {
      response.writeHead(200, { "Content-Type": "text/plain", "Cache-Control": "no-store" });
      response.end(files[path]);
      return;
    }
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    if (!file.startsWith(root) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      "Content-Type": TYPES[extname(file)] || "application/octet-stream",
      "Cache-Control": "no-store",
    });
    response.end(readFileSync(file));
  });
  return new Promise((ready) => {
    server.listen(port, "127.0.0.1", () => {
      const { port } = server.address();
      ready({ url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

// Debian's chromium from PATH (or CHROMIUM): playwright-core drives it, and downloads nothing.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    // As root there is no sandbox to be had.
    args: ["--no-sandbox"],
  });
}

// A page whose console errors, warnings and uncaught exceptions are kept for the end; `context`
// has the browser context's options (a phone's viewport and touch screen, ...).
export async function openPage(browser, url, context = {}) {
  const page = await browser.newPage({ viewport: { width: 1024, height: 800 }, ...context });
  const problems = [];
  page.on("console", (message) => {
    // Chromium's notes on a test reading a WebGL canvas back are not the page's.
    if (/GL Driver Message/.test(message.text())) return;
    if (message.type() === "error" || message.type() === "warning") {
      problems.push(`${message.type()}: ${message.text()}`);
    }
  });
  page.on("pageerror", (error) => problems.push(`exception: ${error.message}`));
  await page.goto(url);
  await page.waitForFunction(() => window.formation && window.formation.ready);
  return { page, problems };
}

// ---- The CGA picture -----------------------------------------------------------------------
const RGBI = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
].map((c) => [c >> 16, (c >> 8) & 0xff, c & 0xff]);
// A monochrome monitor's luminance of the 16 colours, 6-bit levels.
const GREY_LEVELS = [
  0x00, 0x0d, 0x15, 0x18, 0x24, 0x27, 0x33, 0x37, 0x08, 0x10, 0x1c, 0x20, 0x2c, 0x2f, 0x3b, 0x3f,
];
const GREYS = GREY_LEVELS.map((l) => {
  const v = (l << 2) | (l >> 4);
  return [v, v, v];
});

// The RGBI colour of pixel values 0..3 under the mode control and colour select registers.
export function pixelColours(modeControl, colourSelect) {
  const graphics = (modeControl & 0x02) !== 0;
  const enabled = (modeControl & 0x08) !== 0;
  if (!graphics || !enabled) return [0, 0, 0, 0];
  const background = colourSelect & 0x0f;
  const bright = colourSelect & 0x10 ? 8 : 0;
  if (modeControl & 0x04) return [background, 3 + bright, 4 + bright, 7 + bright];
  if (colourSelect & 0x20) return [background, 3 + bright, 5 + bright, 7 + bright];
  return [background, 2 + bright, 4 + bright, 6 + bright];
}

// The 320 x 200 RGBA picture the canvas should hold; mode 5 (burst off) in the greys.
export function expectedPicture(video, modeControl, colourSelect) {
  const colours = pixelColours(modeControl, colourSelect);
  const monitor = modeControl & 0x04 ? GREYS : RGBI;
  const out = new Uint8Array(320 * 200 * 4);
  for (let y = 0; y < 200; y++) {
    const line = (y & 1) * 0x2000 + (y >> 1) * 80;
    for (let x = 0; x < 320; x++) {
      const value = (video[line + (x >> 2)] >> (6 - 2 * (x & 3))) & 3;
      const [r, g, b] = monitor[colours[value]];
      const at = (y * 320 + x) * 4;
      out[at] = r;
      out[at + 1] = g;
      out[at + 2] = b;
      out[at + 3] = 255;
    }
  }
  return out;
}

// What the page shows and holds, read at one moment: while the program waits for its next
// frame, the canvas holds the picture of the video memory as it stands.
export async function snapshot(page) {
  const s = await page.evaluate(() => {
    // Read through a copy, so that the page's own canvas is never read back. The canvas holds
    // the picture at its device pixels: each pixel of the picture is read at its middle, which
    // the sharp scaling shows unblended from twice the size up.
    const screen = document.getElementById("screen");
    const copy = document.createElement("canvas");
    copy.width = screen.width;
    copy.height = screen.height;
    const copyContext = copy.getContext("2d", { willReadFrequently: true });
    copyContext.drawImage(screen, 0, 0);
    const all = copyContext.getImageData(0, 0, copy.width, copy.height).data;
    const pixels = new Uint8Array(320 * 200 * 4);
    for (let y = 0; y < 200; y++) {
      const from = Math.floor(((y + 0.5) * copy.height) / 200) * copy.width;
      for (let x = 0; x < 320; x++) {
        const at = (from + Math.floor(((x + 0.5) * copy.width) / 320)) * 4;
        pixels.set(all.subarray(at, at + 4), (y * 320 + x) * 4);
      }
    }
    return {
      tick: window.formation.tick(),
      video: Array.from(window.formation.video()),
      canvas: Array.from(pixels),
      modeControl: window.formation.modeControl(),
      colourSelect: window.formation.colourSelect(),
      colourMonitor: window.formation.colourMonitor(),
      framesDrawn: window.formation.framesDrawn(),
      state: window.formation.state(),
    };
  });
  s.video = Uint8Array.from(s.video);
  s.canvas = Uint8Array.from(s.canvas);
  return s;
}

// How many pixels of the canvas differ from the picture its video memory makes (0 is right).
export function canvasMismatches(s) {
  const expected = expectedPicture(s.video, s.modeControl, s.colourSelect);
  let wrong = 0;
  for (let i = 0; i < expected.length; i += 4) {
    if (
      expected[i] !== s.canvas[i] ||
      expected[i + 1] !== s.canvas[i + 1] ||
      expected[i + 2] !== s.canvas[i + 2]
    )
      wrong++;
  }
  return wrong;
}

// The distinct colours on the canvas, as "r,g,b" strings.
export function canvasColours(s) {
  const seen = new Set();
  for (let i = 0; i < s.canvas.length; i += 4) {
    seen.add(`${s.canvas[i]},${s.canvas[i + 1]},${s.canvas[i + 2]}`);
  }
  return seen;
}

// A physical key held for `ms`, as a player presses it.
export async function pressKey(page, code, ms = 80) {
  await page.keyboard.down(code);
  await page.waitForTimeout(ms);
  await page.keyboard.up(code);
}

// Waits for `ms` of the PC's time, not the wall clock's: on a busy machine the page runs late,
// and a wait of wall time could end before the game had moved at all. 1,193,182 / 1,310 ticks a
// second; the limit is generous. Only while the PC runs: a paused replay's ticks stand still.
export async function waitEmulated(page, ms) {
  const from = await page.evaluate(() => window.formation.tick());
  const until = from + Math.ceil((ms * 1193182) / 1310 / 1000);
  await waitFor(page, (t) => window.formation.tick() >= t, until, `${ms} ms of the PC's time`,
    15000 + 20 * ms);
}

// A key held for `ms` of the PC's time: a hold that moves the ship moves it as far on any machine.
export async function holdKey(page, code, ms) {
  await page.keyboard.down(code);
  await waitEmulated(page, ms);
  await page.keyboard.up(code);
}

export async function waitFor(page, predicate, arg, what, timeout = 15000) {
  try {
    await page.waitForFunction(predicate, arg, { timeout, polling: 20 });
  } catch (e) {
    throw new Error(`waited ${timeout} ms for ${what}: ${e.message}`);
  }
}

export function hexBytes(hex) {
  return Uint8Array.from(hex.match(/../g).map((h) => parseInt(h, 16)));
}
