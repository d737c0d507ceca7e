// The pictures at the terminal's own pixels: which picture a terminal gets, the stretch to its
// pixels, kitty's commands read back as kitty reads them (from the command, compressed, or from
// shared memory), and what the screen sends as windows are presented, move, go, or the terminal
// reports that it cannot show an image.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#if TEST_HAVE_ZLIB
#include <zlib.h>
#endif

#include "raster/stretch.h"
#include "kitty_images.h"
#include "picture_choice.h"
#include "picture_output.h"
#include "pixel_picture.h"
#include "terminal/sixel_reader.h"

namespace standin::terminal {
namespace {

// --- which picture --------------------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    std::string override, multiplexer;
    bool linuxConsole;
    bool kitty, sharedMemory, sixel; // what the terminal answered
    bool asked;                      // whether it is asked at all
    PictureKind kind;
    // What the choice must say, as against sharedMemory above, which is what the terminal
    // answered. Kitty forced by the user's word with no answer from the terminal still has to come
    // out false here.
    bool throughSharedMemory;
};

TEST(PictureChoice, TheUsersWordThenMultiplexersThenKittyThenSixelThenHalfBlocks) {
    const ChoiceCase cases[] = {
        {"kitty, on this machine", "", "", false, true, true, false, true, PictureKind::Kitty,
         true},
        {"kitty over ssh: no shared memory", "", "", false, true, false, false, true,
         PictureKind::Kitty, false},
        {"kitty's protocol before sixel", "", "", false, true, true, true, true, PictureKind::Kitty,
         true},
        {"sixel", "", "", false, false, false, true, true, PictureKind::Sixel, false},
        {"neither", "", "", false, false, false, false, true, PictureKind::Blocks, false},
        {"inside tmux, whatever passes through", "", "tmux", false, true, true, true, false,
         PictureKind::Blocks, false},
        {"inside GNU screen", "", "GNU screen", false, false, false, true, false,
         PictureKind::Blocks, false},
        {"the Linux console", "", "", true, false, false, false, false, PictureKind::Blocks, false},
        {"sixel asked for inside tmux", "sixel", "tmux", false, false, false, false, true,
         PictureKind::Sixel, false},
        {"kitty asked for where the query went unanswered", "kitty", "", false, false, false, true,
         true, PictureKind::Kitty, false},
        {"half blocks asked for in kitty", "blocks", "", false, true, true, false, false,
         PictureKind::Blocks, false},
        {"a word that names no picture", "pixels", "", false, false, false, true, true,
         PictureKind::Sixel, false},
    };
    for (const ChoiceCase& c : cases) {
        PictureEvidence evidence;
        evidence.override = c.override;
        evidence.multiplexer = c.multiplexer;
        evidence.linuxConsole = c.linuxConsole;
        // Checked before the answers are filled in, so it rests on the override, the multiplexer
        // and the console alone: inside tmux the word sixel still leads to asking, while the word
        // blocks stops it even in kitty.
        EXPECT_EQ(asksImages(evidence), c.asked) << c.name;
        evidence.answers.kitty = c.kitty;
        evidence.answers.kittySharedMemory = c.sharedMemory;
        evidence.answers.sixel = c.sixel;
        const PictureChoice choice = choosePicture(evidence);
        EXPECT_EQ(choice.kind, c.kind) << c.name << ": " << choice.reason;
        EXPECT_EQ(choice.sharedMemory, c.throughSharedMemory) << c.name;
        EXPECT_FALSE(choice.reason.empty()) << c.name;
        // Equal only when the warning is there for the one unknown word and missing for the other
        // rows, those with a known word or none.
        EXPECT_EQ(choice.warning.empty(), c.override != "pixels") << c.name;
    }
}

// The variable belongs to the whole process, so it is unset before the checks for an empty
// override and stays unset for later tests. The second and third arguments reveal a multiplexer
// even where the first is a plain xterm name.
TEST(PictureChoice, TheEnvironmentTellsTheWordAndTheMultiplexer) {
    setenv(pictureOverrideVariable, "sixel", 1);
    EXPECT_EQ(gatherPictureEvidence("xterm-kitty", "", "").override, "sixel");
    unsetenv(pictureOverrideVariable);
    EXPECT_EQ(gatherPictureEvidence("xterm-kitty", "", "").override, "");
    EXPECT_EQ(gatherPictureEvidence("xterm-kitty", "", "").multiplexer, "");
    EXPECT_EQ(gatherPictureEvidence("screen-256color", "", "").multiplexer, "GNU screen");
    EXPECT_EQ(gatherPictureEvidence("xterm-256color", "", "12.pts-1.host").multiplexer,
              "GNU screen");
    EXPECT_EQ(gatherPictureEvidence("tmux-256color", "", "").multiplexer, "tmux");
    EXPECT_EQ(gatherPictureEvidence("xterm", "/tmp/tmux-0/default,1,0", "").multiplexer, "tmux");
    EXPECT_TRUE(gatherPictureEvidence("linux", "", "").linuxConsole);
}

// --- the stretch ----------------------------------------------------------------------------

// A window whose 8x4 picture (each pixel its own colour) was presented into `destination` of
// a client area `client`, on a desktop of factor 2.
ShownWindow WindowWithPicture(RECT client, RECT destination) {
    ShownWindow window;
    window.state.id = 7;
    window.state.visible = true;
    window.state.client = client;
    window.state.outer = {client.left - 2, client.top - 4, client.right + 2, client.bottom + 2};
    window.pictureWidth = 8;
    window.pictureHeight = 4;
    for (std::uint32_t i = 0; i < 32; ++i) {
        // The last factor is 32, giving 0x204060, so no channel carries into the next: the 32
        // colours all differ, their three channels differ too, and none is the bands' black.
        window.pixels.push_back(0x010203 * (i + 1));
    }
    window.destination = destination;
    // Tests count this up to stand for a newly presented frame.
    window.presented = 1;
    return window;
}

TEST(PixelPicture, EveryPixelIsThePicturesNearestOrTheBandsBlack) {
    // Client area 40x40 desktop pixels at (8, 4), the picture letterboxed into its middle 40x24;
    // at factor 2 a cell is 2x4 desktop pixels, here 5x10 terminal pixels.
    const Layout layout{30, 12, 2};
    const PixelSize cell{5, 10};
    const ShownWindow window = WindowWithPicture({8, 4, 48, 44}, {8, 12, 48, 36});
    // The 40x40 desktop pixels become 20 columns from column 4 and 10 rows from row 1, counted
    // from 0: 100x100 terminal pixels.
    const CellBox cells = clientCells(window.state.client, layout.factor);
    PixelPicture picture;
    stretchToPixels(window, layout, cell, cells, picture);
    ASSERT_EQ(picture.width, cells.width() * cell.width);
    ASSERT_EQ(picture.height, cells.height() * cell.height);
    // The destination in the picture's pixels: 2.5 terminal pixels a desktop pixel across,
    // 2.5 down (a cell of 10 pixels is four desktop pixels high).
    const int left = 8 * 5 / 2 - cells.left * cell.width, right = 48 * 5 / 2 - cells.left * 5;
    // Worked through, 12 * 10 / 4 is 30, less one row of 10 gives top 20, and 36 * 10 / 4 less 10
    // gives bottom 80. Twenty black rows are left above and below the 60 of the picture.
    const int top = 12 * 10 / 4 - cells.top * cell.height, bottom = 36 * 10 / 4 - cells.top * 10;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            // The source row times 8, the picture's width, plus the source column is the index
            // into pixels. Both offsets are taken from the destination's corner, not the image's.
            const std::uint32_t expected =
                inside
                    ? window
                          .pixels[std::size_t(raster::nearestSource(y - top, 4, bottom - top)) * 8 +
                                  std::size_t(raster::nearestSource(x - left, 8, right - left))]
                    : 0;
            // An ASSERT, so one wrong stretch stops at its first bad pixel and does not report up
            // to 10,000 of them.
            ASSERT_EQ(picture.row(y)[x], expected) << "pixel (" << x << ", " << y << ")";
        }
    }
    // The bands' rows and each of the picture's four rows, made once each.
    EXPECT_EQ(picture.distinctRowCount(), 5);
}

