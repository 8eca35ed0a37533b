// The window's own handling of keys after the panels' handlers, and its layout in twips.
#include "platform/core/Window.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/core/EventLoop.h"
#include "platform/core/Keys.h"
#include "platform/headless/HeadlessBackend.h"

namespace platform {
namespace {

// Two panels in tab order, the first with the focus, its key handlers recording what they see.
class KeyHandling : public testing::Test {
 protected:
  void SetUp() override {
    First.Move(0, 0, 600, 600);
    Second.Move(750, 0, 600, 600);
    Window.AddPanel(First);
    Window.AddPanel(Second);
    First.SetTabIndex(0);
    Second.SetTabIndex(1);
    First.KeyDown = [this](int16_t& code, int16_t) {
      Seen.push_back(code);
      if (code == Swallowed) code = 0;
    };
    First.KeyUp = [this](int16_t& code, int16_t) { Seen.push_back(-code); };
    ASSERT_TRUE(Loop.Start());
  }
  void Press(int16_t code, int16_t shift = 0) {
    Backend.PostKeyDown(code, shift);
    Backend.PostKeyUp(code, shift);
    Loop.RunUntil(Backend.Now());
  }

  HeadlessBackend Backend;
  platform::Window Window{"Keys", 1500, 1500};
  PicturePanel First{"First"};
  PicturePanel Second{"Second"};
  EventLoop Loop{Window, Backend};
  int16_t Swallowed = -1;  // the key the first panel's key-down handler sets to 0
  std::vector<int> Seen;   // key-down codes, and key-up codes negated
};

TEST_F(KeyHandling, TabReachesTheFocusedPanelFirstAndThenMovesTheFocus) {
  Press(VkTab);
  EXPECT_EQ(Seen, (std::vector<int>{VkTab}));
  EXPECT_EQ(Window.FocusedPanel(), &Second) << "the key-up came after the focus had moved";
}

TEST_F(KeyHandling, AKeyDownHandlerThatSetsTheCodeToZeroSwallowsTheKey) {
  Swallowed = VkTab;
  Press(VkTab);
  Press(VkTab, ShiftMask);
  EXPECT_EQ(Window.FocusedPanel(), &First) << "a swallowed Tab moves no focus";
  EXPECT_EQ(Seen, (std::vector<int>{VkTab, -VkTab, VkTab, -VkTab}));
  Swallowed = -1;
  Press(VkTab);
  EXPECT_EQ(Window.FocusedPanel(), &Second);
}

TEST_F(KeyHandling, TheBackendHearsOnlyOfTabsThatTakeTheFocusRoundTheTabOrder) {
  Press(VkTab);
  EXPECT_TRUE(Backend.Wraps().empty()) << "from the first panel to the second";
  Press(VkTab);
  EXPECT_EQ(Window.FocusedPanel(), &First);
  EXPECT_EQ(Backend.Wraps(), (std::vector<bool>{false}));
  Press(VkTab, ShiftMask);
  EXPECT_EQ(Window.FocusedPanel(), &Second);
  EXPECT_EQ(Backend.Wraps(), (std::vector<bool>{false, true}));
  Press(VkTab, ShiftMask);
  Press(VkTab, CtrlMask);
  EXPECT_EQ(Window.FocusedPanel(), &First);
  EXPECT_EQ(Backend.Wraps(), (std::vector<bool>{false, true}));
}

TEST_F(KeyHandling, TheFocusComesBackToThePanelItLeftOrByTabToTheEndItComesFrom) {
  struct Case {
    PicturePanel* LeftFrom;
    int16_t KeyCode;
    int16_t Shift;
    PicturePanel* Expected;
  };
  for (const Case& c : {Case{&Second, 0, 0, &Second}, Case{&Second, VkTab, 0, &First},
                        Case{&First, VkTab, ShiftMask, &Second}}) {
    Window.SetFocus(*c.LeftFrom);
    Backend.Post(Event{.Kind = EventKind::FocusLost});
    Loop.RunUntil(Backend.Now());
    EXPECT_EQ(Window.FocusedPanel(), nullptr);
    Backend.Post(Event{.Kind = EventKind::FocusGained, .KeyCode = c.KeyCode, .Shift = c.Shift});
    Loop.RunUntil(Backend.Now());
    EXPECT_EQ(Window.FocusedPanel(), c.Expected) << "key " << c.KeyCode << ", shift " << c.Shift;
  }
}

TEST(WindowLayout, RefusesAClientSizeThatIsNotAWholeNumberOfPixels) {
  EXPECT_THROW(Window("Odd", 1500, 1501), std::invalid_argument);
  EXPECT_THROW(Window("Odd", 1507, 1500), std::invalid_argument);
  EXPECT_EQ(Window("Even", 1500, 3000).ClientSize(), (Size{100, 200}));
}

}  // namespace
}  // namespace platform
