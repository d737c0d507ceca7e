// The demo where no display shows pictures: its failure boxes go to standard error and it ends
// with exit code 0, promptly, whether there is no display at all or one that does not answer (an
// X display or a Wayland one); with the sdl screen named, it ends with SDL's reason and code 1.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/desktop_session.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

// A display number with no X server behind it.
std::string DeadDisplay() {
    for (int number = 990;; --number) {
        const std::string n = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) &&
            !std::filesystem::exists("/tmp/.X" + n + "-lock")) {
            return ":" + n;
        }
    }
}

// What the environment names: nothing, an X display or a Wayland display that nobody serves.
std::vector<std::string> EnvironmentFor(const std::string& displays, const std::string& runtime) {
    // An empty runtime directory: no Wayland compositor of the user's can be found either.
    std::vector<std::string> environment{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                         "XDG_RUNTIME_DIR=" + runtime};
    if (displays == "DeadDisplay") {
        environment[0] = "DISPLAY=" + DeadDisplay();
    } else if (displays == "DeadWaylandDisplay") {
        environment[1] = "WAYLAND_DISPLAY=wayland-nobody";
    }
    return environment;
}

struct DemoRun {
    ExitStatus status;
    std::string output;
};

DemoRun RunDemo(const std::vector<std::string>& arguments, const std::string& displays) {
    std::string directory =
        (std::filesystem::temp_directory_path() / "demo-no-display-XXXXXX").string();
    EXPECT_TRUE(mkdtemp(directory.data()));
    const std::string output = directory + "/demo.log";
    const pid_t demo =
        StartProcess(DEMO_PROGRAM, arguments, EnvironmentFor(displays, directory), output);
    DemoRun run{WaitForExit(demo, 5s), ""};
    if (!run.status.exited) {
        StopProcess(demo);
    }
    run.output = ReadFile(output);
    std::filesystem::remove_all(directory);
    return run;
}

class NoDisplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NoDisplayTest, TheBoxesGoToStandardErrorAndTheProgramEndsWithZero) {
    const DemoRun run = RunDemo({}, GetParam());
    ASSERT_TRUE(run.status.exited) << "still running after five seconds";
    EXPECT_EQ(run.status.code, 0);
    EXPECT_NE(run.output.find("DirectX Error: Couldn`t create direct3d"), std::string::npos)
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(, NoDisplayTest,
                         ::testing::Values("NoDisplay", "DeadDisplay", "DeadWaylandDisplay"),
                         [](const auto& info) { return info.param; });

// A display that does not answer, with the sdl screen named or with --verbose: SDL's reason, for
// the driver of that display, on standard error.
struct ReasonCase {
    std::string displays;
    std::vector<std::string> arguments;
    int exitCode;
    std::string said;
};

class SdlReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(SdlReasonTest, StandardErrorSaysWhyTheSdlScreenCannotRun) {
    const DemoRun run = RunDemo(GetParam().arguments, GetParam().displays);
    ASSERT_TRUE(run.status.exited) << "still running after five seconds";
    EXPECT_EQ(run.status.code, GetParam().exitCode);
    EXPECT_NE(run.output.find(GetParam().said), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    , SdlReasonTest,
    ::testing::Values(
        ReasonCase{"DeadDisplay",
                   {"--screen=sdl"},
                   1,
                   "the sdl screen cannot run here: SDL could not start its video on x11: "},
        ReasonCase{"DeadWaylandDisplay",
                   {"--screen=sdl"},
                   1,
                   "the sdl screen cannot run here: SDL could not start its video on wayland: "},
        ReasonCase{"DeadWaylandDisplay",
                   {"--verbose"},
                   0,
                   "passing over the sdl screen: SDL could not start its video on wayland: "}),
    [](const auto& info) {
        return info.param.displays + (info.param.arguments[0] == "--verbose" ? "Verbose" : "Named");
    });

} // namespace
} // namespace demo_test
