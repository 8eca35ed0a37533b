// The page's side of the browser backend: the canvas's size and place, its pixels, and the sleep.
#pragma once

#include <cstdint>

namespace platform {

// The canvas the window is drawn on, as a selector for Emscripten's HTML5 API.
inline constexpr const char* CanvasSelector = "#canvas";

// Gives the page's canvas `width` x `height` pixels and shows each as a whole block of device
// pixels, again after every resize, zoom or change of the pixel ratio. Returns false when the
// page has no canvas that draws in 2D.
bool SetUpCanvas(int32_t width, int32_t height);
void FocusCanvas();
// The canvas's size on the page in CSS pixels, for turning event places into window pixels.
double CanvasCssWidth();
double CanvasCssHeight();

// Puts `count` rectangles (x, y, width, height each) of `pixels`, a frame of the canvas's size
// in RGBA bytes, on the canvas.
void PutAreas(const uint8_t* pixels, const int32_t* rects, int32_t count);

// Sleeps until `ms` milliseconds have passed (for ever when negative) or WakeSleeper is called.
void SleepUntilWoken(double ms);
void WakeSleeper();

}  // namespace platform
