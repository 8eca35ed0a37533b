// The page's side of the browser backend: the canvas's size and place, its pixels, and the sleep.
//
// The bodies below are JavaScript; they keep their state in Module.maskedSpriteCanvas.
#include "platform/browser/CanvasPage.h"

#include <emscripten.h>

namespace platform {

namespace {

// The room left around the canvas, in CSS pixels (rounded to whole device pixels).
constexpr int32_t MarginCssPixels = 16;

// clang-format off

// The client area has the program's size whatever the page does: the canvas gets its pixels
// once, here, and never again, since a new size would also clear it. What follows the page is
// only its CSS size: the largest whole number of device pixels per pixel, up to the device
// pixel ratio rounded (1.5 up to 2, as on the desktop), that fits the visual viewport's width,
// and its height where any fits there. The viewport is taken at the page's own scale, so a
// pinch zoom enlarges the blocks rather than making them smaller.
EM_JS(int, JsSetUpCanvas, (int width, int height, int marginCss), {
  var canvas = document.querySelector('#canvas');
  var context = canvas && canvas.getContext ? canvas.getContext('2d', {alpha: false}) : null;
  if (!context) return 0;
  canvas.width = width;
  canvas.height = height;
  var state = {canvas: canvas, context: context, image: null, width: width, height: height};
  Module.maskedSpriteCanvas = state;
  var ratioQuery = null;
  var fit = function() {
    var ratio = window.devicePixelRatio || 1;
    var view = window.visualViewport;
    var viewWidth = view ? view.width * view.scale : window.innerWidth;
    var viewHeight = view ? view.height * view.scale : window.innerHeight;
    var margin = Math.round(marginCss * ratio);
    var fits = function(room, size) { return Math.floor((room * ratio - 2 * margin) / size); };
    var scale = Math.max(1, Math.min(Math.round(ratio), fits(viewWidth, width)));
    if (fits(viewHeight, height) >= 1) scale = Math.min(scale, fits(viewHeight, height));
    canvas.style.width = (width * scale / ratio) + 'px';
    canvas.style.height = (height * scale / ratio) + 'px';
    canvas.style.margin = (margin / ratio) + 'px';
    // A zoom, or the window moved to another screen, changes the ratio; not every browser
    // tells that by a resize.
    if (ratioQuery) ratioQuery.removeEventListener('change', fit);
    ratioQuery = matchMedia('(resolution: ' + ratio + 'dppx)');
    ratioQuery.addEventListener('change', fit);
  };
  window.addEventListener('resize', fit);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fit);
  fit();
  return 1;
});

EM_JS(void, JsFocusCanvas, (), {
  Module.maskedSpriteCanvas.canvas.focus();
});

EM_JS(double, JsCanvasCssWidth, (), {
  return Module.maskedSpriteCanvas.canvas.getBoundingClientRect().width;
});

EM_JS(double, JsCanvasCssHeight, (), {
  return Module.maskedSpriteCanvas.canvas.getBoundingClientRect().height;
});

// The image lies over the frame in the heap, so a put copies straight from there, only the
// rectangles asked for. Growing the memory replaces the heap's buffer: the image is then made
// again over the new one.
EM_JS(void, JsPutAreas, (const uint8_t* pixels, const int32_t* rects, int count), {
  var state = Module.maskedSpriteCanvas;
  var image = state.image;
  if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pixels) {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, state.width * state.height * 4);
    image = state.image = new ImageData(bytes, state.width, state.height);
  }
  for (var i = 0, at = rects >> 2; i < count; ++i, at += 4) {
    state.context.putImageData(image, 0, 0, HEAP32[at], HEAP32[at + 1], HEAP32[at + 2],
                               HEAP32[at + 3]);
  }
});

// The input handlers run while the program sleeps and wake it from inside the page's handler;
// the program resumes in a microtask after that handler has returned, not inside it, so that
// its stack is never rewound under another call into it.
EM_ASYNC_JS(void, JsSleepUntilWoken, (double ms), {
  await new Promise(function(resolve) {
    var timer = 0;
    var finish = function() {
      if (Module.maskedSpriteWake !== wake) return;
      Module.maskedSpriteWake = null;
      clearTimeout(timer);
      resolve();
    };
    var wake = function() { queueMicrotask(finish); };
    Module.maskedSpriteWake = wake;
    if (ms >= 0) timer = setTimeout(finish, ms);
  });
});

EM_JS(void, JsWakeSleeper, (), {
  if (Module.maskedSpriteWake) Module.maskedSpriteWake();
});

// clang-format on

}  // namespace

bool SetUpCanvas(int32_t width, int32_t height) {
  return JsSetUpCanvas(width, height, MarginCssPixels) != 0;
}

void FocusCanvas() {
  JsFocusCanvas();
}

double CanvasCssWidth() {
  return JsCanvasCssWidth();
}

double CanvasCssHeight() {
  return JsCanvasCssHeight();
}

void PutAreas(const uint8_t* pixels, const int32_t* rects, int32_t count) {
  JsPutAreas(pixels, rects, count);
}

void SleepUntilWoken(double ms) {
  JsSleepUntilWoken(ms);
}

void WakeSleeper() {
  JsWakeSleeper();
}

}  // namespace platform
