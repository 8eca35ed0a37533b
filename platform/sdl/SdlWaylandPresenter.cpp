// Drawing into a Wayland window through shared-memory buffers; only the SDL backend uses this.
#include "platform/sdl/SdlWaylandPresenter.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/PixelPacker.h"
#include "platform/core/RectList.h"

namespace platform {

namespace {

// A compositor holds on to a buffer until it has shown the next one; with three there is
// almost always one to draw into.
constexpr size_t MostBuffers = 3;
// Must agree with WL_SHM_FORMAT_XRGB8888 in MakeBuffer and with the masks of Packer_.
constexpr int32_t BytesPerPixel = 4;

struct Buffer {
  wl_buffer* Handle = nullptr;
  uint8_t* Pixels = nullptr;
  size_t Bytes = 0;
  bool Busy = false;
  // What changed in the frame since this buffer last received it.
  RectList Stale;
};

// Runs only while Queue_ is dispatched, which Present and FreeBuffer do on the drawing thread, so
// Busy needs no lock.
void OnRelease(void* data, wl_buffer*) {
  static_cast<Buffer*>(data)->Busy = false;
}
const wl_buffer_listener BufferListener = {OnRelease};

// Called for each global the compositor announces, during the constructor's roundtrip. `data` is
// the address of Shm_, which stays null when no wl_shm is announced.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    *static_cast<wl_shm**>(data) =
        static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};

// Keeps up to three buffers, each with its own list of outdated areas. Present adds the new areas
// to every list, brings one free buffer up to date, and hands it to the compositor. The window,
// display and surface are borrowed and must outlive the presenter.
class WaylandPresenter final : public SdlPresenter {
 public:
  WaylandPresenter(SDL_Window* window, wl_display* display, wl_surface* surface)
      : Window_(window), Display_(display), Surface_(surface) {
    // The release listener holds the address of each Buffer. Room for the full number is reserved
    // now, so emplace_back never reallocates and leaves those addresses dangling.
    Buffers_.reserve(MostBuffers);
    // Our objects get a queue of their own, so that their events are handled here, when a
    // frame is drawn, and never inside SDL's own dispatching.
    Queue_ = wl_display_create_queue(Display_);
    // Objects made through the wrapper start on its queue, and those made from them inherit it.
    // The registry is therefore on Queue_ from its creation, and SDL's own display object keeps
    // its queue.
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(Display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), Queue_);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry, &RegistryListener, &Shm_);
    // Returns once the compositor has answered, by which time the globals it offers have been
    // announced and Shm_ is set if there is one.
    if (wl_display_roundtrip_queue(Display_, Queue_) < 0) {
      wl_registry_destroy(registry);
      throw DrawError("lost the connection to the Wayland compositor");
    }
    wl_registry_destroy(registry);
    if (Shm_ == nullptr) throw DrawError("the Wayland compositor offers no shared memory");
  }

  // The buffers and Shm_ are attached to the queue, so it goes last.
  ~WaylandPresenter() override {
    DropBuffers();
    if (Shm_ != nullptr) wl_shm_destroy(Shm_);
    wl_event_queue_destroy(Queue_);
  }

  void Present(const Image& frame, std::span<const Rect> areas, int32_t scale) override {
    int pixelsW = 0, pixelsH = 0;
    SDL_GetWindowSizeInPixels(Window_, &pixelsW, &pixelsH);
    const Size size{pixelsW, pixelsH};
    const int32_t deviceScale = DeviceScale(Window_, size, scale);
    // A buffer's dimensions are fixed when it is made, and its pixels were drawn at the old scale,
    // so a change of either discards them all.
    if (size != Size_ || deviceScale != DeviceScale_) {
      DropBuffers();
      Size_ = size;
      DeviceScale_ = deviceScale;
    }
    // Handles release events that are already queued, without waiting for more, so that FreeBuffer
    // sees which buffers came back.
    wl_display_dispatch_queue_pending(Display_, Queue_);
    for (const Rect& area : areas) {
      // Buffers still held are marked too. If A shows frame 1 and B shows frame 2, A has missed
      // frame 2's areas and must draw them along with frame 3's when its turn comes.
      for (Buffer& b : Buffers_) b.Stale.Add(area);
    }
    Buffer& buffer = FreeBuffer(frame);
    const ptrdiff_t pitch = static_cast<ptrdiff_t>(Size_.Width) * BytesPerPixel;
    for (const Rect& stale : buffer.Stale.Rects()) {
      const ScaledArea s = ScaleArea(stale, DeviceScale_, Size_);
      if (s.Frame.Empty()) continue;
      Packer_.Pack(frame, s.Frame, DeviceScale_,
                   buffer.Pixels + s.Device.Y * pitch + s.Device.X * BytesPerPixel, pitch);
    }
    buffer.Stale.Clear();
    wl_surface_attach(Surface_, buffer.Handle, 0, 0);
    // Damage tells the compositor what differs from the last committed frame, so it lists this
    // frame's areas and not the possibly larger stale list.
    for (const Rect& area : areas) {
      const ScaledArea s = ScaleArea(area, DeviceScale_, Size_);
      if (!s.Frame.Empty()) {
        wl_surface_damage_buffer(Surface_, s.Device.X, s.Device.Y, s.Device.Width, s.Device.Height);
      }
    }
    wl_surface_commit(Surface_);
    // From the commit on, the compositor may read the pixels; they must not be written again until
    // OnRelease clears this.
    buffer.Busy = true;
    // EAGAIN means the socket is full for now: the unsent requests stay queued for a later flush.
    if (wl_display_flush(Display_) < 0 && errno != EAGAIN) {
      throw DrawError("lost the connection to the Wayland compositor");
    }
  }

  void Invalidate() override { Size_ = {}; }

 private:
  // A buffer the compositor is not holding, made when there is none and room for one, waited
  // for otherwise.
  Buffer& FreeBuffer(const Image& frame) {
    for (;;) {
      for (Buffer& b : Buffers_) {
        if (!b.Busy) return b;
      }
      if (Buffers_.size() < MostBuffers) return MakeBuffer(frame);
      // All three buffers are held: each roundtrip blocks until the compositor answers and
      // dispatches any releases that arrived, then the search starts again.
      if (wl_display_roundtrip_queue(Display_, Queue_) < 0) {
        throw DrawError("lost the connection to the Wayland compositor");
      }
    }
  }

  Buffer& MakeBuffer(const Image& frame) {
    const ptrdiff_t pitch = static_cast<ptrdiff_t>(Size_.Width) * BytesPerPixel;
    const size_t bytes = static_cast<size_t>(pitch) * Size_.Height;
    const int fd = memfd_create("masked-sprite", MFD_CLOEXEC);
    // A new memory file is empty, so it needs its size before the mapping can be used. A 100 x 50
    // window takes a pitch of 400 and 20000 bytes.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
      if (fd >= 0) close(fd);
      throw DrawError(std::string("cannot make a shared-memory buffer (") + std::strerror(errno) +
                      ")");
    }
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
      close(fd);
      throw DrawError(std::string("cannot map a shared-memory buffer (") + std::strerror(errno) +
                      ")");
    }
    wl_shm_pool* pool = wl_shm_create_pool(Shm_, fd, static_cast<int32_t>(bytes));
    wl_buffer* handle = wl_shm_pool_create_buffer(
        pool, 0, Size_.Width, Size_.Height, static_cast<int32_t>(pitch), WL_SHM_FORMAT_XRGB8888);
    // The wl_buffer keeps the pool's memory alive, and the mapping does not need the descriptor,
    // so both can go now.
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

  SDL_Window* Window_;
  wl_display* Display_;
  wl_surface* Surface_;
  wl_event_queue* Queue_ = nullptr;
  wl_shm* Shm_ = nullptr;
  Size Size_;
  int32_t DeviceScale_ = 0;
  // Buffers never move: the compositor's release events point at them.
  std::vector<Buffer> Buffers_;
  const PixelPacker Packer_ = PixelPacker::Direct(BytesPerPixel, 0xFF0000u, 0xFF00u, 0xFFu);
};

}  // namespace

std::unique_ptr<SdlPresenter> MakeWaylandPresenter(SDL_Window* window, wl_display* display,
                                                   wl_surface* surface) {
  return std::make_unique<WaylandPresenter>(window, display, surface);
}

}  // namespace platform
