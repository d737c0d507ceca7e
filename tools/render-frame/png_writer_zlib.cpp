// Writes the frame as a PNG file with zlib alone, for builds that have no libpng: the signature,
// a header chunk, the rows (each led by filter type 0) deflated into one data chunk, the end chunk.
#include "frame_image.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void AppendBigEndian(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

// A chunk: its length, its four-letter type, its data, and the CRC-32 of type and data.
void AppendChunk(std::vector<unsigned char>& out, const char (&type)[5],
                 const std::vector<unsigned char>& data) {
    AppendBigEndian(out, std::uint32_t(data.size()));
    size_t typeStart = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, &out[typeStart], uInt(out.size() - typeStart));
    AppendBigEndian(out, std::uint32_t(crc));
}

} // namespace

bool WritePng(const std::string& path, const FrameImage& image, std::string& error) {
    std::vector<unsigned char> rows;
    rows.reserve(size_t(image.height) * (1 + size_t(image.width) * 3));
    for (int y = 0; y < image.height; ++y) {
        rows.push_back(0); // no filter
        const std::uint32_t* pixels = &image.pixels[size_t(y) * image.width];
        for (int x = 0; x < image.width; ++x) {
            rows.push_back(static_cast<unsigned char>(pixels[x] >> 16));
            rows.push_back(static_cast<unsigned char>(pixels[x] >> 8));
            rows.push_back(static_cast<unsigned char>(pixels[x]));
        }
    }
    uLongf deflatedSize = compressBound(uLong(rows.size()));
    std::vector<unsigned char> deflated(deflatedSize);
    if (const int result =
            compress(deflated.data(), &deflatedSize, rows.data(), uLong(rows.size()));
        result != Z_OK) {
        error = "cannot encode " + path + ": " + zError(result);
        return false;
    }
    deflated.resize(deflatedSize);

    std::vector<unsigned char> header;
    AppendBigEndian(header, std::uint32_t(image.width));
    AppendBigEndian(header, std::uint32_t(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no filter, no interlace

    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> file(signature, signature + sizeof signature);
    AppendChunk(file, "IHDR", header);
    AppendChunk(file, "IDAT", deflated);
    AppendChunk(file, "IEND", {});

    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!out) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    if (std::fwrite(file.data(), 1, file.size(), out.get()) != file.size() ||
        std::fflush(out.get()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
