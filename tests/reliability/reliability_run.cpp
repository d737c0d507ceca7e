/*
 * Draws one reference picture by running the render-frame tool through the shell, then reads its
 * PNG back into memory and deletes the temporary file.
 */
#include "reliability/reliability_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace reliability {

demo_test::PngImage RenderWithTool(int clock, bool first) {
    std::string path =
        (std::filesystem::temp_directory_path() / "reliability-frame-XXXXXX").string();
    // mkstemp fills in the X's inside path itself and creates the file, so the name is reserved
    // before the tool writes to it.
    int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    close(fd);
    std::string command = "'" + std::string(RENDER_FRAME) + "' --clock " + std::to_string(clock) +
                          (first ? " --first" : "") + " --out '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    demo_test::PngImage image;
    EXPECT_TRUE(demo_test::ReadPng(path, image)) << path;
    std::remove(path.c_str());
    return image;
}

} // namespace reliability