TEST(PixelPicture, TheCellsPixelsComeFromTheWindowSizeThenItsAnswers) {
    ImageAnswers answers;
    answers.cell = PixelSize{9, 18};
    answers.window = PixelSize{1600, 1000};
    // TIOCGWINSZ's pixels over the cells first (a border's few pixels left over).
    EXPECT_EQ(cellPixels(PixelSize{1605, 1003}, 160, 50, answers), (PixelSize{10, 20}));
    // The cell the terminal answered wins over its window answer, which would have given 1600 /
    // 160 by 1000 / 50, that is 10x20.
    EXPECT_EQ(cellPixels(std::nullopt, 160, 50, answers), (PixelSize{9, 18}));
    answers.cell.reset();
    EXPECT_EQ(cellPixels(std::nullopt, 160, 50, answers), (PixelSize{10, 20}));
    answers.window.reset();
    EXPECT_EQ(cellPixels(std::nullopt, 160, 50, answers), std::nullopt);
    // 100 / 160 and 40 / 50 both come to 0, and the answers were reset above, so there is nothing
    // to fall back on.
    EXPECT_EQ(cellPixels(PixelSize{100, 40}, 160, 50, answers), std::nullopt) << "under a pixel";
}

// --- kitty's commands, read as kitty reads them ---------------------------------------------

