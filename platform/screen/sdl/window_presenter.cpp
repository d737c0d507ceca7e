// Which way a window's pictures reach the screen: SDL's renderer where a GPU draws, the X server's
// scaling on X11, shared memory on Wayland, otherwise SDL's window surface.
#include "window_presenter.h"

#include "renderer_presenter.h"
#include "surface_presenter.h"
#ifdef STANDIN_SDL_WAYLAND
#include "wayland_presenter.h"
#endif
#ifdef STANDIN_SDL_X11_RENDER
#include "x11_presenter.h"
#endif

namespace standin::sdl {

std::unique_ptr<WindowPresenter> makePresenter(SDL_Window* window, PresentPath path,
                                               bool gpuMayRender, std::string& whyNot) {
    // A path asked for by name gets no substitute: a failed Renderer goes straight back to the
    // caller as null, and `gpuMayRender` is not consulted.
    if (path == PresentPath::Renderer) {
        return makeRendererPresenter(window, true, whyNot);
    }
    if (path == PresentPath::Automatic && gpuMayRender) {
        // The reason stays in a local, since a failure here only moves on to the next way and
        // `whyNot` is for the final outcome.
        std::string noRenderer;
        if (auto presenter = makeRendererPresenter(window, false, noRenderer)) {
            return presenter;
        }
    }
#ifdef STANDIN_SDL_X11_RENDER
    if (path == PresentPath::Automatic || path == PresentPath::ServerScaled) {
        std::string noServerScaling;
        if (auto presenter = x11::makePresenter(window, noServerScaling)) {
            return presenter;
        }
        if (path == PresentPath::ServerScaled) {
            whyNot = "the X server cannot scale the pictures: " + noServerScaling;
            return nullptr;
        }
    }
#else
    if (path == PresentPath::ServerScaled) {
        whyNot = "the X server cannot scale the pictures: built without libXext and libXrender";
        return nullptr;
    }
#endif
#ifdef STANDIN_SDL_WAYLAND
    std::string noSharedMemory;
    // Reached by every path but Renderer and ServerScaled. A window on no Wayland compositor gives
    // null here, so it falls through to the window surface.
    if (auto presenter = wayland::makePresenter(window, noSharedMemory)) {
        return presenter;
    }
#endif
    // The last resort, so its reason is the one the caller sees, not those dropped above.
    return makeSurfacePresenter(window, whyNot);
}

} // namespace standin::sdl
