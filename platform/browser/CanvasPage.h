// The page's side of the browser backend: the canvas's size and place, and its pixels.
#pragma once

#include <cstdint>

#include "platform/core/DeviceGeometry.h"
#include "platform/core/Geometry.h"

namespace platform {

// The canvas the window is drawn on, as a selector for Emscripten's HTML5 API.
inline constexpr const char* CanvasSelector = "#canvas";

// How the canvas shows the window: each pixel as a block of the geometry's scale, drawn by the
// program from the top-left corner of a canvas with a pixel for each device pixel of its box
// (the geometry's device size), which can be a little larger than the blocks; the rest has the
// pixel value `Background`.
struct CanvasLayout {
  DeviceGeometry Geometry;
  uint32_t Background = 0;
};

// Shows a window of `width` x `height` pixels on the page's canvas in whole blocks of device
// pixels, again after every resize, zoom or change of the pixel ratio, and calls
// `changed(context)` from the page's handler after each such change of the layout (which
// clears the canvas). Returns false when the page has no canvas that draws in 2D.
bool SetUpCanvas(int32_t width, int32_t height, void (*changed)(void*), void* context);
// No more calls of `changed`.
void StopCanvasCallbacks();
CanvasLayout CurrentLayout();
void FocusCanvas();
// How the canvas got the focus it now has, as far as the page saw: by a Tab of the page's
// going forwards or backwards, or otherwise (a click, a tap, the browser's own controls).
enum class FocusEntry { Other, Tab, ShiftTab };
FocusEntry HowFocusCame();
// The size of the blocks' part of the canvas on the page in CSS pixels, for turning event
// places into window pixels.
double CanvasCssWidth();
double CanvasCssHeight();

// Puts `area` (in canvas pixels) of `pixels`, RGBA bytes of the layout's size, on the canvas:
// what `presents` presents changed.
void ShowChanged(const uint8_t* pixels, const Rect& area, int32_t presents);

// Records the program's exit status, as a return from its main would: the page lives on.
void SetExitStatus(int status);

}  // namespace platform
