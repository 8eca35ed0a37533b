// End-to-end tests of the browser build in headless Chromium and Firefox ESR and in WebKitGTK,
// on the site served from 127.0.0.1.
// Usage: node tests/web/web-tests.js BUILD_DIR   (BUILD_DIR/site and BUILD_DIR/site-damaged)
'use strict';

const path = require('path');
const h = require('./harness.js');

const buildDir = path.resolve(process.argv[2] || path.join(h.SourceDir, 'build-web'));
// The floor's picture starts inside its panel's 2-pixel border at (8, 8); the sprite starts at
// (100, 100) in it. Each tick moves it 10 pixels; holding a key for 0.2 s takes 20 ticks.
const SpriteStart = {x: 110, y: 110};
const HoldMs = 200;
const StepsPerHold = {low: 15, high: 25};
// The fewest steps a hold must give: StepsPerHold.low, or, where the browser's own timers gave
// fewer ticks in the same hold (holdKeys.ticks), as many as they gave less the two the key
// presses' latency can cost.
const fewestSteps = (ticks) => Math.min(StepsPerHold.low, ticks - 2);
const StepPixels = 10;
// A pixel of each panel's border: the floor's, then the sprite panel's.
const FloorBorder = {x: 8, y: 60};
const SpritePanelBorder = {x: 8, y: 440};
const MaskPanelBorder = {x: 120, y: 440};
const MaskPanelCentre = {x: 184, y: 450};

// Phones and a tablet as Chromium emulates them: each gets blocks of 2 device pixels, the
// largest that fit their width.
const Devices = ['Pixel 5', 'iPhone 13', 'iPad Mini'];
const DeviceScale = 2;
// Real pixel ratios, each at a screen size that has them, in portrait and in landscape (the
// size turned): the largest blocks that fit with the whole window in view. The phones' pages
// are laid out at the device's width, as a phone does.
const RatioCases = [
  {what: 'a Pixel 5', ratio: 2.75, width: 393, height: 851, mobile: true, scale: 2},
  {what: 'a Nexus 5X', ratio: 2.625, width: 412, height: 732, mobile: true, scale: 2},
  {what: 'a phone', ratio: 3.5, width: 412, height: 915, mobile: true, scale: 2},
  {what: 'an iPhone SE', ratio: 2, width: 320, height: 568, mobile: true, scale: 1},
  {what: 'a small desktop window', ratio: 2, width: 500, height: 600, mobile: false, scale: 1},
  {what: 'a desktop zoomed out', ratio: 0.67, width: 1300, height: 1100, mobile: false, scale: 1},
  {what: 'a desktop', ratio: 1.25, width: 800, height: 700, mobile: false, scale: 1},
];
// Browser keys whose default action the page must leave alone, with their modifiers.
const BrowserKeys = [['F5'], ['F12'], ['Control', 'KeyL'], ['Control', 'Equal'], ['Alt', 'ArrowLeft'],
  ['Escape']];
// The floor's client area in the window, and a place near its right edge.
const FloorRight = 500;
const FloorBottom = 370;

const findSprite = h.spriteFinder();
const spriteSize = (() => {
  const fs = require('fs');
  const data = fs.readFileSync(path.join(h.SourceDir, 'assets', 'sprite.bmp'));
  return {width: data.readInt32LE(18), height: data.readInt32LE(22)};
})();
const expected = h.expectedFirstFrame();
const results = [];

// A check of the program's that failed, as against an error of the driver's (a WebDriver
// command that failed, with no word of why).
class CheckFailure extends Error {}

function check(condition, message) {
  if (!condition) throw new CheckFailure(message);
}

// Compares a device-pixel grab with the first frame at `scale` device pixels a pixel; returns
// the number of differing pixels and the first of them.
// The canvas's box can be a few device pixels larger than the blocks (a whole number of them
// must be a whole number of quarter CSS pixels); the blocks start at its top-left corner.
const MostExtraPixels = 64;
function compareWithFirstFrame(grab, scale) {
  const width = expected.width * scale, height = expected.height * scale;
  check(grab.width >= width && grab.width - width < MostExtraPixels && grab.height >= height &&
            grab.height - height < MostExtraPixels,
        `the canvas shows ${grab.width} x ${grab.height} device pixels, expected ` +
            `${width} x ${height}`);
  let differing = 0, first = null;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const a = (y * grab.width + x) * 3, b = (Math.floor(y / scale) * expected.width + Math.floor(x / scale)) * 3;
      if (grab.rgb[a] !== expected.rgb[b] || grab.rgb[a + 1] !== expected.rgb[b + 1] ||
          grab.rgb[a + 2] !== expected.rgb[b + 2]) {
        if (!first) first = {x, y};
        ++differing;
      }
    }
  }
  return {differing, first};
}

