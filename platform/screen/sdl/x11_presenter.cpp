// Pictures for a window on an X server that has the MIT-SHM and RENDER extensions. The picture
// is copied into one of four shared-memory images, put into a pixmap by the server, and scaled
// from there into the window by RENDER, so that the present writes the picture's 256 KB rather
// than the whole window and never waits on the server: each image is written again only once the
// server has said that it has read it. Where the server's fixed-point sampling would pick other
// pixels than the stretch, the picture is stretched here into one of two images of the window's
// size and put straight into the window. An uncovered window is repainted from the pixmap, or
// from the image last put, which stays as it is until the present after next.
#include "x11_presenter.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "raster/stretch.h"
#include "rect.h"
#include "server_sampling.h"

namespace standin::sdl::x11 {
namespace {

// The first X error seen while errors are caught; Xlib's error handler is one per process.
int caughtError = Success;
int catchError(Display*, XErrorEvent* event) {
    if (caughtError == Success) {
        caughtError = event->error_code;
    }
    return 0;
}

// Catches the X errors of the requests made while it lives, which it waits for on going.
class ErrorCatcher {
  public:
    explicit ErrorCatcher(Display* display) : display_(display) {
        XSync(display_, False);
        caughtError = Success;
        previous_ = XSetErrorHandler(catchError);
    }
    ~ErrorCatcher() { XSetErrorHandler(previous_); }
    // The X error's description, or empty when the requests so far succeeded.
    std::string failure() {
        XSync(display_, False);
        if (caughtError == Success) {
            return {};
        }
        char text[128] = {};
        XGetErrorText(display_, caughtError, text, sizeof text);
        return text;
    }

  private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// One shared-memory image that the server reads the picture from.
struct SharedImage {
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    int unread = 0; // puts of it that the server has not yet said it has read
};

// Where the last picture went, and from what it is shown again.
struct LastPicture {
    raster::Rect visible;             // in the window
    int sourceX = 0;                  // the offset of the visible part in the scaled destination
    int sourceY = 0;                  // (server-scaled pictures, from the pixmap)
    SharedImage* stretched = nullptr; // or the image stretched here, put straight in the window
};

class RenderPresenter final : public WindowPresenter {
  public:
    RenderPresenter(SDL_Window* window, Display* display, Window xWindow)
        : window_(window), display_(display), xWindow_(xWindow) {}
    ~RenderPresenter() override {
        dropSource();
        if (windowPicture_) {
            XRenderFreePicture(display_, windowPicture_);
        }
        if (windowGc_) {
            XFreeGC(display_, windowGc_);
        }
        XCloseDisplay(display_);
    }

    // Checks the extensions and the window's format, and makes what presents need.
    bool setUp(std::string& whyNot) {
        int major = 0, minor = 0;
        Bool sharedPixmaps = False;
        if (!XShmQueryVersion(display_, &major, &minor, &sharedPixmaps)) {
            whyNot = "the X server has no shared memory extension (MIT-SHM)";
            return false;
        }
        int eventBase = 0, errorBase = 0;
        if (!XRenderQueryExtension(display_, &eventBase, &errorBase) ||
            !XRenderQueryVersion(display_, &major, &minor) || (major == 0 && minor < 6)) {
            // 0.6 brought transforms and filters.
            whyNot = "the X server has no RENDER extension of version 0.6 or later";
            return false;
        }
        completionType_ = XShmGetEventBase(display_) + ShmCompletion;
        // A remote server refuses to attach our memory: find that out now, not while presenting.
        return drawInWindow(whyNot) && makeSource(1, 1, true, whyNot);
    }

