// Measures the browser build in headless Chromium: the page's main-thread time idle and with keys
// held, against a reference page that puts only the rectangle that must change at each tick
// (the two measured one after the other in each run, in turns first), the ticks per second with
// keys held, and the first frame on emulated Fast 4G and Fast 3G networks with the site served by
// scripts/serve-web.sh; each as its least, median and most over the runs.
// Usage: node bench/web-probe.js BUILD_DIR [RUNS] [--plain-server]   (through bench/measure-web.sh;
// --plain-server serves the site uncompressed, as scripts/serve-web.sh did before it compressed)
'use strict';

const path = require('path');
const {spawn} = require('child_process');
const puppeteer = require(require.resolve('puppeteer-core', {paths: [path.join(__dirname, '..', 'tests', 'web')]}));
const h = require('../tests/web/harness.js');

const args = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const plainServer = process.argv.includes('--plain-server');
const buildDir = path.resolve(args[0] || path.join(h.SourceDir, 'build-web'));
const runs = Number(args[1] || 3);
const PhaseMs = 5000;
const IdleGoal = 0.001;  // of the main thread
const TicksGoal = 98;
const RatioGoal = 1.5;   // the program's main-thread time against the reference's, in the median
// Where the sprite starts in the window (the floor's client area is at (10, 10)) and its step.
const SpriteStart = {x: 110, y: 110};
const StepPixels = 10;
const Networks = ['Fast 4G', 'Fast 3G'];

// The page's main-thread time (the DevTools protocol's TaskDuration) over `ms`, as a share.
async function busyShare(session, ms, during = () => h.sleep(ms)) {
  const metric = async () =>
    (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const before = await metric();
  const start = Date.now();
  await during();
  const elapsed = (Date.now() - start) / 1000;
  return (await metric() - before) / elapsed;
}

// scripts/serve-web.sh's server (or Python's plain one) on a free port; resolves to {url, close}.
function serveSite(site) {
  const command = plainServer
    ? ['-u', '-c', 'import http.server,sys,functools\n' +
       'h=functools.partial(http.server.SimpleHTTPRequestHandler,directory=sys.argv[1])\n' +
       's=http.server.ThreadingHTTPServer(("127.0.0.1",0),h)\n' +
       'print("Open http://127.0.0.1:%d/" % s.server_address[1],flush=True)\ns.serve_forever()', site]
    : [path.join(h.SourceDir, 'scripts', 'serve-web.py'), '0', site];
  const server = spawn('/usr/bin/python3', command, {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.stdout.on('data', (data) => {
      const match = /Open (http:\/\/\S+)/.exec(String(data));
      if (match) resolve({url: match[1], close: () => server.kill()});
    });
  });
}

// The main-thread share with Left and Right held, and the ticks per second: the two timers run a
// few milliseconds apart and each redraws the sprite, two presents a tick (the page counts
// them); the page runs both in one task and puts what changed on the canvas once.
async function holdBoth(page, session) {
  const changes = () => page.evaluate(() => [performance.now(), Module.maskedSpriteCanvas.presents]);
  const samples = [];
  let held = 0;
  const busy = await busyShare(session, PhaseMs, async () => {
    for (const key of ['ArrowLeft', 'ArrowRight']) await page.keyboard.down(key);
    for (let second = 0; second <= PhaseMs / 1000; ++second) {
      if (second > 0) await h.sleep(1000);
      samples.push(await changes());
    }
    for (const key of ['ArrowLeft', 'ArrowRight']) await page.keyboard.up(key);
  });
  const perSecond = samples.slice(1).map((s, i) => (s[1] - samples[i][1]) / 2 / ((s[0] - samples[i][0]) / 1000));
  const first = samples[0], last = samples[samples.length - 1];
  held = (last[0] - first[0]) / 1000;
  return {busy, ticks: (last[1] - first[1]) / 2 / held, lowest: Math.min(...perSecond)};
}

// What must change at each tick with Left and Right held: the sprite goes 10 pixels left and
// back, so the pixels that its mask lets through (black in the mask), at both places.
function changedArea() {
  const mask = h.readBmp(path.join(h.SourceDir, 'assets', 'mask.bmp'));
  let left = mask.width, top = mask.height, right = -1, bottom = -1;
  for (let y = 0; y < mask.height; ++y) {
    for (let x = 0; x < mask.width; ++x) {
      if (mask.rgb.readUIntBE((y * mask.width + x) * 3, 3) !== 0) continue;
      left = Math.min(left, x);
      right = Math.max(right, x);
      top = Math.min(top, y);
      bottom = Math.max(bottom, y);
    }
  }
  return {x: SpriteStart.x + left - StepPixels, y: SpriteStart.y + top,
          width: right - left + 1 + StepPixels, height: bottom - top + 1};
}

async function reference(browser, url) {
  const page = await browser.newPage();
  const area = changedArea();
  await page.goto(`${url}?${new URLSearchParams(area)}`);
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  await h.sleep(500);
  const busy = await busyShare(session, PhaseMs, async () => {
    await page.evaluate(() => window.startReference());
    await h.sleep(PhaseMs);
  });
  await page.close();
  return busy;
}

async function firstFrameOn(browser, url, network) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.emulateNetworkConditions(puppeteer.PredefinedNetworkConditions[network]);
  await page.evaluateOnNewDocument(h.instrument);
  await page.goto(url);
  await page.waitForFunction(() => window.__frames.length > 0, {timeout: 60000, polling: 'raf'});
  const ms = await page.evaluate(() => window.__frames[0]);
  await page.close();
  return ms;
}