std::string Base64Decoded(std::string_view text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') {
            break;
        }
        // Old bits run off the top harmlessly, as at most 12 are ever pending. For QQ== each Q is
        // 16: after two, bits is 1040 and count 12, so 1040 >> 4 gives 65, the letter A, and the 4
        // bits left are dropped at the equals sign.
        bits = bits << 6 | unsigned(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char(bits >> count & 0xFF);
        }
    }
    return out;
}

// One whole command: the keys of its first piece as text, and the payload of all its pieces.
struct KittyCommand {
    std::map<std::string, std::string> keys;
    std::string payload; // decoded
};

// The graphics commands in `out`, the pieces of a transmission (m=1 ... m=0) joined.
std::vector<KittyCommand> KittyCommands(const std::string& out) {
    std::vector<KittyCommand> commands;
    bool continuing = false;
    for (std::size_t at = out.find("\x1b_G"); at != std::string::npos;
         at = out.find("\x1b_G", at + 1)) {
        const std::size_t end = out.find("\x1b\\", at);
        // The 3 skips Escape, the underscore and the G, leaving the keys, then a semicolon and the
        // payload if there is one.
        const std::string body = out.substr(at + 3, end - at - 3);
        const std::size_t semicolon = body.find(';');
        KittyCommand piece;
        const std::string keys = body.substr(0, semicolon);
        for (std::size_t k = 0; k < keys.size();) {
            const std::size_t comma = keys.find(',', k);
            // After the last pair comma is npos, and the huge count that results is cut by substr
            // at the end of the string.
            const std::string pair = keys.substr(k, comma - k);
            piece.keys[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
            k = comma == std::string::npos ? keys.size() : comma + 1;
        }
        EXPECT_LE(semicolon == std::string::npos ? 0 : body.size() - semicolon - 1, 4096u)
            << "a piece longer than kitty takes";
        // Each piece is decoded by itself, which joins up correctly only because a piece before
        // the last holds whole groups of four characters, as kitty's protocol requires.
        piece.payload =
            semicolon == std::string::npos ? "" : Base64Decoded(body.substr(semicolon + 1));
        if (continuing) {
            // Later pieces add only their payload; their keys are dropped. back() is there, since
            // continuing becomes true only after a first piece was pushed.
            commands.back().payload += piece.payload;
        } else {
            commands.push_back(piece);
        }
        // A missing m reads as an empty string, so a command without it is complete in one piece.
        continuing = piece.keys["m"] == "1";
    }
    return commands;
}

// The RGB bytes a transmission carries, as kitty reads them.
std::string PixelsOf(const KittyCommand& command) {
    // An absent key reads as empty, which the comparisons below take as kitty's default; stoul
    // throws on it, so a needed size left out fails the test.
    const auto key = [&](const char* name) {
        const auto found = command.keys.find(name);
        return found == command.keys.end() ? std::string() : found->second;
    };
    // Here the payload is not pixels but the name of the shared-memory object. The object is
    // unlinked after reading, so a command can be read this way only once.
    if (key("t") == "s") {
        const int descriptor = shm_open(command.payload.c_str(), O_RDONLY, 0);
        EXPECT_GE(descriptor, 0) << "no shared-memory object " << command.payload;
        if (descriptor < 0) {
            return "";
        }
        std::string bytes(std::stoul(key("S")), '\0');
        EXPECT_EQ(read(descriptor, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(descriptor);
        shm_unlink(command.payload.c_str()); // as kitty does once it has read it
        return bytes;
    }
    if (key("o") == "z") {
#if TEST_HAVE_ZLIB
        // Goes in as the room available, three bytes a pixel (30,000 for 100x100), and comes back
        // as the length really unpacked. The resize below lets too short a result show up as a
        // difference.
        uLongf size = uLongf(std::stoul(key("s")) * std::stoul(key("v")) * 3);
        std::string bytes(size, '\0');
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(bytes.data()), &size,
                             reinterpret_cast<const Bytef*>(command.payload.data()),
                             uLong(command.payload.size())),
                  Z_OK);
        bytes.resize(size);
        return bytes;
#else
        // Marks the test failed without leaving the function; the compressed bytes are then
        // returned as they are.
        ADD_FAILURE() << "compressed, and the test has no zlib";
#endif
    }
    return command.payload;
}

std::string RgbOf(const PixelPicture& picture) {
    std::string rgb;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t pixel = picture.row(y)[x];
            // Red, green, blue from the top byte down, the order of kitty's 24-bit format:
            // 0x010203 becomes the bytes 1, 2, 3.
            rgb += {char(pixel >> 16), char(pixel >> 8), char(pixel)};
        }
    }
    return rgb;
}

