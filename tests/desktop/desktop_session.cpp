// A private X desktop for one test: an Xvfb server, optionally the openbox window manager, the
// demo running on it, and the command-line tools that drive and examine it.
#include "desktop/desktop_session.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace demo_test {
namespace {

using namespace std::chrono_literals;

void ApplyEnvironment(const std::vector<std::string>& environment) {
    for (const std::string& change : environment) {
        const std::size_t equals = change.find('=');
        if (equals == std::string::npos) {
            unsetenv(change.c_str());
        } else {
            setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
    }
}

pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, const std::string& outputFile,
            int inheritedFd) {
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // The child: its own process group, so that signals for the test do not reach it.
    setpgid(0, 0);
    ApplyEnvironment(environment);
    const int input = open("/dev/null", O_RDONLY);
    const int output = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    if (inheritedFd >= 0) {
        fcntl(inheritedFd, F_SETFD, 0);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    _exit(127);
}

int FieldAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

} // namespace

std::string Describe(const Geometry& g) {
    return std::to_string(g.width) + "x" + std::to_string(g.height) + " at (" +
           std::to_string(g.x) + "," + std::to_string(g.y) + ")";
}

pid_t StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::string& outputFile) {
    return Spawn(program, arguments, environment, outputFile, -1);
}

ExitStatus WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto start = std::chrono::steady_clock::now();
    ExitStatus status;
    for (;;) {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            status.exited = true;
            status.code = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            status.after = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            return status;
        }
        if (std::chrono::steady_clock::now() - start > timeout) {
            return status;
        }
        std::this_thread::sleep_for(5ms);
    }
}

void StopProcess(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    if (!WaitForExit(pid, 2s).exited) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

DesktopSession::DesktopSession(int width, int height, bool windowManager) {
    std::string pattern = (std::filesystem::temp_directory_path() / "demo-desktop-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        failure_ = "no temporary directory";
        return;
    }
    directory_ = pattern;
    ok_ = StartServer(width, height) && (!windowManager || StartWindowManager());
}

DesktopSession::~DesktopSession() {
    for (pid_t other : others_) {
        StopProcess(other);
    }
    StopProcess(demo_);
    StopProcess(windowManager_);
    StopProcess(server_);
    if (!directory_.empty() && !std::getenv("DEMO_DESKTOP_KEEP")) {
        std::error_code error;
        std::filesystem::remove_all(directory_, error);
    }
}

bool DesktopSession::StartServer(int width, int height) {
    // Xvfb picks a free display number itself and writes it to the pipe once it accepts
    // clients, so that tests can run side by side.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        failure_ = "no pipe";
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = Spawn("Xvfb",
                    {"-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten",
                     "tcp", "-noreset"},
                    {}, directory_ + "/xvfb.log", pipeFds[1]);
    close(pipeFds[1]);
    std::string number;
    pollfd readable{pipeFds[0], POLLIN, 0};
    char c = 0;
    while (poll(&readable, 1, 10000) == 1 && read(pipeFds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(pipeFds[0]);
    if (number.empty()) {
        failure_ = "Xvfb did not start: " + ReadFile(directory_ + "/xvfb.log");
        return false;
    }
    display_ = ":" + number;
    return true;
}

// True once the window manager manages a newly mapped window (gives it WM_STATE). Openbox
// announces itself before it is ready, and a window mapped in between is never managed.
bool ManagesNewWindows(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection) {
        return false;
    }
    const Window probe =
        XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 8, 8, 0, 0, 0);
    XMapWindow(connection, probe);
    XSync(connection, False);
    const Atom wmState = XInternAtom(connection, "WM_STATE", False);
    const bool managed = WaitUntil(
        [&] {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(connection, probe, wmState, 0, 2, False, AnyPropertyType, &type,
                               &format, &items, &after, &data);
            if (data) {
                XFree(data);
            }
            return type != None;
        },
        500ms);
    XDestroyWindow(connection, probe);
    XCloseDisplay(connection);
    return managed;
}

bool DesktopSession::StartWindowManager() {
    // The system's default configuration, whatever the user has in their home.
    windowManager_ = StartProcess(
        "openbox", {},
        {"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + directory_, "XDG_CACHE_HOME=" + directory_},
        directory_ + "/openbox.log");
    if (!WaitUntil([this] { return ManagesNewWindows(display_); }, 10s)) {
        failure_ = "openbox did not start: " + ReadFile(directory_ + "/openbox.log");
        return false;
    }
    return true;
}

void DesktopSession::StartDemo() {
    // Only this display: not the user's Wayland compositor nor their session's services.
    demo_ = StartProcess(DEMO_PROGRAM, {},
                         {"DISPLAY=" + display_, "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + directory_,
                          "DBUS_SESSION_BUS_ADDRESS"},
                         directory_ + "/demo.log");
}

void DesktopSession::StartOther(const std::string& program,
                                const std::vector<std::string>& arguments) {
    others_.push_back(StartProcess(program, arguments, {"DISPLAY=" + display_},
                                   directory_ + "/" + program + ".log"));
}

std::string DesktopSession::DemoOutput() const {
    return ReadFile(directory_ + "/demo.log");
}

ExitStatus DesktopSession::WaitForDemoExit(std::chrono::milliseconds timeout) {
    const ExitStatus status = WaitForExit(demo_, timeout);
    if (status.exited) {
        demo_ = -1;
    }
    return status;
}

std::string DesktopSession::Run(const std::string& commandLine) const {
    const std::string command = "DISPLAY=" + display_ + " " + commandLine + " 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t count = 0;
        while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, count);
        }
        pclose(pipe);
    }
    return output;
}

