// Pictures stretched here and put straight into the window through shared memory, for the sizes
// where the X server's fixed-point sampling would pick other pixels than the stretch.
#pragma once

#include <optional>
#include <string>

#include "raster/image.h"
#include "screen/screen.h"
#include "x11_window_target.h"

namespace standin::sdl::x11 {

class PutPresenter {
  public:
    explicit PutPresenter(WindowTarget& target) : target_(target), images_(target) {}
    PutPresenter(const PutPresenter&) = delete;
    PutPresenter& operator=(const PutPresenter&) = delete;

    // Stretches `picture` over `where` (in the window) into an image of the size of `visible`,
    // and puts that into the window. False, with what failed, when the server or the system
    // refuses the images.
    bool present(const PictureView& picture, const raster::Rect& where, const raster::Rect& visible,
                 std::string& whyNot);
    // Shows the last picture again, from the image put last, which stays as it is until the
    // present after next.
    void showLast();
    // Lets go of the images.
    void drop();

  private:
    WindowTarget& target_;
    // Two images of the window's size: one the server may still be reading, one to draw in.
    ImagePool images_;
    int width_ = 0;
    int height_ = 0;
    SharedImage* last_ = nullptr;
    raster::Rect lastVisible_;
};

} // namespace standin::sdl::x11
