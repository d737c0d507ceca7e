// Start-up: the command line, the choice of a screen from the table, and the built demo's
// answers to --help, unknown options and a forced console screen.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "screen/console.h"
#include "startup.h"
#include "support/processes.h"

namespace {

using namespace std::chrono_literals;

// Which screens of the fake table were opened, in order.
std::vector<std::string> opened;

// Name and OpensFine are template parameters, so each table row gets its own plain function
// without captured state. The name is recorded before the outcome is decided, so a failed attempt
// also appears in opened.
template <const char* Name, bool OpensFine>
std::unique_ptr<standin::Screen> openFake(std::string& whyNot) {
    opened.push_back(Name);
    if (!OpensFine) {
        whyNot = std::string(Name) + " failed to open";
        return nullptr;
    }
    // Success means a non-null screen, so the fakes that open hand back a console screen.
    return standin::console::open(whyNot);
}

bool yes(std::string&) {
    return true;
}
bool no(std::string& whyNot) {
    whyNot = "nothing to run on";
    return false;
}

// Named arrays with static storage, because a string literal cannot be a template argument for
// openFake.
constexpr char absent[] = "absent";
constexpr char broken[] = "broken";
constexpr char working[] = "working";
constexpr char fallback[] = "fallback";

// "absent" cannot run here, "broken" seems to but fails to open, "working" opens.
const standin::ScreenChoice fakeScreens[] = {
    {absent, "never here", no, openFake<absent, true>},
    {broken, "fails when opened", yes, openFake<broken, false>},
    {working, "opens", yes, openFake<working, true>},
    {fallback, "always there", yes, openFake<fallback, true>},
};

struct Outcome {
    bool screen = false;
    int exitCode = 0;
    std::string out;
    std::string errors;
};

Outcome start(const std::vector<std::string>& arguments) {
    // The list is shared by the tests here; clearing it first lets a test that calls start in a
    // loop see only the latest call's attempts.
    opened.clear();
    std::ostringstream out, errors;
    standin::Startup startup = standin::startScreen("demo", arguments, fakeScreens, out, errors);
    return {startup.screen != nullptr, startup.exitCode, out.str(), errors.str()};
}

TEST(Startup, WithoutOptionsTheFirstScreenThatOpensIsTaken) {
    const Outcome outcome = start({});
    EXPECT_TRUE(outcome.screen);
    // "absent" is never opened; "broken" is tried and passed over.
    EXPECT_EQ(opened, (std::vector<std::string>{broken, working}));
    // Two screens were passed over with a reason, yet nothing is written without --verbose.
    EXPECT_EQ(outcome.errors, "");
}

// fallback is the last row and working would open before it, so finding it alone in opened shows
// that the earlier rows were skipped, not tried.
TEST(Startup, ANamedScreenIsTheOnlyOneTried) {
    const Outcome outcome = start({"--screen=fallback"});
    EXPECT_TRUE(outcome.screen);
    EXPECT_EQ(opened, (std::vector<std::string>{fallback}));
}

// absent is refused by its check, so opened stays empty; broken passes the check and fails in its
// opener, so it is listed once. Both end with 1, while a wrong option ends with 2.
TEST(Startup, ANamedScreenThatCannotRunEndsTheProgram) {
    // No other screen stands in for the one named.
    const struct {
        const char* name;
        std::vector<std::string> opened;
        const char* reason;
    } cases[] = {{absent, {}, "nothing to run on"}, {broken, {broken}, "broken failed to open"}};
    for (const auto& c : cases) {
        const Outcome outcome = start({std::string("--screen=") + c.name});
        EXPECT_FALSE(outcome.screen) << c.name;
        EXPECT_EQ(outcome.exitCode, 1) << c.name;
        EXPECT_EQ(outcome.errors, std::string("demo: the ") + c.name +
                                      " screen cannot run here: " + c.reason + "\n");
        EXPECT_EQ(opened, c.opened) << c.name;
    }
}

TEST(Startup, VerboseSaysWhyEachScreenWasPassedOver) {
    const Outcome outcome = start({"--verbose"});
    EXPECT_TRUE(outcome.screen);
    EXPECT_EQ(outcome.errors, "demo: passing over the absent screen: nothing to run on\n"
                              "demo: passing over the broken screen: broken failed to open\n"
                              "demo: on the working screen\n");
}

TEST(Startup, UnknownOptionsAndNamesAreUsageErrors) {
    // The last case starts with a screen that would open, yet opened must stay empty: a bad option
    // after a good one has to be found before a screen is opened.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--screen=nothing"},
                                               {"--screen="},
                                               {"--screen"},
                                               {"--fast"},
                                               {"file.txt"},
                                               {"--screen=working", "--fast"}}) {
        const Outcome outcome = start(arguments);
        EXPECT_FALSE(outcome.screen) << arguments.front();
        EXPECT_EQ(outcome.exitCode, 2) << arguments.front();
        EXPECT_TRUE(opened.empty()) << arguments.front();
        EXPECT_NE(outcome.errors.find("demo: "), std::string::npos) << outcome.errors;
        EXPECT_EQ(outcome.out, "");
    }
}

