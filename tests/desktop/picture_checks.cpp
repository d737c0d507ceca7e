// What a screenshot of the demo's window shows.
#include "desktop/picture_checks.h"

#include "support/processes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace demo_test {

// Reads a pixel as 0xRRGGBB and ignores its top byte: 0x00FF8000 gives r 255, g 128, b 0. Off the
// image, each channel is -1, a value no real pixel can have, so callers may scan an area that
// reaches past the edge.
Rgb ColorAt(const PngImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        return {-1, -1, -1};
    }
    const std::uint32_t pixel = image.pixels[std::size_t(y) * image.width + x];
    return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
}

namespace {

bool IsBlack(Rgb c) {
    return c.r == 0 && c.g == 0 && c.b == 0;
}
bool IsYellow(Rgb c) {
    return c.r >= 128 && c.g >= 128 && c.b <= 64;
}
bool IsMagenta(Rgb c) {
    return c.r >= 128 && c.b >= 128 && c.g <= 64;
}
bool IsTorus(Rgb c) {
    return IsYellow(c) || IsMagenta(c);
}
// The backdrop: black and dark blue at the top, green at the bottom.
bool IsDarkTop(Rgb c) {
    // Pure black fails, so a top row that is still part of a black band does not pass as backdrop.
    // The lower bound on red turns away the off-image colour, whose -1 channels would pass the
    // upper limits.
    return !IsBlack(c) && c.r >= 0 && c.r <= 48 && c.g <= 48 && c.b <= 128;
}
bool IsGreenBottom(Rgb c) {
    return c.g >= 96 && c.r >= 0 && c.r <= 48 && c.b < c.g;
}

// How many of the rows y0..y1-1 of `area` are black from end to end.
int BlackRows(const PngImage& image, const Geometry& area, int y0, int y1) {
    // Rows count from the top of `area` and may lie beyond its height, which is how CheckPicture
    // reaches the band below the picture.
    int rows = 0;
    for (int y = y0; y < y1; ++y) {
        bool black = true;
        for (int x = area.x; x < area.x + area.width && black; ++x) {
            black = IsBlack(ColorAt(image, x, area.y + y));
        }
        rows += black;
    }
    return rows;
}

// The share of the pixels in row `y` of `area` that pass `test`.
template <typename Test>
double RowShare(const PngImage& image, const Geometry& area, int y, Test test) {
    int count = 0;
    for (int x = area.x; x < area.x + area.width; ++x) {
        count += test(ColorAt(image, x, area.y + y));
    }
    // An area of zero width divides zero by zero; the NaN fails the `>=` in CheckPicture, so that
    // row does not pass.
    return double(count) / area.width;
}

template <typename Test> int CountPixels(const PngImage& image, const Geometry& area, Test test) {
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            count += test(ColorAt(image, x, y));
        }
    }
    return count;
}

} // namespace

PictureCheck CheckPicture(const PngImage& image, const Geometry& client, int band) {
    // With a client 480 rows high and a band of 40, the picture is 400 rows starting at client row
    // 40, and the bottom band is rows 400 to 439 counted from the picture's top. A band of 0 makes
    // both band checks pass, as zero rows are wanted and found.
    const Geometry picture{client.x, client.y + band, client.width, client.height - 2 * band};
    auto top = [](Rgb c) { return IsDarkTop(c) || IsTorus(c); };
    auto bottom = [](Rgb c) { return IsGreenBottom(c) || IsTorus(c); };
    PictureCheck check;
    check.topBand = BlackRows(image, client, 0, band) == band;
    check.bottomBand = BlackRows(image, picture, picture.height, picture.height + band) == band;
    // The torus may cover part of the row, so its colours count too; in a row of 640 pixels at
    // least 608 must fit.
    check.topRow = RowShare(image, picture, 0, top) >= 0.95;
    check.bottomRow = RowShare(image, picture, picture.height - 1, bottom) >= 0.95;
    check.torus =
        CountPixels(image, picture, IsYellow) > 100 && CountPixels(image, picture, IsMagenta) > 100;
    return check;
}

