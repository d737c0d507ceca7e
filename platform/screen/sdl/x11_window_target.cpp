// The X window that the X11 presenters draw in, on a connection of their own, and the
// shared-memory images that the server reads pictures from.
#include "x11_window_target.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "x11_errors.h"

namespace standin::sdl::x11 {

// The pitch is in pixels, not bytes. Dividing by 4 is exact because make() accepts only images of
// 32 bits per pixel.
raster::MutableImageView SharedImage::pixels() const {
    return {reinterpret_cast<std::uint32_t*>(image->data), image->width, image->height,
            image->bytes_per_line / 4};
}

// Replaces whatever the pool held. Each failure after this goes through drop(), which undoes the
// images finished so far and leaves the pool empty and unregistered.
bool ImagePool::make(std::size_t count, int width, int height, std::string& whyNot) {
    drop();
    // Comes after drop(), which takes the pool off the list, so that it is listed once and each
    // completion is counted once.
    target_.addPool(this);
    Display* display = target_.display();
    ErrorCheck errors(display);
    // Sized before the loop, since each XImage keeps the address of its segment and the elements
    // must not move afterwards. The elements start with null pointers, by which drop() sees how
    // far each one got.
    images_.resize(count);
    for (SharedImage& shared : images_) {
        shared.image = XShmCreateImage(
            display, target_.visual(), static_cast<unsigned>(target_.depth()), ZPixmap, nullptr,
            &shared.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!shared.image) {
            whyNot = "Xlib cannot make a shared-memory image of " + std::to_string(width) + "x" +
                     std::to_string(height);
            drop();
            return false;
        }
        if (shared.image->bits_per_pixel != 32 || shared.image->byte_order != LSBFirst) {
            whyNot = "the X server's images are not 32-bit little-endian pixels";
            drop();
            return false;
        }
        const std::size_t bytes =
            static_cast<std::size_t>(shared.image->bytes_per_line) * shared.image->height;
        shared.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shared.segment.shmid < 0) {
            whyNot =
                std::string("no shared memory for the window's picture: ") + std::strerror(errno);
            drop();
            return false;
        }
        void* memory = shmat(shared.segment.shmid, nullptr, 0);
        // Removed now, the segment goes when both we and the server have let go of it, also
        // when the program ends abruptly.
        shmctl(shared.segment.shmid, IPC_RMID, nullptr);
        // shmat reports failure with the address -1, not null.
        if (memory == reinterpret_cast<void*>(-1)) {
            whyNot =
                std::string("the window's shared memory cannot be mapped: ") + std::strerror(errno);
            shared.segment.shmid = -1;
            drop();
            return false;
        }
        // From here on drop() treats the segment as mapped and attached.
        shared.segment.shmaddr = shared.image->data = static_cast<char*>(memory);
        shared.segment.readOnly = True;
        XShmAttach(display, &shared.segment);
    }
    // XShmAttach only queues a request, so a refusal shows up here, after one round trip for all
    // the images together.
    if (const std::string failed = errors.failure(); !failed.empty()) {
        whyNot =
            "the X server refuses the window's shared memory (" + failed + "): a remote display?";
        drop();
        return false;
    }
    return true;
}

// The order matters: detach at the server, wait until it has done so, and only then unmap. Calling
// it on an empty pool does nothing but take it off the target's list.
void ImagePool::drop() {
    Display* display = target_.display();
    bool attached = false;
    for (SharedImage& shared : images_) {
        if (shared.segment.shmaddr) {
            XShmDetach(display, &shared.segment);
            attached = true;
        }
    }
    if (attached) {
        // The server lets go of the segments before we unmap them.
        XSync(display, False);
        // Collects the events that the sync brought in while this pool is still listed and its
        // images still exist.
        target_.takeCompletions();
    }
    for (SharedImage& shared : images_) {
        if (shared.segment.shmaddr) {
            shmdt(shared.segment.shmaddr);
        }
        if (shared.image) {
            // The pixels belonged to the segment, which is unmapped by now, so XDestroyImage must
            // not find them.
            shared.image->data = nullptr;
            XDestroyImage(shared.image);
        }
    }
    images_.clear();
    next_ = 0;
    target_.removePool(this);
}

// Needs a pool that make() has filled. Going round in order picks the image handed out longest
// ago, the likeliest to have been read: with two images 0, 1, 0.
SharedImage& ImagePool::next() {
    SharedImage& image = images_[next_];
    next_ = (next_ + 1) % images_.size();
    target_.waitUntilRead(image);
    return image;
}

// Segment ids are unique on the connection, so a completion for another pool's image changes
// nothing here.
void ImagePool::markRead(const XShmCompletionEvent& completion) {
    for (SharedImage& image : images_) {
        if (image.segment.shmseg == completion.shmseg && image.unread > 0) {
            --image.unread;
        }
    }
}

// Closes the connection, so the pools and presenters that use it must be gone first; X11Presenter
// declares its target before them for that order.
WindowTarget::~WindowTarget() {
    if (windowPicture_) {
        XRenderFreePicture(display_, windowPicture_);
    }
    if (windowGc_) {
        XFreeGC(display_, windowGc_);
    }
    XCloseDisplay(display_);
}

