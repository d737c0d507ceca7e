// What a screenshot of the demo's window shows: its picture, checked by the properties that
// follow from the scene (the backdrop's rows, the torus's colours, the black bands), and whether
// two screenshots differ in an area.
#pragma once

#include <chrono>
#include <functional>

#include "support/png_file.h"
#include "support/x_session.h"

namespace demo_test {

struct Rgb {
    int r, g, b;
};

// Off the image: a colour no test accepts.
Rgb ColorAt(const PngImage& image, int x, int y);

// What a screenshot shows of the picture in `client` with black bands of `band` rows: the
// bands, the backdrop from its dark top row to its green bottom row (where the torus leaves it
// uncovered), and the torus in yellow and magenta.
struct PictureCheck {
    bool topBand = false;
    bool bottomBand = false;
    bool topRow = false;
    bool bottomRow = false;
    bool torus = false;
    bool AllPass() const { return topBand && bottomBand && topRow && bottomRow && torus; }
};
PictureCheck CheckPicture(const PngImage& image, const Geometry& client, int band);
// The checks that failed, for a message.
std::string Describe(const PictureCheck& check);

bool Differ(const PngImage& a, const PngImage& b, const Geometry& area);

// The pixels of `area` that are not a 320x200 picture stretched over it nearest neighbour, as
// the screen stretches it: the picture is read back from the pixels where each of its own first
// lands, and stretched again. A compositor that filters leaves blends of two pixels; one that
// stretches in two steps (a small buffer scaled up) repeats other rows and columns.
int NotAStretch(const PngImage& image, const Geometry& area);

// Waits until a screenshot that `screenshot` takes shows the picture in `client` with black bands
// of `band` rows, as far as the client lies on the screenshot (a window may reach past the
// screen's right edge); gives the last screenshot's check.
PictureCheck WaitForPicture(const std::function<bool(PngImage&)>& screenshot,
                            const Geometry& client, int band, std::chrono::milliseconds patience);

// Waits until the picture in `area` has changed `count` times in the screenshots that
// `screenshot` takes: each change is a present, at least, since nothing else draws there.
bool WaitForPresents(const std::function<bool(PngImage&)>& screenshot, const Geometry& area,
                     int count, std::chrono::milliseconds patience);

// Waits until the picture in `area` has stayed the same in every screenshot that `screenshot`
// takes for a whole second, a hundred frames' time of a running animation; gives the still
// picture in `still`.
bool WaitForStillPicture(const std::function<bool(PngImage&)>& screenshot, const Geometry& area,
                         PngImage& still, std::chrono::milliseconds patience);

} // namespace demo_test
