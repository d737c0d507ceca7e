// A private X screen for one test: the X server, the window manager, the programs on it and the
// tools that examine it.
#include "support/x_session.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace demo_test {
namespace {

using namespace std::chrono_literals;

// Gives -1 when the label is missing. Otherwise atoi skips the blanks after the label's first
// occurrence and stops at the first character that is no digit, so "Width: 640" with the label
// "Width:" gives 640.
int FieldAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

// True once the window manager manages a newly mapped window (gives it WM_STATE). Openbox
// announces itself before it is ready, and a window mapped in between is never managed.
bool ManagesNewWindows(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection) {
        return false;
    }
    // The probe is an ordinary window, not override-redirect, so a window manager that is ready
    // has to take charge of it.
    const Window probe =
        XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 8, 8, 0, 0, 0);
    XMapWindow(connection, probe);
    // Xlib buffers requests; the sync makes the server process the map before the polling starts.
    XSync(connection, False);
    const Atom wmState = XInternAtom(connection, "WM_STATE", False);
    // The wait is short because a probe mapped too early never gets the property.
    // WaitForWindowManager calls again with a fresh window instead of watching one probe for
    // longer.
    const bool managed = WaitUntil(
        [&] {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // Only the type matters here: it stays None as long as the window has no such
            // property, whatever the property would hold.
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

} // namespace

std::string Describe(const Geometry& g) {
    return std::to_string(g.width) + "x" + std::to_string(g.height) + " at (" +
           std::to_string(g.x) + "," + std::to_string(g.y) + ")";
}

// The name is also the stem of the log file, which LaunchWindowManager writes and
// WaitForWindowManager reads back, so both must get it from here.
std::string ProgramOf(WindowManager manager) {
    switch (manager) {
    case WindowManager::Absent:
        return "no window manager";
    case WindowManager::Openbox:
        return "openbox";
    case WindowManager::Xfwm4:
        return "xfwm4";
    case WindowManager::I3:
        return "i3";
    case WindowManager::Fluxbox:
        return "fluxbox";
    }
    return "unknown";
}

// The braces fill XSessionOptions by position, so they must follow the order of its fields. The
// fixed values are startWindowManager, true, and an empty monitor list, which selects Xvfb.
XSession::XSession(const std::string& directory, int width, int height, bool windowManager,
                   const std::vector<std::string>& serverOptions)
    : XSession(directory,
               XSessionOptions{width,
                               height,
                               windowManager ? WindowManager::Openbox : WindowManager::Absent,
                               true,
                               {},
                               serverOptions}) {}

XSession::XSession(const std::string& directory, const XSessionOptions& options)
    : directory_(directory), managerKind_(options.windowManager) {
    // With an empty folder name a path such as directory_ + "/xvfb.log" would point at the file
    // system's root, so nothing is started and both process ids stay -1.
    if (directory_.empty()) {
        failure_ = "no folder for the session";
        return;
    }
    // A list of monitors selects Xorg with the dummy driver; serverOptions are then not used.
    const bool serverUp = options.monitors.empty()
                              ? StartServer(options.width, options.height, options.serverOptions)
                              : StartDummyServer(options.width, options.height, options.monitors);
    // The order of the tests matters: the window manager needs display_, which is set only once
    // the server is up. When there is none to start, the server alone decides ok_.
    ok_ = serverUp && (managerKind_ == WindowManager::Absent || !options.startWindowManager ||
                       StartWindowManager());
}

XSession::~XSession() {
    StopAll();
}

void XSession::Fail(const std::string& why) {
    ok_ = false;
    failure_ = why;
}

// Stops in the reverse order of starting, so that no program loses its window manager or its
// display before it is stopped itself. The process ids are reset, which lets a derived class call
// this ahead of the destructor. Exit codes already collected stay available.
void XSession::StopAll() {
    for (pid_t program : programs_) {
        StopProcess(program);
    }
    programs_.clear();
    StopProcess(windowManager_);
    windowManager_ = -1;
    StopProcess(server_);
    server_ = -1;
}

bool XSession::StartServer(int width, int height, const std::vector<std::string>& options) {
    // Xvfb picks a free display number itself and writes it to the pipe once it accepts
    // clients, so that tests can run side by side.
    int pipeFds[2];
    // Close-on-exec keeps the pipe out of other children. The server gets its write end through
    // StartProcess's inheritedFd.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        failure_ = std::string("no pipe for the X server: ") + std::strerror(errno);
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The tools and probes connect one after another, so the server is often without clients. By
    // default it would reset itself when the last one leaves; -noreset prevents that.
    std::vector<std::string> arguments{
        "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten", "tcp",
        "-noreset"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    server_ = StartProcess("Xvfb", arguments, {}, directory_ + "/xvfb.log", pipeFds[1]);
    // With the test's own copy of the write end closed, a server that dies closes the last one,
    // and the reader sees the end of the pipe at once instead of waiting out its time limit.
    close(pipeFds[1]);
    return ReadDisplayNumber(pipeFds[0], "xvfb.log");
}

// Takes over the pipe's read end and closes it in either case. A server that writes "7" and a
// newline gives the display ":7"; the log is read only for the failure message.
bool XSession::ReadDisplayNumber(int pipe, const std::string& log) {
    std::string number;
    pollfd readable{pipe, POLLIN, 0};
    char c = 0;
    // The ten seconds apply to each byte, not to the whole number. A closed pipe also wakes poll,
    // and read then returns 0, which ends the loop.
    while (poll(&readable, 1, 10000) == 1 && read(pipe, &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(pipe);
    if (number.empty()) {
        failure_ = "the X server did not start: " + ReadFile(directory_ + "/" + log);
        return false;
    }
    display_ = ":" + number;
    return true;
}

bool XSession::StartDummyServer(int width, int height, const std::vector<Geometry>& monitors) {
    // One mode of the whole screen's size; the dummy driver has no real timings to keep.
    const std::string size = std::to_string(width) + " " + std::to_string(height);
    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
    const std::string config = directory_ + "/xorg.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Xorg reads it. The Modeline has the pixel clock in MHz, then the timings: 1024x768
    // gives 47 (47185920 / 1000000, rounded down), then 1024 1032 1040 1048 and 768 769 770 771.
    // The 60ll makes the product 64 bits wide.
    std::ofstream(config)
        << "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\n"
        << "  Option \"AutoEnableDevices\" \"false\"\n  Option \"DontVTSwitch\" \"true\"\n"
        << "EndSection\n"
        << "Section \"Device\"\n  Identifier \"card\"\n  Driver \"dummy\"\n"
        << "  VideoRam 256000\nEndSection\n"
        << "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0-1000.0\n"
        << "  VertRefresh 5.0-200.0\n  Modeline \"" << mode << "\" "
        << 60ll * width * height / 1000000 << " " << width << " " << width + 8 << " " << width + 16
        << " " << width + 24 << " " << height << " " << height + 1 << " " << height + 2 << " "
        << height + 3 << "\n"
        << "EndSection\n"
        << "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"card\"\n"
        << "  Monitor \"monitor\"\n  DefaultDepth 24\n  SubSection \"Display\"\n"
        << "    Depth 24\n    Modes \"" << mode << "\"\n    Virtual " << size << "\n"
        << "  EndSubSection\nEndSection\n";
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        failure_ = std::string("no pipe for the X server: ") + std::strerror(errno);
        return false;
    }
    server_ = StartProcess("Xorg",
                           {"-displayfd", std::to_string(pipeFds[1]), "-config", config,
                            "-configdir", directory_, "-logfile", directory_ + "/xorg.log",
                            "-nolisten", "tcp", "-noreset", "-novtswitch", "-sharevts"},
                           {}, directory_ + "/xorg.out", pipeFds[1]);
    close(pipeFds[1]);
    if (!ReadDisplayNumber(pipeFds[0], "xorg.log")) {
        return false;
    }
    // The dummy driver may start in a mode of its own choice: the one output gets the screen's.
    std::istringstream outputs(Tool("xrandr"));
    std::string output;
    for (std::string line; std::getline(outputs, line) && output.empty();) {
        // The leading space keeps "disconnected" from matching. The output's name is the line's
        // first word.
        if (line.find(" connected") != std::string::npos) {
            output = line.substr(0, line.find(' '));
        }
    }
    // The blanks on both sides make the size match as a whole: 1024x768 is not found in 1024x7680.
    if (Tool("xdpyinfo").find("dimensions:    " + mode + " ") == std::string::npos) {
        std::string timings;
        for (int value : {width, width + 8, width + 16, width + 24, height, height + 1, height + 2,
                          height + 3}) {
            timings += " " + std::to_string(value);
        }
        // The mode must exist before it can be added to the output, and be added before the output
        // can switch to it. The 60 is the pixel clock in MHz, and the timings are the same as in
        // the Modeline.
        Tool("xrandr --newmode " + mode + " 60" + timings);
        Tool("xrandr --addmode " + output + " " + mode);
        Tool("xrandr --output " + output + " --mode " + mode);
    }
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Geometry& m = monitors[i];
        // A name that starts with * makes the monitor the primary one; it takes the output from
        // the monitor RandR made of it.
        const std::string name = (i == 0 ? "*monitor" : "monitor") + std::to_string(i);
        // The form is pixels/millimetres for each side, then the position: an 800x600 monitor at
        // (1024,0) becomes 800/300x600/200+1024+0. Each monitor claims the same 300 by 200 mm.
        const std::string place = std::to_string(m.width) + "/300x" + std::to_string(m.height) +
                                  "/200+" + std::to_string(m.x) + "+" + std::to_string(m.y);
        // Quoted because the shell would otherwise treat the * of the first name as a file
        // pattern.
        Tool("xrandr --setmonitor " + Quote(name) + " " + place + " " +
             (i == 0 ? output : std::string("none")));
    }
    const std::string listed = Tool("xrandr --listmonitors");
    // Tool reports neither errors nor exit codes, so the result is checked here from what the
    // server lists: the number of monitors, monitor0 as the primary one (the asterisk), and the
    // screen's size once more.
    if (listed.find("Monitors: " + std::to_string(monitors.size())) == std::string::npos ||
        listed.find(" 0: *monitor0 ") == std::string::npos ||
        Tool("xdpyinfo").find("dimensions:    " + mode + " ") == std::string::npos) {
        failure_ = "the dummy X server's monitors are not as asked: " + listed + Tool("xrandr") +
                   ReadFile(directory_ + "/xorg.out");
        return false;
    }
    return true;
}

// Needs display_, so the server must be up. DBUS_SESSION_BUS_ADDRESS stands without a value, which
// makes StartProcess remove it, so the window manager does not join the user's session bus.
void XSession::LaunchWindowManager() {
    // The system's default configuration, whatever the user has in their home, and no session
    // services beyond the window manager's own.
    std::vector<std::string> environment = {
        "DISPLAY=" + display_,          "HOME=" + directory_,       "XDG_CONFIG_HOME=" + directory_,
        "XDG_CACHE_HOME=" + directory_, "DBUS_SESSION_BUS_ADDRESS", "NO_AT_BRIDGE=1"};
    const std::string log = directory_ + "/" + ProgramOf(managerKind_) + ".log";
    switch (managerKind_) {
    case WindowManager::Absent:
        return;
    case WindowManager::Openbox:
        windowManager_ = StartProcess("openbox", {}, environment, log);
        return;
    case WindowManager::Xfwm4:
        // xfwm4 reads its settings from xfconfd, which it reaches on a session bus of its own.
        windowManager_ =
            StartProcess("dbus-run-session", {"--", "xfwm4", "--compositor=off"}, environment, log);
        return;
    case WindowManager::I3: {
        // No bar and no start-up programs: the whole screen is the one workspace's.
        const std::string config = directory_ + "/i3.config";
        // As with xorg.conf, the temporary stream closes the file before the program that reads it
        // starts. The first line marks the configuration as being in i3's version 4 format.
        std::ofstream(config) << "# i3 config file (v4)\nfont pango:monospace 8\n";
        windowManager_ = StartProcess("i3", {"-c", config}, environment, log);
        return;
    }
    case WindowManager::Fluxbox:
        windowManager_ = StartProcess("fluxbox", {}, environment, log);
        return;
    }
}

// Each attempt maps a new probe and watches it for up to 500 ms, and attempts repeat for about ten
// seconds. A failure sets failure_ but leaves ok_ as it was.
bool XSession::WaitForWindowManager() {
    if (!WaitUntil([this] { return ManagesNewWindows(display_); }, 10s)) {
        failure_ = ProgramOf(managerKind_) + " did not start: " +
                   ReadFile(directory_ + "/" + ProgramOf(managerKind_) + ".log");
        return false;
    }
    return true;
}

bool XSession::StartWindowManager() {
    LaunchWindowManager();
    return WaitForWindowManager();
}

// X lets only one client at a time manage a screen's windows, so the old window manager is stopped
// before the new one starts.
bool XSession::RestartWindowManager() {
    StopProcess(windowManager_);
    windowManager_ = -1;
    return StartWindowManager();
}

pid_t XSession::StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& logName,
                             const std::vector<std::string>& environment) {
    std::vector<std::string> changes = {"DISPLAY=" + display_};
    changes.insert(changes.end(), environment.begin(), environment.end());
    const pid_t pid = StartProcess(program, arguments, changes, directory_ + "/" + logName);
    // Being listed here is what makes ExitCode accept the process id and StopAll stop the program.
    programs_.push_back(pid);
    return pid;
}

// A child can be reaped only once, so its code is stored at that moment and later calls answer
// from exitCodes_.
std::optional<int> XSession::ExitCode(pid_t pid) {
    if (!exitCodes_.count(pid)) {
        // Only this session's own children: waiting for any other pid could reap someone else's.
        if (std::find(programs_.begin(), programs_.end(), pid) == programs_.end()) {
            return std::nullopt;
        }
        const std::optional<int> code = ExitCodeIfEnded(pid);
        if (!code) {
            return std::nullopt;
        }
        exitCodes_[pid] = *code;
        // Once reaped, the process id may be given to another process; taking it off the list
        // keeps StopAll from signalling that one.
        std::erase(programs_, pid);
    }
    return exitCodes_[pid];
}

std::optional<int> XSession::WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    if (!WaitUntil([&] { return ExitCode(pid).has_value(); }, timeout)) {
        // The erase succeeds only for a program of this session that still runs. Any other process
        // id waits out the time limit and is left alone. A program stopped here has no stored
        // code, so ExitCode gives none for it later either.
        if (std::erase(programs_, pid) > 0) {
            StopProcess(pid);
        }
        return std::nullopt;
    }
    return ExitCode(pid);
}