bool WindowTarget::setUp(std::string& whyNot) {
    int major = 0, minor = 0;
    Bool sharedPixmaps = False;
    if (!XShmQueryVersion(display_, &major, &minor, &sharedPixmaps)) {
        whyNot = "the X server has no shared memory extension (MIT-SHM)";
        return false;
    }
    int eventBase = 0, errorBase = 0;
    // Version 0.5 is refused, 0.6 and 1.0 pass. The version is asked only once the extension is
    // known to be there.
    if (!XRenderQueryExtension(display_, &eventBase, &errorBase) ||
        !XRenderQueryVersion(display_, &major, &minor) || (major == 0 && minor < 6)) {
        // 0.6 brought transforms and filters.
        whyNot = "the X server has no RENDER extension of version 0.6 or later";
        return false;
    }
    // The server assigns extension event numbers, so the type has to be worked out for each
    // connection.
    completionType_ = XShmGetEventBase(display_) + ShmCompletion;

    ErrorCheck errors(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window_, &attributes)) {
        whyNot = "the X server does not know SDL's window: " + errors.failure();
        return false;
    }
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    XRenderPictFormat* format = XRenderFindVisualFormat(display_, visual_);
    // Pictures are copied into the images without conversion, so the window must have the same
    // layout: 0xff8000 is red 255, green 128, blue 0.
    if (!format || format->type != PictTypeDirect || depth_ != 24 ||
        format->direct.redMask != 0xff || format->direct.red != 16 || format->direct.green != 8 ||
        format->direct.blue != 0) {
        whyNot =
            "the window's visual is not 24-bit X8R8G8B8 (depth " + std::to_string(depth_) + ")";
        return false;
    }
    windowPicture_ = XRenderCreatePicture(display_, window_, format, 0, nullptr);
    XGCValues values{};
    values.graphics_exposures = False; // no NoExpose events piling up unread
    windowGc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
    if (const std::string failed = errors.failure(); !failed.empty()) {
        // Forgotten, so that the destructor does not free a picture the server may not have made.
        windowPicture_ = 0;
        whyNot = "RENDER cannot draw in the window: " + failed;
        return false;
    }
    return true;
}

// The bands do not overlap. In an 800x600 window with the picture from 100,50 to 700,550 they are
// 800x50 above and below, and 100x500 at the left and right.
void WindowTarget::fillAround(const raster::Rect& picture, int width, int height) {
    std::array<XRectangle, 4> bands{};
    std::size_t count = 0;
    auto add = [&](int left, int top, int right, int bottom) {
        // A picture that reaches an edge leaves no band there; a negative extent would otherwise
        // wrap to a huge unsigned one.
        if (right > left && bottom > top) {
            bands[count++] = {static_cast<short>(left), static_cast<short>(top),
                              static_cast<unsigned short>(right - left),
                              static_cast<unsigned short>(bottom - top)};
        }
    };
    if (picture.empty()) {
        add(0, 0, width, height);
    } else {
        add(0, 0, width, picture.top);
        add(0, picture.bottom, width, height);
        add(0, picture.top, picture.left, picture.bottom);
        add(picture.right, picture.top, width, picture.bottom);
    }
    const XRenderColor black{0, 0, 0, 0xffff};
    if (count > 0) {
        XRenderFillRectangles(display_, PictOpSrc, windowPicture_, &black, bands.data(),
                              static_cast<int>(count));
    }
}

// The image must belong to a listed pool, or its count would never fall and the loop would not
// end.
void WindowTarget::waitUntilRead(SharedImage& image) {
    if (image.unread == 0) {
        return;
    }
    takeCompletions();
    XEvent event;
    while (image.unread > 0) {
        // Sends the requests still buffered before it blocks, so the server gets the put whose
        // completion is awaited. The event may be another image's, hence the loop.
        XIfEvent(display_, &event, isCompletion, reinterpret_cast<XPointer>(this));
        markRead(event);
    }
}

void WindowTarget::takeCompletions() {
    // The number is taken once, so XNextEvent finds that many events queued and does not block.
    // Events of other types are thrown away.
    for (int queued = XEventsQueued(display_, QueuedAfterReading); queued > 0; --queued) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == completionType_) {
            markRead(event);
        }
    }
}

// Xlib calls this while it searches its queue, so it must not call Xlib itself.
Bool WindowTarget::isCompletion(Display*, XEvent* event, XPointer self) {
    return event->type == reinterpret_cast<WindowTarget*>(self)->completionType_;
}

// Callers have checked the event's type, which makes the cast valid. All pools are asked, since
// the event names only the segment.
void WindowTarget::markRead(const XEvent& event) {
    const auto& completion = reinterpret_cast<const XShmCompletionEvent&>(event);
    for (ImagePool* pool : pools_) {
        pool->markRead(completion);
    }
}

} // namespace standin::sdl::x11
