// A library to preload into the demo (bench/present-timing starts it so) that writes the time of
// each present that reaches the display, on the real-time clock in microseconds, one a line, to
// the file named by PRESENT_TIMING_LOG: on X11 the screen's shared-memory puts (one a present,
// into the pixmap that the server scales or straight into the window) or, where the picture goes
// through SDL's window surface, its updates; on Wayland the screen's flushes to the compositor.
// Each follows every present and nothing else.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

void note() {
    static std::FILE* log = [] {
        const char* path = std::getenv("PRESENT_TIMING_LOG");
        return path ? std::fopen(path, "w") : nullptr;
    }();
    if (log) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(log, "%lld\n", now.tv_sec * 1000000LL + now.tv_nsec / 1000);
        std::fflush(log);
    }
}

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

struct SDL_Window;
struct SDL_Rect;
struct wl_display;
struct _XDisplay;
struct _XGC;
struct _XImage;

int XShmPutImage(_XDisplay* display, unsigned long drawable, _XGC* gc, _XImage* image, int sourceX,
                 int sourceY, int destinationX, int destinationY, unsigned width, unsigned height,
                 int sendEvent) {
    static auto real = next<int (*)(_XDisplay*, unsigned long, _XGC*, _XImage*, int, int, int, int,
                                    unsigned, unsigned, int)>("XShmPutImage");
    const int result = real(display, drawable, gc, image, sourceX, sourceY, destinationX,
                            destinationY, width, height, sendEvent);
    note();
    return result;
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto real = next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    const int result = real(window);
    note();
    return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static auto real =
        next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = real(window, rects, count);
    note();
    return result;
}

int wl_display_flush(wl_display* display) {
    static auto real = next<int (*)(wl_display*)>("wl_display_flush");
    const int result = real(display);
    note();
    return result;
}
}