// On display ":7", "xrandr" becomes "DISPLAY=:7 xrandr 2>/dev/null". The shell interprets the
// command line, so callers quote special characters. A tool that fails shows only by output that
// is empty or lacks the expected text.
std::string XSession::Tool(const std::string& commandLine) const {
    const std::string command = "DISPLAY=" + display_ + " " + commandLine + " 2>/dev/null";
    return ShellOutput(command);
}

std::vector<std::string> XSession::VisibleWindows(const std::string& criteria) const {
    std::vector<std::string> windows;
    std::istringstream ids(Tool("xdotool search --onlyvisible " + criteria));
    for (std::string id; ids >> id;) {
        windows.push_back(id);
    }
    return windows;
}

std::vector<std::string> XSession::WindowsTitled(const std::string& title) const {
    std::vector<std::string> windows;
    // The search takes a regular expression, and "." matches every title that is not empty. The
    // exact comparison is made here, so a title with special characters needs no escaping.
    for (const std::string& window : VisibleWindows("--name .")) {
        if (WindowTitle(window) == title) {
            windows.push_back(window);
        }
    }
    return windows;
}

std::string XSession::WindowTitle(const std::string& window) const {
    std::string title = Tool("xdotool getwindowname " + window);
    if (!title.empty() && title.back() == '\n') {
        title.pop_back();
    }
    return title;
}