const pixelAt = (grab, p) => grab.rgb.readUIntBE((p.y * grab.width + p.x) * 3, 3);

// A grab of whole blocks of `scale` device pixels, one pixel of each.
function oneEach(grab, scale) {
  const width = Math.floor(grab.width / scale), height = Math.floor(grab.height / scale);
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) grab.rgb.copy(rgb, (y * width + x) * 3, (y * scale * grab.width + x * scale) * 3, (y * scale * grab.width + x * scale) * 3 + 3);
  }
  return {width, height, rgb};
}

// Where the canvas is on the page (CSS pixels) and how many device pixels each of its pixels is.
// The canvas has a pixel for each device pixel of its box; the program draws the blocks.
const canvasBox = (page) => page.evaluate((clientWidth) => {
  const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
  return {x: r.x, y: r.y, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
          css: Math.round(r.width * devicePixelRatio / clientWidth) / devicePixelRatio,
          scale: r.width * devicePixelRatio / clientWidth, ratio: devicePixelRatio,
          pixels: [c.width, c.height],
          viewWidth: window.visualViewport ? visualViewport.width : innerWidth,
          viewHeight: window.visualViewport ? visualViewport.height : innerHeight};
}, h.ClientWidth);

// The sprite's top-left corner and centre in window pixels, or null when it is not wholly in view.
async function spriteOn(page, box) {
  const at = findSprite(oneEach(await h.grabCanvas(page), Math.round(box.scale)));
  return at && {...at, cx: at.x + spriteSize.width / 2, cy: at.y + spriteSize.height / 2};
}
const cssOf = (box, x, y) => ({x: box.x + x * box.css, y: box.y + y * box.css});

let browserName = '';
// WEB_TESTS=REGEX runs only the tests whose names match, while working on them.
const only = process.env.WEB_TESTS ? new RegExp(process.env.WEB_TESTS) : null;
// Why WebKit cannot run some tests (the only browser that cannot).
const CannotEmulate = 'WebKitWebDriver sets no device pixel ratio (GTK\'s scale, 1 or 2, is ' +
    'the browser\'s), emulates no phone and sends no touch events (WebKitGTK has ' +
    'them only from a touch screen: its touch actions reach the page as a mouse)';
const notPossible = [];
let browser = null;
// `viewport`, for a test that needs a pixel ratio, a phone or touch emulated: what it needs (null
// for a ratio changed while the page runs). WebKit at a pixel ratio of 2 runs only such tests;
// those it runs do not count as not possible in WebKit at 1.
async function test(name, body, viewport = undefined) {
  const full = `[${browserName}] ${name}`;
  if (only && !only.test(full)) return;
  if (viewport === undefined ? browserName === 'webkit-2x' : !browser.canShow(viewport)) {
    const at2 = browserName === 'webkit' && h.Browsers.includes('webkit-2x') &&
                h.webKitCanShow(viewport, 2);
    if (viewport !== undefined && browserName !== 'webkit-2x' && !at2) {
      notPossible.push(full);
      console.log(`NOT POSSIBLE ${full}: ${CannotEmulate}`);
    }
    return;
  }
  for (let attempt = 1; ; ++attempt) {
    try {
      await body();
      results.push(true);
      console.log(`PASS ${full}`);
      return;
    } catch (error) {
      // WebKitWebDriver on a loaded machine now and then fails a command without a word: such a
      // test runs once more. A check that fails is a failure at once.
      if (!(error instanceof CheckFailure) && browserName.startsWith('webkit') && attempt === 1) {
        console.log(`AGAIN ${full}: the driver failed: ${error.name}: ${error.message}`);
        continue;
      }
      results.push(false);
      console.log(`FAIL ${full}: ${error.name}: ${error.message}`);
      return;
    }
  }
}

// A test that needs a pixel ratio, a phone or touch emulated, as `viewport` says.
const emulated = (name, body, viewport) => test(name, body, viewport);

