// The windows' pictures at the terminal's own pixels, where the terminal shows images: which
// cells each picture covers as an image (the cells under it are left blank), the images
// appended to each frame after its cells when a picture or its place changed, what takes them
// away whenever the terminal is given back, and the fall back to the half blocks where the
// cell's size in pixels is unknown or the terminal reports that it cannot show them. The frame,
// the title and message boxes stay text; while a message box is up the pictures are half blocks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compose.h"
#include "kitty_images.h"
#include "layout.h"
#include "picture_choice.h"
#include "pixel_picture.h"
#include "sixel_encoder.h"

namespace standin::terminal {

class PictureOutput {
  public:
    // The largest picture shown as an image, in pixels: a 5K monitor's, some 40 MB a frame.
    static constexpr long long mostPixels = 5120LL * 2880;

    // Half blocks until started; `answers` tell sixel's colour registers and largest image.
    void start(const PictureChoice& choice, const ImageAnswers& answers);
    // What the pictures are shown as now.
    PictureKind kind() const { return failed_ || !cell_ ? PictureKind::Blocks : chosen_; }
    // The pixels of a cell; none where the terminal tells none (the half blocks then).
    void setCellPixels(std::optional<PixelSize> cell);

    // Before a frame is composed: the cells each window shows its picture on as an image
    // (ShownWindow::imageCells; empty for the half blocks).
    void place(std::vector<ShownWindow>& windows, const Layout& layout, bool boxShown);
    // Whether the terminal is to be cleared before the frame's cells: a sixel image moved or
    // went (only clearing takes sixel's pixels away).
    bool clearsFirst() const { return clearFirst_; }
    // Appends the images whose pictures or places changed since they were sent, and the
    // removal of kitty's images that went; whether it wrote anything (the cursor then is not
    // where the cells left it).
    bool append(const std::vector<ShownWindow>& windows, std::string& frame);
    // The terminal shows none of the images: all are sent again.
    void forget();
    // The terminal could not show image `image` (kitty's error, `message`): the half blocks
    // from now on. Whether that changed anything.
    bool imageError(unsigned image, const std::string& message);

    // What takes the images away, for whenever the terminal is given back.
    std::string undo() const;
    // What was chosen and what happened, a line each, for --verbose.
    const std::vector<std::string>& notes() const { return notes_; }

  private:
    // The cells of a sixel picture in tiles the terminal's largest image holds, left to right,
    // then top to bottom.
    std::vector<CellBox> sixelTiles(const CellBox& cells) const;

    struct Shown {
        unsigned image = 0;        // kitty's image id
        CellBox cells;             // where it was sent last; empty: not shown
        std::uint64_t version = 0; // the present that was sent last
        bool sent = false;
    };

    PictureKind chosen_ = PictureKind::Blocks;
    bool failed_ = false; // the terminal could not show them
    std::optional<PixelSize> cell_;
    Layout layout_; // the one placed on
    std::unique_ptr<KittyImages> kitty_;
    std::unique_ptr<SixelEncoder> sixel_;
    std::optional<PixelSize> sixelArea_;    // the largest sixel image the terminal shows
    std::map<std::uintptr_t, Shown> shown_; // by window
    std::vector<unsigned> removed_;         // kitty's images to delete in the next frame
    unsigned nextImage_ = 0x44580001;       // "DX" and a number
    bool clearFirst_ = false;
    bool modesSent_ = false; // sixel's: images at the cursor, the cursor beside them
    bool tooLargeNoted_ = false;
    bool noCellNoted_ = false;
    PixelPicture picture_; // the one being sent, its room kept from frame to frame
    std::vector<std::string> notes_;
};

} // namespace standin::terminal
