// What the browser tests and the browser probe share: a server for the site, Debian's Chromium,
// Firefox ESR and WebKitGTK,
// PNG and BMP reading, the sprite's place in a screenshot and the program's frames on the page.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');
const {launchWebKit, canShow: webKitCanShow} = require('./webkit.js');

const SourceDir = path.resolve(__dirname, '..', '..');
const Chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const Firefox = process.env.FIREFOX || '/usr/bin/firefox-esr';
// The browsers the tests run in; WEB_BROWSERS=chromium (or firefox, webkit, webkit-2x, or a
// list) picks. webkit-2x is WebKitGTK at a pixel ratio of 2, for the tests that need one.
const Browsers = (process.env.WEB_BROWSERS || 'chromium,firefox,webkit,webkit-2x').split(',');
// The window's client area, in pixels.
const ClientWidth = 532;
const ClientHeight = 511;

const MimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// A page with the scripts of `init` (a JSON array of their texts) first in its head, for a
// browser whose driver cannot run scripts before the page's own (WebKit's).
function withScripts(page, init) {
  const scripts = JSON.parse(init).map((text) => `<script>${text}</script>`).join('');
  return page.toString().replace('<head>', `<head>${scripts}`);
}

// Serves the files under `root` on 127.0.0.1 at a free port. Resolves to {url, close}. With
// `holdMs`, the loader and the module are held back that long, as on a slow network; a file
// named `missing` is not found. A page asked for with `?init=` gets those scripts first.
function serve(root, {holdMs = 0, missing = null} = {}) {
  const server = http.createServer((request, response) => {
    const address = new URL(request.url, 'http://localhost');
    const name = decodeURIComponent(address.pathname);
    const init = address.searchParams.get('init');
    const file = path.join(root, path.normalize(name.endsWith('/') ? name + 'index.html' : name));
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    if (missing && path.basename(file) === missing) {
      response.writeHead(404).end();
      return;
    }
    const held = holdMs > 0 && /\.(js|wasm)$/.test(file);
    setTimeout(() => fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': MimeTypes[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(init && file.endsWith('.html') ? withScripts(data, init) : data);
    }), held ? holdMs : 0);
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        // close() waits for every open connection to end, and a browser may hold one it
        // opened ahead and never sent a request on: Node gives that one a minute.
        close: () => new Promise((done) => {
          server.close(done);
          server.closeAllConnections();
        }),
      });
    });
  });
}

// Debian's Chromium (over the DevTools protocol; its sandbox cannot start as root) or Firefox
// ESR (over WebDriver BiDi), headless, or WebKitGTK's MiniBrowser (over WebDriver, webkit.js).
// The browser's canShow(viewport) says whether it can show a page at that size and ratio, or
// as that device; puppeteer's can emulate every one.
async function launch(kind = 'chromium') {
  if (kind === 'webkit') return launchWebKit();
  if (kind === 'webkit-2x') return launchWebKit({scale: 2});
  let browser;
  if (kind === 'firefox') {
    browser = await puppeteer.launch({browser: 'firefox', executablePath: Firefox, headless: true});
  } else {
    const args = ['--disable-gpu', '--no-first-run'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({executablePath: Chromium, headless: true, args});
  }
  browser.canShow = () => true;
  return browser;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Decodes an 8-bit, non-interlaced RGB or RGBA PNG into {width, height, rgb} (3 bytes a pixel).
function decodePng(buffer) {
  const width = buffer.readUInt32BE(16);
  const height = buffer.readUInt32BE(20);
  const depth = buffer[24];
  const type = buffer[25];
  if (depth !== 8 || (type !== 2 && type !== 6) || buffer[28] !== 0) {
    throw new Error(`unsupported PNG: depth ${depth}, colour type ${type}, interlace ${buffer[28]}`);
  }
  const channels = type === 6 ? 4 : 3;
  const chunks = [];
  for (let at = 8; at < buffer.length;) {
    const length = buffer.readUInt32BE(at);
    if (buffer.toString('ascii', at + 4, at + 8) === 'IDAT') {
      chunks.push(buffer.subarray(at + 8, at + 8 + length));
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(chunks));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * channels);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = out.subarray(y * stride, (y + 1) * stride);
    const above = y > 0 ? out.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0;
      const b = above[i];
      const c = i >= channels ? above[i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = (line[i] + predicted) & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; ++p) out.copy(rgb, p * 3, p * channels, p * channels + 3);
  return {width, height, rgb};
}

// Reads a 24-bit bottom-up BMP into {width, height, rgb}.
function readBmp(file) {
  const data = fs.readFileSync(file);
  const offset = data.readUInt32LE(10);
  const width = data.readInt32LE(18);
  const height = data.readInt32LE(22);
  if (data.readUInt16LE(28) !== 24 || height <= 0) throw new Error(`${file}: not a 24-bit BMP`);
  const stride = (width * 3 + 3) & ~3;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = offset + (height - 1 - y) * stride + x * 3;
      rgb[(y * width + x) * 3] = data[at + 2];
      rgb[(y * width + x) * 3 + 1] = data[at + 1];
      rgb[(y * width + x) * 3 + 2] = data[at];
    }
  }
  return {width, height, rgb};
}

