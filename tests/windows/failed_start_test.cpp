// The program's failed registration under Wine (failed-registration.exe): the first box waits
// for the user, and each later one closes as it opens, since the quit request that the first
// posted is still pending; the program then ends with exit code 0.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "windows/wine_session.h"

using namespace demo_test;
using std::chrono::milliseconds;

namespace {

const milliseconds kPatience(20000);

// The report's lines (failed_registration.cpp), in order, without the line ends of Windows'
// text output.
std::vector<std::string> Boxes(const std::string& log) {
    std::vector<std::string> boxes;
    std::ifstream file(log);
    for (std::string line; std::getline(file, line);) {
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        if (line.starts_with("box ")) {
            boxes.push_back(line);
        }
    }
    return boxes;
}

} // namespace

// Windows shows a third box, "Couldn`t create device", closed at once like the second: a device
// needs a window. Wine 8 creates the device without one, so under Wine the second box is the
// last.
TEST(FailedStart, TheFirstBoxWaitsForTheUserAndEachLaterOneClosesAsItOpens) {
    WineSession session(1024, 768, true);
    ASSERT_TRUE(session.ok()) << session.failure();
    const std::string log = session.directory() + "/boxes.log";
    const pid_t program =
        session.Start("tests/windows/failed-registration.exe", {}, "boxes.log", "trace+key");
    std::vector<std::string> shown;
    ASSERT_TRUE(
        WaitUntil([&] { return (shown = session.WindowsTitled("Error")).size() == 1; }, kPatience))
        << "no single box titled Error\n"
        << session.DescribeScreen("first-box");
    const auto focused = [&] { return session.Tool("xdotool getwindowfocus") == shown[0] + "\n"; };
    ASSERT_TRUE(WaitUntil(
        [&] {
            session.Tool("xdotool windowactivate " + shown[0]);
            return WaitUntil(focused, milliseconds(1000));
        },
        kPatience))
        << "the box never got the keyboard focus\n"
        << session.DescribeScreen("focus");
    EXPECT_FALSE(session.ExitCode(program)) << "ended before the user answered";

    // One press that reaches the box answers it (Wine's key trace tells that it did); a box that
    // waited after it would keep the program running.
    const auto returnReceived = [&] {
        return ReadFile(log).find("KeyPress : keysym=ff0d") != std::string::npos;
    };
    ASSERT_TRUE(WaitUntil(
        [&] {
            session.Tool("xdotool key Return");
            return WaitUntil(returnReceived, milliseconds(2000));
        },
        kPatience))
        << "Wine never received the Return\n"
        << session.DescribeScreen("answer");
    const std::optional<int> exitCode = session.WaitForExit(program, kPatience);
    ASSERT_TRUE(exitCode) << "still running after one answer\n" << session.DescribeScreen("after");
    EXPECT_EQ(*exitCode, 0);

    const std::vector<std::string> boxes = Boxes(log);
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "box \"Error\" \"Couldn`t register windows class\": quit pending before: "
                        "no, result 1, quit pending after: no");
    EXPECT_EQ(boxes[1], "box \"Error\" \"Couldn`t create window\": quit pending before: yes, "
                        "result 1, quit pending after: yes");
    for (std::size_t i = 2; i < boxes.size(); ++i) {
        EXPECT_NE(boxes[i].find("quit pending before: yes, result 1, quit pending after: yes"),
                  std::string::npos)
            << boxes[i];
    }
}
