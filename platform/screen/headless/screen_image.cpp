// Composing the headless screen's image; pictures go through the rasterizer's nearest-neighbour
// stretch, as on the other screens.
#include "screen_image.h"

#include <algorithm>

#include "raster/stretch.h"
#include "rect.h"

namespace standin::headless {

namespace {

// Rows follow each other without gaps, so pixel (x, y) is at y * width + x. The pixels are
// borrowed from composeScreen.
struct Canvas {
    int width;
    int height;
    std::vector<std::uint32_t>& pixels;
};

// `rect` clipped to the canvas; empty when it lies outside.
RECT clip(const Canvas& canvas, const RECT& rect) {
    return {std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0),
            std::min<LONG>(rect.right, canvas.width), std::min<LONG>(rect.bottom, canvas.height)};
}

void fill(Canvas& canvas, const RECT& rect, std::uint32_t colour) {
    RECT area = clip(canvas, rect);
    for (LONG y = area.top; y < area.bottom; ++y) {
        std::fill(canvas.pixels.begin() + y * canvas.width + area.left,
                  canvas.pixels.begin() + y * canvas.width + area.right, colour);
    }
}

// The destination is passed uncut, as clipping it beforehand would change the picture's scale; the
// screen's bounds go along separately.
void stretch(Canvas& canvas, const testing::PresentRecord& picture) {
    raster::ImageView source{picture.pixels.data(), picture.width, picture.height, picture.width};
    raster::MutableImageView target{canvas.pixels.data(), canvas.width, canvas.height,
                                    canvas.width};
    raster::stretch(source, target, toRasterRect(picture.destination),
                    {0, 0, canvas.width, canvas.height});
}

// A window can be marked visible while it is minimized, so both flags are checked.
bool shown(const WindowState& window) {
    return window.visible && !window.minimized;
}

} // namespace

std::vector<std::uint32_t> composeScreen(int width, int height,
                                         const std::vector<ComposedWindow>& windows) {
    // A negative size would turn into a huge one in the std::size_t product below; as 0 it gives
    // an empty image.
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<std::uint32_t> pixels(std::size_t(width) * height, desktopColour);
    Canvas canvas{width, height, pixels};
    // All backgrounds are painted before the first picture, so a background never hides a picture,
    // whatever the order of the windows. Within each pass a later window covers an earlier one.
    for (const ComposedWindow& window : windows) {
        if (shown(window.state) && window.state.blackBackground) {
            fill(canvas, window.state.client, 0x00000000);
        }
    }
    for (const ComposedWindow& window : windows) {
        if (shown(window.state) && window.picture) {
            stretch(canvas, *window.picture);
        }
    }
    return pixels;
}

} // namespace standin::headless
