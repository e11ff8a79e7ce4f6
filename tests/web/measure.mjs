// Measures the page (not a test): its size, its load time on localhost, and the browser's CPU
// share while a demo game plays. Run after scripts/web-build: node tests/web/measure.mjs
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

import { SITE, launchBrowser, openPage, pressKey, serveSite } from "./support.mjs";

const CPU_SECONDS = 20;
const CLOCK_TICKS_PER_SECOND = 100;  // USER_HZ on Linux

function sizes() {
  for (const name of ["formation.wasm", "formation.js", "page.js", "index.html", "formation.css"]) {
    const bytes = readFileSync(join(SITE, name));
    console.log(`${name.padEnd(15)} ${String(statSync(join(SITE, name)).size).padStart(8)} bytes,` +
      ` ${String(gzipSync(bytes, { level: 9 }).length).padStart(7)} gzipped`);
  }
}

// Every process below this one (the browser and its helpers): pid -> CPU ticks used so far.
function descendantTicks() {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(entry), Number(fields[1]));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));  // utime + stime
    } catch {
      // gone meanwhile
    }
  }
  const mine = new Map();
  for (const [pid, used] of ticks) {
    for (let p = parents.get(pid); p !== undefined && p > 1; p = parents.get(p)) {
      if (p === process.pid) {
        mine.set(pid, used);
        break;
      }
    }
  }
  return mine;
}

function sumTicks(before, after) {
  let total = 0;
  for (const [pid, used] of after) total += used - (before.get(pid) ?? 0);
  return total;
}

// The same, by the kind of process (--type=renderer, gpu-process, utility, the browser itself).
function ticksByKind(before, after) {
  const kinds = {};
  for (const [pid, used] of after) {
    let kind = "other";
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
      const type = /--type=([a-z-]+)/.exec(command);
      const service = /--utility-sub-type=([\w.]+)/.exec(command);
      kind = type ? type[1] + (service ? ` (${service[1]})` : "") : command.includes("chrom") ? "browser" : "other";
    } catch {
      // gone meanwhile
    }
    kinds[kind] = (kinds[kind] ?? 0) + used - (before.get(pid) ?? 0);
  }
  return kinds;
}

