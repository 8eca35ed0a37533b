// Drawing into a Wayland window through shared-memory buffers of our own.
#include "platform/sdl/wayland/WaylandPresenter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/core/PixelPacker.h"
#include "platform/core/RectList.h"
#include "platform/sdl/Exits.h"
#include "platform/sdl/linux/ErrnoText.h"

namespace platform {

namespace {

// A compositor holds on to a buffer until it has shown the next one; with three there is
// almost always one to draw into.
constexpr size_t MostBuffers = 3;
constexpr int32_t BytesPerPixel = 4;
// The surface version from which damage may be given in buffer pixels.
constexpr uint32_t DamageBufferSince = WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;

struct Buffer {
  wl_buffer* Handle = nullptr;
  uint8_t* Pixels = nullptr;
  size_t Bytes = 0;
  bool Busy = false;
  // Whether the compositor has never seen this buffer, so all of it is new.
  bool Fresh = true;
  // What changed in the frame since this buffer last received it.
  RectList Stale;
};

void OnRelease(void* data, wl_buffer*) {
  static_cast<Buffer*>(data)->Busy = false;
}
const wl_buffer_listener BufferListener = {OnRelease};

std::string Errno(const char* what) {
  return std::string(what) + " (" + ErrnoText(errno) + ")";
}

DrawError Lost() {
  return DrawError("lost the connection to the Wayland compositor");
}

class WaylandPresenter final : public SdlPresenter {
 public:
  WaylandPresenter(wl_display* display, wl_surface* surface, wl_event_queue* queue, wl_shm* shm)
      : Display_(display), Surface_(surface), Queue_(queue), Shm_(shm) {
    Buffers_.reserve(MostBuffers);
  }

  // The queue and wl_shm are the window system's (WaylandGlobals).
  ~WaylandPresenter() override { DropBuffers(); }

  void Present(const Image& frame, std::span<const Rect> areas,
               const DeviceGeometry& geometry) override {
    // The buffer is the window's size in device pixels, which the compositor shows 1:1 where it
    // offers viewports (SDL sets the surface's viewport to the window's logical size); at a
    // fractional scale that is a size SDL's own pixel size may not match.
    if (geometry.Device() != Geometry_.Device() || geometry.Scale() != Geometry_.Scale()) {
      DropBuffers();
    }
    Geometry_ = geometry;
    wl_display_dispatch_queue_pending(Display_, Queue_);
    for (const Rect& area : areas) {
      for (Buffer& b : Buffers_) b.Stale.Add(area);
    }
    Buffer* free = FreeBuffer(frame);
    // A signal came while the compositor held every buffer: the loop takes it and ends the
    // program; what changed stays stale in every buffer.
    if (free == nullptr) return;
    Buffer& buffer = *free;
    const ptrdiff_t pitch = static_cast<ptrdiff_t>(Geometry_.Device().Width) * BytesPerPixel;
    for (const Rect& stale : buffer.Stale.Rects()) {
      PackArea(Packer_, frame, stale, Geometry_, buffer.Pixels, pitch);
    }
    buffer.Stale.Clear();
    wl_surface_attach(Surface_, buffer.Handle, 0, 0);
    Damage(buffer, areas);
    wl_surface_commit(Surface_);
    buffer.Busy = true;
    buffer.Fresh = false;
    if (wl_display_flush(Display_) < 0 && errno != EAGAIN) throw Lost();
  }

 private:
  // A buffer the compositor has never shown is damaged whole, whatever the caller passed: the
  // surface's earlier contents were another buffer's. Surfaces older than damage_buffer take
  // damage in surface coordinates, which SDL's scaling of the surface would make a guess; they
  // get the whole surface.
  void Damage(const Buffer& buffer, std::span<const Rect> areas) {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(Surface_)) < DamageBufferSince) {
      wl_surface_damage(Surface_, 0, 0, INT32_MAX, INT32_MAX);
      return;
    }
    if (buffer.Fresh) {
      wl_surface_damage_buffer(Surface_, 0, 0, Geometry_.Device().Width, Geometry_.Device().Height);
      return;
    }
    for (const Rect& area : areas) {
      const Rect device = Geometry_.DeviceArea(area);
      if (!device.Empty()) {
        wl_surface_damage_buffer(Surface_, device.X, device.Y, device.Width, device.Height);
      }
    }
  }

