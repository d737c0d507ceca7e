// The pictures as images: placed on their client area's cells, sent when they change, taken
// away when they go.
#include "picture_output.h"

#include <algorithm>

namespace standin::terminal {
namespace {

// kitty's images, all of them the screen's on the alternate screen: deleted with their data.
constexpr char kittyUndo[] = "\x1b_Ga=d,d=A,q=2\x1b\\";
// Sixel images at the cursor's cell (DECSDM reset: a terminal scrolls the screen for them only
// where they reach below its last row), the cursor left beside an image rather than below it
// (8452); and that mode reset again.
constexpr char sixelModes[] = "\x1b[?80l\x1b[?8452h";
constexpr char sixelUndo[] = "\x1b[?8452l";

bool sameBox(const CellBox& a, const CellBox& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool showsPicture(const ShownWindow& window) {
    return window.state.visible && !window.state.minimized && !window.pixels.empty();
}

} // namespace

void PictureOutput::start(const PictureChoice& choice, const ImageAnswers& answers) {
    chosen_ = choice.kind;
    static constexpr const char* shownAs[] = {"half blocks", "kitty images", "sixel images"};
    notes_.push_back(std::string("pictures as ") + shownAs[int(choice.kind)] + ", since " +
                     choice.reason);
    if (chosen_ == PictureKind::Kitty) {
        if (choice.sharedMemory) {
            SharedFrames::removeStale();
        }
        kitty_ = std::make_unique<KittyImages>(choice.sharedMemory);
    } else if (chosen_ == PictureKind::Sixel) {
        sixel_ = std::make_unique<SixelEncoder>(
            answers.colourRegisters.value_or(SixelEncoder::defaultRegisters));
        sixelArea_ = answers.sixelArea;
    }
}

void PictureOutput::setCellPixels(std::optional<PixelSize> cell) {
    if (chosen_ != PictureKind::Blocks && !cell && !noCellNoted_) {
        notes_.push_back("the terminal tells no cell's size in pixels: half blocks until it "
                         "does");
        noCellNoted_ = true;
    }
    if (cell == cell_) {
        return;
    }
    cell_ = cell;
    forget();
}

void PictureOutput::place(std::vector<ShownWindow>& windows, const Layout& layout, bool boxShown) {
    layout_ = layout;
    clearFirst_ = false;
    const bool images = kind() != PictureKind::Blocks && !boxShown;
    auto went = [&](Shown& shown) {
        if (shown.sent && chosen_ == PictureKind::Kitty) {
            removed_.push_back(shown.image);
        }
        clearFirst_ = clearFirst_ || (shown.sent && chosen_ == PictureKind::Sixel);
        shown.sent = false;
        shown.cells = {};
    };
    for (ShownWindow& window : windows) {
        window.imageCells = {};
        if (images && showsPicture(window)) {
            CellBox cells = raster::intersect(clientCells(window.state.client, layout.factor),
                                              {0, 0, layout.columns, layout.rows});
            // A sixel image that reaches the bottom row has xterm scroll the screen: that row
            // keeps the half blocks.
            if (chosen_ == PictureKind::Sixel && cells.bottom == layout.rows) {
                --cells.bottom;
            }
            const long long pixels = (long long)(cells.width()) * cell_->width *
                                     (long long)(cells.height()) * cell_->height;
            if (!cells.empty() && pixels <= mostPixels) {
                window.imageCells = cells;
            } else if (!cells.empty() && !tooLargeNoted_) {
                notes_.push_back("a picture of " + std::to_string(pixels) +
                                 " pixels is too large for an image: half blocks for it");
                tooLargeNoted_ = true;
            }
        }
        auto found = shown_.find(window.state.id);
        if (found == shown_.end()) {
            if (window.imageCells.empty()) {
                continue;
            }
            Shown shown;
            shown.image = nextImage_++;
            found = shown_.emplace(window.state.id, shown).first;
        }
        Shown& shown = found->second;
        if (shown.sent && !sameBox(shown.cells, window.imageCells)) {
            if (window.imageCells.empty() || chosen_ == PictureKind::Sixel) {
                went(shown); // kitty's image moves in place; a sixel image must be cleared
            }
        }
    }
    for (auto it = shown_.begin(); it != shown_.end();) {
        const bool gone = std::none_of(windows.begin(), windows.end(), [&](const ShownWindow& w) {
            return w.state.id == it->first;
        });
        if (gone) {
            went(it->second);
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    if (clearFirst_) {
        for (auto& [id, shown] : shown_) {
            shown.sent = false; // the clear takes every sixel image away
        }
    }
}

bool PictureOutput::append(const std::vector<ShownWindow>& windows, std::string& frame) {
    bool wrote = false;
    for (unsigned image : removed_) {
        KittyImages::remove(image, frame);
        wrote = true;
    }
    removed_.clear();
    for (const ShownWindow& window : windows) {
        if (window.imageCells.empty()) {
            continue;
        }
        Shown& shown = shown_[window.state.id];
        if (shown.sent && shown.version == window.presented &&
            sameBox(shown.cells, window.imageCells)) {
            continue;
        }
        if (kitty_) {
            // kitty's images are written from the stretch itself.
            stretchToPixels(window, layout_, *cell_, window.imageCells, picture_, false);
            std::string why;
            if (!kitty_->show(shown.image, picture_, frame, why)) {
                notes_.push_back(why + ": compressed frames through the terminal from then on");
                kitty_->show(shown.image, picture_, frame, why);
            }
        } else if (sixel_) {
            if (!modesSent_) {
                frame += sixelModes;
                modesSent_ = true;
            }
            // A terminal draws nothing of an image larger than it takes (xterm: 1000x1000
            // pixels at most): the picture goes in tiles of whole cells that it takes.
            for (const CellBox& tile : sixelTiles(window.imageCells)) {
                stretchToPixels(window, layout_, *cell_, tile, picture_);
                sixel_->encode(picture_, cell_->height, frame);
            }
        }
        shown.sent = true;
        shown.version = window.presented;
        shown.cells = window.imageCells;
        wrote = true;
    }
    return wrote;
}

std::vector<CellBox> PictureOutput::sixelTiles(const CellBox& cells) const {
    int columns = cells.width(), rows = cells.height();
    if (sixelArea_) {
        columns = std::clamp(sixelArea_->width / cell_->width, 1, columns);
        rows = std::clamp(sixelArea_->height / cell_->height, 1, rows);
    }
    std::vector<CellBox> tiles;
    for (int top = cells.top; top < cells.bottom; top += rows) {
        for (int left = cells.left; left < cells.right; left += columns) {
            tiles.push_back({left, top, std::min(left + columns, cells.right),
                             std::min(top + rows, cells.bottom)});
        }
    }
    return tiles;
}

void PictureOutput::forget() {
    for (auto& [id, shown] : shown_) {
        shown.sent = false;
        shown.cells = {};
    }
    removed_.clear();
    modesSent_ = false;
}

bool PictureOutput::imageError(unsigned image, const std::string& message) {
    const bool ours = std::any_of(shown_.begin(), shown_.end(),
                                  [&](const auto& entry) { return entry.second.image == image; });
    if (failed_ || chosen_ != PictureKind::Kitty || !ours) {
        return false;
    }
    failed_ = true;
    notes_.push_back("kitty could not show the picture (" + message +
                     "): half blocks from then on");
    return true;
}

std::string PictureOutput::undo() const {
    switch (chosen_) {
    case PictureKind::Kitty:
        return kittyUndo;
    case PictureKind::Sixel:
        return sixelUndo;
    case PictureKind::Blocks:
        break;
    }
    return "";
}

} // namespace standin::terminal