std::vector<std::string> DesktopSession::DemoWindows() const {
    std::vector<std::string> windows;
    std::istringstream lines(Run("xdotool search --onlyvisible --pid " + std::to_string(demo_)));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            windows.push_back(line);
        }
    }
    return windows;
}

std::string DesktopSession::WindowTitle(const std::string& window) const {
    std::string title = Run("xdotool getwindowname " + window);
    if (!title.empty() && title.back() == '\n') {
        title.pop_back();
    }
    return title;
}

std::optional<Geometry> DesktopSession::ClientGeometry(const std::string& window) const {
    const std::string info = Run("xwininfo -id " + window);
    Geometry g{FieldAfter(info, "Absolute upper-left X:"),
               FieldAfter(info, "Absolute upper-left Y:"), FieldAfter(info, "Width:"),
               FieldAfter(info, "Height:")};
    if (g.width <= 0 || g.height <= 0) {
        return std::nullopt;
    }
    return g;
}

std::vector<int> DesktopSession::FrameExtents(const std::string& window) const {
    const std::string property = Run("xprop -id " + window + " _NET_FRAME_EXTENTS");
    std::vector<int> extents;
    const std::size_t equals = property.find('=');
    if (equals == std::string::npos) {
        return extents;
    }
    std::istringstream values(property.substr(equals + 1));
    for (std::string value; std::getline(values, value, ',');) {
        extents.push_back(std::atoi(value.c_str()));
    }
    return extents;
}

bool DesktopSession::ChangeResolution(int width, int height) const {
    Display* connection = XOpenDisplay(display_.c_str());
    if (!connection) {
        return false;
    }
    const Window root = DefaultRootWindow(connection);
    XRRScreenResources* resources = XRRGetScreenResources(connection, root);
    bool changed = false;
    if (resources && resources->ncrtc > 0 && resources->noutput > 0) {
        // Xvfb has a single mode at first: add one of the wanted size to its one output.
        RRMode mode = 0;
        for (int i = 0; i < resources->nmode; ++i) {
            if (int(resources->modes[i].width) == width &&
                int(resources->modes[i].height) == height) {
                mode = resources->modes[i].id;
            }
        }
        if (!mode) {
            std::string name = std::to_string(width) + "x" + std::to_string(height);
            XRRModeInfo info;
            std::memset(&info, 0, sizeof info);
            info.width = width;
            info.height = height;
            info.hTotal = width;
            info.vTotal = height;
            info.dotClock = 60ul * width * height;
            info.name = name.data();
            info.nameLength = name.size();
            mode = XRRCreateMode(connection, root, &info);
            XRRAddOutputMode(connection, resources->outputs[0], mode);
        }
        XGrabServer(connection);
        XRRSetCrtcConfig(connection, resources, resources->crtcs[0], CurrentTime, 0, 0, None,
                         RR_Rotate_0, nullptr, 0);
        XRRSetScreenSize(connection, root, width, height, width / 4, height / 4);
        changed = XRRSetCrtcConfig(connection, resources, resources->crtcs[0], CurrentTime, 0, 0,
                                   mode, RR_Rotate_0, &resources->outputs[0], 1) == Success;
        XUngrabServer(connection);
        XSync(connection, False);
    }
    if (resources) {
        XRRFreeScreenResources(resources);
    }
    XCloseDisplay(connection);
    return changed;
}

bool DesktopSession::CursorHidden() const {
    Display* connection = XOpenDisplay(display_.c_str());
    if (!connection) {
        return false;
    }
    bool hidden = false;
    if (XFixesCursorImage* cursor = XFixesGetCursorImage(connection)) {
        hidden = true;
        for (int i = 0; i < cursor->width * cursor->height; ++i) {
            hidden = hidden && (cursor->pixels[i] >> 24) == 0;
        }
        XFree(cursor);
    }
    XCloseDisplay(connection);
    return hidden;
}

bool DesktopSession::Screenshot(PngImage& image, const std::string& name) const {
    const std::string path = directory_ + "/" + name + ".png";
    Run("import -window root 'png24:" + path + "'");
    return ReadPng(path, image);
}

} // namespace demo_test
