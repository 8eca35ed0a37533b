// WebKitGTK for the browser tests: Debian's MiniBrowser driven through WebKitWebDriver (classic
// WebDriver, with selenium-webdriver as the client), behind the few calls of puppeteer's
// browser and page that the tests make, on an X server of its own when there is none.
'use strict';

const fs = require('fs');
const net = require('net');
const {spawn} = require('child_process');
const {Builder, Capabilities, Key} = require('selenium-webdriver');
const input = require('selenium-webdriver/lib/input');

const Driver = process.env.WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Debian puts MiniBrowser with the library, under its multiarch folder.
function miniBrowser() {
  if (process.env.MINIBROWSER) return process.env.MINIBROWSER;
  for (const lib of fs.readdirSync('/usr/lib')) {
    const file = `/usr/lib/${lib}/webkit2gtk-4.1/MiniBrowser`;
    if (fs.existsSync(file)) return file;
  }
  throw new Error('no MiniBrowser: install webkit2gtk-driver (scripts/install-deps.sh web)');
}

const freePort = () => new Promise((resolve, reject) => {
  const server = net.createServer();
  server.on('error', reject);
  server.listen(0, '127.0.0.1', () => {
    const {port} = server.address();
    server.close(() => resolve(port));
  });
});

// MiniBrowser has no headless mode: it gets an Xvfb of its own, large enough for the tests'
// largest viewport at a scale of 2.
async function xServer() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '3840x3600x24', '-nolisten', 'tcp'],
                     {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
  const number = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.on('error', reject);
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
    xvfb.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) resolve(text.trim());
    });
  });
  return {display: `:${number}`, stop: () => xvfb.kill()};
}

// Puppeteer's key names as WebDriver's.
const Keys = {
  ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP,
  ArrowDown: Key.ARROW_DOWN, Tab: Key.TAB, Shift: Key.SHIFT, Control: Key.CONTROL, Alt: Key.ALT,
  Escape: Key.ESCAPE, F5: Key.F5, F12: Key.F12, KeyL: 'l', Equal: '=',
};
const keyOf = (name) => {
  if (!(name in Keys)) throw new Error(`no WebDriver key for ${name}`);
  return Keys[name];
};

// Put first in the page by the tests' server (WebDriver has no script to run before the page's
// own): keeps the console's lines, the page's errors and its dialogs for the next evaluate,
// which hands them to the listeners; a dialog would stop WebDriver's commands, so none opens.
function probe() {
  const kept = [];
  window.__drainProbe = () => kept.splice(0);
  for (const type of ['log', 'info', 'warn', 'error']) {
    const original = console[type];
    console[type] = function (...args) {
      kept.push({kind: 'console', type: type === 'warn' ? 'warning' : type, text: args.join(' ')});
      return original.apply(this, args);
    };
  }
  window.addEventListener('error', (e) => kept.push({kind: 'pageerror', text: e.message}));
  window.alert = (text) => kept.push({kind: 'dialog', text: String(text)});
}

// The one page of the browser's one window; a new page takes over the window.
class Page {
  constructor(driver, chromeHeight, scale) {
    this.driver = driver;
    this.scale = scale;
    this.chromeHeight = chromeHeight;
    this.listeners = {console: [], pageerror: [], dialog: []};
    this.inits = [];
    const finger = new input.Pointer('finger', input.Pointer.Type.TOUCH);
    const act = (...steps) => driver.actions({async: true}).insert(...steps).perform();
    const keyboard = driver.actions().keyboard();
    this.keyboard = {
      down: (key) => act(keyboard, keyboard.keyDown(keyOf(key))),
      up: (key) => act(keyboard, keyboard.keyUp(keyOf(key))),
      press: (key) => act(keyboard, keyboard.keyDown(keyOf(key)), keyboard.keyUp(keyOf(key))),
    };
    const at = (x, y) => ({x: Math.round(x), y: Math.round(y), duration: 0});
    this.mouse = {
      click: (x, y) => driver.actions({async: true}).move(at(x, y)).press().release().perform(),
    };
    this.touchscreen = {
      touchStart: (x, y) => act(finger, finger.move(at(x, y)), finger.press()),
      touchMove: (x, y) => act(finger, finger.move(at(x, y))),
      touchEnd: () => act(finger, finger.release()),
    };
  }

  on(type, listener) {
    if (this.listeners[type]) this.listeners[type].push(listener);
  }