// Opens the site, runs `body` on it and closes it again; a page error fails the test.
async function withProgram(browser, url, body, viewport) {
  const program = await h.openProgram(browser, url, viewport);
  try {
    await body(program);
    const errors = program.messages.filter((m) => /^(error|pageerror|dialog)/.test(m));
    check(errors.length === 0, `the page reported: ${errors.join(' | ')}`);
  } finally {
    await program.page.close();
  }
}

(async () => {
  const server = await h.serve(buildDir);
  const slowServer = await h.serve(buildDir, {holdMs: 1000});
  const site = `${server.url}/site/`;
  for (const kind of h.Browsers) {
  browserName = kind;
  browser = await h.launch(kind);
  try {
    await test('the first frame is the Linux one, pixel for pixel, with the page set up', () =>
      withProgram(browser, site, async ({page, firstFrameMs}) => {
        const grab = await h.grabCanvas(page);
        const {differing, first} = compareWithFirstFrame(grab, 1);
        check(differing === 0, `${differing} pixels differ, the first at ${JSON.stringify(first)}`);
        const state = await page.evaluate(() => ({
          title: document.title,
          focused: document.activeElement && document.activeElement.id,
          size: [document.getElementById('canvas').width, document.getElementById('canvas').height],
          errorShown: !document.getElementById('error').hidden,
        }));
        check(state.title === 'masked-sprite', `the page's title is "${state.title}"`);
        check(state.focused === 'canvas', `the keyboard focus is on "${state.focused}"`);
        check(state.size[0] === h.ClientWidth && state.size[1] === h.ClientHeight,
              `the canvas is ${state.size.join(' x ')}`);
        check(!state.errorShown, 'the error line is shown');
        console.log(`  first frame ${firstFrameMs.toFixed(0)} ms after navigation`);
      }));

    for (const ratio of [1.5, 2, 3]) {
      await emulated(`at a device pixel ratio of ${ratio} each pixel is a whole block`, () =>
        withProgram(browser, site, async ({page}) => {
          const scale = Math.max(1, Math.round(ratio));
          const {differing, first} = compareWithFirstFrame(await h.grabCanvas(page), scale);
          check(differing === 0, `${differing} device pixels differ, the first at ${JSON.stringify(first)}`);
        }, {width: 1700, height: 1600, deviceScaleFactor: ratio}), {width: 1700, height: 1600, deviceScaleFactor: ratio});
    }

    await emulated('a pixel ratio changed after the start (a zoom) gives whole blocks again', () =>
      withProgram(browser, site, async ({page}) => {
        await page.setViewport({width: 1700, height: 1600, deviceScaleFactor: 2});
        await h.sleep(100);
        const {differing, first} = compareWithFirstFrame(await h.grabCanvas(page), 2);
        check(differing === 0, `${differing} device pixels differ, the first at ${JSON.stringify(first)}`);
      }), null);

    await test('Right held for 0.2 s moves the sprite about 200 pixels right; releasing stops it', () =>
      withProgram(browser, site, async ({page}) => {
        const start = findSprite(await h.grabCanvas(page));
        check(start && start.x === SpriteStart.x && start.y === SpriteStart.y,
              `the sprite starts at ${JSON.stringify(start)}`);
        const held = await h.holdKeys(page, ['ArrowRight'], HoldMs);
        const after = findSprite(await h.grabCanvas(page));
        check(after, 'the sprite is not wholly in view after the move');
        const steps = (after.x - start.x) / StepPixels;
        const ticks = h.holdKeys.ticks;
        check(after.y === start.y && steps >= fewestSteps(ticks) && steps <= StepsPerHold.high,
              `held ${held.toFixed(0)} ms (the page's own timer ticked ${ticks} times), ` +
              `the sprite moved ${after.x - start.x}, ${after.y - start.y}`);
        await h.sleep(150);
        const later = findSprite(await h.grabCanvas(page));
        check(later && later.x === after.x && later.y === after.y,
              `the sprite moved on after the key was released: ${JSON.stringify(later)}`);
        console.log(`  held ${held.toFixed(0)} ms: ${steps} steps, the page's own timer ${ticks} ticks`);
      }));

    await test('Right and Down held together move the sprite diagonally', () =>
      withProgram(browser, site, async ({page}) => {
        const held = await h.holdKeys(page, ['ArrowRight', 'ArrowDown'], HoldMs);
        const after = findSprite(await h.grabCanvas(page));
        check(after, 'the sprite is not wholly in view after the move');
        const dx = (after.x - SpriteStart.x) / StepPixels, dy = (after.y - SpriteStart.y) / StepPixels;
        const ticks = h.holdKeys.ticks;
        // Each key has a timer of its own: each axis keeps pace with the browser's timers as one
        // held key does. The page's own times of each key's hold go into the message.
        const {ArrowRight: right, ArrowDown: down} = h.holdKeys.heldMs;
        const fewest = fewestSteps(ticks);
        check(dx >= fewest && dx <= StepsPerHold.high && dy >= fewest && dy <= StepsPerHold.high,
              `held ${held.toFixed(0)} ms (the page's own timer ticked ${ticks} times), ` +
              `the sprite moved ${dx} steps right and ${dy} down, the keys held ` +
              `${Math.round(right)} and ${Math.round(down)} ms`);
      }));

    await test('after the page stalled for 0.6 s (as a tab in the background can) the ticks go on without a burst', () =>
      withProgram(browser, site, async ({page}) => {
        await page.keyboard.down('ArrowRight');
        await h.sleep(HoldMs / 2);
        await page.evaluate(() => {
          const start = performance.now();
          while (performance.now() - start < 600) {
          }
        });
        await h.sleep(HoldMs / 2);
        await page.keyboard.up('ArrowRight');
        // The ticks of the 0.2 s the page ran, and one for the stall; catching up would add 60.
        const after = findSprite(await h.grabCanvas(page));
        const steps = after && (after.x - SpriteStart.x) / StepPixels;
        check(after && steps >= StepsPerHold.low && steps <= StepsPerHold.high + 1,
              `0.2 s of ticks around a stall of 0.6 s moved the sprite to ${JSON.stringify(after)}`);
        console.log(`  ${steps} steps`);
      }));

    await test('the arrows do not scroll a page smaller than the window, nor does a resize clear it', () =>
      withProgram(browser, site, async ({page}) => {
        await page.setViewport({width: 400, height: 300, deviceScaleFactor: 1});
        await h.holdKeys(page, ['ArrowDown'], 50);
        await h.holdKeys(page, ['ArrowRight'], 50);
        const scroll = await page.evaluate(() => [window.scrollX, window.scrollY]);
        check(scroll[0] === 0 && scroll[1] === 0, `the page scrolled to ${scroll.join(', ')}`);
        await page.setViewport({width: 800, height: 700, deviceScaleFactor: 1});
        await h.sleep(100);
        const after = findSprite(await h.grabCanvas(page));
        check(after && after.x > SpriteStart.x && after.y > SpriteStart.y,
              `after the resize the sprite is at ${JSON.stringify(after)}`);
      }));

    await test('Tab moves the focus to the sprite panel inside the canvas, the arrows then do nothing; Shift+Tab moves it back', () =>
      withProgram(browser, site, async ({page}) => {
        const before = await h.grabCanvas(page);
        const blue = pixelAt(before, FloorBorder);
        check(pixelAt(before, SpritePanelBorder) !== blue, 'the sprite panel starts with the focus border');
        await page.keyboard.press('Tab');
        await h.sleep(100);
        const tabbed = await h.grabCanvas(page);
        check(pixelAt(tabbed, SpritePanelBorder) === blue && pixelAt(tabbed, FloorBorder) !== blue,
              'the focus border did not move from the floor to the sprite panel');
        const focused = await page.evaluate(() => document.activeElement && document.activeElement.id);
        check(focused === 'canvas', `Tab took the page's focus to "${focused}"`);
        await h.holdKeys(page, ['ArrowRight'], HoldMs);
        const after = await h.grabCanvas(page);
        check(after.rgb.equals(tabbed.rgb), 'the picture changed when Right was held');
        // Shift+Tab brings the focus back to the floor, where the arrows move the sprite again.
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
        await h.holdKeys(page, ['ArrowRight'], 50);
        const back = await h.grabCanvas(page);
        const moved = findSprite(back);
        check(pixelAt(back, FloorBorder) === blue && moved && moved.x > SpriteStart.x,
              `after Shift+Tab and Right the sprite is at ${JSON.stringify(moved)}`);
      }));

    await test('Tab from the mask panel leaves for the page\'s next element, Shift+Tab from the floor for the one before; a click and Tab bring the focus back', () =>
      withProgram(browser, site, async ({page}) => {
        await page.evaluate(() => {
          const canvas = document.getElementById('canvas');
          for (const [id, place] of [['before', 'beforebegin'], ['after', 'afterend']]) {
            const button = document.createElement('button');
            button.id = id;
            button.textContent = id;
            canvas.insertAdjacentElement(place, button);
          }
          canvas.focus();
        });
        const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
        const shiftTab = async () => {
          await page.keyboard.down('Shift');
          await page.keyboard.press('Tab');
          await page.keyboard.up('Shift');
        };
        const blue = pixelAt(await h.grabCanvas(page), FloorBorder);
        await shiftTab();
        check(await focused() === 'before', `Shift+Tab from the floor went to "${await focused()}"`);
        await page.keyboard.press('Tab');
        check(await focused() === 'canvas' && pixelAt(await h.grabCanvas(page), FloorBorder) === blue,
              `Tab from the button before went to "${await focused()}", not to the floor`);
        for (const expected of ['canvas', 'canvas', 'after']) {
          await page.keyboard.press('Tab');
          check(await focused() === expected, `Tab went to "${await focused()}", expected "${expected}"`);
        }
        // Without the keyboard the program shows no focus border.
        const away = await h.grabCanvas(page);
        check(pixelAt(away, FloorBorder) !== blue && pixelAt(away, MaskPanelBorder) !== blue,
              'a panel shows the focus while the page\'s button has it');
        const box = await canvasBox(page);
        await page.mouse.click(box.x + MaskPanelCentre.x, box.y + MaskPanelCentre.y);
        await h.sleep(100);
        const clicked = await h.grabCanvas(page);
        check(await focused() === 'canvas' && pixelAt(clicked, MaskPanelBorder) === blue,
              `after a click on the mask panel the focus is on "${await focused()}"`);
        await page.keyboard.press('Tab');
        check(await focused() === 'after', `Tab from the clicked mask panel went to "${await focused()}"`);
        await shiftTab();
        check(await focused() === 'canvas' && pixelAt(await h.grabCanvas(page), MaskPanelBorder) === blue,
              `Shift+Tab from the button after went to "${await focused()}", not to the mask panel`);
      }));

    await emulated('at a pixel ratio of 1.5 a click on the mask panel gives it the focus', () =>
      withProgram(browser, site, async ({page}) => {
        const box = await page.evaluate((clientWidth) => {
          const r = document.getElementById('canvas').getBoundingClientRect();
          return {x: r.x, y: r.y, scale: r.width / clientWidth};
        }, h.ClientWidth);
        const at = (grab, p) => pixelAt(grab, {x: p.x * 2, y: p.y * 2});
        const blue = at(await h.grabCanvas(page), FloorBorder);
        await page.mouse.click(box.x + MaskPanelCentre.x * box.scale,
                               box.y + MaskPanelCentre.y * box.scale);
        await h.sleep(100);
        const clicked = await h.grabCanvas(page);
        check(at(clicked, MaskPanelBorder) === blue && at(clicked, FloorBorder) !== blue,
              'the focus border did not move from the floor to the mask panel');
      }, {width: 1700, height: 1600, deviceScaleFactor: 1.5}), {width: 1700, height: 1600, deviceScaleFactor: 1.5});

    for (const device of Devices) {
      await emulated(`on a ${device} the whole window is in view in whole blocks of device pixels, the first frame exact`, () =>
        withProgram(browser, site, async ({page}) => {
          const box = await canvasBox(page);
          check(Math.abs(box.scale - DeviceScale) < 0.01,
                `each pixel is ${box.scale} device pixels (ratio ${box.ratio}), expected ${DeviceScale}`);
          check(box.pixels[0] === Math.round(box.width * box.ratio) &&
                    box.pixels[1] === Math.round(box.height * box.ratio),
                `the canvas has ${box.pixels.join(' x ')} pixels, not one for each device pixel`);
          check(box.x >= 0 && box.y >= 0 && box.right <= box.viewWidth && box.bottom <= box.viewHeight,
                `the canvas at ${box.x}, ${box.y} to ${box.right}, ${box.bottom} is not wholly in the ` +
                    `${box.viewWidth} x ${box.viewHeight} viewport`);
          const {differing, first} = compareWithFirstFrame(await h.grabCanvas(page), DeviceScale);
          check(differing === 0, `${differing} device pixels differ, the first at ${JSON.stringify(first)}`);
        }, h.KnownDevices[device]), h.KnownDevices[device]);
    }

    for (const c of RatioCases) {
      for (const turned of [false, true]) {
        const viewport = {width: turned ? c.height : c.width, height: turned ? c.width : c.height,
                          deviceScaleFactor: c.ratio, isMobile: c.mobile, hasTouch: c.mobile};
        await emulated(`on ${c.what} at a pixel ratio of ${c.ratio}, ${viewport.width} x ${viewport.height} CSS pixels, ` +
                   `the whole window is in view in blocks of ${c.scale}, the first frame exact`, () =>
          withProgram(browser, site, async ({page}) => {
            const box = await canvasBox(page);
            check(Math.abs(box.scale - c.scale) < 0.15,
                  `each pixel is ${box.scale} device pixels (ratio ${box.ratio}), expected ${c.scale}`);
            check(box.pixels[0] === Math.round(box.width * box.ratio) &&
                      box.pixels[1] === Math.round(box.height * box.ratio),
                  `the canvas has ${box.pixels.join(' x ')} pixels for a box of ${box.width} x ${box.height} CSS pixels`);
            check(box.x >= 0 && box.y >= 0 && box.right <= box.viewWidth && box.bottom <= box.viewHeight,
                  `the canvas at ${box.x}, ${box.y} to ${box.right}, ${box.bottom} is not wholly in the ` +
                      `${box.viewWidth} x ${box.viewHeight} viewport`);
            const {differing, first} = compareWithFirstFrame(await h.grabCanvas(page), c.scale);
            check(differing === 0, `${differing} device pixels differ, the first at ${JSON.stringify(first)}`);
          }, viewport), viewport);
      }
    }

    await emulated('on a Pixel 5 a finger held right of the sprite moves it right; lifting it stops it', () =>
      withProgram(browser, site, async ({page}) => {
        const box = await canvasBox(page);
        const start = await spriteOn(page, box);
        check(start && start.x === SpriteStart.x && start.y === SpriteStart.y, `the sprite starts at ${JSON.stringify(start)}`);
        const finger = cssOf(box, FloorRight, start.cy);
        await page.touchscreen.touchStart(finger.x, finger.y);
        await h.sleep(150);
        await page.touchscreen.touchEnd();
        const after = await spriteOn(page, box);
        check(after && after.x - start.x >= 5 * StepPixels && after.y === start.y,
              `the sprite went from ${JSON.stringify(start)} to ${JSON.stringify(after)}`);
        await h.sleep(150);
        const later = await spriteOn(page, box);
        check(later && later.x === after.x && later.y === after.y,
              `the sprite moved on after the finger was lifted: ${JSON.stringify(later)}`);
        console.log(`  ${(after.x - start.x) / StepPixels} steps right`);
      }, h.KnownDevices['Pixel 5']), h.KnownDevices['Pixel 5']);

    await emulated('on a Pixel 5 a finger held down and left of the sprite moves it diagonally', () =>
      withProgram(browser, site, async ({page}) => {
        const box = await canvasBox(page);
        const start = await spriteOn(page, box);
        const finger = cssOf(box, start.cx - 100, start.cy + 100);
        await page.touchscreen.touchStart(finger.x, finger.y);
        await h.sleep(150);
        await page.touchscreen.touchEnd();
        const after = await spriteOn(page, box);
        const dx = after && after.x - start.x, dy = after && after.y - start.y;
        // The two timers tick one after the other; a grab can fall between them.
        check(after && dx < 0 && dy > 0 && Math.abs(dx + dy) <= StepPixels, `the sprite moved ${dx}, ${dy}`);
      }, h.KnownDevices['Pixel 5']), h.KnownDevices['Pixel 5']);

    await emulated('on a Pixel 5 dragging the finger from right of the sprite to below it turns the sprite down', () =>
      withProgram(browser, site, async ({page}) => {
        const box = await canvasBox(page);
        const start = await spriteOn(page, box);
        const right = cssOf(box, FloorRight, start.cy);
        await page.touchscreen.touchStart(right.x, right.y);
        await h.sleep(100);
        const turned = await spriteOn(page, box);
        const below = cssOf(box, turned.cx, FloorBottom);
        await page.touchscreen.touchMove(below.x, below.y);
        await h.sleep(150);
        await page.touchscreen.touchEnd();
        const after = await spriteOn(page, box);
        check(turned.x > start.x && turned.y === start.y, `before the drag the sprite went to ${JSON.stringify(turned)}`);
        check(after && after.y - start.y >= 5 * StepPixels && Math.abs(after.x - turned.x) <= 8 * StepPixels,
              `after the drag the sprite went from ${JSON.stringify(turned)} to ${JSON.stringify(after)}`);
      }, h.KnownDevices['Pixel 5']), h.KnownDevices['Pixel 5']);

    await emulated('a resize and a zoom while the module is held back a second leave the frame exact', async () => {
      const page = await browser.newPage();
      try {
        await page.setViewport({width: 800, height: 700, deviceScaleFactor: 1});
        await page.evaluateOnNewDocument(h.instrument);
        await page.goto(`${slowServer.url}/site/`);
        await h.sleep(200);
        await page.setViewport({width: 500, height: 400, deviceScaleFactor: 1});
        await h.sleep(200);
        await page.setViewport({width: 1700, height: 1600, deviceScaleFactor: 2});
        await page.waitForFunction(() => window.__frames.length > 0, {timeout: 30000, polling: 100});
        const box = await canvasBox(page);
        check(Math.abs(box.scale - 2) < 0.01, `each pixel is ${box.scale} device pixels`);
        const {differing, first} = compareWithFirstFrame(await h.grabCanvas(page), 2);
        check(differing === 0, `${differing} device pixels differ, the first at ${JSON.stringify(first)}`);
      } finally {
        await page.close();
      }
    }, null);

    await test('the browser keys reach the browser; the arrows and Tab are taken only while the canvas has the focus', () =>
      withProgram(browser, site, async ({page}) => {
        // After the program's own listener on the canvas: what it left, cancelled here so that
        // the test's browser does not reload or go back.
        await page.evaluate(() => {
          window.__keys = [];
          window.addEventListener('keydown', (e) => {
            window.__keys.push({code: e.code, cancelled: e.defaultPrevented});
            e.preventDefault();
          });
        });
        const press = async (keys) => {
          for (const k of keys) await page.keyboard.down(k);
          for (const k of [...keys].reverse()) await page.keyboard.up(k);
          return page.evaluate(() => window.__keys[window.__keys.length - 1]);
        };
        for (const keys of BrowserKeys) {
          const seen = await press(keys);
          check(seen && seen.code === keys[keys.length - 1] && !seen.cancelled,
                `${keys.join('+')}: ${JSON.stringify(seen)}`);
        }
        for (const keys of [['ArrowRight'], ['ArrowUp'], ['Tab'], ['Shift', 'Tab']]) {
          const seen = await press(keys);
          check(seen && seen.cancelled, `${keys.join('+')} was not taken: ${JSON.stringify(seen)}`);
        }
        // Another element of the page takes the focus: the arrows are the page's again.
        const box = await canvasBox(page);
        const before = await spriteOn(page, box);
        await page.evaluate(() => {
          const other = document.createElement('button');
          other.id = 'other';
          other.textContent = 'another control';
          document.body.appendChild(other);
          other.focus();
        });
        const seen = await press(['ArrowLeft']);
        await h.holdKeys(page, ['ArrowLeft'], 100);
        const after = await spriteOn(page, box);
        check(seen && !seen.cancelled, `ArrowLeft with the focus elsewhere: ${JSON.stringify(seen)}`);
        check(after && after.x === before.x && after.y === before.y, `the sprite moved to ${JSON.stringify(after)}`);
      }));

    await test('the canvas has an accessible name and description, and the error line is an alert', () =>
      withProgram(browser, site, async ({page}) => {
        const dom = await page.evaluate(() => {
          const c = document.getElementById('canvas');
          const help = document.getElementById(c.getAttribute('aria-describedby'));
          return {name: c.getAttribute('aria-label'), description: help && help.textContent,
                  alert: document.getElementById('error').getAttribute('role')};
        });
        check(/sprite/.test(dom.name || ''), `the canvas's label is "${dom.name}"`);
        check(/arrow keys/.test(dom.description || '') && /finger/.test(dom.description || ''),
              `the canvas's description is "${dom.description}"`);
        check(dom.alert === 'alert', `the error line's role is ${dom.alert}`);
        // Firefox's WebDriver BiDi has no accessibility tree to read; Chromium's is checked.
        if (browserName !== 'chromium') return;
        const tree = await page.accessibility.snapshot({interestingOnly: true});
        const nodes = [];
        (function walk(n) { if (!n) return; nodes.push(n); (n.children || []).forEach(walk); })(tree);
        const canvas = nodes.find((n) => n.name === dom.name);
        check(canvas && canvas.role === 'application' && /finger/.test(canvas.description || ''),
              `the tree has ${JSON.stringify(nodes.map((n) => [n.role, n.name]))}`);
      }));

    await test('a damaged floor picture shows one error line on the page and on the console', async () => {
      const page = await browser.newPage();
      const messages = [];
      page.on('console', (m) => messages.push(`${m.type()}: ${m.text()}`));
      page.on('dialog', (d) => {
        messages.push(`dialog: ${d.message()}`);
        d.dismiss();
      });
      try {
        await page.goto(`${server.url}/site-damaged/`);
        await page.waitForSelector('#error:not([hidden])', {timeout: 30000});
        const line = await page.$eval('#error', (e) => e.textContent);
        check(line.startsWith('masked-sprite: floor.jpg: damaged JPEG data') && !line.includes('\n'),
              `the error line reads "${line}"`);
        check(messages.some((m) => m === `error: ${line}`), `the console has: ${messages.join(' | ')}`);
        check(!messages.some((m) => m.startsWith('dialog')), 'the page opened a dialog box');
      } finally {
        await page.close();
      }
    });

    // The page's one error line, once it shows, and what the console got.
    const errorLineOf = async (url, init) => {
      const page = await browser.newPage();
      const messages = [];
      page.on('console', (m) => messages.push(`${m.type()}: ${m.text()}`));
      try {
        if (init) await page.evaluateOnNewDocument(init.script, init.arg);
        await page.goto(url);
        await page.waitForSelector('#error:not([hidden])', {timeout: 30000});
        const line = await page.$eval('#error', (e) => e.textContent);
        check(!line.includes('\n') && messages.includes(`error: ${line}`),
              `the error line "${line}" is not one line, or not on the console: ${messages.join(' | ')}`);
        return line;
      } finally {
        await page.close();
      }
    };

    for (const file of ['masked-sprite.wasm', 'masked-sprite.js']) {
      await test(`a ${file} that the server does not have is named in the error line with the HTTP status`, async () => {
        const missingServer = await h.serve(buildDir, {missing: file});
        try {
          const line = await errorLineOf(`${missingServer.url}/site/`);
          check(line === `masked-sprite: cannot load ${file} from the server: HTTP 404 Not Found`,
                `the error line reads "${line}"`);
        } finally {
          await missingServer.close();
        }
      });
    }

    // Browsers without WebAssembly, or whose WebAssembly rejects every module with an
    // instruction of one feature the program uses (its opcode or prefix byte).
    const WithoutFeature = [
      ['WebAssembly', null, 'does not run WebAssembly'],
      ['exceptions', 0x06, 'has no exceptions,'],
      ['bulk memory', 0xfc, 'has no bulk memory,'],
      ['SIMD', 0xfd, 'has no SIMD,'],
    ];
    for (const [feature, opcode, says] of WithoutFeature) {
      await test(`a browser without ${feature} is told so in the error line, with the versions that have it`, async () => {
        const line = await errorLineOf(site, {arg: opcode, script: (byte) => {
          if (byte === null) {
            delete window.WebAssembly;
            return;
          }
          const validate = WebAssembly.validate;
          WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(byte) && validate(bytes);
        }});
        check(line.startsWith('masked-sprite: this browser') && line.includes(says) &&
                  line.endsWith('Chrome 95, Firefox 100, Safari 16.4 or later'),
              `the error line reads "${line}"`);
      });
    }

    await test('the page opened from a file says in its error line that it needs a web server', async () => {
      const page = await browser.newPage();
      try {
        await page.goto(`file://${path.join(buildDir, 'site', 'index.html')}`);
        const line = await page.$eval('#error', (e) => (e.hidden ? '' : e.textContent));
        check(line.startsWith('masked-sprite: ') && line.includes('web server'),
              `the error line reads "${line}"`);
      } finally {
        await page.close();
      }
    });
  } finally {
    await browser.close();
  }
  }
  await server.close();
  await slowServer.close();
  const passed = results.filter((r) => r).length;
  if (notPossible.length > 0) console.log(`${notPossible.length} not possible in their browser (NOT POSSIBLE above)`);
  console.log(`${passed} passed, ${results.length - passed} failed`);
  process.exit(passed === results.length && results.length > 0 ? 0 : 1);
})().catch((error) => {
  console.log(`FAIL the test run: ${error.stack || error}`);
  console.log(`0 passed, 1 failed`);
  process.exit(1);
});
