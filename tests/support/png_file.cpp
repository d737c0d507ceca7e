/*
 * Decodes a PNG file with libpng's simplified API into one 32-bit word per pixel, rows packed
 * without padding, and reports a failure as a gtest result carrying libpng's message.
 */
#include "support/png_file.h"

#include <png.h>

#include <cstring>

namespace demo_test {

::testing::AssertionResult ReadPng(const std::string& path, PngImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        return ::testing::AssertionFailure() << "cannot read " << path << ": " << png.message;
    }
    png.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.resize(size_t(png.width) * png.height);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        const std::string why = png.message;
        png_image_free(&png);
        return ::testing::AssertionFailure() << "cannot decode " << path << ": " << why;
    }
    // The decoder fills the top byte with alpha; clearing it turns 0xFF102030 into 0x00102030, so
    // comparisons see colour only.
    for (std::uint32_t& pixel : image.pixels) {
        pixel &= 0x00FFFFFF;
    }
    return ::testing::AssertionSuccess();
}

} // namespace demo_test