std::optional<Geometry> XSession::WindowGeometry(const std::string& window) const {
    const std::string info = Tool("xwininfo -id " + window);
    Geometry g{FieldAfter(info, "Absolute upper-left X:"),
               FieldAfter(info, "Absolute upper-left Y:"), FieldAfter(info, "Width:"),
               FieldAfter(info, "Height:")};
    // When xwininfo reports nothing, as for a window that has gone, every field is -1. Only the
    // size is tested, because a window partly off the screen can have a negative position.
    if (g.width <= 0 || g.height <= 0) {
        return std::nullopt;
    }
    return g;
}

// "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5" gives {1, 1, 20, 5}. Without the property there is
// no equals sign and the list is empty, which differs from four zeros.
std::vector<int> XSession::FrameExtents(const std::string& window) const {
    const std::string property = Tool("xprop -id " + window + " _NET_FRAME_EXTENTS");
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

bool XSession::ChangeResolution(int width, int height) const {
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
        // Looks for a mode left by an earlier change first, since RandR refuses a second mode of
        // the same name.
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
            // Refresh rate is the dot clock divided by the two totals, so this gives 60 Hz:
            // 800x600 needs 28800000.
            info.dotClock = 60ul * width * height;
            info.name = name.data();
            info.nameLength = name.size();
            mode = XRRCreateMode(connection, root, &info);
            XRRAddOutputMode(connection, resources->outputs[0], mode);
        }
        // The grab keeps other clients from acting on the states in between. The CRTC is switched
        // off first, because RandR rejects a screen size that does not hold an active CRTC, and
        // switched on again once the new size is in place.
        XGrabServer(connection);
        XRRSetCrtcConfig(connection, resources, resources->crtcs[0], CurrentTime, 0, 0, None,
                         RR_Rotate_0, nullptr, 0);
        // The last two arguments are millimetres; four pixels to each make about 100 dpi.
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

bool XSession::CursorHidden() const {
    Display* connection = XOpenDisplay(display_.c_str());
    if (!connection) {
        return false;
    }
    bool hidden = false;
    if (XFixesCursorImage* cursor = XFixesGetCursorImage(connection)) {
        hidden = true;
        // Each pixel holds ARGB in its low 32 bits, so the shift leaves the alpha value:
        // 0xFF000000 gives 255, an opaque black pixel that counts as visible. Without a connection
        // or a cursor image the answer is false, not hidden.
        for (int i = 0; i < cursor->width * cursor->height; ++i) {
            hidden = hidden && (cursor->pixels[i] >> 24) == 0;
        }
        XFree(cursor);
    }
    XCloseDisplay(connection);
    return hidden;
}

bool XSession::Screenshot(PngImage& image, const std::string& name) const {
    const std::string path = SaveScreenshot(name);
    return !path.empty() && bool(ReadPng(path, image));
}

std::string XSession::SaveScreenshot(const std::string& name) const {
    const std::filesystem::path path = directory_ + "/" + name + ".png";
    std::error_code ignored;
    // Tool gives no exit code, so the file's existence afterwards is the only sign of success; a
    // picture from an earlier call must not be taken for it.
    std::filesystem::remove(path, ignored);
    // The png24: prefix forces 8-bit RGB, which ReadPng accepts; ImageMagick might otherwise
    // choose a palette or greyscale for a plain screen.
    Tool("import -window root 'png24:" + path.string() + "'");
    if (!std::filesystem::exists(path)) {
        return "";
    }
    // The result is empty when the folder was given as a relative path, as it cannot be compared
    // with the absolute working folder; the path is then returned as it is.
    const std::filesystem::path relative = path.lexically_relative(std::filesystem::current_path());
    return relative.empty() ? path.string() : relative.string();
}

std::string XSession::DescribeScreen(const std::string& name) const {
    // Accepts both raw tool output, which ends in a newline, and the bare ids from VisibleWindows.
    // No output, as when no window is active, becomes "none".
    const auto windowNamed = [this](std::string window) {
        if (!window.empty() && window.back() == '\n') {
            window.pop_back();
        }
        if (window.empty()) {
            return std::string("none");
        }
        return window + " \"" + WindowTitle(window) + "\"";
    };
    std::string text = "keyboard focus: " + windowNamed(Tool("xdotool getwindowfocus")) +
                       "; active window: " + windowNamed(Tool("xdotool getactivewindow"));
    for (const std::string& window : VisibleWindows("--name .")) {
        // A window may close between the listing and this query, so a missing geometry is reported
        // rather than treated as an error.
        const std::optional<Geometry> geometry = WindowGeometry(window);
        text += "\nwindow " + windowNamed(window) + ": " +
                (geometry ? Describe(*geometry) : std::string("no geometry"));
    }
    const std::string screenshot = SaveScreenshot(name);
    text += "\nscreen: " + (screenshot.empty() ? std::string("no screenshot") : screenshot);
    return text;
}

} // namespace demo_test
