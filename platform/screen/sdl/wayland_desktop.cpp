// The Wayland compositor beneath SDL's wayland driver: the size of its output, in the window
// system's pixels and in its own, and whether the connection to it holds. SDL 2.26 reads an
// output's mode once, when it starts, so a change of resolution would go unseen without
// listening to the output ourselves.
#include "wayland_desktop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "native_handles.h"
#include "wayland_queue.h"
#ifdef STANDIN_SDL_WAYLAND_SCALING
#include <xdg-output-unstable-v1-client-protocol.h>
#endif

namespace standin::sdl::wayland {
namespace {

// One output as the compositor describes it; a new description counts once it is done.
struct Output {
    wl_output* proxy = nullptr;
    int modeWidth = 0, modeHeight = 0;
    int scale = 1;
    bool turned = false; // rotated by a quarter turn: its width runs along the mode's height
    bool done = false;
    // Where it is among the outputs, in the pixels windows are measured in: xdg-output's
    // position where the compositor tells, otherwise wl_output's.
    int x = 0, y = 0;
    bool logicalPlace = false;
    // The size that windows are measured in on it (xdg-output), where the compositor tells.
    int logicalWidth = 0, logicalHeight = 0;
#ifdef STANDIN_SDL_WAYLAND_SCALING
    zxdg_output_v1* logical = nullptr;
#endif