// The parameter is whether the pixels go through shared memory (true) or inside the commands
// (false).
class KittyImagesTest : public ::testing::TestWithParam<bool> {};

TEST_P(KittyImagesTest, EachFrameReplacesTheImageInPlaceWithItsPixels) {
    const bool sharedMemory = GetParam();
    constexpr unsigned kImage = 0x44580001;
    const Layout layout{30, 12, 2};
    // Letterboxed, with a margin at the left: bands and columns outside the picture.
    ShownWindow window = WindowWithPicture({8, 4, 48, 44}, {10, 12, 48, 36});
    PixelPicture picture;
    // The destination starts at 10, one column right of the client area's 8, so 5 terminal pixels
    // at the left edge stay black.
    stretchToPixels(window, layout, {5, 10}, clientCells(window.state.client, 2), picture);
    // One object serves all three frames, so whatever it keeps from one frame to the next is
    // tested too.
    KittyImages images(sharedMemory);
    std::vector<std::string> placements;
    for (int frame = 0; frame < 3; ++frame) {
        std::string out, why;
        // With the client area's first cell at column 4, row 1, counted from 0, the cursor
        // sequence must be 2;5, because terminals count from 1.
        ASSERT_TRUE(images.show(kImage, picture, out, why)) << why;
        // The cursor to the picture's first cell, then the image.
        EXPECT_TRUE(out.starts_with("\x1b[" + std::to_string(picture.cells.top + 1) + ";" +
                                    std::to_string(picture.cells.left + 1) + "H\x1b_G"));
        const std::vector<KittyCommand> commands = KittyCommands(out);
        ASSERT_EQ(commands.size(), 1u);
        // A copy, because looking up an absent key with [] inserts it: t is missing when the
        // pixels are in the commands, and must then read as empty.
        std::map<std::string, std::string> keys = commands[0].keys;
        EXPECT_EQ(keys["a"], "T");
        EXPECT_EQ(keys["f"], "24");
        EXPECT_EQ(keys["C"], "1") << "the cursor stays: no scroll";
        EXPECT_EQ(keys["q"], "1") << "only errors answered";
        EXPECT_EQ(keys["s"], std::to_string(picture.width));
        EXPECT_EQ(keys["v"], std::to_string(picture.height));
        EXPECT_EQ(keys["t"], sharedMemory ? "s" : "");
        EXPECT_EQ(PixelsOf(commands[0]), RgbOf(picture)) << "frame " << frame;
        placements.push_back(keys["i"] + "/" + keys["p"]);
        // The next frame's picture differs.
        window.pixels[5] ^= 0xFFFFFF;
        // The flip above turns pixel 5 from 0x060C12 to 0xF9F3ED for the second frame and back
        // again for the third.
        stretchToPixels(window, layout, {5, 10}, clientCells(window.state.client, 2), picture);
    }
    EXPECT_EQ(placements, std::vector<std::string>(3, std::to_string(kImage) + "/1"))
        << "the same image and placement every frame";
    std::string out;
    KittyImages::remove(kImage, out);
    EXPECT_EQ(out, "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(kImage) + "\x1b\\");
}

INSTANTIATE_TEST_SUITE_P(, KittyImagesTest, ::testing::Values(false, true), [](const auto& info) {
    // googletest takes only letters, digits and underscores in these names.
    return std::string(info.param ? "SharedMemory" : "InTheCommands");
});

// --- what the screen sends ------------------------------------------------------------------

class PictureOutputTest : public ::testing::Test {
  protected:
    void Start(PictureKind kind, const ImageAnswers& answers = {}) {
        PictureChoice choice;
        choice.kind = kind;
        choice.reason = "the test asks for it";
        output_.start(choice, answers);
        // Images need a cell size; a test that wants none sets it to nothing after Start.
        output_.setCellPixels(kCell);
    }
    // One frame: placed, then what it appends after its cells.
    std::string Frame(bool boxShown = false) {
        // place comes first, as it settles each window's imageCells; append then writes the images
        // for the same windows. Tests change windows_ between calls to make the next frame differ.
        output_.place(windows_, layout_, boxShown);
        std::string out;
        output_.append(windows_, out);
        return out;
    }

    static constexpr PixelSize kCell{5, 10};
    Layout layout_{30, 12, 2};
    // The destination is the whole client area, so there are no bands: 20x10 cells, from column 4
    // and row 1.
    std::vector<ShownWindow> windows_{WindowWithPicture({8, 4, 48, 44}, {8, 4, 48, 44})};
    PictureOutput output_;
};

TEST_F(PictureOutputTest, KittysImageIsSentWhenThePictureChangesAndDeletedWhenTheWindowGoes) {
    Start(PictureKind::Kitty);
    const std::vector<KittyCommand> first = KittyCommands(Frame());
    ASSERT_EQ(first.size(), 1u);
    const CellBox cells = clientCells(windows_[0].state.client, 2);
    EXPECT_TRUE(windows_[0].imageCells.left == cells.left &&
                windows_[0].imageCells.top == cells.top &&
                windows_[0].imageCells.right == cells.right &&
                windows_[0].imageCells.bottom == cells.bottom)
        << "the cells left blank for the image are the client area's";
    EXPECT_EQ(Frame(), "") << "nothing new presented: nothing sent";
    // Only the count changes, not the pixels: a new presentation is enough for the image to be
    // sent again.
    ++windows_[0].presented;
    const std::vector<KittyCommand> second = KittyCommands(Frame());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].keys.at("i"), first[0].keys.at("i"));
    // A message box puts the pictures in half blocks: the image goes.
    EXPECT_EQ(Frame(true), "\x1b_Ga=d,d=I,q=2,i=" + first[0].keys.at("i") + "\x1b\\");
    EXPECT_TRUE(windows_[0].imageCells.empty());
    // The count is the same as before the box, yet the image must be sent anew, since it was
    // deleted meanwhile.
    ASSERT_EQ(KittyCommands(Frame()).size(), 1u) << "back once the box has gone";
    windows_.clear();
    EXPECT_EQ(Frame(), "\x1b_Ga=d,d=I,q=2,i=" + first[0].keys.at("i") + "\x1b\\");
    // Sent though the one image has been deleted already: undo does not depend on what is still
    // shown.
    EXPECT_EQ(output_.undo(), "\x1b_Ga=d,d=A,q=2\x1b\\") << "leaving deletes every image";
}

