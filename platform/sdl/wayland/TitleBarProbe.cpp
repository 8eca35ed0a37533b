// Who draws a window's title bar on the Wayland compositor, asked before SDL starts.
#include "platform/sdl/wayland/TitleBarProbe.h"

#include <wayland-client.h>

#include <cstring>
#include <optional>

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform {

namespace {

// What the compositor has told the probe so far.
struct Answers {
  wl_compositor* Compositor = nullptr;
  xdg_wm_base* Shell = nullptr;
  zxdg_decoration_manager_v1* Decorations = nullptr;
  bool Configured = false;
  std::optional<uint32_t> Mode;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
  auto* answers = static_cast<Answers*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    answers->Compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    answers->Shell =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
  } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
    answers->Decorations = static_cast<zxdg_decoration_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
  }
}

void OnGlobalRemoved(void*, wl_registry*, uint32_t) {}

void OnPing(void*, xdg_wm_base* shell, uint32_t serial) {
  xdg_wm_base_pong(shell, serial);
}

void OnSurfaceConfigure(void* data, xdg_surface*, uint32_t) {
  static_cast<Answers*>(data)->Configured = true;
}

void OnToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void OnToplevelClose(void*, xdg_toplevel*) {}

void OnDecorationMode(void* data, zxdg_toplevel_decoration_v1*, uint32_t mode) {
  static_cast<Answers*>(data)->Mode = mode;
}

const wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemoved};
const xdg_wm_base_listener ShellListener{OnPing};
const xdg_surface_listener SurfaceListener{OnSurfaceConfigure};
// Version 1 of the toplevel sends no more than these two.
const xdg_toplevel_listener ToplevelListener{OnToplevelConfigure, OnToplevelClose, nullptr,
                                             nullptr};
const zxdg_toplevel_decoration_v1_listener DecorationListener{OnDecorationMode};

// The window as SDL makes it: a surface, its toplevel and its decoration object asking for the
// compositor's title bar; committed without a buffer, it is configured but never shown.
TitleBarDrawer AskWithAToplevel(wl_display* display, Answers& answers) {
  wl_surface* surface = wl_compositor_create_surface(answers.Compositor);
  xdg_surface* shellSurface = xdg_wm_base_get_xdg_surface(answers.Shell, surface);
  xdg_surface_add_listener(shellSurface, &SurfaceListener, &answers);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(shellSurface);
  xdg_toplevel_add_listener(toplevel, &ToplevelListener, &answers);
  zxdg_toplevel_decoration_v1* decoration =
      zxdg_decoration_manager_v1_get_toplevel_decoration(answers.Decorations, toplevel);
  zxdg_toplevel_decoration_v1_add_listener(decoration, &DecorationListener, &answers);
  zxdg_toplevel_decoration_v1_set_mode(decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  wl_surface_commit(surface);
  // The decoration's mode comes before the surface's configure that applies it.
  bool failed = false;
  while (!answers.Configured && !failed) failed = wl_display_dispatch(display) < 0;
  zxdg_toplevel_decoration_v1_destroy(decoration);
  xdg_toplevel_destroy(toplevel);
  xdg_surface_destroy(shellSurface);
  wl_surface_destroy(surface);
  if (failed) return TitleBarDrawer::Unknown;
  return answers.Mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE ? TitleBarDrawer::Compositor
                                                                      : TitleBarDrawer::Client;
}

}  // namespace

TitleBarDrawer AskWhoDrawsTheTitleBar() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return TitleBarDrawer::Unknown;
  Answers answers;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &RegistryListener, &answers);
  TitleBarDrawer drawer = TitleBarDrawer::Unknown;
  if (wl_display_roundtrip(display) >= 0 && answers.Compositor != nullptr &&
      answers.Shell != nullptr) {
    xdg_wm_base_add_listener(answers.Shell, &ShellListener, &answers);
    // Without xdg-decoration the title bar is always the client's.
    drawer = answers.Decorations != nullptr ? AskWithAToplevel(display, answers)
                                            : TitleBarDrawer::Client;
  }
  if (answers.Decorations != nullptr) zxdg_decoration_manager_v1_destroy(answers.Decorations);
  if (answers.Shell != nullptr) xdg_wm_base_destroy(answers.Shell);
  if (answers.Compositor != nullptr) wl_compositor_destroy(answers.Compositor);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return drawer;
}

}  // namespace platform
