// The animation's values computed by the Windows build under Wine, after creating the device has
// lowered the x87 unit's precision to 24 bits, against the Linux build's, bit for bit: the
// torus's vertices, the camera, and the turn, shift and world matrix for many clocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "windows/wine_session.h"

using namespace demo_test;

namespace {

// The first 20000 frames, the frames around the clock's wrap (frame 142834), and 20000 clocks
// spread over the whole 32-bit range.
const std::vector<std::string> kClocks = {"5000000", "15000",       "20000",  "2146985000", "15000",
                                          "60",      "-2147483648", "214748", "20000"};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(Animation, TheWindowsBuildUnderWineComputesTheLinuxBuildsValuesBitForBit) {
    WineSession session(1024, 768, false);
    ASSERT_TRUE(session.ok()) << session.failure();

    std::string linuxOutput = session.directory() + "/linux.txt";
    std::string command = std::string(LINUX_ANIMATION_VALUES);
    for (const std::string& argument : kClocks) {
        command += " " + argument;
    }
    ASSERT_EQ(std::system((command + " > " + linuxOutput).c_str()), 0) << command;
    ASSERT_EQ(session.Run("tests/windows/animation-values.exe", kClocks, "windows.txt",
                          std::chrono::milliseconds(60000)),
              0)
        << ReadFile(session.directory() + "/windows.txt");

    std::vector<std::string> linuxLines = Lines(ReadFile(linuxOutput));
    std::vector<std::string> windowsLines = Lines(ReadFile(session.directory() + "/windows.txt"));
    ASSERT_FALSE(windowsLines.empty());
    // The values below were computed under the precision that Direct3D leaves behind.
    EXPECT_EQ(windowsLines.front(), "x87 precision 24");
    windowsLines.erase(windowsLines.begin());

    // Every vertex, the view, the projection and every clock asked for: a tool that leaves some
    // out on both sides would otherwise compare equal.
    std::size_t clocks = 0;
    for (std::size_t i = 2; i < kClocks.size(); i += 3) {
        clocks += std::stoul(kClocks[i]);
    }
    ASSERT_EQ(linuxLines.size(), 3072 + 2 + clocks);
    ASSERT_EQ(windowsLines.size(), linuxLines.size());
    int differing = 0;
    for (std::size_t i = 0; i < linuxLines.size(); ++i) {
        if (windowsLines[i] != linuxLines[i] && ++differing <= 3) {
            ADD_FAILURE() << "Linux:   " << linuxLines[i] << "\nWindows: " << windowsLines[i];
        }
    }
    EXPECT_EQ(differing, 0) << "of " << linuxLines.size() << " lines";
}
