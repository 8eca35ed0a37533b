// The program's own entries for libdecor's frame commits, which keep the title bar on screen.
#include <dlfcn.h>
#include <wayland-client.h>

// libdecor's objects are opaque here: the program passes them on and asks a frame its surface.
struct libdecor_frame;
struct libdecor_state;
struct libdecor_configuration;

// Quirk 22: libdecor draws the title bar on subsurfaces that the compositor shows with the
// window's next commit, and destroys the buffers it showed before as it draws anew (when the
// window gains the focus, or the pointer passes over a button). SDL leaves that commit to the
// program's next frame, and asks for one (an exposure) only once the window's first frame is on
// screen; the focus comes before that, so the window showed no title bar until the next key or
// click. These definitions take the place of libdecor's for the whole program (the linker
// exports them, see CMakeLists.txt) and commit the window as soon as libdecor has drawn.
namespace {

template <typename Function>
Function Libdecors(const char* name) {
  // libdecor's own, next after the program in the search order.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void CommitWindow(libdecor_frame* frame) {
  using SurfaceOf = wl_surface* (*)(libdecor_frame*);
  const auto surfaceOf = Libdecors<SurfaceOf>("libdecor_frame_get_wl_surface");
  if (surfaceOf == nullptr) return;
  if (wl_surface* surface = surfaceOf(frame)) wl_surface_commit(surface);
}

}  // namespace

// What the window calls with each new state (a configure, a new size or title).
extern "C" void libdecor_frame_commit(libdecor_frame* frame, libdecor_state* state,
                                      libdecor_configuration* configuration) {
  using Commit = void (*)(libdecor_frame*, libdecor_state*, libdecor_configuration*);
  const auto commit = Libdecors<Commit>("libdecor_frame_commit");
  if (commit == nullptr) return;
  commit(frame, state, configuration);
  CommitWindow(frame);
}

// What libdecor's plugin calls when it has drawn the title bar anew on its own.
extern "C" void libdecor_frame_toplevel_commit(libdecor_frame* frame) {
  using Commit = void (*)(libdecor_frame*);
  const auto commit = Libdecors<Commit>("libdecor_frame_toplevel_commit");
  if (commit != nullptr) commit(frame);
  CommitWindow(frame);
}