TEST(Startup, HelpListsEveryScreenInOrderAndOpensNone) {
    const Outcome outcome = start({"--help"});
    EXPECT_FALSE(outcome.screen);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_NE(outcome.out.find("--screen=NAME"), std::string::npos) << outcome.out;
    // Starting from 0 with a strict comparison also means that the first name may not stand at the
    // very start of the help text.
    std::size_t previous = 0;
    for (const standin::ScreenChoice& screen : fakeScreens) {
        // The trailing space keeps a name from matching the start of a longer word. The summary is
        // then sought from this position on, so it must follow the name.
        const std::size_t at = outcome.out.find(std::string(screen.name) + " ");
        ASSERT_NE(at, std::string::npos) << screen.name << " missing from\n" << outcome.out;
        EXPECT_GT(at, previous) << screen.name << " out of order";
        EXPECT_NE(outcome.out.find(screen.summary, at), std::string::npos) << screen.summary;
        previous = at;
    }
}

// The built demo, as a user runs it.
struct DemoRun {
    demo_test::ExitStatus status;
    std::string output;
};

DemoRun runDemo(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}) {
    std::string directory =
        (std::filesystem::temp_directory_path() / "demo-startup-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the log path can be built only afterwards. The
    // check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(mkdtemp(directory.data()));
    const std::string output = directory + "/demo.log";
    const pid_t demo = demo_test::StartProcess(DEMO_PROGRAM, arguments, environment, output);
    DemoRun run{demo_test::WaitForExit(demo, 10s), ""};
    // A demo that has not exited within ten seconds is stopped before its log is read and its
    // directory removed; callers see this as status.exited being false.
    if (!run.status.exited) {
        demo_test::StopProcess(demo);
    }
    run.output = demo_test::ReadFile(output);
    std::filesystem::remove_all(directory);
    return run;
}

TEST(DemoStartup, HelpNamesTheBuiltScreens) {
    const DemoRun run = runDemo({"--help"});
    ASSERT_TRUE(run.status.exited);
    EXPECT_EQ(run.status.code, 0);
    for (const standin::ScreenChoice& screen : standin::builtScreens()) {
        EXPECT_NE(run.output.find(screen.name), std::string::npos) << run.output;
    }
    EXPECT_NE(run.output.find("console"), std::string::npos) << run.output;
}

TEST(DemoStartup, ABadOptionEndsWithTwoBeforeAnythingStarts) {
    for (const char* argument : {"--screen=nothing", "--frobnicate"}) {
        const DemoRun run = runDemo({argument});
        ASSERT_TRUE(run.status.exited) << argument;
        EXPECT_EQ(run.status.code, 2) << argument;
        // The demo's failure boxes begin their texts with this word, so its absence shows that the
        // run ended before such a box was reported.
        EXPECT_EQ(run.output.find("Couldn`t"), std::string::npos) << run.output;
    }
}

TEST(DemoStartup, ANamedScreenThatCannotRunSaysWhy) {
    const DemoRun run = runDemo({"--screen=sdl"}, {"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_TRUE(run.status.exited);
    EXPECT_EQ(run.status.code, 1);
    EXPECT_NE(run.output.find("the sdl screen cannot run here: no display is named"),
              std::string::npos)
        << run.output;
}

// Exit code 0 goes with a Direct3D failure here: the demo reports it and still ends with zero. The
// message shows that the program got past the choice of a screen, although DISPLAY is set.
TEST(DemoStartup, TheConsoleScreenCanBeForcedWhereADisplayIsNamed) {
    const DemoRun run = runDemo({"--screen=console"}, {"DISPLAY=:0", "WAYLAND_DISPLAY"});
    ASSERT_TRUE(run.status.exited);
    EXPECT_EQ(run.status.code, 0);
    EXPECT_NE(run.output.find("DirectX Error: Couldn`t create direct3d"), std::string::npos)
        << run.output;
}

} // namespace
