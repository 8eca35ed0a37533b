// The program's own entries for libdecor's frame commits, which keep the title bar on screen.
#include <dlfcn.h>
#include <wayland-client.h>

#include <utility>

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

// The frame's content size in logical pixels, as libdecor holds it; 0 x 0 when unknown.
std::pair<int, int> ContentSize(libdecor_frame* frame) {
  using Extent = int (*)(libdecor_frame*);
  const auto width = Libdecors<Extent>("libdecor_frame_get_content_width");
  const auto height = Libdecors<Extent>("libdecor_frame_get_content_height");
  if (width == nullptr || height == nullptr) return {0, 0};
  return {width(frame), height(frame)};
}

}  // namespace

// What the window calls with each new state (a configure, a new size or title). A new size is
// left to the window's next frame, which comes with buffers of that size: committed before,
// the window would show its old buffer in the new size for a frame (at a fractional scale, a
// column and a row that nothing painted).
extern "C" void libdecor_frame_commit(libdecor_frame* frame, libdecor_state* state,
                                      libdecor_configuration* configuration) {
  using Commit = void (*)(libdecor_frame*, libdecor_state*, libdecor_configuration*);
  const auto commit = Libdecors<Commit>("libdecor_frame_commit");
  if (commit == nullptr) return;
  const std::pair<int, int> before = ContentSize(frame);
  commit(frame, state, configuration);
  if (ContentSize(frame) == before) CommitWindow(frame);
}

// What libdecor's plugin calls when it has drawn the title bar anew on its own.
extern "C" void libdecor_frame_toplevel_commit(libdecor_frame* frame) {
  using Commit = void (*)(libdecor_frame*);
  const auto commit = Libdecors<Commit>("libdecor_frame_toplevel_commit");
  if (commit != nullptr) commit(frame);
  CommitWindow(frame);
}