int NotAStretch(const PngImage& image, const Geometry& area) {
    constexpr int kWidth = 320, kHeight = 200;
    // The first destination column and row that each source pixel lands on.
    std::vector<int> column(kWidth, -1), row(kHeight, -1);
    // Running downwards lets the smallest x write last, so the first column wins: at width 1366, x
    // 9 down to 5 all map to source column 1, which ends as 5. In an area narrower than 320 some
    // entries stay -1, but the loop below uses the same formula and never reads those.
    for (int x = area.width - 1; x >= 0; --x) {
        column[std::size_t(x) * kWidth / area.width] = x;
    }
    for (int y = area.height - 1; y >= 0; --y) {
        row[std::size_t(y) * kHeight / area.height] = y;
    }
    int wrong = 0;
    for (int y = 0; y < area.height; ++y) {
        const int sourceRow = row[std::size_t(y) * kHeight / area.height];
        for (int x = 0; x < area.width; ++x) {
            const int sourceColumn = column[std::size_t(x) * kWidth / area.width];
            const Rgb want = ColorAt(image, area.x + sourceColumn, area.y + sourceRow);
            const Rgb seen = ColorAt(image, area.x + x, area.y + y);
            wrong += seen.r != want.r || seen.g != want.g || seen.b != want.b;
        }
    }
    return wrong;
}

// Stops at the first differing pixel. A pixel off both images counts as equal, one off only one of
// them as different.
bool Differ(const PngImage& a, const PngImage& b, const Geometry& area) {
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            const Rgb p = ColorAt(a, x, y), q = ColorAt(b, x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) {
                return true;
            }
        }
    }
    return false;
}

std::string Describe(const PictureCheck& check) {
    std::string failed;
    for (const auto& [passed, name] :
         {std::pair{check.topBand, "the top band"}, std::pair{check.bottomBand, "the bottom band"},
          std::pair{check.topRow, "the picture's top row"},
          std::pair{check.bottomRow, "the picture's bottom row"},
          std::pair{check.torus, "the torus"}}) {
        if (!passed) {
            failed += std::string(failed.empty() ? "" : ", ") + name;
        }
    }
    return failed.empty() ? "all as expected" : "wrong: " + failed;
}

PictureCheck WaitForPicture(const std::function<bool(PngImage&)>& screenshot,
                            const Geometry& client, int band, std::chrono::milliseconds patience) {
    PictureCheck check;
    WaitUntil(
        [&] {
            PngImage image;
            if (!screenshot(image)) {
                // Clears the result of an earlier look, so the check returned belongs to the last
                // attempt.
                check = PictureCheck{};
                return false;
            }
            Geometry visible = client;
            // Pixels past the right edge would read as not black and fail the bands. A client at x
            // 1000, 640 wide, on a 1280 wide image is checked over 280 columns.
            visible.width = std::min(client.width, image.width - client.x);
            check = CheckPicture(image, visible, band);
            return check.AllPass();
        },
        patience);
    return check;
}

bool WaitForPresents(const std::function<bool(PngImage&)>& screenshot, const Geometry& area,
                     int count, std::chrono::milliseconds patience) {
    PngImage last;
    bool haveLast = false;
    int changes = 0;
    return WaitUntil(
        [&] {
            PngImage now;
            if (!screenshot(now)) {
                return false;
            }
            // The first screenshot only sets the baseline, so a count of 3 takes at least four.
            // Presents between two screenshots add one change at most, and a failed screenshot
            // keeps the older baseline.
            changes += haveLast && Differ(last, now, area);
            last = std::move(now);
            haveLast = true;
            return changes >= count;
        },
        patience);
}

bool WaitForStillPicture(const std::function<bool(PngImage&)>& screenshot, const Geometry& area,
                         PngImage& still, std::chrono::milliseconds patience) {
    using namespace std::chrono_literals;
    using std::chrono::steady_clock;
    bool haveFirst = false;
    steady_clock::time_point since;
    int same = 0;
    return WaitUntil(
        [&] {
            PngImage now;
            if (!screenshot(now)) {
                return false;
            }
            // Until the first screenshot is in, whatever the caller left in `still` is not
            // compared. Any change restarts both the clock and the count; a failed screenshot
            // restarts neither.
            if (!haveFirst || Differ(still, now, area)) {
                still = std::move(now);
                haveFirst = true;
                since = steady_clock::now();
                same = 0;
                return false;
            }
            ++same;
            // Both conditions are needed: time alone could pass on two screenshots far apart, the
            // count alone on a quick burst between two frames.
            return same >= 5 && steady_clock::now() - since >= 1s;
        },
        patience);
}

} // namespace demo_test