const pixel = (image, x, y) => {
  const at = (y * image.width + x) * 3;
  return (image.rgb[at] << 16) | (image.rgb[at + 1] << 8) | image.rgb[at + 2];
};

// Finds the sprite by the run of colour its picture's top row starts with (its surround is
// black), as the end-to-end tests on X11 do: the first such run from the top is the sprite in
// the floor, whose top-left corner is returned; null when it is not wholly in view.
function spriteFinder() {
  const sprite = readBmp(path.join(SourceDir, 'assets', 'sprite.bmp'));
  for (let y = 0; y < sprite.height; ++y) {
    for (let x = 0; x < sprite.width; ++x) {
      const color = pixel(sprite, x, y);
      if (color === 0) continue;
      let end = x;
      while (end < sprite.width && pixel(sprite, end, y) === color) ++end;
      const run = {color, top: y, start: x, length: end - x};
      return (shot) => {
        for (let row = 0; row < shot.height; ++row) {
          let first = 0;
          while (first < shot.width && pixel(shot, first, row) !== run.color) ++first;
          if (first === shot.width) continue;
          let last = first;
          while (last + 1 < shot.width && pixel(shot, last + 1, row) === run.color) ++last;
          if (first === 0 || last === shot.width - 1 || last - first + 1 !== run.length) return null;
          return {x: first - run.start, y: row - run.top};
        }
        return null;
      };
    }
  }
  throw new Error('the sprite is black all over');
}

// Before the page's own scripts: notes when the program puts frames on the canvas (each changed
// area of a frame is one putImageData).
function instrument() {
  window.__frames = [];
  const original = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.__frames.push(performance.now());
    return original.apply(this, args);
  };
}

// Opens `url` in a new page; resolves once the first frame is on the canvas, to
// {page, firstFrameMs (from navigation start), messages (console and page errors)}.
// `viewport` is a size and pixel ratio, or a device of puppeteer's KnownDevices (a phone).
async function openProgram(browser, url, viewport = {width: 800, height: 700, deviceScaleFactor: 1}) {
  const page = await browser.newPage();
  const messages = [];
  page.on('console', (m) => messages.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => messages.push(`pageerror: ${e.message}`));
  page.on('dialog', (d) => {
    messages.push(`dialog: ${d.message()}`);
    d.dismiss();
  });
  if (viewport.viewport) await page.emulate(viewport); else await page.setViewport(viewport);
  await page.evaluateOnNewDocument(instrument);
  await page.goto(url);
  await page.waitForFunction(() => window.__frames.length > 0, {timeout: 30000, polling: 'raf'});
  const firstFrameMs = await page.evaluate(() => window.__frames[0]);
  return {page, firstFrameMs, messages};
}