const site = await serveSite();
const browser = await launchBrowser();
try {
  sizes();

  const loads = [];
  for (let i = 0; i < 5; i++) {
    const { page } = await openPage(browser, site.url);
    await page.waitForFunction(() => window.formation.framesDrawn() > 0);
    loads.push(await page.evaluate(() => ({
      ready: window.formation.readyMs,
      // The page's own note of its first frame (0 on a page that keeps none), and when this saw it.
      firstFrame: window.formation.firstFrameMs || 0,
      seen: performance.now(),
      loaded: performance.getEntriesByType("navigation")[0].loadEventEnd,
    })));
    await page.close();
  }
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  console.log(`load on localhost (median of 5): program ready ${median(loads.map((l) => l.ready)).toFixed(0)} ms,` +
    ` first frame drawn ${median(loads.map((l) => l.firstFrame)).toFixed(0)} ms after navigation,` +
    ` seen by the test ${median(loads.map((l) => l.seen)).toFixed(0)} ms`);

  // A demo game: answer, end the title, let the menu time out.
  const { page, problems } = await openPage(browser, site.url);
  // MEASURE_SILENT=1: no sound, to tell what Web Audio costs.
  if (process.env.MEASURE_SILENT) await page.evaluate(() => { window.Module.page.audioSampleRate = () => 0; });
  await page.waitForTimeout(300);
  await pressKey(page, "KeyY");
  await page.waitForTimeout(500);
  await pressKey(page, "Space");
  await page.waitForFunction(() => window.formation.state().variables.demo_mode === 1, null,
    { timeout: 60000, polling: 500 });
  // MEASURE_HIDDEN=1: the canvas not shown, to tell the page's own work from the drawing's.
  if (process.env.MEASURE_HIDDEN) await page.addStyleTag({ content: "#screen { visibility: hidden }" });
  await page.waitForTimeout(1000);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metric = async (name) =>
    (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === name).value;
  // Ticks against the page's own clock, read together, so that the rate is exact.
  const clock = () => page.evaluate(() => [window.formation.tick(), performance.now()]);
  const [tick0, pageMs0] = await clock();
  const frames0 = await page.evaluate(() => window.formation.framesDrawn());
  const renderer0 = await metric("ProcessTime");
  const before = descendantTicks();
  const wall0 = performance.now();
  await page.waitForTimeout(CPU_SECONDS * 1000);
  const after = descendantTicks();
  const wall = (performance.now() - wall0) / 1000;
  const renderer = (await metric("ProcessTime")) - renderer0;
  const [tick1, pageMs1] = await clock();
  const ticks = tick1 - tick0;
  const pageSeconds = (pageMs1 - pageMs0) / 1000;
  const frames = (await page.evaluate(() => window.formation.framesDrawn())) - frames0;
  const demo = await page.evaluate(() => window.formation.state().variables.demo_mode);
  const all = sumTicks(before, after) / CLOCK_TICKS_PER_SECOND;
  console.log(`demo game over ${wall.toFixed(1)} s: ${(ticks / pageSeconds).toFixed(1)} ticks/s` +
    ` (910.8 is real time), ${(frames / wall).toFixed(1)} canvas redraws/s, demo_mode ${demo}`);
  console.log(`CPU: the whole browser ${(100 * all / wall).toFixed(1)} % of a core,` +
    ` the page's renderer process ${(100 * renderer / wall).toFixed(1)} %`);
  for (const [kind, used] of Object.entries(ticksByKind(before, after))) {
    console.log(`  ${kind}: ${(100 * used / CLOCK_TICKS_PER_SECOND / wall).toFixed(1)} %`);
  }
  if (problems.length) console.log("console:", problems);
  await page.close();

  // The floor: a bare page of the same size and style whose 320 x 200 canvas changes as often as
  // the game's did, drawn the way the page draws (the whole picture through putImageData).
  const floor = await browser.newPage({ viewport: { width: 1024, height: 800 } });
  const css = readFileSync(join(SITE, "formation.css"), "utf8");
  await floor.setContent(`<!doctype html><html><head><style>${css}</style></head><body><main>
    <div id="frame"><canvas id="screen" width="320" height="200"></canvas></div></main>
    <script>
      const canvas = document.getElementById("screen");
      const context = canvas.getContext("2d", { alpha: false });
      const picture = context.createImageData(320, 200);
      const words = new Uint32Array(picture.data.buffer);
      let frame = 0;
      window.frames = 0;
      function draw() {
        // A band of changes that moves, like a marching formation.
        frame++;
        words.fill(0xff000000);
        for (let y = 40; y < 120; y++)
          for (let x = 0; x < 320; x += 2) words[y * 320 + ((x + frame) % 320)] = 0xffffff55;
        context.putImageData(picture, 0, 0);
        window.frames++;
      }
      setInterval(draw, 1000 / ${(frames / wall).toFixed(1)});
    </script></body></html>`);
  const floorCdp = await floor.context().newCDPSession(floor);
  await floorCdp.send("Performance.enable");
  const floorMetric = async () =>
    (await floorCdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "ProcessTime").value;
  await floor.waitForTimeout(1000);
  const floorFrames0 = await floor.evaluate(() => window.frames);
  const floor0 = await floorMetric();
  const floorBefore = descendantTicks();
  const floorWall0 = performance.now();
  await floor.waitForTimeout(CPU_SECONDS * 1000);
  const floorAfter = descendantTicks();
  const floorWall = (performance.now() - floorWall0) / 1000;
  const floorRenderer = (await floorMetric()) - floor0;
  const floorFrames = (await floor.evaluate(() => window.frames)) - floorFrames0;
  console.log(`floor, a bare page redrawing a 320 x 200 canvas ${(floorFrames / floorWall).toFixed(1)} times/s:` +
    ` the whole browser ${(100 * sumTicks(floorBefore, floorAfter) / CLOCK_TICKS_PER_SECOND / floorWall).toFixed(1)} % of a core,` +
    ` its renderer process ${(100 * floorRenderer / floorWall).toFixed(1)} %`);
} finally {
  await browser.close();
  await site.close();
}
