// How the SDL backend waits for SDL's next event in the browser: the program's stack is put
// aside (Asyncify) and the page runs on until an input event or the deadline wakes it.
//
// SDL 2.26's own wait polls every millisecond there, which keeps a core a few per cent busy
// while nothing happens; this one sleeps until there is something to do.
#include <emscripten.h>

#include <chrono>

#include "platform/sdl/SdlWait.h"

namespace platform {

namespace {

// Sleeps until `ms` milliseconds have passed (for ever when negative) or WakeSleeper is
// called. SDL's input handlers run while the program sleeps and post their events from inside
// the page's handler; the program resumes in a microtask after that handler has returned, not
// inside it, so that its stack is never rewound under another call into it.
// The bodies are JavaScript.
// clang-format off
EM_ASYNC_JS(void, SleepUntilWoken, (double ms), {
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

EM_JS(void, WakeSleeper, (), {
  if (Module.maskedSpriteWake) Module.maskedSpriteWake();
});
// clang-format on

// Called by SDL for each event it queues while the program sleeps.
int WakeOnEvent(void*, SDL_Event*) {
  WakeSleeper();
  return 0;
}

}  // namespace

int WaitSdlEventTimeout(SDL_Event* event, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (SDL_PollEvent(event) != 0) return 1;
    double sleepMs = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return 0;
      sleepMs = static_cast<double>(left.count());
    }
    // The watch is there only while the program sleeps: an event it queues itself is seen by
    // the next poll anyway.
    SDL_AddEventWatch(WakeOnEvent, nullptr);
    SleepUntilWoken(sleepMs);
    SDL_DelEventWatch(WakeOnEvent, nullptr);
  }
}

}  // namespace platform
