// The program's keysym lookup that stands between SDL's Wayland keyboard and xkbcommon.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace {

// A virtual keyboard's keymap as wtype makes one: no layout name, one key per keysym.
constexpr const char* VirtualKeymap = R"(xkb_keymap {
  xkb_keycodes { minimum = 8; maximum = 10; <K1> = 9; <K2> = 10; };
  xkb_types { type "ONE_LEVEL" { modifiers = none; level_name[Level1] = "Any"; }; };
  xkb_compatibility { };
  xkb_symbols { key <K1> { [ Right ] }; key <K2> { [ Down ] }; };
};)";

struct ContextUnref {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapUnref {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};

class XkbLayoutGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    Context.reset(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
    ASSERT_TRUE(Context);
    Keymap.reset(xkb_keymap_new_from_string(Context.get(), VirtualKeymap, XKB_KEYMAP_FORMAT_TEXT_V1,
                                            XKB_KEYMAP_COMPILE_NO_FLAGS));
    ASSERT_TRUE(Keymap);
  }

  std::unique_ptr<xkb_context, ContextUnref> Context;
  std::unique_ptr<xkb_keymap, KeymapUnref> Keymap;
};

// SDL asks in the invalid layout before the compositor has named one (Quirk 21): the first.
TEST_F(XkbLayoutGuard, TheInvalidLayoutIsReadAsTheFirst) {
  for (const auto& [key, keysym] : {std::pair{9U, XKB_KEY_Right}, std::pair{10U, XKB_KEY_Down}}) {
    const xkb_keysym_t* syms = nullptr;
    ASSERT_EQ(xkb_keymap_key_get_syms_by_level(Keymap.get(), key, XKB_LAYOUT_INVALID, 0, &syms), 1)
        << "key " << key;
    EXPECT_EQ(syms[0], static_cast<xkb_keysym_t>(keysym)) << "key " << key;
  }
}

// Valid layouts and keys outside the keymap go to xkbcommon as they are.
TEST_F(XkbLayoutGuard, OtherLookupsAreXkbcommonsOwn) {
  const xkb_keysym_t* syms = nullptr;
  ASSERT_EQ(xkb_keymap_key_get_syms_by_level(Keymap.get(), 9, 0, 0, &syms), 1);
  EXPECT_EQ(syms[0], static_cast<xkb_keysym_t>(XKB_KEY_Right));
  EXPECT_EQ(xkb_keymap_key_get_syms_by_level(Keymap.get(), 40, 0, 0, &syms), 0);
}

}  // namespace