  // A buffer the compositor is not holding, made when there is none and room for one, waited
  // for otherwise; none when SIGTERM or SIGINT ends the wait.
  Buffer* FreeBuffer(const Image& frame) {
    for (;;) {
      for (Buffer& b : Buffers_) {
        if (!b.Busy) return &b;
      }
      if (Buffers_.size() < MostBuffers) return &MakeBuffer(frame);
      if (!AwaitRelease()) return nullptr;
    }
  }

  // Reads the compositor's next events for our queue (a release among them, in time). A wait
  // of libwayland's own (a round trip) would go on through signals and block for as long as the
  // compositor does not answer (stopped): this one returns false on an exit signal, and throws
  // when the connection is gone.
  bool AwaitRelease() {
    if (wl_display_prepare_read_queue(Display_, Queue_) != 0) {
      if (wl_display_dispatch_queue_pending(Display_, Queue_) < 0) throw Lost();
      return true;
    }
    if (wl_display_flush(Display_) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(Display_);
      throw Lost();
    }
    pollfd ready{wl_display_get_fd(Display_), POLLIN, 0};
    if (poll(&ready, 1, -1) < 0) {
      const int error = errno;
      wl_display_cancel_read(Display_);
      if (error != EINTR) throw Lost();
      return !ExitSignalArrived();
    }
    if (wl_display_read_events(Display_) < 0) throw Lost();
    if (wl_display_dispatch_queue_pending(Display_, Queue_) < 0) throw Lost();
    return true;
  }

  Buffer& MakeBuffer(const Image& frame) {
    const Size size = Geometry_.Device();
    const ptrdiff_t pitch = static_cast<ptrdiff_t>(size.Width) * BytesPerPixel;
    const size_t bytes = static_cast<size_t>(pitch) * size.Height;
    const int fd = memfd_create("masked-sprite", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) throw DrawError(Errno("cannot make a shared-memory buffer"));
    // The compositor maps the same memory: sealed, its size can no longer change under it.
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0 ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
      const std::string reason = Errno("cannot size a shared-memory buffer");
      close(fd);
      throw DrawError(reason);
    }
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
      const std::string reason = Errno("cannot map a shared-memory buffer");
      close(fd);
      throw DrawError(reason);
    }
    wl_shm_pool* pool = wl_shm_create_pool(Shm_, fd, static_cast<int32_t>(bytes));
    wl_buffer* handle = wl_shm_pool_create_buffer(
        pool, 0, size.Width, size.Height, static_cast<int32_t>(pitch), WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    Buffer& b = Buffers_.emplace_back();
    b.Handle = handle;
    b.Pixels = static_cast<uint8_t*>(pixels);
    b.Bytes = bytes;
    // A new buffer holds nothing yet.
    b.Stale.Add(frame.Bounds());
    wl_buffer_add_listener(handle, &BufferListener, &b);
    return b;
  }

  void DropBuffers() {
    for (Buffer& b : Buffers_) {
      wl_buffer_destroy(b.Handle);
      munmap(b.Pixels, b.Bytes);
    }
    Buffers_.clear();
  }

  wl_display* Display_;
  wl_surface* Surface_;
  wl_event_queue* Queue_;
  wl_shm* Shm_;
  // The geometry the buffers were made for.
  DeviceGeometry Geometry_;
  // Buffers never move: the compositor's release events point at them.
  std::vector<Buffer> Buffers_;
  const PixelPacker Packer_ = PixelPacker::Direct(BytesPerPixel, 0xFF0000u, 0xFF00u, 0xFFu);
};

}  // namespace

PresenterResult MakeWaylandPresenter(SDL_Window* window, const WaylandGlobals& globals) {
  const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
  auto* display = static_cast<wl_display*>(
      SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_WAYLAND_DISPLAY_POINTER, nullptr));
  auto* surface = static_cast<wl_surface*>(
      SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_WAYLAND_SURFACE_POINTER, nullptr));
  if (display == nullptr || surface == nullptr) {
    return CannotServe("wl_shm: the window is no Wayland window");
  }
  // Our objects are on the globals' queue, so that their events are handled here, when a frame
  // is drawn, and never inside SDL's own dispatching.
  if (globals.Display != display || !globals.Answered || globals.Shm == nullptr) {
    return CannotServe(globals.Answered ? "wl_shm: the compositor offers no shared memory"
                                        : "wl_shm: lost the connection to the compositor");
  }
  return {std::make_unique<WaylandPresenter>(display, surface, globals.Queue, globals.Shm), {}};
}

}  // namespace platform
