// The pictures as kitty's graphics protocol shows them: each window's picture is one image
// (a=T, f=24), placed at its first cell with the cursor left where it is (C=1); each frame
// sends it again with the same image id and placement id, which replaces the image shown in
// place, without a flash and without scrolling. Locally the pixels go through shared memory
// (t=s) and the terminal gets only the command; over a link, as zlib-compressed base64 in
// pieces of 4096 characters (o=z, m=1 for all but the last). Only errors are answered (q=1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixel_picture.h"
#include "shared_frames.h"

namespace standin::terminal {

class KittyImages {
  public:
    // Through shared memory where `sharedMemory`, else in the commands.
    explicit KittyImages(bool sharedMemory);

    bool sharedMemory() const { return sharedMemory_; }

    // Appends what shows `picture` as image `id` at its cells (the cursor moved there first).
    // False, with the reason in `why`, where the shared memory fails; the commands then carry
    // the pixels from the next call on.
    bool show(unsigned id, const PixelPicture& picture, std::string& out, std::string& why);
    // Appends what deletes image `id`, with its placements and data.
    static void remove(unsigned id, std::string& out);

  private:
    // Writes the picture's pixels as RGB bytes, from the stretch itself (no distinct rows);
    // past the caches where they are `forTheTerminal` to read (shared memory).
    void writeRgb(const PixelPicture& picture, unsigned char* to, bool forTheTerminal);

    bool sharedMemory_;
    SharedFrames frames_;
    std::vector<unsigned char> rgb_;        // the pixels, for the commands
    std::vector<unsigned char> compressed_; // and compressed
    std::vector<std::uint32_t> sourceRgb_;  // black, then one picture row in RGB
    std::vector<unsigned char> row_;        // one pixel row in RGB, and a byte more
};

} // namespace standin::terminal
