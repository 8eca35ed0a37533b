// SDL's events reach the program as its own: keys with their modifiers, clicks and sizes in
// frame pixels at every scale, and nothing for the events it takes nothing from.
#include "platform/sdl/SdlEvents.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/core/Keys.h"

namespace platform {
namespace {

SDL_Event Plain(SDL_EventType type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

SDL_Event Key(SDL_EventType type, SDL_Keycode key, SDL_Keymod mod) {
  SDL_Event e = Plain(type);
  e.key.key = key;
  e.key.mod = mod;
  e.key.down = type == SDL_EVENT_KEY_DOWN;
  return e;
}

SDL_Event Click(float x, float y) {
  SDL_Event e = Plain(SDL_EVENT_MOUSE_BUTTON_DOWN);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.down = true;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// A resize as SDL reports it, in window units.
SDL_Event Resized(int32_t width, int32_t height) {
  SDL_Event e = Plain(SDL_EVENT_WINDOW_RESIZED);
  e.window.data1 = width;
  e.window.data2 = height;
  return e;
}

const DeviceGeometry AtOne(1, 1.0, {532, 511});
// 1597 x 1535 device pixels at 3: a column of 1 and a row of 2 past the whole blocks.
const DeviceGeometry AtThreeTiled(3, 1.0, {1597, 1535});
// Wayland at a desktop scale of 1.5: blocks of 2, 710 x 682 window units of 1.5 device pixels.
const DeviceGeometry AtOneAndAHalf(2, 1.5, {1065, 1023});

struct EventCase {
  const char* Name;
  SDL_Event Sdl;
  DeviceGeometry Geometry;
  std::optional<Event> Expected;
  bool ChangesScale;
};

class SdlEventsTest : public testing::TestWithParam<EventCase> {};

TEST_P(SdlEventsTest, TranslatesTheEvent) {
  const EventCase& c = GetParam();
  const std::optional<Event> got = TranslateEvent(c.Sdl, c.Geometry);
  ASSERT_EQ(got.has_value(), c.Expected.has_value());
  if (got) {
    EXPECT_EQ(got->Kind, c.Expected->Kind);
    EXPECT_EQ(got->KeyCode, c.Expected->KeyCode);
    EXPECT_EQ(got->Shift, c.Expected->Shift);
    EXPECT_EQ(got->Position, c.Expected->Position);
    EXPECT_EQ(got->NewSize, c.Expected->NewSize);
  }
  EXPECT_EQ(MayChangeScale(c.Sdl), c.ChangesScale);
}

constexpr std::nullopt_t None = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Cases, SdlEventsTest,
    testing::Values(
        EventCase{"Quit", Plain(SDL_EVENT_QUIT), AtOne, Event{.Kind = EventKind::Quit}, false},
        EventCase{"CloseRequested", Plain(SDL_EVENT_WINDOW_CLOSE_REQUESTED), AtOne,
                  Event{.Kind = EventKind::Quit}, false},
        // Keys with the modifiers held.
        EventCase{"LeftWithShift", Key(SDL_EVENT_KEY_DOWN, SDLK_LEFT, SDL_KMOD_LSHIFT), AtOne,
                  Event{.Kind = EventKind::KeyDown, .KeyCode = VkLeft, .Shift = ShiftMask}, false},
        EventCase{"ReleaseWithCtrl", Key(SDL_EVENT_KEY_UP, SDLK_A, SDL_KMOD_RCTRL), AtOne,
                  Event{.Kind = EventKind::KeyUp, .KeyCode = 65, .Shift = CtrlMask}, false},
        EventCase{"TabWithShiftAndAlt",
                  Key(SDL_EVENT_KEY_DOWN, SDLK_TAB, SDL_KMOD_RSHIFT | SDL_KMOD_LALT), AtOne,
                  Event{.Kind = EventKind::KeyDown, .KeyCode = VkTab, .Shift = ShiftMask | AltMask},
                  false},
        // Clicks in window units, to the frame pixel under them.
        EventCase{"ClickAtOne", Click(10.9F, 0.0F), AtOne,
                  Event{.Kind = EventKind::MouseDown, .Position = {10, 0}}, false},
        EventCase{"ClickInTheLastBlockAtThree", Click(1595.5F, 1532.5F), AtThreeTiled,
                  Event{.Kind = EventKind::MouseDown, .Position = {531, 510}}, false},
        EventCase{"ClickInLogicalUnits", Click(10.5F, 0.5F), AtOneAndAHalf,
                  Event{.Kind = EventKind::MouseDown, .Position = {7, 0}}, false},
        EventCase{"FocusLost", Plain(SDL_EVENT_WINDOW_FOCUS_LOST), AtOne,
                  Event{.Kind = EventKind::FocusLost}, false},
        EventCase{"FocusGained", Plain(SDL_EVENT_WINDOW_FOCUS_GAINED), AtOne,
                  Event{.Kind = EventKind::FocusGained}, false},
        EventCase{"Exposed", Plain(SDL_EVENT_WINDOW_EXPOSED), AtOne,
                  Event{.Kind = EventKind::Exposed}, false},
        EventCase{"Restored", Plain(SDL_EVENT_WINDOW_RESTORED), AtOne,
                  Event{.Kind = EventKind::Exposed}, false},
        EventCase{"PixelSizeChanged", Plain(SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED), AtOneAndAHalf,
                  Event{.Kind = EventKind::Exposed}, false},
        // The new size in blocks of the window's device pixels, a cut block counting, whatever
        // the window units SDL reports.
        EventCase{"ResizedToATile", Resized(1597, 1535), AtThreeTiled,
                  Event{.Kind = EventKind::Resized, .NewSize = {533, 512}}, false},
        EventCase{"ResizedInLogicalUnits", Resized(710, 682), AtOneAndAHalf,
                  Event{.Kind = EventKind::Resized, .NewSize = {533, 512}}, false},
        // What may come with another scale is not the program's, but the backend's.
        EventCase{"DisplayScaleChanged", Plain(SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED), AtOne, None,
                  true},
        EventCase{"MovedToAnotherDisplay", Plain(SDL_EVENT_WINDOW_DISPLAY_CHANGED), AtOne, None,
                  true},
        EventCase{"DesktopModeChanged", Plain(SDL_EVENT_DISPLAY_DESKTOP_MODE_CHANGED), AtOne, None,
                  true},
        EventCase{"ContentScaleChanged", Plain(SDL_EVENT_DISPLAY_CONTENT_SCALE_CHANGED), AtOne,
                  None, true},
        // Nothing for the program.
        EventCase{"ButtonReleased", Plain(SDL_EVENT_MOUSE_BUTTON_UP), AtOne, None, false},
        EventCase{"Moved", Plain(SDL_EVENT_WINDOW_MOVED), AtOne, None, false},
        EventCase{"TextInput", Plain(SDL_EVENT_TEXT_INPUT), AtOne, None, false}),
    [](const testing::TestParamInfo<EventCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace platform
