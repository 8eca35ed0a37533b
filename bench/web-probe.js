// Measures the browser build in headless Chromium: load to first frame, the page's main-thread
// time while idle and with keys held, and the ticks per second with a key held.
// Usage: node bench/web-probe.js BUILD_DIR [RUNS]   (through bench/measure-web.sh)
'use strict';

const path = require('path');
const h = require('../tests/web/harness.js');

const buildDir = path.resolve(process.argv[2] || path.join(h.SourceDir, 'build-web'));
const runs = Number(process.argv[3] || 3);
const PhaseMs = 5000;
const IdleGoal = 0.01;  // of the main thread
const TicksGoal = 98;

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

(async () => {
  const server = await h.serve(buildDir);
  const browser = await h.launch();
  const rows = [];
  try {
    for (let run = 0; run < runs; ++run) {
      const {page, firstFrameMs} = await h.openProgram(browser, `${server.url}/site/`);
      const session = await page.createCDPSession();
      await session.send('Performance.enable');
      await h.sleep(1000);
      const idle = await busyShare(session, PhaseMs);
      // Left and Right together keep the sprite in its place, in view, and each of their
      // timers redraws it at every tick: two frames a tick.
      const framesBefore = await page.evaluate(() => window.__frames.length);
      let held = 0;
      const busy = await busyShare(session, PhaseMs, async () => {
        held = await h.holdKeys(page, ['ArrowLeft', 'ArrowRight'], PhaseMs);
      });
      const frames = await page.evaluate((from) => window.__frames.slice(from), framesBefore);
      // Whole seconds from the first frame of the hold: the lowest one-second rate.
      const perSecond = [];
      for (let t = frames[0]; t + 1000 <= frames[frames.length - 1]; t += 1000) {
        perSecond.push(frames.filter((f) => f >= t && f < t + 1000).length / 2);
      }
      rows.push({
        firstFrameMs, idle, busy,
        ticks: frames.length / 2 / (held / 1000),
        lowest: Math.min(...perSecond),
      });
      await page.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  const percent = (v) => `${(v * 100).toFixed(2)} %`;
  for (const [i, r] of rows.entries()) {
    console.log(`run ${i + 1}: first frame ${r.firstFrameMs.toFixed(0)} ms, idle main thread ` +
                `${percent(r.idle)}, with Left+Right held ${percent(r.busy)}, ` +
                `${r.ticks.toFixed(2)} ticks/s (lowest second ${r.lowest.toFixed(0)})`);
  }
  const worstIdle = Math.max(...rows.map((r) => r.idle));
  const worstTicks = Math.min(...rows.map((r) => r.ticks));
  const ok = worstIdle < IdleGoal && worstTicks >= TicksGoal;
  console.log(`idle main thread at most ${percent(worstIdle)} (goal < ${percent(IdleGoal)}), ` +
              `ticks/s at least ${worstTicks.toFixed(2)} (goal >= ${TicksGoal}): ${ok ? 'ok' : 'MISSED'}`);
  process.exit(ok ? 0 : 1);
})().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
