// The Wayland compositor beneath SDL's wayland driver: the size of its output and whether the
// connection to it holds. SDL 2.26 reads an output's mode once, when it starts, so a change of
// resolution would go unseen without listening to the output ourselves.
#include "wayland_desktop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "native_handles.h"
#include "wayland_queue.h"

namespace standin::sdl::wayland {
namespace {

// One output as the compositor describes it; a new description counts once it is done.
struct Output {
    wl_output* proxy = nullptr;
    int modeWidth = 0, modeHeight = 0;
    int scale = 1;
    bool turned = false; // rotated by a quarter turn: its width runs along the mode's height
    bool done = false;
};

void onGeometry(void* data, wl_output*, int, int, int, int, int, const char*, const char*,
                int transform) {
    const bool odd = transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270 ||
                     transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 ||
                     transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
    static_cast<Output*>(data)->turned = odd;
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

class WaylandLink final : public DisplayLink {
  public:
    explicit WaylandLink(wl_display* display)
        : queue_(
              display,
              [this](wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
                  if (std::strcmp(interface, wl_output_interface.name) == 0) {
                      addOutput(registry, name, version);
                  }
              },
              [this](std::uint32_t name) { removeOutput(name); }) {
        queue_.roundtrip(); // the outputs
        queue_.roundtrip(); // their modes
    }
    ~WaylandLink() override {
        for (auto& [name, output] : outputs_) {
            wl_output_destroy(output.proxy);
        }
    }

    // The size windows are measured in: the output's mode, turned as the output is, over its
    // scale. With several outputs, SDL's own figure for the output a window is on is better.
    bool screen(Area& monitor) override {
        queue_.dispatchPending();
        if (outputs_.size() != 1 || !outputs_.begin()->second.done) {
            return false;
        }
        const Output& output = outputs_.begin()->second;
        monitor = {0, 0, (output.turned ? output.modeHeight : output.modeWidth) / output.scale,
                   (output.turned ? output.modeWidth : output.modeHeight) / output.scale};
        return monitor.width > 0 && monitor.height > 0;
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
    void addOutput(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
        Output& output = outputs_[name];
        output.proxy = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(output.proxy, &outputListener, &output);
    }
    void removeOutput(std::uint32_t name) {
        const auto found = outputs_.find(name);
        if (found != outputs_.end()) {
            wl_output_destroy(found->second.proxy);
            outputs_.erase(found);
        }
    }

    EventQueue queue_;
    std::map<std::uint32_t, Output> outputs_; // by global name; a map keeps each one in place
};

} // namespace

std::unique_ptr<DisplayLink> linkTo(SDL_Window* window) {
    const std::optional<SDL_SysWMinfo> info = nativeHandles(window, SDL_SYSWM_WAYLAND);
    if (!info) {
        return nullptr;
    }
    return std::make_unique<WaylandLink>(info->info.wl.display);
}

} // namespace standin::sdl::wayland
