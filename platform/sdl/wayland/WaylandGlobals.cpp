// The compositor's globals the Wayland window system uses, bound in one pass over the registry.
#include "platform/sdl/wayland/WaylandGlobals.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform {

namespace {

// configure_bounds came with version 4 of xdg_wm_base.
constexpr uint32_t BoundsVersion = 4;

void OnPing(void*, xdg_wm_base* shell, uint32_t serial) {
  xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener ShellListener = {OnPing};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  auto* globals = static_cast<WaylandGlobals*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0 && globals->Compositor == nullptr) {
    globals->Compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && globals->Shell == nullptr) {
    globals->Shell = static_cast<xdg_wm_base*>(
        wl_registry_bind(registry, name, &xdg_wm_base_interface, std::min(version, BoundsVersion)));
    xdg_wm_base_add_listener(globals->Shell, &ShellListener, nullptr);
  } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0 &&
             globals->Decorations == nullptr) {
    globals->Decorations = static_cast<zxdg_decoration_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_decoration_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && globals->Shm == nullptr) {
    globals->Shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, "wp_fractional_scale_manager_v1") == 0) {
    globals->FractionalScale = true;
  } else if (std::strcmp(interface, "wp_viewporter") == 0) {
    globals->Viewporter = true;
  }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

WaylandGlobals::WaylandGlobals(wl_display* display) : Display(display) {
  if (display == nullptr) return;
  Queue = wl_display_create_queue(display);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), Queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(registry, &RegistryListener, this);
  Answered = wl_display_roundtrip_queue(display, Queue) >= 0;
  wl_registry_destroy(registry);
}

WaylandGlobals::~WaylandGlobals() {
  if (Shm != nullptr) wl_shm_destroy(Shm);
  if (Decorations != nullptr) zxdg_decoration_manager_v1_destroy(Decorations);
  if (Shell != nullptr) xdg_wm_base_destroy(Shell);
  if (Compositor != nullptr) wl_compositor_destroy(Compositor);
  if (Display != nullptr) wl_display_flush(Display);
  if (Queue != nullptr) wl_event_queue_destroy(Queue);
}

}  // namespace platform
