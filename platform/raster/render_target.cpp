// The colour and depth buffers of a render target.
#include "raster/render_target.h"

namespace standin::raster {

RenderTarget::RenderTarget(int width, int height, bool hasDepth)
    : width_(width), height_(height), pitch_((width + kBlockWidth - 1) / kBlockWidth * kBlockWidth),
      color_(std::size_t(pitch_) * (height + 1)),
      depth_(hasDepth ? std::size_t(pitch_) * (height + 1) : 0, std::uint16_t{0xFFFF}) {}

} // namespace standin::raster