    bool present(const PictureView& picture, const RECT& destination,
                 std::string& whyNot) override {
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        const raster::Rect where = toRasterRect(destination);
        if (width != windowWidth_ || height != windowHeight_ ||
            !sameRect(destination, destination_)) {
            backgroundValid_ = false;
        }
        windowWidth_ = width;
        windowHeight_ = height;
        destination_ = destination;
        const raster::Rect visible = raster::intersect(where, {0, 0, width, height});
        if (picture.width <= 0 || picture.height <= 0 || visible.empty()) {
            last_.reset();
            backgroundValid_ = false;
            paintBackground({});
            XFlush(display_);
            return true;
        }

        const bool scaled = across_.scaleFor(picture.width, where.width()) &&
                            down_.scaleFor(picture.height, where.height());
        const int sourceWidth = scaled ? picture.width : visible.width();
        const int sourceHeight = scaled ? picture.height : visible.height();
        if ((sourceWidth != sourceWidth_ || sourceHeight != sourceHeight_ ||
             scaled != sourceScaled_) &&
            !makeSource(sourceWidth, sourceHeight, scaled, whyNot)) {
            return false;
        }
        SharedImage& buffer = images_[nextImage_];
        nextImage_ = (nextImage_ + 1) % images_.size();
        waitUntilRead(buffer);
        const raster::MutableImageView target{reinterpret_cast<std::uint32_t*>(buffer.image->data),
                                              sourceWidth, sourceHeight,
                                              buffer.image->bytes_per_line / 4};
        if (scaled) {
            for (int y = 0; y < sourceHeight; ++y) {
                std::memcpy(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch,
                            picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.pitch,
                            static_cast<std::size_t>(sourceWidth) * 4);
            }
            XShmPutImage(display_, pixmap_, pixmapGc_, buffer.image, 0, 0, 0, 0, sourceWidth,
                         sourceHeight, True);
            ++buffer.unread;
            setScale(*across_.scale, *down_.scale);
            last_ = LastPicture{visible, visible.left - where.left, visible.top - where.top};
        } else {
            const raster::Rect shifted{where.left - visible.left, where.top - visible.top,
                                       where.right - visible.left, where.bottom - visible.top};
            raster::stretch(picture, target, shifted, {0, 0, sourceWidth, sourceHeight});
            last_ = LastPicture{visible, 0, 0, &buffer}; // put into the window by showLast
        }
        paintBackground(visible);
        showLast();
        XFlush(display_);
        return true;
    }

    void invalidate() override { backgroundValid_ = false; }

    void repaint() override {
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        backgroundValid_ = false;
        if (width != windowWidth_ || height != windowHeight_) {
            // The last picture was placed for another size: black until the next present.
            last_.reset();
        }
        windowWidth_ = width;
        windowHeight_ = height;
        paintBackground(last_ ? last_->visible : raster::Rect{});
        showLast();
        XFlush(display_);
    }

  private:
    // The window's format checked, and RENDER's picture of it and a GC for it made.
    bool drawInWindow(std::string& whyNot) {
        ErrorCatcher errors(display_);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, xWindow_, &attributes)) {
            whyNot = "the X server does not know SDL's window: " + errors.failure();
            return false;
        }
        visual_ = attributes.visual;
        depth_ = attributes.depth;
        XRenderPictFormat* format = XRenderFindVisualFormat(display_, visual_);
        if (!format || format->type != PictTypeDirect || depth_ != 24 ||
            format->direct.redMask != 0xff || format->direct.red != 16 ||
            format->direct.green != 8 || format->direct.blue != 0) {
            whyNot =
                "the window's visual is not 24-bit X8R8G8B8 (depth " + std::to_string(depth_) + ")";
            return false;
        }
        pixmapFormat_ = XRenderFindStandardFormat(display_, PictStandardRGB24);
        windowPicture_ = XRenderCreatePicture(display_, xWindow_, format, 0, nullptr);
        XGCValues values{};
        values.graphics_exposures = False; // no NoExpose events piling up unread
        windowGc_ = XCreateGC(display_, xWindow_, GCGraphicsExposures, &values);
        if (const std::string failed = errors.failure(); !failed.empty()) {
            windowPicture_ = 0;
            whyNot = "RENDER cannot draw in the window: " + failed;
            return false;
        }
        return true;
    }

    // Fills the window outside `picture` black, unless it is black already.
    void paintBackground(const raster::Rect& picture) {
        if (backgroundValid_) {
            return;
        }
        std::array<XRectangle, 4> bands{};
        std::size_t count = 0;
        auto add = [&](int left, int top, int right, int bottom) {
            if (right > left && bottom > top) {
                bands[count++] = {static_cast<short>(left), static_cast<short>(top),
                                  static_cast<unsigned short>(right - left),
                                  static_cast<unsigned short>(bottom - top)};
            }
        };
        if (picture.empty()) {
            add(0, 0, windowWidth_, windowHeight_);
        } else {
            add(0, 0, windowWidth_, picture.top);
            add(0, picture.bottom, windowWidth_, windowHeight_);
            add(0, picture.top, picture.left, picture.bottom);
            add(picture.right, picture.top, windowWidth_, picture.bottom);
        }
        const XRenderColor black{0, 0, 0, 0xffff};
        if (count > 0) {
            XRenderFillRectangles(display_, PictOpSrc, windowPicture_, &black, bands.data(),
                                  static_cast<int>(count));
        }
        backgroundValid_ = true;
    }