(async () => {
  const server = await h.serve(buildDir);
  const benchServer = await h.serve(__dirname);
  const siteServer = await serveSite(path.join(buildDir, 'site'));
  const browser = await h.launch();
  const rows = [];
  try {
    for (let run = 0; run < runs; ++run) {
      // The machine's load drifts: the reference goes first in every other run.
      const referenceUrl = `${benchServer.url}/web-reference.html`;
      let ref = run % 2 === 1 ? await reference(browser, referenceUrl) : null;
      const {page, firstFrameMs} = await h.openProgram(browser, `${server.url}/site/`);
      const session = await page.createCDPSession();
      await session.send('Performance.enable');
      await h.sleep(1000);
      const idle = await busyShare(session, PhaseMs);
      // Left and Right together keep the sprite in its place, in view, and each of their
      // timers redraws it at every tick.
      const held = await holdBoth(page, session);
      await page.close();
      if (ref === null) ref = await reference(browser, referenceUrl);
      const load = {};
      for (const network of Networks) load[network] = await firstFrameOn(browser, siteServer.url, network);
      rows.push({firstFrameMs, idle, ...held, reference: ref, load});
    }
  } finally {
    await browser.close();
    await server.close();
    await benchServer.close();
    siteServer.close();
  }
  const percent = (v) => `${(v * 100).toFixed(2)} %`;
  for (const [i, r] of rows.entries()) {
    console.log(`run ${i + 1}: first frame ${r.firstFrameMs.toFixed(0)} ms, idle main thread ` +
                `${percent(r.idle)}, with Left+Right held ${percent(r.busy)} (reference ` +
                `${percent(r.reference)}, ${(r.busy / r.reference).toFixed(2)} x), ` +
                `${r.ticks.toFixed(2)} ticks/s (lowest second ${r.lowest.toFixed(0)}); first frame ` +
                Networks.map((n) => `on ${n} ${r.load[n].toFixed(0)} ms`).join(', ') +
                (plainServer ? ' (uncompressed)' : ''));
  }
  // Least, median and most.
  const spread = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = sorted.length >> 1;
    const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    return {least: sorted[0], median, most: sorted[sorted.length - 1]};
  };
  const show = (values, format) => {
    const s = spread(values);
    return `${format(s.least)} / ${format(s.median)} / ${format(s.most)}`;
  };
  const ms = (v) => `${v.toFixed(0)} ms`;
  const times = (v) => `${v.toFixed(2)} x`;
  const area = changedArea();
  console.log(`over ${rows.length} runs, least / median / most:`);
  console.log(`  first frame from 127.0.0.1: ${show(rows.map((r) => r.firstFrameMs), ms)}`);
  console.log(`  idle main thread: ${show(rows.map((r) => r.idle), percent)}`);
  console.log(`  ticks/s with Left+Right held: ${show(rows.map((r) => r.ticks), (v) => v.toFixed(2))}`);
  console.log(`  main thread with Left+Right held: ${show(rows.map((r) => r.busy), percent)}`);
  console.log(`  the reference (${area.width} x ${area.height} a tick): ${show(rows.map((r) => r.reference), percent)}`);
  console.log(`  the page against the reference: ${show(rows.map((r) => r.busy / r.reference), times)}`);
  for (const n of Networks) console.log(`  first frame on ${n}: ${show(rows.map((r) => r.load[n]), ms)}`);
  const worstIdle = Math.max(...rows.map((r) => r.idle));
  const worstTicks = Math.min(...rows.map((r) => r.ticks));
  const ratio = spread(rows.map((r) => r.busy / r.reference)).median;
  const ok = worstIdle < IdleGoal && worstTicks >= TicksGoal && ratio <= RatioGoal;
  console.log(`idle main thread at most ${percent(worstIdle)} (goal < ${percent(IdleGoal)}), ` +
              `ticks/s at least ${worstTicks.toFixed(2)} (goal >= ${TicksGoal}), main thread with ` +
              `keys held ${ratio.toFixed(2)} x the reference in the median (goal <= ${RatioGoal}): ` +
              `${ok ? 'ok' : 'MISSED'}`);
  process.exit(ok ? 0 : 1);
})().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
