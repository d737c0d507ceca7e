/*
 * Runs the render-frame program and turns its picture into a PngImage for the tests. RenderedFrame
 * reserves a temporary file, has the program write its PNG there through RunRenderFrame, reads it
 * back with ReadPng and removes it. Problems are recorded as non-fatal test failures, so the
 * function still cleans up and returns.
 */
#include "support/render_frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

namespace demo_test {

using namespace std::chrono_literals;

ProgramResult RunRenderFrame(const std::string& program,
                             const std::vector<std::string>& arguments) {
    // A frame takes milliseconds; the limit is for a loaded machine.
    return RunToCompletion(program, arguments, 60s);
}

PngImage RenderedFrame(const std::string& program, int clock, bool first) {
    PngImage image;
    std::string path = (std::filesystem::temp_directory_path() / "frame-XXXXXX").string();
    // mkstemp replaces the X's in `path` and creates the file, which reserves the name. The
    // descriptor is not needed, since render-frame gets the path.
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        ADD_FAILURE() << "no file for render-frame's picture in "
                      << std::filesystem::temp_directory_path() << ": " << std::strerror(errno);
        return image;
    }
    close(fd);
    std::vector<std::string> arguments = {"--clock", std::to_string(clock), "--out", path};
    if (first) {
        arguments.push_back("--first");
    }
    const ProgramResult run = RunRenderFrame(program, arguments);
    if (run.status.exited && run.status.code == 0) {
        EXPECT_TRUE(ReadPng(path, image));
    } else {
        ADD_FAILURE() << program << " --clock " << clock << (first ? " --first" : "") << ": "
                      << run.Describe();
    }
    std::filesystem::remove(path);
    return image;
}

} // namespace demo_test
