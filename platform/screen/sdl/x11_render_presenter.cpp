// Pictures that the X server scales: into a pixmap through shared memory, then scaled by RENDER.
#include "x11_render_presenter.h"

#include <cstring>

#include "x11_errors.h"

namespace standin::sdl::x11 {

// Remembers a refusal as well: an empty scale stays the answer for these two sizes until one of
// them changes.
bool RenderPresenter::AxisScale::scaleFor(int sourceSize, int destinationSize) {
    if (sourceSize != source || destinationSize != destination) {
        source = sourceSize;
        destination = destinationSize;
        scale = serverScaleFor(sourceSize, destinationSize);
    }
    return scale.has_value();
}

// When the width has no exact scale, the height is not looked at and down_ keeps what it had for
// earlier sizes.
bool RenderPresenter::scales(int width, int height, const raster::Rect& where) {
    return across_.scaleFor(width, where.width()) && down_.scaleFor(height, where.height());
}

// Needs a scales() that returned true for the same sizes just before, since the scales it left in
// across_ and down_ are used here without a test.
bool RenderPresenter::present(const PictureView& picture, const raster::Rect& where,
                              const raster::Rect& visible, std::string& whyNot) {
    if ((picture.width != sourceWidth_ || picture.height != sourceHeight_ || images_.empty()) &&
        !prepare(picture.width, picture.height, whyNot)) {
        return false;
    }
    SharedImage& buffer = images_.next();
    const raster::MutableImageView target = buffer.pixels();
    // Copied row by row, as the two pitches may differ; they count pixels, the copied length
    // counts bytes, four to a pixel.
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch,
                    picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.pitch,
                    static_cast<std::size_t>(picture.width) * 4);
    }
    // The server carries out one connection's requests in order, so the composite in showLast()
    // reads the pixmap with this picture already in it, without any wait here.
    XShmPutImage(target_.display(), pixmap_, pixmapGc_, buffer.image, 0, 0, 0, 0,
                 static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height), True);
    ++buffer.unread;
    setScale(*across_.scale, *down_.scale);
    lastVisible_ = visible;
    // RENDER takes the source offset before the transform, so it is in scaled pixels: with
    // where.left at -30 and visible.left at 0 it is 30, whatever the scale.
    lastSourceX_ = visible.left - where.left;
    lastSourceY_ = visible.top - where.top;
    showLast();
    return true;
}

void RenderPresenter::showLast() {
    if (!lastVisible_) {
        return;
    }
    const raster::Rect& visible = *lastVisible_;
    XRenderComposite(target_.display(), PictOpSrc, sourcePicture_, None, target_.windowPicture(),
                     lastSourceX_, lastSourceY_, 0, 0, visible.left, visible.top, visible.width(),
                     visible.height());
}

// Waits for the server's answer, which present() pays for only when the picture's size changes.
// Starting with drop() also forgets the transform, so that setScale() sends it again for the new
// picture.
bool RenderPresenter::prepare(int width, int height, std::string& whyNot) {
    drop();
    if (!images_.make(4, width, height, whyNot)) {
        return false;
    }
    Display* display = target_.display();
    ErrorCheck errors(display);
    pixmap_ = XCreatePixmap(display, target_.window(), static_cast<unsigned>(width),
                            static_cast<unsigned>(height), static_cast<unsigned>(target_.depth()));
    pixmapGc_ = XCreateGC(display, pixmap_, 0, nullptr);
    sourcePicture_ = XRenderCreatePicture(
        display, pixmap_, XRenderFindStandardFormat(display, PictStandardRGB24), 0, nullptr);
    XRenderSetPictureFilter(display, sourcePicture_, FilterNearest, nullptr, 0);
    if (const std::string failed = errors.failure(); !failed.empty()) {
        whyNot = "the X server refuses the picture's pixmap (" + failed + ")";
        // The check still lives here, so errors from freeing what the server never made are
        // recorded for it too, after the message has been taken.
        drop();
        return false;
    }
    sourceWidth_ = width;
    sourceHeight_ = height;
    return true;
}

// May be called at any time and repeatedly: what was never made is skipped, and the handles are
// zeroed so that nothing is freed twice.
void RenderPresenter::drop() {
    Display* display = target_.display();
    if (sourcePicture_) {
        XRenderFreePicture(display, sourcePicture_);
    }
    if (pixmapGc_) {
        XFreeGC(display, pixmapGc_);
    }
    if (pixmap_) {
        XFreePixmap(display, pixmap_);
    }
    images_.drop();
    sourcePicture_ = 0;
    pixmapGc_ = nullptr;
    pixmap_ = 0;
    sourceWidth_ = sourceHeight_ = 0;
    transform_.reset();
    lastVisible_.reset();
}

// Maps the destination onto the pixmap's source, unless that transform is set already.
void RenderPresenter::setScale(const ServerScale& across, const ServerScale& down) {
    const SourceTransform wanted{across, down};
    if (transform_ == wanted) {
        return;
    }
    // The matrix leads from a window pixel back to a source pixel, in 16.16 fixed point: a scale
    // of 32768 is one half, which doubles the picture's size. The last row stays 0, 0, 1, so there
    // is no perspective.
    XTransform transform{};
    transform.matrix[0][0] = across.scale;
    transform.matrix[0][2] = across.translation;
    transform.matrix[1][1] = down.scale;
    transform.matrix[1][2] = down.translation;
    transform.matrix[2][2] = XDoubleToFixed(1);
    XRenderSetPictureTransform(target_.display(), sourcePicture_, &transform);
    transform_ = wanted;
}

} // namespace standin::sdl::x11