    void showLast() {
        if (!last_) {
            return;
        }
        const raster::Rect& visible = last_->visible;
        if (SharedImage* stretched = last_->stretched) {
            XShmPutImage(display_, xWindow_, windowGc_, stretched->image, 0, 0, visible.left,
                         visible.top, static_cast<unsigned>(visible.width()),
                         static_cast<unsigned>(visible.height()), True);
            ++stretched->unread;
        } else {
            XRenderComposite(display_, PictOpSrc, sourcePicture_, None, windowPicture_,
                             last_->sourceX, last_->sourceY, 0, 0, visible.left, visible.top,
                             visible.width(), visible.height());
        }
    }

    // Maps the destination onto the pixmap's source, unless that transform is set already.
    void setScale(const ServerScale& across, const ServerScale& down) {
        const SourceTransform wanted{across, down};
        if (transform_ == wanted) {
            return;
        }
        XTransform transform{};
        transform.matrix[0][0] = across.scale;
        transform.matrix[0][2] = across.translation;
        transform.matrix[1][1] = down.scale;
        transform.matrix[1][2] = down.translation;
        transform.matrix[2][2] = XDoubleToFixed(1);
        XRenderSetPictureTransform(display_, sourcePicture_, &transform);
        transform_ = wanted;
    }

    // Waits until the server has read all of `buffer`'s puts. The events that Xlib has taken in
    // meanwhile (a flush reads what has come) are looked at only when `buffer` is not known to be
    // free yet: with four images, about every fourth present, and without a system call of its
    // own, which costs as much as the rest of the present.
    void waitUntilRead(SharedImage& buffer) {
        if (buffer.unread == 0) {
            return;
        }
        takeCompletions();
        XEvent event;
        while (buffer.unread > 0) {
            XIfEvent(display_, &event, isCompletion, reinterpret_cast<XPointer>(this));
            markRead(event);
        }
    }