  // Only the size: WebKitWebDriver sets no device pixel ratio, touch or mobile layout; the
  // browser's ratio is the scale it was started with.
  async setViewport(viewport) {
    if (!canShow(viewport, this.scale)) {
      throw new Error(`WebKitWebDriver at a scale of ${this.scale} cannot show ${JSON.stringify(viewport)}`);
    }
    const {width, height} = viewport;
    await this.driver.manage().window().setRect({width, height: height + this.chromeHeight});
  }

  async emulate() {
    throw new Error('WebKitWebDriver cannot emulate a device');
  }

  async evaluateOnNewDocument(script, ...args) {
    this.inits.push(`(${script})(...${JSON.stringify(args)});`);
  }

  async goto(url) {
    const address = new URL(url);
    if (address.protocol === 'http:') {
      address.searchParams.set('init', JSON.stringify([`(${probe})();`, ...this.inits]));
    }
    await this.driver.get(address.href);
  }

  // Runs `source`, a function's text, with `args`; resolves to what it returns (or resolves).
  async run(source, args) {
    const result = await this.driver.executeScript(
        `return Promise.resolve((${source}).apply(null, arguments)).then((value) => ` +
            `({value, kept: window.__drainProbe ? window.__drainProbe() : []}));`,
        ...args);
    for (const m of result.kept) {
      if (m.kind === 'console') {
        for (const l of this.listeners.console) l({type: () => m.type, text: () => m.text});
      } else if (m.kind === 'pageerror') {
        for (const l of this.listeners.pageerror) l({message: m.text});
      } else {
        for (const l of this.listeners.dialog) l({message: () => m.text, dismiss: () => {}});
      }
    }
    return result.value;
  }

  evaluate(fn, ...args) {
    return this.run(fn.toString(), args);
  }

  $eval(selector, fn) {
    return this.run(`(selector) => (${fn})(document.querySelector(selector))`, [selector]);
  }

  async waitForFunction(fn, {timeout = 30000} = {}) {
    const end = Date.now() + timeout;
    while (!(await this.evaluate(fn))) {
      if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${fn}`);
      await sleep(20);
    }
  }

  async waitForSelector(selector, {timeout = 30000} = {}) {
    const end = Date.now() + timeout;
    while (!(await this.run('(s) => document.querySelector(s) !== null', [selector]))) {
      if (Date.now() > end) throw new Error(`waited ${timeout} ms for ${selector}`);
      await sleep(20);
    }
  }

  // What the viewport shows, in device pixels.
  async screenshot() {
    return Buffer.from(await this.driver.takeScreenshot(), 'base64');
  }

  async close() {
    await this.driver.actions().clear();
    this.inits = [];
    for (const type of Object.keys(this.listeners)) this.listeners[type] = [];
    await this.driver.get('about:blank');
  }
}

// Whether a browser started at `scale` can show a page of puppeteer's `viewport` (a size and
// a pixel ratio, or a device) as it would be: at its own ratio, not as a phone.
function canShow(viewport, scale) {
  return viewport !== null && !viewport.viewport && !viewport.isMobile &&
         (viewport.deviceScaleFactor || 1) === scale;
}

// Starts WebKitWebDriver and a session of MiniBrowser in automation mode, at a pixel ratio of
// `scale` (GTK's, a whole number); resolves to a browser with newPage(), close() and
// canShow(viewport).
async function launchWebKit({scale = 1} = {}) {
  const x = await xServer();
  const port = await freePort();
  const driverProcess = spawn(Driver, [`--port=${port}`], {
    stdio: 'ignore', env: {...process.env, DISPLAY: x.display, GDK_SCALE: String(scale)},
  });
  const stop = () => {
    driverProcess.kill();
    x.stop();
  };
  try {
    const capabilities = new Capabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': {binary: miniBrowser(), args: ['--automation']},
    });
    let driver = null;
    for (let tries = 0; !driver; ++tries) {
      try {
        driver = await new Builder().usingServer(`http://127.0.0.1:${port}`)
            .withCapabilities(capabilities).build();
      } catch (error) {
        if (tries > 50) throw error;
        await sleep(100);
      }
    }
    // The window's size less its viewport's, for sizing the viewport.
    const rect = await driver.manage().window().getRect();
    const inner = await driver.executeScript('return window.innerHeight;');
    const page = new Page(driver, rect.height - inner, scale);
    return {
      newPage: async () => page,
      canShow: (viewport) => canShow(viewport, scale),
      close: async () => {
        try {
          await driver.quit();
        } finally {
          stop();
        }
      },
    };
  } catch (error) {
    stop();
    throw error;
  }
}

module.exports = {launchWebKit, canShow};
