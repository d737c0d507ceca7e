// The demo where no display shows pictures: its failure boxes go to standard error and it ends
// with exit code 0, promptly, whether there is no display at all or one that does not answer
// (where SDL falls back to its invisible offscreen driver).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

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

class NoDisplayTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NoDisplayTest, TheBoxesGoToStandardErrorAndTheProgramEndsWithZero) {
    std::string directory =
        (std::filesystem::temp_directory_path() / "demo-no-display-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(directory.data()));
    const std::string output = directory + "/demo.log";
    // An empty runtime directory: no Wayland compositor of the user's can be found either.
    std::vector<std::string> environment{"DISPLAY", "WAYLAND_DISPLAY",
                                         "XDG_RUNTIME_DIR=" + directory};
    if (GetParam() == "DeadDisplay") {
        environment.front() = "DISPLAY=" + DeadDisplay();
    }
    const pid_t demo = StartProcess(DEMO_PROGRAM, {}, environment, output);
    const ExitStatus status = WaitForExit(demo, 5s);
    if (!status.exited) {
        StopProcess(demo);
    }
    const std::string text = ReadFile(output);
    std::filesystem::remove_all(directory);
    ASSERT_TRUE(status.exited) << "still running after five seconds";
    EXPECT_EQ(status.code, 0);
    EXPECT_NE(text.find("DirectX Error: Couldn`t create direct3d"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(, NoDisplayTest, ::testing::Values("NoDisplay", "DeadDisplay"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace demo_test
