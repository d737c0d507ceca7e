// Pictures for a window on a Wayland compositor in shared memory: our stretch straight into a
// wl_shm buffer in the compositor's XRGB8888, which is the picture's own format, attached to
// SDL's surface for the window. SDL 2.26's wayland driver has no window surface of its own and
// would draw through OpenGL instead, which on a software OpenGL costs much more.
#include "wayland_presenter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "raster/stretch.h"
#include "rect.h"
#include "native_handles.h"
#include "wayland_queue.h"

namespace standin::sdl::wayland {
namespace {

// Enough for one buffer on the screen, one the compositor may still be reading and one to draw
// in; a fourth waits out a slow compositor.
constexpr std::size_t maxBuffers = 4;

// One picture's worth of shared memory and the compositor's buffer over it.
struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    bool busy = false;            // the compositor holds it
    bool backgroundValid = false; // outside the picture's rectangle it is black already
    RECT destination{};
};

class ShmPresenter final : public WindowPresenter {
  public:
    ShmPresenter(SDL_Window* window, wl_display* display, wl_surface* surface)
        : window_(window), surface_(surface),
          queue_(display, [this](wl_registry* registry, std::uint32_t name, const char* interface,
                                 std::uint32_t) {
              if (std::strcmp(interface, wl_shm_interface.name) == 0) {
                  shm_ =
                      static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
              }
          }) {
        queue_.roundtrip();
    }
    ~ShmPresenter() override {
        dropBuffers();
        if (shm_) {
            wl_shm_destroy(shm_);
        }
    }

    bool usable() const { return shm_ != nullptr; }

    bool present(const PictureView& picture, const RECT& destination,
                 std::string& whyNot) override {
        int width = knownWidth_, height = knownHeight_;
        if (width <= 0 || height <= 0) {
            SDL_GetWindowSize(window_, &width, &height);
        }
        if (width <= 0 || height <= 0) {
            return true;
        }
        if (width != width_ || height != height_) {
            dropBuffers();
            width_ = width;
            height_ = height;
        }
        queue_.dispatchPending(); // the compositor's releases
        if (buffers_.size() >= maxBuffers && allBusy()) {
            // A compositor that has not taken the last pictures yet: this one is left out.
            return true;
        }
        Buffer* buffer = freeBuffer(whyNot);
        if (!buffer) {
            return false;
        }
        const raster::MutableImageView target{buffer->pixels, width_, height_, width_};
        const bool whole = !buffer->backgroundValid || !sameRect(buffer->destination, destination);
        if (whole) {
            std::fill_n(buffer->pixels, buffer->bytes / 4, 0u);
            buffer->backgroundValid = true;
            buffer->destination = destination;
        }
        const raster::Rect where = toRasterRect(destination);
        const raster::Rect visible = raster::intersect(where, {0, 0, width_, height_});
        raster::stretch(picture, target, where, visible);

        wl_surface_attach(surface_, buffer->buffer, 0, 0);
        if (whole || wholeDamage_) {
            damage(0, 0, width_, height_);
        } else if (!visible.empty()) {
            damage(visible.left, visible.top, visible.width(), visible.height());
        }
        wholeDamage_ = false;
        wl_surface_commit(surface_);
        buffer->busy = true;
        wl_display_flush(queue_.display());
        return true;
    }

    void invalidate() override { wholeDamage_ = true; }

    // The compositor keeps showing the last buffer committed, whatever covers the window and
    // goes: a repaint is needed only for a new size, which the last picture does not fit.
    void repaint() override {
        int width = knownWidth_, height = knownHeight_;
        if (width <= 0 || height <= 0) {
            SDL_GetWindowSize(window_, &width, &height);
        }
        if (width == width_ && height == height_) {
            return;
        }
        std::string whyNot; // a failure shows again with the next present, which reports it
        present(PictureView{}, RECT{}, whyNot);
    }

    // The compositor makes a full-screen window the size of its output, which it has told us,
    // but not SDL.
    void setSize(int width, int height) override {
        knownWidth_ = width;
        knownHeight_ = height;
    }

  private:
    static void onRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
    static constexpr wl_buffer_listener bufferListener{onRelease};

    void damage(int x, int y, int width, int height) {
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >=
            WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
            wl_surface_damage_buffer(surface_, x, y, width, height);
        } else {
            wl_surface_damage(surface_, x, y, width, height);
        }
    }

    bool allBusy() const {
        return std::all_of(buffers_.begin(), buffers_.end(),
                           [](const auto& buffer) { return buffer->busy; });
    }

    // A buffer the compositor does not hold, made anew when there is none; null, with the
    // reason, when no shared memory can be had.
    Buffer* freeBuffer(std::string& whyNot) {
        for (auto& buffer : buffers_) {
            if (!buffer->busy) {
                return buffer.get();
            }
        }
        auto buffer = std::make_unique<Buffer>();
        const int stride = width_ * 4;
        buffer->bytes = static_cast<std::size_t>(stride) * height_;
        const int fd = memfd_create("window-picture", MFD_CLOEXEC);
        void* memory = MAP_FAILED;
        if (fd >= 0 && ftruncate(fd, static_cast<off_t>(buffer->bytes)) == 0) {
            memory = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        }
        if (memory == MAP_FAILED) {
            whyNot =
                std::string("no shared memory for the window's picture: ") + std::strerror(errno);
            if (fd >= 0) {
                close(fd);
            }
            return nullptr;
        }
        buffer->pixels = static_cast<std::uint32_t*>(memory);
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int>(buffer->bytes));
        buffer->buffer =
            wl_shm_pool_create_buffer(pool, 0, width_, height_, stride, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_buffer_add_listener(buffer->buffer, &bufferListener, buffer.get());
        buffers_.push_back(std::move(buffer));
        return buffers_.back().get();
    }

    void dropBuffers() {
        for (auto& buffer : buffers_) {
            wl_buffer_destroy(buffer->buffer);
            munmap(buffer->pixels, buffer->bytes);
        }
        buffers_.clear();
    }

    SDL_Window* window_;
    wl_surface* surface_;
    EventQueue queue_;
    wl_shm* shm_ = nullptr;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    int width_ = 0;
    int height_ = 0;
    int knownWidth_ = 0;
    int knownHeight_ = 0;
    bool wholeDamage_ = false;
};

} // namespace

bool compositorTakesSharedMemory(std::string& whyNot) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        whyNot = std::string("no Wayland compositor answers: ") + std::strerror(errno);
        return false;
    }
    bool offered = false;
    {
        EventQueue queue(
            display, [&](wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
                offered = offered || std::strcmp(interface, wl_shm_interface.name) == 0;
            });
        queue.roundtrip();
    }
    wl_display_disconnect(display);
    if (!offered) {
        whyNot = "the Wayland compositor offers no shared memory (wl_shm) for pictures";
    }
    return offered;
}

std::unique_ptr<WindowPresenter> makePresenter(SDL_Window* window, std::string& whyNot) {
    const std::optional<SDL_SysWMinfo> info = nativeHandles(window, SDL_SYSWM_WAYLAND);
    if (!info) {
        whyNot = "the window is not on a Wayland compositor";
        return nullptr;
    }
    auto presenter =
        std::make_unique<ShmPresenter>(window, info->info.wl.display, info->info.wl.surface);
    if (!presenter->usable()) {
        whyNot = "the Wayland compositor offers no shared memory (wl_shm) for pictures";
        return nullptr;
    }
    return presenter;
}

} // namespace standin::sdl::wayland