// A full-viewport screenshot (clipped ones can come back black) cut to the canvas, in device
// pixels: {width, height, rgb, scale} where scale is device pixels per CSS pixel.
async function grabCanvas(page) {
  // The program puts what changed on the canvas before the page's next paint; after two
  // animation frames that has been painted.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return {x: r.x, y: r.y, width: r.width, height: r.height, ratio: window.devicePixelRatio};
  });
  const shot = decodePng(Buffer.from(await page.screenshot({type: 'png'})));
  const x0 = Math.round(box.x * box.ratio), y0 = Math.round(box.y * box.ratio);
  const width = Math.round(box.width * box.ratio), height = Math.round(box.height * box.ratio);
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    shot.rgb.copy(rgb, y * width * 3, ((y0 + y) * shot.width + x0) * 3,
                  ((y0 + y) * shot.width + x0 + width) * 3);
  }
  return {width, height, rgb};
}

// The frame the program shows when it starts, as on Linux (docs/screenshot.png).
function expectedFirstFrame() {
  return decodePng(fs.readFileSync(path.join(SourceDir, 'docs', 'screenshot.png')));
}

// Holds `keys` for `ms` and returns how long the page saw them held. Meanwhile a timer of the
// page's own, at the program's 10 ms and its rule for a late tick (the next one an interval after
// the one due, or after now where that has passed), counts the ticks this browser's timers can
// give while the page sees every key of them down: WebKit's, on a loaded machine, fire late often
// enough to give a fifth fewer than that, and its driver's key events come tens of milliseconds
// after it is asked for them, so that the ticks before the first and after the last must not
// count. holdKeys.ticks holds the count, holdKeys.heldMs how long the page saw each key held.
async function holdKeys(page, keys, ms) {
  const start = await page.evaluate((held) => {
    const interval = 10;
    const probe = {ticks: 0, running: true, due: performance.now() + interval};
    const allDown = () => held.every((key) => probe.keys[key]?.down !== undefined &&
                                              probe.keys[key].up === undefined);
    const wake = () => {
      if (!probe.running) return;
      const now = performance.now();
      if (now >= probe.due) {
        if (allDown()) probe.ticks += 1;
        probe.due += interval;
        if (probe.due <= now) probe.due = now + interval;
      }
      setTimeout(wake, Math.max(0, Math.ceil(probe.due - performance.now())));
    };
    // When the page saw each key go down and come up: the driver presses keys one after the other.
    probe.keys = {};
    probe.listen = (event) => {
      const times = (probe.keys[event.key] ??= {});
      if (event.type === 'keydown' && times.down === undefined) times.down = performance.now();
      if (event.type === 'keyup' && times.up === undefined) times.up = performance.now();
    };
    window.addEventListener('keydown', probe.listen, true);
    window.addEventListener('keyup', probe.listen, true);
    window.__holdProbe = probe;
    setTimeout(wake, interval);
    return performance.now();
  }, keys);
  for (const key of keys) await page.keyboard.down(key);
  await sleep(ms);
  for (const key of keys) await page.keyboard.up(key);
  const [end, ticks, seen] = await page.evaluate(() => {
    const probe = window.__holdProbe;
    probe.running = false;
    window.removeEventListener('keydown', probe.listen, true);
    window.removeEventListener('keyup', probe.listen, true);
    return [performance.now(), probe.ticks, probe.keys];
  });
  holdKeys.ticks = ticks;
  // How long the page saw each key held, in ms (NaN where it missed an event).
  holdKeys.heldMs = Object.fromEntries(
      Object.entries(seen).map(([key, times]) => [key, times.up - times.down]));
  return end - start;
}

module.exports = {
  ClientWidth, ClientHeight, SourceDir, Browsers, KnownDevices: puppeteer.KnownDevices, serve,
  launch, webKitCanShow, sleep, decodePng, readBmp, spriteFinder, instrument,
  openProgram, grabCanvas, expectedFirstFrame, holdKeys,
};
