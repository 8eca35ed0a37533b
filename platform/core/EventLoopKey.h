// The pass that only the event loop holds: a function that asks for one is the loop's to call.
#pragma once

namespace platform {

class EventLoop;

class EventLoopKey {
  friend class EventLoop;
  EventLoopKey() = default;
};

}  // namespace platform
