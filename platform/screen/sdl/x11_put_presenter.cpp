// Pictures stretched here and put straight into the window through shared memory.
#include "x11_put_presenter.h"

#include "raster/stretch.h"

namespace standin::sdl::x11 {

// The images are as large as the visible part, not the whole stretch, so a change of that size
// costs a new pair, while a mere move keeps them.
bool PutPresenter::present(const PictureView& picture, const raster::Rect& where,
                           const raster::Rect& visible, std::string& whyNot) {
    if (visible.width() != width_ || visible.height() != height_ || images_.empty()) {
        drop();
        if (!images_.make(2, visible.width(), visible.height(), whyNot)) {
            return false;
        }
        width_ = visible.width();
        height_ = visible.height();
    }
    SharedImage& buffer = images_.next();
    // The image's origin is the visible part's corner: with where.left at -30 and visible.left at
    // 0, the stretch starts at -30 and its first 30 columns are cut off.
    const raster::Rect shifted{where.left - visible.left, where.top - visible.top,
                               where.right - visible.left, where.bottom - visible.top};
    raster::stretch(picture, buffer.pixels(), shifted, {0, 0, width_, height_});
    last_ = &buffer;
    lastVisible_ = visible;
    showLast();
    return true;
}

void PutPresenter::showLast() {
    if (!last_) {
        return;
    }
    XShmPutImage(target_.display(), target_.window(), target_.windowGc(), last_->image, 0, 0,
                 lastVisible_.left, lastVisible_.top, static_cast<unsigned>(lastVisible_.width()),
                 static_cast<unsigned>(lastVisible_.height()), True);
    // Each put asks for a completion event (the True above), and next() hands the image out again
    // only when as many have come.
    ++last_->unread;
}

void PutPresenter::drop() {
    images_.drop();
    width_ = height_ = 0;
    last_ = nullptr;
}

} // namespace standin::sdl::x11
