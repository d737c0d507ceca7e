// Pictures for a window on a Wayland compositor in shared memory: our stretch straight into a
// wl_shm buffer in the compositor's XRGB8888, which is the picture's own format, attached to
// SDL's surface for the window. SDL 2.26's wayland driver has no window surface of its own and
// would draw through OpenGL instead, which on a software OpenGL costs much more. On a scaled
// output the buffers have the output's real pixels, so that the compositor need not scale them:
// at the scale the compositor prefers for the surface (wp_fractional_scale_v1) or the output's
// real pixels over its logical ones (xdg-output), with a viewport (wp_viewporter) giving the
// window its size; without a viewport, at the output's whole scale (wl_surface's buffer scale).
#include "wayland_presenter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "raster/stretch.h"
#include "rect.h"
#include "native_handles.h"
#include "wayland_queue.h"
#ifdef STANDIN_SDL_WAYLAND_SCALING
#include <fractional-scale-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
#endif

namespace standin::sdl::wayland {
namespace {

// Enough for one buffer on the screen, one the compositor may still be reading and one to draw
// in; a fourth waits out a slow compositor.
constexpr std::size_t maxBuffers = 4;

// The fractional scale protocol's unit: a scale of 1 is 120.
constexpr double fractionalScaleUnit = 120;

// `rect` in a buffer `scale` times as large, each edge rounded to the nearest pixel.
RECT scaled(const RECT& rect, double scale) {
    auto at = [scale](LONG edge) { return LONG(std::lround(edge * scale)); };
    return {at(rect.left), at(rect.top), at(rect.right), at(rect.bottom)};
}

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
                                 std::uint32_t) { bind(registry, name, interface); }) {
        queue_.roundtrip();
#ifdef STANDIN_SDL_WAYLAND_SCALING
        if (fractionalScales_) {
            fractional_ =
                wp_fractional_scale_manager_v1_get_fractional_scale(fractionalScales_, surface_);
            wp_fractional_scale_v1_add_listener(fractional_, &fractionalListener, this);
        }
#endif
    }
    ~ShmPresenter() override {
        dropBuffers();
#ifdef STANDIN_SDL_WAYLAND_SCALING
        if (viewport_) {
            wp_viewport_destroy(viewport_);
        }
        if (viewporter_) {
            wp_viewporter_destroy(viewporter_);
        }
        if (fractional_) {
            wp_fractional_scale_v1_destroy(fractional_);
        }
        if (fractionalScales_) {
            wp_fractional_scale_manager_v1_destroy(fractionalScales_);
        }
#endif
        if (shm_) {
            wl_shm_destroy(shm_);
        }
    }

    bool usable() const {
        return shm_ != nullptr;
    }

    bool present(const PictureView& picture, const RECT& windowDestination,
                 std::string& whyNot) override {
        int windowWidth = knownWidth_, windowHeight = knownHeight_;
        if (windowWidth <= 0 || windowHeight <= 0) {
            SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
        }
        if (windowWidth <= 0 || windowHeight <= 0) {
            return true;
        }
        const double scale = bufferScale();
        const int width = int(std::lround(windowWidth * scale));
        const int height = int(std::lround(windowHeight * scale));
        const RECT destination = scaled(windowDestination, scale);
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
        giveSize(windowWidth, windowHeight, scale);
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

    void invalidate() override {
        wholeDamage_ = true;
    }

    // The compositor keeps showing the last buffer committed, whatever covers the window and
    // goes: a repaint is needed only for a new size, which the last picture does not fit.
    void repaint() override {
        int width = knownWidth_, height = knownHeight_;
        if (width <= 0 || height <= 0) {
            SDL_GetWindowSize(window_, &width, &height);
        }
        const double scale = bufferScale();
        if (std::lround(width * scale) == width_ && std::lround(height * scale) == height_) {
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

    void setPixelScale(double scale) override {
        outputScale_ = scale;
    }

  private:
    void bind(wl_registry* registry, std::uint32_t name, const char* interface) {
        if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        }
#ifdef STANDIN_SDL_WAYLAND_SCALING
        if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
            viewporter_ = static_cast<wp_viewporter*>(
                wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
        }
        if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
            fractionalScales_ = static_cast<wp_fractional_scale_manager_v1*>(
                wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
        }
#endif
    }

    // How many of the buffer's pixels across one of the window's is: the real pixels of the
    // output, as far as the compositor can take them. A fractional scale needs a viewport;
    // without one the buffer has the output's whole scale, which the compositor shrinks.
    double bufferScale() const {
        double scale = preferredScale_ > 0 ? preferredScale_ : outputScale_;
#ifdef STANDIN_SDL_WAYLAND_SCALING
        if (viewporter_) {
            return std::max(scale, 1.0);
        }
#endif
        return std::max(std::ceil(scale - 1e-9), 1.0);
    }

    // Tells the compositor how large the window is, for a buffer `scale` times as large: through
    // the viewport, or as the buffer's scale. Either is set again with every buffer, since SDL
    // sets the buffer's scale too when the window's state changes.
    void giveSize(int windowWidth, int windowHeight, double scale) {
#ifdef STANDIN_SDL_WAYLAND_SCALING
        if (viewporter_ && (viewport_ || scale != 1)) {
            if (!viewport_) {
                viewport_ = wp_viewporter_get_viewport(viewporter_, surface_);
            }
            if (windowWidth != viewportWidth_ || windowHeight != viewportHeight_) {
                wp_viewport_set_destination(viewport_, windowWidth, windowHeight);
                viewportWidth_ = windowWidth;
                viewportHeight_ = windowHeight;
            }
            wl_surface_set_buffer_scale(surface_, 1);
            return;
        }
#endif
        (void)windowWidth;
        (void)windowHeight;
        wl_surface_set_buffer_scale(surface_, int(scale));
    }

#ifdef STANDIN_SDL_WAYLAND_SCALING
    static void onPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
        static_cast<ShmPresenter*>(data)->preferredScale_ = scale / fractionalScaleUnit;
    }
    static constexpr wp_fractional_scale_v1_listener fractionalListener{onPreferredScale};
#endif

    static void onRelease(void* data, wl_buffer*) {
        static_cast<Buffer*>(data)->busy = false;
    }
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
    double outputScale_ = 1;    // the display link's, for the window's output
    double preferredScale_ = 0; // the compositor's for the surface, where it tells
#ifdef STANDIN_SDL_WAYLAND_SCALING
    wp_viewporter* viewporter_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    int viewportWidth_ = 0;
    int viewportHeight_ = 0;
    wp_fractional_scale_manager_v1* fractionalScales_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
#endif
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