    int realWidth() const {
        return turned ? modeHeight : modeWidth;
    }
    int realHeight() const {
        return turned ? modeWidth : modeHeight;
    }
};

void onGeometry(void* data, wl_output*, int x, int y, int, int, int, const char*, const char*,
                int transform) {
    const bool odd = transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270 ||
                     transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 ||
                     transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
    auto* output = static_cast<Output*>(data);
    output->turned = odd;
    if (!output->logicalPlace) {
        output->x = x;
        output->y = y;
    }
}
void onMode(void* data, wl_output*, std::uint32_t flags, int width, int height, int) {
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        auto* output = static_cast<Output*>(data);
        output->modeWidth = width;
        output->modeHeight = height;
    }
}
void onDone(void* data, wl_output*) {
    static_cast<Output*>(data)->done = true;
}
void onScale(void* data, wl_output*, int factor) {
    static_cast<Output*>(data)->scale = factor > 0 ? factor : 1;
}
void onName(void*, wl_output*, const char*) {}
void onDescription(void*, wl_output*, const char*) {}
constexpr wl_output_listener outputListener{onGeometry, onMode, onDone,
                                            onScale,    onName, onDescription};

#ifdef STANDIN_SDL_WAYLAND_SCALING
void onLogicalPosition(void* data, zxdg_output_v1*, int x, int y) {
    auto* output = static_cast<Output*>(data);
    output->x = x;
    output->y = y;
    output->logicalPlace = true;
}
void onLogicalSize(void* data, zxdg_output_v1*, int width, int height) {
    auto* output = static_cast<Output*>(data);
    output->logicalWidth = width;
    output->logicalHeight = height;
}
void onLogicalDone(void*, zxdg_output_v1*) {}
void onLogicalName(void*, zxdg_output_v1*, const char*) {}
void onLogicalDescription(void*, zxdg_output_v1*, const char*) {}
constexpr zxdg_output_v1_listener logicalListener{onLogicalPosition, onLogicalSize, onLogicalDone,
                                                  onLogicalName, onLogicalDescription};
#endif

class WaylandLink final : public DisplayLink {
  public:
    WaylandLink(wl_display* display, Uint32 windowId)
        : windowId_(windowId),
          queue_(
              display,
              [this](wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
                  if (std::strcmp(interface, wl_output_interface.name) == 0) {
                      addOutput(registry, name, version);
                  }
#ifdef STANDIN_SDL_WAYLAND_SCALING
                  if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
                      logicalOutputs_ = static_cast<zxdg_output_manager_v1*>(
                          wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface,
                                           std::min(version, 3u)));
                      for (auto& [outputName, output] : outputs_) {
                          describeLogically(output);
                      }
                  }
#endif
              },
              [this](std::uint32_t name) { removeOutput(name); }) {
        queue_.roundtrip(); // the outputs
        queue_.roundtrip(); // their modes
    }
    ~WaylandLink() override {
        for (auto& [name, output] : outputs_) {
            forget(output);
        }
#ifdef STANDIN_SDL_WAYLAND_SCALING
        if (logicalOutputs_) {
            zxdg_output_manager_v1_destroy(logicalOutputs_);
        }
#endif
    }

    // The size windows are measured in on the screen's output: the output's logical size where
    // the compositor tells it, otherwise its mode, turned as the output is, over its scale.
    bool screen(Area& monitor) override {
        const Output* output = screenOutput();
        if (!output) {
            return false;
        }
        if (output->logicalWidth > 0 && output->logicalHeight > 0) {
            monitor = {0, 0, output->logicalWidth, output->logicalHeight};
        } else {
            monitor = {0, 0, output->realWidth() / output->scale,
                       output->realHeight() / output->scale};
        }
        return monitor.width > 0 && monitor.height > 0;
    }

    double pixelScale() override {
        const Output* output = screenOutput();
        if (!output) {
            return 1;
        }
        if (output->logicalWidth > 0 && output->realWidth() > 0) {
            return double(output->realWidth()) / output->logicalWidth;
        }
        return output->scale;
    }

    std::string lost() override {
        const int error = wl_display_get_error(queue_.display());
        if (error == 0) {
            return {};
        }
        const char* name = std::getenv("WAYLAND_DISPLAY");
        return std::string("Wayland connection to ") + (name ? name : "the compositor") +
               " broken (" + std::strerror(error) + "): the compositor has gone away.";
    }

  private:
    // The output that the program's window is on, as far as SDL knows it (it puts the window at
    // the place of the output that its surface enters), otherwise the one the compositor
    // announced first; null until the compositor has described it.
    const Output* screenOutput() {
        queue_.dispatchPending();
        const Output* chosen = nullptr;
        int x = 0, y = 0;
        SDL_Window* window = SDL_GetWindowFromID(windowId_);
        if (window) {
            SDL_GetWindowPosition(window, &x, &y);
        }
        for (const auto& [name, output] : outputs_) {
            if (!chosen || (window && output.x == x && output.y == y)) {
                chosen = &output;
            }
        }
        return chosen && chosen->done ? chosen : nullptr;
    }

    void addOutput(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
        Output& output = outputs_[name];
        output.proxy = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(output.proxy, &outputListener, &output);
        describeLogically(output);
    }
    void describeLogically([[maybe_unused]] Output& output) {
#ifdef STANDIN_SDL_WAYLAND_SCALING
        if (logicalOutputs_ && !output.logical) {
            output.logical = zxdg_output_manager_v1_get_xdg_output(logicalOutputs_, output.proxy);
            zxdg_output_v1_add_listener(output.logical, &logicalListener, &output);
        }
#endif
    }
    void removeOutput(std::uint32_t name) {
        const auto found = outputs_.find(name);
        if (found != outputs_.end()) {
            forget(found->second);
            outputs_.erase(found);
        }
    }
    static void forget(Output& output) {
#ifdef STANDIN_SDL_WAYLAND_SCALING
        if (output.logical) {
            zxdg_output_v1_destroy(output.logical);
        }
#endif
        wl_output_destroy(output.proxy);
    }

    Uint32 windowId_; // SDL's, for the program's window
    EventQueue queue_;
    std::map<std::uint32_t, Output> outputs_; // by global name; a map keeps each one in place
#ifdef STANDIN_SDL_WAYLAND_SCALING
    zxdg_output_manager_v1* logicalOutputs_ = nullptr;
#endif
};

} // namespace

std::unique_ptr<DisplayLink> linkTo(SDL_Window* window) {
    const std::optional<SDL_SysWMinfo> info = nativeHandles(window, SDL_SYSWM_WAYLAND);
    if (!info) {
        return nullptr;
    }
    return std::make_unique<WaylandLink>(info->info.wl.display, SDL_GetWindowID(window));
}

} // namespace standin::sdl::wayland
