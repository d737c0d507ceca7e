// The built demo on a terminal that says it is kitty far away (its graphics query answered, the
// shared-memory one not: the images go compressed in the commands) and then reports that it
// cannot keep an image: the image is deleted, the pictures go on in half blocks, --verbose says
// why at the end, and leaving deletes every image.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/processes.h"
#include "terminal/fake_terminal.h"
#include "terminal/pty_demo.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

std::size_t Find(const std::string& text, const std::string& what, std::size_t from = 0) {
    return text.find(what, from);
}

TEST(TerminalPictureFaults, AnImageKittyCannotKeepTurnsThePicturesIntoHalfBlocks) {
    int master = -1;
    const pid_t demo = StartDemoOnPty(100, 30, master, true, nullptr, "--verbose");
    ASSERT_GE(demo, 0) << "no pseudo-terminal: " << std::strerror(errno);
    {
        FakeTerminal terminal(master, 0, true); // kitty over ssh
        // The picture as a compressed image in the commands, after the frame's cells.
        std::string image;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::string received = terminal.Received();
                const std::size_t at = Find(received, "\x1b_Ga=T,");
                const std::size_t end = Find(received, ";", at);
                if (end == std::string::npos) {
                    return false;
                }
                image = received.substr(at, end - at);
                return true;
            },
            30s))
            << "no kitty image";
        EXPECT_NE(Find(image, ",o=z"), std::string::npos) << "not compressed: " << image;
        EXPECT_EQ(Find(image, ",t=s"), std::string::npos) << "shared memory the terminal lacks";
        const std::size_t id = Find(image, ",i=") + 3;
        const std::string imageId = image.substr(id, Find(image, ",", id) - id);

        terminal.Type("\x1b_Gi=" + imageId + ";ENOSPC:Insufficient space\x1b\\");
        const std::string removal = "\x1b_Ga=d,d=I,q=2,i=" + imageId + "\x1b\\";
        ASSERT_TRUE(
            WaitUntil([&] { return Find(terminal.Received(), removal) != std::string::npos; }, 30s))
            << "the image was not deleted";
        // Frames after it: the picture in half blocks, no more images.
        std::string after;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::string received = terminal.Received();
                after = received.substr(Find(received, removal) + removal.size());
                return Find(after, "\u2580") != std::string::npos && after.size() > 20000;
            },
            30s))
            << "no half blocks after the error";
        EXPECT_EQ(Find(after, "\x1b_G"), std::string::npos) << "an image after the error";
        EXPECT_FALSE(ExitCodeIfEnded(demo).has_value()) << "the error ended the demo";

        const std::size_t beforeEscape = terminal.Received().size();
        ASSERT_EQ(write(master, "\x1b", 1), 1);
        const ExitStatus status = WaitForExit(demo, 30s);
        ASSERT_TRUE(status.exited) << "still running after Escape";
        EXPECT_EQ(status.code, 0);
        ASSERT_TRUE(WaitUntil(
            [&] { return Find(terminal.Received(), "ENOSPC", beforeEscape) != std::string::npos; },
            10s))
            << "--verbose did not say why";
        const std::string end = terminal.Received().substr(beforeEscape);
        EXPECT_NE(Find(end, "\x1b_Ga=d,d=A,q=2\x1b\\"), std::string::npos)
            << "leaving did not delete the images";
        EXPECT_LT(Find(end, "\x1b_Ga=d,d=A"), Find(end, "ENOSPC"))
            << "the line was said before the terminal was given back";
    }
    close(master);
}

} // namespace
} // namespace demo_test
