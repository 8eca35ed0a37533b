// The page's side of the browser backend: the canvas's size and place, and its pixels.
//
// The bodies below are JavaScript; they keep their state in Module.maskedSpriteCanvas.
#include "platform/browser/CanvasPage.h"

#include <emscripten.h>

namespace platform {

namespace {

// The room left around the canvas where it fits, in CSS pixels (at most; whole device pixels).
constexpr int32_t MarginCssPixels = 16;

// clang-format off

// The client area has the program's size whatever the page does. The scale follows the page:
// the largest whole number of device pixels per pixel, up to the device pixel ratio rounded
// (1.5 up to 2, as on the desktop), that fits the visual viewport's width, and its height where
// any fits there; the margins around the canvas give way to the blocks (a phone 393 CSS pixels
// wide at a ratio of 2.75 has 1080 device pixels, room for blocks of 2 but not for them and
// the margins too). The viewport is taken at the page's own scale, so a pinch zoom enlarges
// the blocks rather than making them smaller.
//
// The browser is not asked to enlarge the picture: the canvas has a pixel for each device pixel
// of its box and the program draws the blocks itself, so that the browser only has to show it
// one to one. For that the box must be a whole number of device pixels in the browser's own
// layout, which counts in fractions of a CSS pixel (Chromium's 64ths, Firefox's 60ths): at a
// ratio of 3, 1064 device pixels are 354.67 CSS pixels, which Chromium lays out as 354.66,
// and then shows the canvas a little shrunk, a device pixel off in every other tile; and
// Chromium's emulation of a pixel ratio shows a box of 255.5 CSS pixels (511 device pixels at
// 2) as 256 CSS pixels scaled. So the box, and the margins before it, are made the fewest
// device pixels from what they need up that are a whole number of CSS pixels (or, where none
// is near, of quarter CSS pixels): at a ratio of 3 the canvas is 1065 device pixels wide, at 2
// with blocks of 1 it is 512 tall, and the column or row after the blocks has the page's
// background. Where the browser reports the box's size in device pixels
// (device-pixel-content-box) and it agrees with the layout (an emulated pixel ratio is not in
// it), the canvas has that size.
//
// Any change of the canvas's pixel size clears it; the program is then called to draw it all
// again.
EM_JS(int, JsSetUpCanvas, (int width, int height, int marginCss, intptr_t changed,
                           void* changedContext), {
  var canvas = document.querySelector('#canvas');
  var context = canvas && canvas.getContext ? canvas.getContext('2d', {alpha: false}) : null;
  if (!context) return 0;
  // The page's background as a pixel of the canvas's image (bytes R, G, B, A).
  var rgb = (getComputedStyle(document.body).backgroundColor.match(/[0-9]+/g) || [0, 0, 0]);
  var background = (0xFF000000 | rgb[2] << 16 | rgb[1] << 8 | rgb[0]) | 0;
  var state = {canvas: canvas, context: context, width: width, height: height, scale: 0,
               boxWidth: 0, boxHeight: 0, deviceBox: null, background: background,
               image: null, pixels: 0, shownScale: 0, changed: null, presents: 0};
  Module.maskedSpriteCanvas = state;
  var ratioQuery = null;
  // How many device pixels a box may take beyond what it needs to be exact: the canvas has the
  // page's background there.
  var MostExtraPixels = 64;
  var layOut = function() {
    var ratio = window.devicePixelRatio || 1;
    var pixelsWidth = state.boxWidth, pixelsHeight = state.boxHeight;
    var box = state.deviceBox;
    var rect = canvas.getBoundingClientRect();
    if (box && Math.abs(box[0] - rect.width * ratio) < 1 &&
        Math.abs(box[1] - rect.height * ratio) < 1) {
      pixelsWidth = Math.max(box[0], width * state.scale);
      pixelsHeight = Math.max(box[1], height * state.scale);
    }
    if (canvas.width === pixelsWidth && canvas.height === pixelsHeight &&
        state.shownScale === state.scale) return;
    canvas.width = pixelsWidth;
    canvas.height = pixelsHeight;
    state.shownScale = state.scale;
    state.image = null;
    if (state.changed) state.changed();
  };
  var fit = function() {
    var ratio = window.devicePixelRatio || 1;
    var view = window.visualViewport;
    var viewWidth = view ? view.width * view.scale : window.innerWidth;
    var viewHeight = view ? view.height * view.scale : window.innerHeight;
    // `n` device pixels in CSS pixels if that is a whole number of `parts` of them (of CSS
    // pixels themselves by default), which every browser lays out exactly; else null.
    var exactly = function(n, parts) {
      var q = n / ratio * (parts || 1);
      return Math.abs(q - Math.round(q)) < 1e-6 ? Math.round(q) / (parts || 1) : null;
    };
    // The fewest device pixels from `least` up that are whole CSS pixels, or else whole quarter
    // ones, in CSS pixels; `least` itself where neither is near.
    var box = function(least) {
      for (var parts = 1; parts <= 4; parts *= 4) {
        for (var n = least; n < least + MostExtraPixels; ++n) {
          if (exactly(n, parts) !== null) return exactly(n, parts);
        }
      }
      return least / ratio;
    };
    // The largest scale up to the ratio rounded whose blocks fit in `room` CSS pixels.
    var fits = function(room, size) {
      for (var k = Math.max(1, Math.round(ratio)); k >= 1; --k) {
        if (box(size * k) <= room) return k;
      }
      return 0;
    };
    var scale = Math.max(1, fits(viewWidth, width));
    if (fits(viewHeight, height) >= 1) scale = Math.min(scale, fits(viewHeight, height));
    var cssWidth = box(width * scale), cssHeight = box(height * scale);
    // The margins give way to the blocks: the most exact room up to the margin wanted that
    // leaves the box whole in view with as much after it, or else before it only (all of it
    // where even the box alone does not fit).
    var margin = function(room, size) {
      for (var sides = 2; sides >= 1; --sides) {
        for (var n = Math.round(marginCss * ratio); n > 0; --n) {
          var m = exactly(n);
          if (m !== null && (size + sides * m <= room || size > room)) return m;
        }
      }
      return 0;
    };
    canvas.style.width = cssWidth + 'px';
    canvas.style.height = cssHeight + 'px';
    canvas.style.margin = margin(viewHeight, cssHeight) + 'px ' + margin(viewWidth, cssWidth) + 'px';
    state.scale = scale;
    state.boxWidth = Math.round(cssWidth * ratio);
    state.boxHeight = Math.round(cssHeight * ratio);
    layOut();
    // A zoom, or the window moved to another screen, changes the ratio; not every browser
    // tells that by a resize.
    if (ratioQuery) ratioQuery.removeEventListener('change', fit);
    ratioQuery = matchMedia('(resolution: ' + ratio + 'dppx)');
    ratioQuery.addEventListener('change', fit);
  };
  if (typeof ResizeObserver === 'function') {
    var observer = new ResizeObserver(function(entries) {
      var size = entries[entries.length - 1].devicePixelContentBoxSize;
      state.deviceBox = size && size[0] ? [size[0].inlineSize, size[0].blockSize] : null;
      layOut();
    });
    try {
      observer.observe(canvas, {box: 'device-pixel-content-box'});
    } catch (error) {
      observer.observe(canvas);
    }
  }
  // Whether a Tab of the page's (not one of the browser's own controls) is moving the focus,
  // and which way: the canvas then takes it at that end of its panels.
  // (By its key code, as the program takes keys: WebKitGTK names Shift+Tab "Unidentified".)
  var TabKeyCode = 9;
  state.tabbing = 0;
  document.addEventListener('keydown', function(event) {
    if (event.keyCode === TabKeyCode && !event.ctrlKey && !event.altKey && !event.metaKey) {
      state.tabbing = event.shiftKey ? 2 : 1;
    }
  }, true);
  document.addEventListener('keyup', function(event) {
    if (event.keyCode === TabKeyCode) state.tabbing = 0;
  }, true);
  document.addEventListener('pointerdown', function() { state.tabbing = 0; }, true);
  window.addEventListener('resize', fit);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fit);
  fit();
  // The program takes the first layout itself, as it makes the window.
  state.changed = function() { wasmTable.get(changed)(changedContext); };
  return 1;
});

EM_JS(void, JsStopCanvasCallbacks, (), {
  if (Module.maskedSpriteCanvas) Module.maskedSpriteCanvas.changed = null;
});

EM_JS(void, JsSetExitStatus, (int status), {
  EXITSTATUS = status;
});

EM_JS(void, JsCurrentLayout, (int32_t* layout), {
  var state = Module.maskedSpriteCanvas;
  HEAP32[layout >> 2] = state.scale;
  HEAP32[(layout >> 2) + 1] = state.canvas.width;
  HEAP32[(layout >> 2) + 2] = state.canvas.height;
  HEAP32[(layout >> 2) + 3] = state.background;
});

EM_JS(int, JsTabbing, (), {
  return Module.maskedSpriteCanvas.tabbing;
});

EM_JS(void, JsFocusCanvas, (), {
  Module.maskedSpriteCanvas.canvas.focus();
});

// The blocks' part of the canvas.
EM_JS(double, JsCanvasCssWidth, (), {
  var state = Module.maskedSpriteCanvas;
  return state.canvas.getBoundingClientRect().width * state.width * state.scale /
         state.canvas.width;
});

EM_JS(double, JsCanvasCssHeight, (), {
  var state = Module.maskedSpriteCanvas;
  return state.canvas.getBoundingClientRect().height * state.height * state.scale /
         state.canvas.height;
});

// Straight from the frame in the heap: the image lies over the heap's memory; growing the
// memory replaces the heap's buffer, and the image is then made again over the new one.
// `presents` counts the program's presents, for bench/web-probe.js: the canvas gets fewer puts.
EM_JS(void, JsShowChanged,
      (const uint8_t* pixels, int x, int y, int width, int height, int presents), {
  var state = Module.maskedSpriteCanvas;
  var canvas = state.canvas;
  state.presents += presents;
  if (state.pixels !== pixels) {
    state.pixels = pixels;
    state.image = null;
  }
  var image = state.image;
  if (!image || image.data.buffer !== HEAPU8.buffer) {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, canvas.width * canvas.height * 4);
    image = state.image = new ImageData(bytes, canvas.width, canvas.height);
  }
  state.context.putImageData(image, 0, 0, x, y, width, height);
});

// clang-format on

}  // namespace

bool SetUpCanvas(int32_t width, int32_t height, void (*changed)(void*), void* context) {
  return JsSetUpCanvas(width, height, MarginCssPixels, reinterpret_cast<intptr_t>(changed),
                       context) != 0;
}

void StopCanvasCallbacks() {
  JsStopCanvasCallbacks();
}

CanvasLayout CurrentLayout() {
  int32_t layout[4] = {};
  JsCurrentLayout(layout);
  return {.Scale = layout[0],
          .Width = layout[1],
          .Height = layout[2],
          .Background = static_cast<uint32_t>(layout[3])};
}

void FocusCanvas() {
  JsFocusCanvas();
}

FocusEntry HowFocusCame() {
  return static_cast<FocusEntry>(JsTabbing());
}

double CanvasCssWidth() {
  return JsCanvasCssWidth();
}

double CanvasCssHeight() {
  return JsCanvasCssHeight();
}

void ShowChanged(const uint8_t* pixels, const Rect& area, int32_t presents) {
  JsShowChanged(pixels, area.X, area.Y, area.Width, area.Height, presents);
}

void SetExitStatus(int status) {
  JsSetExitStatus(status);
}

}  // namespace platform
