// Pictures that the X server scales: the small picture goes into a pixmap through shared memory,
// and RENDER scales it from there into the window with its nearest filter, under a transform
// under which it picks exactly the stretch's pixels (server_sampling.h).
#pragma once

#include <optional>
#include <string>

#include "raster/image.h"
#include "screen/screen.h"
#include "server_sampling.h"
#include "x11_window_target.h"

namespace standin::sdl::x11 {

class RenderPresenter {
  public:
    explicit RenderPresenter(WindowTarget& target) : target_(target), images_(target) {}
    ~RenderPresenter() { drop(); }
    RenderPresenter(const RenderPresenter&) = delete;
    RenderPresenter& operator=(const RenderPresenter&) = delete;

    // Whether the server can pick exactly the stretch's pixels for a picture of `width` x
    // `height` stretched over `where`.
    bool scales(int width, int height, const raster::Rect& where);
    // Puts `picture` into the pixmap and shows the part of it scaled over `where` (in the window)
    // that lies in `visible`. False, with what failed, when the server refuses the pixmap.
    bool present(const PictureView& picture, const raster::Rect& where, const raster::Rect& visible,
                 std::string& whyNot);
    // Makes the pixmap and the images for pictures of `width` x `height`. False, with what
    // failed, when the server refuses them.
    bool prepare(int width, int height, std::string& whyNot);
    // Shows the last picture again, from the pixmap.
    void showLast();
    // Lets go of the pixmap and its images.
    void drop();

  private:
    void setScale(const ServerScale& across, const ServerScale& down);

    WindowTarget& target_;
    // The picture's own size is small enough for four images, so that the server's word on them
    // is needed less often.
    ImagePool images_;
    Pixmap pixmap_ = 0;
    GC pixmapGc_ = nullptr;
    Picture sourcePicture_ = 0;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;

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

        bool scaleFor(int sourceSize, int destinationSize);
    };
    AxisScale across_;
    AxisScale down_;

    // Where the last picture went: its visible part in the window, and that part's offset in
    // the scaled picture.
    std::optional<raster::Rect> lastVisible_;
    int lastSourceX_ = 0;
    int lastSourceY_ = 0;
};

} // namespace standin::sdl::x11
