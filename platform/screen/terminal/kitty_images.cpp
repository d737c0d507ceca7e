// kitty's graphics commands: "APC G keys ; payload ST", the keys a=T (transmit and place),
// f=24 (RGB), s and v (the size), i and p (image and placement), q=1 (errors alone answered),
// C=1 (the cursor stays), t=s with S (the shared-memory object and how much of it to read) or
// o=z and m (compressed, in pieces); a=d, d=I to delete.
#include "kitty_images.h"

#include <algorithm>
#include <cstring>

#if STANDIN_HAVE_ZLIB
#include <zlib.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base64.h"

namespace standin::terminal {
namespace {

// Copies `size` bytes to `to` with stores that bypass the caches where the processor has them
// (SSE2), else as memcpy.
void streamBytes(unsigned char* to, const unsigned char* from, std::size_t size) {
    std::size_t done = 0;
#if defined(__SSE2__)
    while (done < size && reinterpret_cast<std::uintptr_t>(to + done) % 16 != 0) {
        to[done] = from[done];
        ++done;
    }
    for (; done + 16 <= size; done += 16) {
        __m128i bytes;
        std::memcpy(&bytes, from + done, 16);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done), bytes);
    }
#endif
    std::memcpy(to + done, from + done, size - done);
}

// Orders the streamed stores before what the program writes next (the command that names them).
void finishStreaming() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// The most base64 characters one command carries.
constexpr std::size_t pieceLength = 4096;
#if STANDIN_HAVE_ZLIB
// A frame of 1280x800 of the demo: some 74 kB in 9 ms; level 3 makes twice the bytes in half the
// time, and over a link the bytes count most (the frames a second are the link's).
constexpr int compressionLevel = 6;
#endif

void appendNumber(std::string& out, std::size_t value) {
    out += std::to_string(value);
}

// The cursor to the picture's first cell, then the start of the command with the keys every
// frame has.
void beginCommand(unsigned id, const PixelPicture& picture, std::string& out) {
    out += "\x1b[";
    appendNumber(out, std::size_t(picture.cells.top + 1));
    out += ';';
    appendNumber(out, std::size_t(picture.cells.left + 1));
    out += "H\x1b_Ga=T,f=24,q=1,C=1,p=1,i=";
    appendNumber(out, id);
    out += ",s=";
    appendNumber(out, std::size_t(picture.width));
    out += ",v=";
    appendNumber(out, std::size_t(picture.height));
}

} // namespace

KittyImages::KittyImages(bool sharedMemory) : sharedMemory_(sharedMemory) {}

void KittyImages::writeRgb(const PixelPicture& picture, unsigned char* to, bool forTheTerminal) {
    const std::size_t rowBytes = std::size_t(picture.width) * 3;
    // Each pixel row is made once in a row of our own, from its picture row turned into RGB
    // once, and copied to every pixel row that shows it; for the terminal past the caches,
    // which the frame would only fill (the terminal reads it, not we).
    sourceRgb_.assign(std::size_t(picture.sourceWidth) + 1, 0); // [0]: black
    row_.resize(rowBytes + 1);
    for (int y = 0; y < picture.height;) {
        const int source = picture.sourceRow[std::size_t(y)];
        if (source < 0) {
            std::fill(row_.begin(), row_.end(), 0);
        } else {
            // Each pixel as its three bytes in memory order (little-endian) and one more, so
            // that a pixel is one four-byte store that the next overwrites in part; column -1
            // (outside the picture) is the black before the row.
            const std::uint32_t* from =
                picture.source + std::size_t(source) * std::size_t(picture.sourceWidth);
            std::uint32_t* rgb = sourceRgb_.data() + 1;
            for (int x = 0; x < picture.sourceWidth; ++x) {
                const std::uint32_t p = from[x];
                rgb[x] = (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
            }
            for (int x = 0; x < picture.width; ++x) {
                std::memcpy(row_.data() + 3 * x, &rgb[picture.sourceColumn[std::size_t(x)]], 4);
            }
        }
        for (; y < picture.height && picture.sourceRow[std::size_t(y)] == source; ++y) {
            unsigned char* out = to + std::size_t(y) * rowBytes;
            if (forTheTerminal) {
                streamBytes(out, row_.data(), rowBytes);
            } else {
                std::memcpy(out, row_.data(), rowBytes);
            }
        }
    }
    if (forTheTerminal) {
        finishStreaming();
    }
}

bool KittyImages::show(unsigned id, const PixelPicture& picture, std::string& out,
                       std::string& why) {
    const std::size_t size = std::size_t(picture.width) * std::size_t(picture.height) * 3;
    if (sharedMemory_) {
        unsigned char* memory = frames_.next(size, why);
        std::string name;
        if (memory) {
            writeRgb(picture, memory, true);
            name = frames_.publish(why);
        }
        if (name.empty()) {
            sharedMemory_ = false;
            return false;
        }
        beginCommand(id, picture, out);
        out += ",t=s,S=";
        appendNumber(out, size);
        out += ';';
        appendBase64(name, out);
        out += "\x1b\\";
        return true;
    }
    rgb_.resize(size);
    writeRgb(picture, rgb_.data(), false); // compressed next
    std::string_view payload(reinterpret_cast<const char*>(rgb_.data()), size);
    beginCommand(id, picture, out);
#if STANDIN_HAVE_ZLIB
    uLongf compressedSize = compressBound(uLong(size));
    compressed_.resize(compressedSize);
    if (compress2(compressed_.data(), &compressedSize, rgb_.data(), uLong(size),
                  compressionLevel) == Z_OK) {
        payload = {reinterpret_cast<const char*>(compressed_.data()), compressedSize};
        out += ",o=z";
    }
#endif
    // The pieces: each of whole groups of three bytes, so that only the last is padded.
    constexpr std::size_t pieceBytes = pieceLength / 4 * 3;
    for (std::size_t at = 0; at < payload.size() || at == 0; at += pieceBytes) {
        const bool last = at + pieceBytes >= payload.size();
        if (at > 0) {
            out += "\x1b_G";
        } else {
            out += ',';
        }
        out += last ? "m=0;" : "m=1;";
        appendBase64(payload.substr(at, std::min(pieceBytes, payload.size() - at)), out);
        out += "\x1b\\";
    }
    return true;
}

void KittyImages::remove(unsigned id, std::string& out) {
    out += "\x1b_Ga=d,d=I,q=2,i=";
    appendNumber(out, id);
    out += "\x1b\\";
}

} // namespace standin::terminal
