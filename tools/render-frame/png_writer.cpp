/*
 * Encodes a FrameImage through libpng as 8-bit RGB, one row at a time from the top. An error
 * inside libpng does not return: keepPngError stores the message in a string on WritePng's stack
 * and jumps back to its setjmp, which cleans up and returns false. Failures outside libpng set the
 * caller's error string as well.
 */
#include "frame_image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// libpng's reason for an error, kept for the message; libpng then jumps back to WritePng.
void keepPngError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // libpng does not allow an error handler to return, so control must leave by this jump.
    png_longjmp(png, 1);
}

} // namespace

bool WritePng(const std::string& path, const FrameImage& image, std::string& error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string pngError;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngError, keepPngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Also reached when png itself is null, which png_destroy_write_struct accepts.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    // Made before setjmp, so a jump back skips no destructor.
    std::vector<png_byte> row(size_t(image.width) * 3);
    // Cleared so that an older failure is not reported as the reason for this one.
    errno = 0;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        // A failed write is libpng's error too; errno still says why.
        error = "cannot write " + path + ": " + pngError +
                (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* pixels = &image.pixels[size_t(y) * image.width];
        for (int x = 0; x < image.width; ++x) {
            // The casts keep the low eight bits: 0x00112233 becomes the bytes 11, 22, 33.
            row[3 * x] = png_byte(pixels[x] >> 16);
            row[3 * x + 1] = png_byte(pixels[x] >> 8);
            row[3 * x + 2] = png_byte(pixels[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes can still fail to be written here, and the deleter drops fclose's result.
    if (std::fflush(file.get()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
