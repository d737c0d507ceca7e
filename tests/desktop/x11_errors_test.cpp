// The SDL screen's X error handling on a private Xvfb: checks inside checks each get the errors
// of their own requests, and the process gets back the handlers it had when the screen closes.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "screen/sdl.h"
#include "support/processes.h"
#include "support/x_session.h"
#include "x11_errors.h"

namespace demo_test {
namespace {

using standin::sdl::x11::ErrorCheck;

// Neither handler has to do anything: the tests only compare their addresses with what Xlib hands
// back.
int ProgramsErrorHandler(Display*, XErrorEvent*) {
    return 0;
}
int ProgramsConnectionHandler(Display*) {
    return 0;
}

// Each test gets its own X server, a connection to it and the id of a destroyed window, so an X
// error can be raised on demand.
class X11ErrorsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(std::system("command -v Xvfb >/dev/null 2>&1"), 0)
            << "needs Xvfb; scripts/install-deps --tests installs it";
        std::string pattern =
            (std::filesystem::temp_directory_path() / "demo-x-errors-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X's in `pattern`. `directory_` is set
        // only after that succeeds, so TearDown never removes a path that was not created.
        ASSERT_TRUE(mkdtemp(pattern.data())) << "no temporary folder for the X server's log";
        directory_ = pattern;
        session_ = std::make_unique<XSession>(directory_, 640, 480, false);
        ASSERT_TRUE(session_->ok()) << session_->failure();
        display_ = XOpenDisplay(session_->display().c_str());
        ASSERT_TRUE(display_) << "cannot open " << session_->display();
        // A window that is gone: every request on it fails with BadWindow.
        gone_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(display_, gone_);
        XSync(display_, False);
    }

    // Runs even when an assertion in SetUp has failed, hence the tests for what was really set up.
    // The connection closes while the session still exists, since Xlib ends the process when it
    // finds a connection broken.
    void TearDown() override {
        if (display_) {
            XCloseDisplay(display_);
        }
        session_.reset();
        if (!directory_.empty()) {
            std::error_code error;
            std::filesystem::remove_all(directory_, error);
        }
    }

    // Xlib only queues the request, so BadWindow is not yet known on return; it arrives with a
    // later read from the server.
    void FailARequest() { XMapWindow(display_, gone_); }

    std::string directory_;
    std::unique_ptr<XSession> session_;
    Display* display_ = nullptr;
    Window gone_ = None;
};

TEST_F(X11ErrorsTest, ACheckInsideAnotherTakesTheErrorsOfItsOwnRequestsOnly) {
    standin::sdl::x11::catchErrors();
    {
        ErrorCheck outer(display_);
        FailARequest();
        {
            // Nothing here has waited for the server since the outer request, so its error may
            // still be on the way when the inner check starts.
            ErrorCheck inner(display_);
            EXPECT_EQ(inner.failure(), "") << "the outer check's error reached the inner one";
            FailARequest();
            EXPECT_NE(inner.failure(), "") << "the inner check's own error went unseen";
        }
        EXPECT_NE(outer.failure(), "") << "the error before the inner check was lost";
    }
    {
        // The reverse order: the outer check has no error of its own until the inner one has
        // ended.
        ErrorCheck outer(display_);
        {
            ErrorCheck inner(display_);
            FailARequest();
            EXPECT_NE(inner.failure(), "");
        }
        EXPECT_EQ(outer.failure(), "") << "the inner check's error reached the outer one";
        FailARequest();
        EXPECT_NE(outer.failure(), "") << "the error after the inner check went unseen";
    }
    standin::sdl::x11::releaseErrors();
}

// The program's own handlers, and SIGPIPE's default, are the process's again once the screen
// that replaced them has closed.
TEST_F(X11ErrorsTest, TheScreenGivesBackTheHandlersItReplaced) {
    // Changes the environment of the whole process, so that SDL finds this Xvfb and no Wayland
    // session.
    setenv("DISPLAY", session_->display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    XSetErrorHandler(ProgramsErrorHandler);
    XSetIOErrorHandler(ProgramsConnectionHandler);
    std::signal(SIGPIPE, SIG_DFL);

    std::string whyNot;
    std::unique_ptr<standin::Screen> screen =
        standin::sdl::open(whyNot, standin::sdl::PresentPath::Automatic);
    ASSERT_TRUE(screen) << "the sdl screen does not open on Xvfb: " << whyNot;
    // Xlib reveals the current handler only by replacing it, so the screen's handler is swapped
    // out and put back before the screen closes.
    const XErrorHandler whileOpen = XSetErrorHandler(ProgramsErrorHandler);
    EXPECT_NE(whileOpen, ProgramsErrorHandler) << "the screen does not catch X errors";
    XSetErrorHandler(whileOpen);
    screen.reset();

    // A null handler selects Xlib's default and returns the one before, so each check also undoes
    // this test's setup.
    EXPECT_EQ(XSetErrorHandler(nullptr), ProgramsErrorHandler);
    EXPECT_EQ(XSetIOErrorHandler(nullptr), ProgramsConnectionHandler);
    EXPECT_EQ(std::signal(SIGPIPE, SIG_DFL), SIG_DFL);
}

} // namespace
} // namespace demo_test
