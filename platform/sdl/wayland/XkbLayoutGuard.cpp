// The program's own entry for xkbcommon's keysym lookup, which SDL's Wayland keyboard calls.
#include <dlfcn.h>
#include <xkbcommon/xkbcommon.h>

// Quirk 21: SDL keeps its keyboard's layout at XKB_LAYOUT_INVALID until a modifiers event comes
// after a keymap. A compositor that sends its first keymap only with a virtual keyboard (sway
// whose last keyboard went, then wtype's) has SDL look that keyboard's keys up in the invalid
// layout, and xkbcommon 1.7 reads past the key's layouts (SIGSEGV). This definition takes the
// place of xkbcommon's for the whole program (the linker exports it, see CMakeLists.txt) and
// reads "no layout yet" as the first one, where the compositor's modifiers would have put it.
extern "C" int xkb_keymap_key_get_syms_by_level(xkb_keymap* keymap, xkb_keycode_t key,
                                                xkb_layout_index_t layout, xkb_level_index_t level,
                                                const xkb_keysym_t** syms) {
  using Lookup = int (*)(xkb_keymap*, xkb_keycode_t, xkb_layout_index_t, xkb_level_index_t,
                         const xkb_keysym_t**);
  // xkbcommon's own, next after the program in the search order.
  const auto lookup =
      reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "xkb_keymap_key_get_syms_by_level"));
  if (lookup == nullptr) {
    *syms = nullptr;
    return 0;
  }
  return lookup(keymap, key, layout == XKB_LAYOUT_INVALID ? 0 : layout, level, syms);
}
