#include "support/png_file.h"

#include <png.h>

#include <cstring>

namespace demo_test {

bool ReadPng(const std::string& path, PngImage& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        return false;
    }
    png.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.resize(size_t(png.width) * png.height);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    for (std::uint32_t& pixel : image.pixels) {
        pixel &= 0x00FFFFFF;
    }
    return true;
}

} // namespace demo_test