TEST_F(PictureOutputTest, AnErrorKittyReportsTurnsThePicturesIntoHalfBlocks) {
    Start(PictureKind::Kitty);
    const std::vector<KittyCommand> sent = KittyCommands(Frame());
    ASSERT_EQ(sent.size(), 1u);
    const unsigned image = unsigned(std::stoul(sent[0].keys.at("i")));
    // An error for a number this output did not send must change nothing, as the kind checked next
    // shows.
    EXPECT_FALSE(output_.imageError(image + 1, "EINVAL:not ours")) << "another program's image";
    EXPECT_EQ(output_.kind(), PictureKind::Kitty);
    EXPECT_TRUE(output_.imageError(image, "ENOSPC:Insufficient space"));
    EXPECT_EQ(output_.kind(), PictureKind::Blocks);
    EXPECT_FALSE(output_.imageError(image, "ENOSPC:Insufficient space")) << "told once";
    // The next frame takes the image away and leaves its cells to the half blocks.
    EXPECT_EQ(Frame(), "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(image) + "\x1b\\");
    EXPECT_TRUE(windows_[0].imageCells.empty());
    ++windows_[0].presented;
    // Even a newly presented picture sends nothing now: the change to half blocks lasts beyond the
    // frame that deleted the image.
    EXPECT_EQ(Frame(), "");
    bool told = false;
    for (const std::string& note : output_.notes()) {
        told = told || note.find("ENOSPC:Insufficient space") != std::string::npos;
    }
    EXPECT_TRUE(told) << "no note for --verbose";
}

TEST_F(PictureOutputTest, ASixelImageIsClearedWhenItsWindowMovesAndNeverTouchesTheBottomRow) {
    Start(PictureKind::Sixel);
    const std::string first = Frame();
    // The 1 in the sixel introducer leaves pixels that the image does not set as they were, in
    // place of filling them with the background.
    EXPECT_NE(first.find("\x1bP0;1;0q"), std::string::npos);
    EXPECT_FALSE(output_.clearsFirst());
    ++windows_[0].presented;
    EXPECT_NE(Frame().find("\x1bP0;1;0q"), std::string::npos);
    EXPECT_FALSE(output_.clearsFirst()) << "a new frame in place draws over the old";
    // Four desktop pixels are one row at factor 2. Client area and destination move together, so
    // the picture keeps its place inside the window.
    for (RECT* r : {&windows_[0].state.client, &windows_[0].destination}) {
        r->top += 4;
        r->bottom += 4;
    }
    Frame();
    EXPECT_TRUE(output_.clearsFirst()) << "a moved image leaves its old pixels behind";
    // A window down to the last row: the image stops a row short (an image there scrolls).
    windows_[0].state.client.bottom = windows_[0].destination.bottom = 2 * layout_.rows * 2;
    // The bottom edge set above is 2 * 12 * 2 = 48 desktop pixels, the lower edge of the twelfth
    // and last row at four pixels a row.
    Frame();
    EXPECT_EQ(windows_[0].imageCells.bottom, layout_.rows - 1);
}

// xterm draws nothing of a sixel image larger than its largest (1000x1000 pixels unless set).
TEST_F(PictureOutputTest, ASixelPictureLargerThanTheTerminalsLargestImageComesInTilesOfIt) {
    ImageAnswers answers;
    answers.sixelArea = PixelSize{64, 45}; // 12 cells across, 4 down
    Start(PictureKind::Sixel, answers);
    std::string frame = Frame();
    const std::string modes = "\x1b[?80l\x1b[?8452h";
    // Must hold before the erase, which would otherwise cut the same number of bytes off something
    // else. What is left is what paint reads.
    ASSERT_TRUE(frame.starts_with(modes));
    frame.erase(0, modes.size());
    // The whole terminal, 150x120 pixels, so that anything painted outside the window is seen too.
    const int width = layout_.columns * kCell.width, height = layout_.rows * kCell.height;
    const Painted painted = paint(frame, kCell, width, height);
    ASSERT_EQ(painted.fault, "");
    EXPECT_LE(painted.widest, 64);
    EXPECT_LE(painted.tallest, 45);
    // The client area's 20x10 cells: two tiles across, three down.
    EXPECT_EQ(painted.images, 6);
    const CellBox& cells = windows_[0].imageCells;
    PixelPicture whole;
    // The same picture stretched in one piece: the tiles must join into exactly this, with no seam
    // or shift between them.
    stretchToPixels(windows_[0], layout_, kCell, cells, whole);
    long wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Negative left of or above the image: x = 20 is px 0, since the image starts at
            // column 4.
            const int px = x - cells.left * kCell.width, py = y - cells.top * kCell.height;
            const bool inside = px >= 0 && py >= 0 && px < whole.width && py < whole.height;
            // Sixel colours are given in percent, so an 8-bit channel cannot come back exactly;
            // the expected pixel is put through the same rounding.
            const std::uint32_t expected = inside ? throughPercent(whole.row(py)[px]) : unpainted;
            // Adds 1 for each pixel that differs, so a bad image gives one failure with a count
            // and not up to 18,000.
            wrong +=
                painted.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] != expected;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels not the picture's stretched over the client area's cells";
}

TEST_F(PictureOutputTest, HalfBlocksWhereNoCellSizeIsKnown) {
    Start(PictureKind::Kitty);
    // Takes back the size that Start has set, so the kind must change even after kitty was chosen.
    output_.setCellPixels(std::nullopt);
    EXPECT_EQ(output_.kind(), PictureKind::Blocks);
    EXPECT_EQ(Frame(), "");
    EXPECT_TRUE(windows_[0].imageCells.empty());
}

} // namespace
} // namespace standin::terminal