    // The completion events that have come, read without waiting. Nothing else comes on this
    // connection.
    void takeCompletions() {
        for (int queued = XEventsQueued(display_, QueuedAfterReading); queued > 0; --queued) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == completionType_) {
                markRead(event);
            }
        }
    }

    static Bool isCompletion(Display*, XEvent* event, XPointer self) {
        return event->type == reinterpret_cast<RenderPresenter*>(self)->completionType_;
    }

    void markRead(const XEvent& event) {
        const auto& completion = reinterpret_cast<const XShmCompletionEvent&>(event);
        for (SharedImage& image : images_) {
            if (image.segment.shmseg == completion.shmseg && image.unread > 0) {
                --image.unread;
            }
        }
    }

    // The shared images for a source of `width` x `height`, and for one that the server
    // scales, the pixmap and its picture.
    bool makeSource(int width, int height, bool scaled, std::string& whyNot) {
        dropSource();
        // The picture's own size is small enough for more images, so that the server's word on
        // them is needed less often; one of the window's size is not.
        images_.resize(scaled ? 4 : 2);
        ErrorCatcher errors(display_);
        for (SharedImage& shared : images_) {
            shared.image = XShmCreateImage(
                display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shared.segment,
                static_cast<unsigned>(width), static_cast<unsigned>(height));
            if (!shared.image) {
                whyNot = "Xlib cannot make a shared-memory image of " + std::to_string(width) +
                         "x" + std::to_string(height);
                dropSource();
                return false;
            }
            if (shared.image->bits_per_pixel != 32 || shared.image->byte_order != LSBFirst) {
                whyNot = "the X server's images are not 32-bit little-endian pixels";
                dropSource();
                return false;
            }
            const std::size_t bytes =
                static_cast<std::size_t>(shared.image->bytes_per_line) * shared.image->height;
            shared.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            if (shared.segment.shmid < 0) {
                whyNot = std::string("no shared memory for the window's picture: ") +
                         std::strerror(errno);
                dropSource();
                return false;
            }
            void* memory = shmat(shared.segment.shmid, nullptr, 0);
            // Removed now, the segment goes when both we and the server have let go of it,
            // also when the program ends abruptly.
            shmctl(shared.segment.shmid, IPC_RMID, nullptr);
            if (memory == reinterpret_cast<void*>(-1)) {
                whyNot = std::string("the window's shared memory cannot be mapped: ") +
                         std::strerror(errno);
                shared.segment.shmid = -1;
                dropSource();
                return false;
            }
            shared.segment.shmaddr = shared.image->data = static_cast<char*>(memory);
            shared.segment.readOnly = True;
            XShmAttach(display_, &shared.segment);
        }
        if (scaled) {
            pixmap_ = XCreatePixmap(display_, xWindow_, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height), static_cast<unsigned>(depth_));
            pixmapGc_ = XCreateGC(display_, pixmap_, 0, nullptr);
            sourcePicture_ = XRenderCreatePicture(display_, pixmap_, pixmapFormat_, 0, nullptr);
            XRenderSetPictureFilter(display_, sourcePicture_, FilterNearest, nullptr, 0);
        }
        if (const std::string failed = errors.failure(); !failed.empty()) {
            whyNot = "the X server refuses the window's shared memory or pixmap (" + failed +
                     "): a remote display?";
            dropSource();
            return false;
        }
        sourceWidth_ = width;
        sourceHeight_ = height;
        sourceScaled_ = scaled;
        return true;
    }

    void dropSource() {
        bool attached = false;
        for (SharedImage& shared : images_) {
            if (shared.segment.shmaddr) {
                XShmDetach(display_, &shared.segment);
                attached = true;
            }
        }
        if (sourcePicture_) {
            XRenderFreePicture(display_, sourcePicture_);
        }
        if (pixmapGc_) {
            XFreeGC(display_, pixmapGc_);
        }
        if (pixmap_) {
            XFreePixmap(display_, pixmap_);
        }
        if (attached) {
            // The server lets go of the segments before we unmap them.
            XSync(display_, False);
            takeCompletions();
        }
        for (SharedImage& shared : images_) {
            if (shared.segment.shmaddr) {
                shmdt(shared.segment.shmaddr);
            }
            if (shared.image) {
                shared.image->data = nullptr;
                XDestroyImage(shared.image);
            }
        }
        images_.clear();
        sourcePicture_ = 0;
        pixmapGc_ = nullptr;
        pixmap_ = 0;
        sourceWidth_ = sourceHeight_ = 0;
        transform_.reset();
        last_.reset();
        nextImage_ = 0;
    }

    SDL_Window* window_;
    Display* display_; // our own connection, so that SDL's event loop never sees its events
    Window xWindow_;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    int completionType_ = 0;
    XRenderPictFormat* pixmapFormat_ = nullptr;
    Picture windowPicture_ = 0;
    GC windowGc_ = nullptr;

    std::vector<SharedImage> images_;
    std::size_t nextImage_ = 0;
    Pixmap pixmap_ = 0;
    GC pixmapGc_ = nullptr;
    Picture sourcePicture_ = 0;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    bool sourceScaled_ = false;
    // The transform set on sourcePicture_, if any.
    struct SourceTransform {
        ServerScale across;
        ServerScale down;
        bool operator==(const SourceTransform&) const = default;
    };
    std::optional<SourceTransform> transform_;
    // The server's scale in each direction for the sizes of the last present, found again only
    // when they change.
    struct AxisScale {
        int source = 0;
        int destination = 0;
        std::optional<ServerScale> scale;

        bool scaleFor(int sourceSize, int destinationSize) {
            if (sourceSize != source || destinationSize != destination) {
                source = sourceSize;
                destination = destinationSize;
                scale = serverScaleFor(sourceSize, destinationSize);
            }
            return scale.has_value();
        }
    };
    AxisScale across_;
    AxisScale down_;

    int windowWidth_ = 0;
    int windowHeight_ = 0;
    RECT destination_{};
    bool backgroundValid_ = false;
    std::optional<LastPicture> last_;
};

} // namespace

std::unique_ptr<WindowPresenter> makeRenderPresenter(SDL_Window* window, std::string& whyNot) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        whyNot = "the window is not on an X server";
        return nullptr;
    }
    const char* name = DisplayString(info.info.x11.display);
    Display* display = XOpenDisplay(name);
    if (!display) {
        whyNot = std::string("cannot open a second connection to the X display ") + name;
        return nullptr;
    }
    auto presenter = std::make_unique<RenderPresenter>(window, display, info.info.x11.window);
    if (!presenter->setUp(whyNot)) {
        return nullptr;
    }
    return presenter;
}

} // namespace standin::sdl::x11
