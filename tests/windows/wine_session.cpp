#include "windows/wine_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace demo_test {

namespace {

using std::chrono::milliseconds;

const char kWineOverrides[] = "mscoree,mshtml="; // no Mono or Gecko installers: no network

// Starts `argv` with the environment changes `environment` ("NAME=value"); standard input is
// empty and standard output and error go to `outputFile`. The child dies with the test.
pid_t StartProcess(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, const std::string& outputFile) {
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(127);
    }
    int input = open("/dev/null", O_RDONLY);
    int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    for (const std::string& change : environment) {
        putenv(strdup(change.c_str()));
    }
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    _exit(127);
}

std::optional<int> WaitForProcess(pid_t pid, milliseconds timeout) {
    std::optional<int> code;
    WaitUntil(
        [&] {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) != pid) {
                return false;
            }
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        timeout);
    return code;
}

// Ends `pid` (SIGTERM, then SIGKILL) and reaps it.
void StopProcess(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    if (!WaitForProcess(pid, milliseconds(2000))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::string TestName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "." + test->name() : "session";
}

int FieldOf(const std::string& text, const std::string& label) {
    std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

WineSession::WineSession(int width, int height, bool windowManager) {
    directory_ = std::string(WINDOWS_TESTS_DIR) + "/runs/" + TestName();
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    if (!std::filesystem::exists(std::string(WINE_PREFIX) + "/system.reg")) {
        failure_ = "no Wine prefix at " WINE_PREFIX " (the windows.prepare-prefix test makes it)";
        return;
    }
    ok_ = StartServer(width, height) && (!windowManager || StartWindowManager());
}

WineSession::~WineSession() {
    // Ends every Wine process of the prefix: the programs, and the services Wine started for
    // them.
    std::string killLog = directory_ + "/wineserver.log";
    pid_t killer = StartProcess({"wineserver", "-k"}, {"WINEPREFIX=" WINE_PREFIX}, killLog);
    WaitForProcess(killer, milliseconds(10000));
    for (pid_t program : programs_) {
        StopProcess(program);
    }
    StopProcess(windowManager_);
    StopProcess(server_);
}

bool WineSession::StartServer(int width, int height) {
    // Xvfb picks a free display number itself and writes it to the pipe.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        failure_ = "no pipe for the X server";
        return false;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = StartProcess({"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                            screen, "-nolisten", "tcp", "-noreset"},
                           {}, directory_ + "/xvfb.log");
    close(pipeEnds[1]);
    std::string number;
    pollfd ready{pipeEnds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) == 1 && read(pipeEnds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(pipeEnds[0]);
    if (number.empty()) {
        failure_ = "the X server did not start: " + ReadFile(directory_ + "/xvfb.log");
        return false;
    }
    display_ = ":" + number;
    return true;
}

bool WineSession::StartWindowManager() {
    windowManager_ =
        StartProcess({"openbox"}, {"DISPLAY=" + display_}, directory_ + "/openbox.log");
    bool running = WaitUntil(
        [&] {
            return Tool("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                   std::string::npos;
        },
        milliseconds(10000));
    if (!running) {
        failure_ = "openbox did not start: " + ReadFile(directory_ + "/openbox.log");
    }
    return running;
}

pid_t WineSession::Start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& logName, const std::string& wineDebug) {
    std::vector<std::string> argv = {"wine", std::string(WINDOWS_BUILD_DIR) + "/" + program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_t pid =
        StartProcess(argv,
                     {"DISPLAY=" + display_, "WINEPREFIX=" WINE_PREFIX,
                      std::string("WINEDLLOVERRIDES=") + kWineOverrides, "WINEDEBUG=" + wineDebug},
                     directory_ + "/" + logName);
    programs_.push_back(pid);
    return pid;
}

std::optional<int> WineSession::ExitCode(pid_t pid) {
    if (!exitCodes_.count(pid)) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) {
            return std::nullopt;
        }
        exitCodes_[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::erase(programs_, pid);
    }
    return exitCodes_[pid];
}

std::optional<int> WineSession::WaitForExit(pid_t pid, milliseconds timeout) {
    if (!WaitUntil([&] { return ExitCode(pid).has_value(); }, timeout)) {
        StopProcess(pid);
        std::erase(programs_, pid);
        return std::nullopt;
    }
    return ExitCode(pid);
}

std::optional<int> WineSession::Run(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::string& logName, milliseconds timeout) {
    return WaitForExit(Start(program, arguments, logName), timeout);
}

std::string WineSession::Tool(const std::string& commandLine) const {
    std::string command = "DISPLAY=" + display_ + " " + commandLine + " 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, got);
        }
        pclose(pipe);
    }
    return output;
}

std::vector<std::string> WineSession::WindowsTitled(const std::string& title) const {
    std::vector<std::string> windows;
    std::istringstream ids(Tool("xdotool search --onlyvisible --name ."));
    for (std::string id; ids >> id;) {
        if (Tool("xdotool getwindowname " + id) == title + "\n") {
            windows.push_back(id);
        }
    }
    return windows;
}

std::optional<Geometry> WineSession::WindowGeometry(const std::string& window) const {
    std::string info = Tool("xwininfo -id " + window);
    Geometry geometry{FieldOf(info, "Absolute upper-left X:"),
                      FieldOf(info, "Absolute upper-left Y:"), FieldOf(info, "Width:"),
                      FieldOf(info, "Height:")};
    if (geometry.width <= 0 || geometry.height <= 0) {
        return std::nullopt;
    }
    return geometry;
}

} // namespace demo_test
