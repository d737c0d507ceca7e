// The X window that the X11 presenters draw in, on a connection of their own (so that SDL's event
// loop never sees its events): the window's format, its black background, and the shared-memory
// images that the server reads pictures from, each written again only once the server has said
// that it has read it.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include <memory>
#include <string>
#include <vector>

#include "raster/image.h"

namespace standin::sdl::x11 {

// One shared-memory image that the server reads the picture from.
struct SharedImage {
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    int unread = 0; // puts of it that the server has not yet said it has read

    raster::MutableImageView pixels() const;
};

class WindowTarget;

// Shared-memory images of one size, used in turn.
class ImagePool {
  public:
    explicit ImagePool(WindowTarget& target) : target_(target) {}
    ~ImagePool() { drop(); }
    ImagePool(const ImagePool&) = delete;
    ImagePool& operator=(const ImagePool&) = delete;

    // `count` images of `width` x `height`; false, with what failed in `whyNot`, when the server
    // or the system refuses them.
    bool make(std::size_t count, int width, int height, std::string& whyNot);
    void drop();
    bool empty() const { return images_.empty(); }
    // The next image in turn, once the server has read all of its earlier puts.
    SharedImage& next();
    // Counts a completion event's image as read.
    void markRead(const XShmCompletionEvent& completion);

  private:
    WindowTarget& target_;
    std::vector<SharedImage> images_;
    std::size_t next_ = 0;
};

class WindowTarget {
  public:
    // Takes `display`, a connection of its own, to draw in `window`.
    WindowTarget(Display* display, Window window) : display_(display), window_(window) {}
    ~WindowTarget();
    WindowTarget(const WindowTarget&) = delete;
    WindowTarget& operator=(const WindowTarget&) = delete;

    // Checks the extensions and the window's format, and makes what painting needs. False, with
    // what failed and why in `whyNot`, where the server lacks MIT-SHM or RENDER 0.6 or the
    // window is not 24-bit X8R8G8B8.
    bool setUp(std::string& whyNot);

    Display* display() const { return display_; }
    Window window() const { return window_; }
    Visual* visual() const { return visual_; }
    int depth() const { return depth_; }
    Picture windowPicture() const { return windowPicture_; }
    GC windowGc() const { return windowGc_; }

    // Fills the window of `width` x `height` black outside `picture`.
    void fillAround(const raster::Rect& picture, int width, int height);

    // The pools whose images completion events count.
    void addPool(ImagePool* pool) { pools_.push_back(pool); }
    void removePool(ImagePool* pool) { std::erase(pools_, pool); }
    // Waits until the server has read all of `image`'s puts. The events that Xlib has taken in
    // meanwhile (a flush reads what has come) are looked at only when `image` is not known to be
    // free yet, without a system call of its own, which costs as much as the rest of a present.
    void waitUntilRead(SharedImage& image);
    // The completion events that have come, read without waiting. Nothing else comes on this
    // connection.
    void takeCompletions();

  private:
    static Bool isCompletion(Display*, XEvent* event, XPointer self);
    void markRead(const XEvent& event);

    Display* display_;
    Window window_;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    int completionType_ = 0;
    Picture windowPicture_ = 0;
    GC windowGc_ = nullptr;
    std::vector<ImagePool*> pools_;
};

} // namespace standin::sdl::x11
