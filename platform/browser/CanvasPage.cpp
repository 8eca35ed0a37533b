// The page's side of the browser backend: the canvas's size and place, and its pixels.
//
// The bodies below are JavaScript; they keep their state in Module.maskedSpriteCanvas.
#include "platform/browser/CanvasPage.h"

#include <emscripten.h>

#include <optional>

#include "platform/core/CanvasFit.h"

namespace platform {

namespace {

// The room left around the canvas where it fits, in CSS pixels (at most; whole device pixels).
constexpr int32_t MarginCssPixels = 16;

// clang-format off

// The page reports its viewport, its pixel ratio and the canvas's box as the browser laid it out;
// the fit and the canvas's pixels are the program's (FitCanvas, CanvasPixels), and the page
// shows the canvas as they say.
//
// Any change of the canvas's pixel size clears it; the program is then called to draw it all
// again.
EM_JS(int, JsSetUpCanvas, (int width, int height, intptr_t fitter, intptr_t sizer,
                           intptr_t changed, void* changedContext), {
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
  var layOut = function() {
    var box = state.deviceBox;
    var rect = canvas.getBoundingClientRect();
    wasmTable.get(sizer)(width, height, state.scale, state.boxWidth, state.boxHeight, box ? 1 : 0,
                         box ? box[0] : 0, box ? box[1] : 0, rect.width, rect.height,
                         window.devicePixelRatio || 1);
  };
  state.layOut = layOut;
  var fit = function() {
    var ratio = window.devicePixelRatio || 1;
    var view = window.visualViewport;
    wasmTable.get(fitter)(width, height, ratio, view ? view.width * view.scale : window.innerWidth,
                          view ? view.height * view.scale : window.innerHeight);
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

// Shows the canvas as FitCanvas fitted it.
EM_JS(void, JsShowFit, (int scale, double cssWidth, double cssHeight, double marginX,
                        double marginY, int boxWidth, int boxHeight), {
  var state = Module.maskedSpriteCanvas;
  var canvas = state.canvas;
  canvas.style.width = cssWidth + 'px';
  canvas.style.height = cssHeight + 'px';
  canvas.style.margin = marginY + 'px ' + marginX + 'px';
  state.scale = scale;
  state.boxWidth = boxWidth;
  state.boxHeight = boxHeight;
  state.layOut();
});

// Gives the canvas the pixels CanvasPixels counted.
EM_JS(void, JsShowCanvasPixels, (int pixelsWidth, int pixelsHeight), {
  var state = Module.maskedSpriteCanvas;
  var canvas = state.canvas;
  if (canvas.width === pixelsWidth && canvas.height === pixelsHeight &&
      state.shownScale === state.scale) return;
  canvas.width = pixelsWidth;
  canvas.height = pixelsHeight;
  state.shownScale = state.scale;
  state.image = null;
  if (state.changed) state.changed();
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

// Called by the page whenever its viewport or pixel ratio may have changed.
void FitToViewport(int32_t width, int32_t height, double ratio, double viewWidth,
                   double viewHeight) {
  const CanvasFit fit = FitCanvas({width, height}, ratio, viewWidth, viewHeight, MarginCssPixels);
  JsShowFit(fit.Scale, fit.CssWidth, fit.CssHeight, fit.MarginX, fit.MarginY, fit.Box.Width,
            fit.Box.Height);
}

// Called by the page whenever the canvas's box may have changed, with the fit it was last given
// (`scale`, `boxWidth` x `boxHeight` device pixels) and the box as the browser laid it out.
void SizeCanvas(int32_t width, int32_t height, int32_t scale, int32_t boxWidth, int32_t boxHeight,
                int32_t hasDeviceBox, int32_t deviceWidth, int32_t deviceHeight, double cssWidth,
                double cssHeight, double ratio) {
  CanvasFit fit;
  fit.Scale = scale;
  fit.Box = {boxWidth, boxHeight};
  const Size pixels = CanvasPixels(
      fit, {width, height},
      hasDeviceBox != 0 ? std::optional<Size>(Size{deviceWidth, deviceHeight}) : std::nullopt,
      cssWidth, cssHeight, ratio);
  JsShowCanvasPixels(pixels.Width, pixels.Height);
}

}  // namespace

bool SetUpCanvas(int32_t width, int32_t height, void (*changed)(void*), void* context) {
  return JsSetUpCanvas(width, height, reinterpret_cast<intptr_t>(FitToViewport),
                       reinterpret_cast<intptr_t>(SizeCanvas), reinterpret_cast<intptr_t>(changed),
                       context) != 0;
}

void StopCanvasCallbacks() {
  JsStopCanvasCallbacks();
}

CanvasLayout CurrentLayout() {
  int32_t layout[4] = {};
  JsCurrentLayout(layout);
  return {.Geometry = DeviceGeometry(layout[0], 1.0, {layout[1], layout[2]}),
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
