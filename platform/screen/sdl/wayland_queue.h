// A queue of our own on SDL's Wayland connection, with a registry on it: the objects bound
// through it get their events there, read from the socket whenever SDL reads its own and
// handled only when we dispatch this queue, never inside SDL's event handling.
#pragma once

#include <wayland-client.h>

#include <SDL.h>

#include <cstdint>
#include <functional>

namespace standin::sdl::wayland {

class EventQueue {
  public:
    // Called for each global the compositor announces, now and later.
    using OnGlobal = std::function<void(wl_registry*, std::uint32_t name, const char* interface,
                                        std::uint32_t version)>;
    using OnGlobalRemoved = std::function<void(std::uint32_t name)>;

    EventQueue(wl_display* display, OnGlobal onGlobal, OnGlobalRemoved onRemoved = {})
        : display_(display), onGlobal_(std::move(onGlobal)), onRemoved_(std::move(onRemoved)) {
        queue_ = wl_display_create_queue(display);
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
        registry_ = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        wl_registry_add_listener(registry_, &registryListener, this);
    }
    ~EventQueue() {
        wl_registry_destroy(registry_);
        wl_event_queue_destroy(queue_);
    }
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    wl_display* display() const { return display_; }
    // Waits until the compositor has answered everything asked so far, handling its events.
    void roundtrip() { wl_display_roundtrip_queue(display_, queue_); }
    // Handles the events already read from the socket, without waiting.
    void dispatchPending() { wl_display_dispatch_queue_pending(display_, queue_); }

  private:
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        static_cast<EventQueue*>(data)->onGlobal_(registry, name, interface, version);
    }
    static void globalRemove(void* data, wl_registry*, std::uint32_t name) {
        auto* self = static_cast<EventQueue*>(data);
        if (self->onRemoved_) {
            self->onRemoved_(name);
        }
    }
    static constexpr wl_registry_listener registryListener{global, globalRemove};

    wl_display* display_;
    OnGlobal onGlobal_;
    OnGlobalRemoved onRemoved_;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
};

} // namespace standin::sdl::wayland
