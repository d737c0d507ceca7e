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
#include <sstream>

namespace demo_test {
namespace {

using namespace std::chrono_literals;

// The integer after the first `label` in a tool's output, or -1 without that label. atoi skips the
// blanks between: "Width: 640" with the label "Width:" gives 640.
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
    // This window exists only to be managed. One mapped too early is never taken up, so each call
    // makes a new one, and StartWindowManager keeps calling.
    const Window probe =
        XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 8, 8, 0, 0, 0);
    XMapWindow(connection, probe);
    XSync(connection, False);
    const Atom wmState = XInternAtom(connection, "WM_STATE", False);
    const bool managed = WaitUntil(
        [&] {
            // The type stays None as long as the window has no WM_STATE; the value itself does not
            // matter.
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

} // namespace

std::string Describe(const Geometry& g) {
    return std::to_string(g.width) + "x" + std::to_string(g.height) + " at (" +
           std::to_string(g.x) + "," + std::to_string(g.y) + ")";
}

XSession::XSession(const std::string& directory, int width, int height, bool windowManager,
                   const std::vector<std::string>& serverOptions)
    : directory_(directory) {
    if (directory_.empty()) {
        failure_ = "no folder for the session";
        return;
    }
    // The window manager needs `display_`, which StartServer sets, so it comes second and only
    // once the server is up. After a failure the destructor still stops whatever was started.
    ok_ = StartServer(width, height, serverOptions) && (!windowManager || StartWindowManager());
}

XSession::~XSession() {
    StopAll();
}

void XSession::Fail(const std::string& why) {
    ok_ = false;
    failure_ = why;
}

// Clients go before the server, so that they get SIGTERM while their display still exists. The
// pids are then set to -1, which StopProcess ignores, so calling this again does no harm.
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
    // O_CLOEXEC keeps both ends out of other programs the test starts; StartProcess clears it on
    // the write end for Xvfb alone.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        failure_ = std::string("no pipe for the X server: ") + std::strerror(errno);
        return false;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> arguments{
        "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten", "tcp",
        "-noreset"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    server_ = StartProcess("Xvfb", arguments, {}, directory_ + "/xvfb.log", pipeFds[1]);
    // Once the test's copy of the write end is closed, read reports end of file if Xvfb dies, and
    // the loop below ends at once instead of waiting out its poll.
    close(pipeFds[1]);
    std::string number;
    pollfd readable{pipeFds[0], POLLIN, 0};
    char c = 0;
    // Reads up to the newline, waiting at most 10 seconds for each byte. "99" and a newline make
    // the display ":99".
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

bool XSession::StartWindowManager() {
    // The system's default configuration, whatever the user has in their home.
    windowManager_ = StartProcess(
        "openbox", {},
        {"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + directory_, "XDG_CACHE_HOME=" + directory_},
        directory_ + "/openbox.log");
    // A running process is not yet a ready one, so a probe window decides. Each failed probe can
    // itself take 500 ms.
    if (!WaitUntil([this] { return ManagesNewWindows(display_); }, 10s)) {
        failure_ = "openbox did not start: " + ReadFile(directory_ + "/openbox.log");
        return false;
    }
    return true;
}

bool XSession::RestartWindowManager() {
    // The old one must be gone first, because an X screen accepts one window manager at a time.
    StopProcess(windowManager_);
    windowManager_ = -1;
    return StartWindowManager();
}

pid_t XSession::StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& logName,
                             const std::vector<std::string>& environment) {
    // DISPLAY comes first so that an entry in `environment` can replace it: StartProcess applies
    // changes in order.
    std::vector<std::string> changes = {"DISPLAY=" + display_};
    changes.insert(changes.end(), environment.begin(), environment.end());
    const pid_t pid = StartProcess(program, arguments, changes, directory_ + "/" + logName);
    // Being listed here is what lets StopAll end the program and ExitCode accept its pid.
    programs_.push_back(pid);
    return pid;
}

std::optional<int> XSession::ExitCode(pid_t pid) {
    // An ended process can be reaped only once, so its code is kept and later calls answer from
    // the map.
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
        // Once reaped, the pid may be given to another process, so StopAll must no longer signal
        // it.
        std::erase(programs_, pid);
    }
    return exitCodes_[pid];
}

std::optional<int> XSession::WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    // ExitCode does the reaping, so the last line only reads the kept code. Unlike the free
    // WaitForExit, a time-out stops the program; its code is not kept, and ExitCode gives none for
    // it afterwards. A pid that is not in the list is not stopped.
    if (!WaitUntil([&] { return ExitCode(pid).has_value(); }, timeout)) {
        if (std::erase(programs_, pid) > 0) {
            StopProcess(pid);
        }
        return std::nullopt;
    }
    return ExitCode(pid);
}

std::string XSession::Tool(const std::string& commandLine) const {
    // The assignment and the redirection belong to one simple command, so `commandLine` should not
    // be a pipeline. Error text is dropped: a tool that fails shows only as empty or partial
    // output, which callers have to handle.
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
    // xdotool takes the name as a regular expression, and "." matches every title that has a
    // character. Comparing here makes the match exact without escaping `title`; an empty title
    // finds nothing.
    for (const std::string& window : VisibleWindows("--name .")) {
        if (WindowTitle(window) == title) {
            windows.push_back(window);
        }
    }
    return windows;
}

std::string XSession::WindowTitle(const std::string& window) const {
    std::string title = Tool("xdotool getwindowname " + window);
    // Only the newline that the tool adds is removed.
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
    // Output without the labels gives -1 and ends here. Only the size is tested, because x and y
    // may be negative for a window partly off the screen.
    if (g.width <= 0 || g.height <= 0) {
        return std::nullopt;
    }
    return g;
}

std::vector<int> XSession::FrameExtents(const std::string& window) const {
    const std::string property = Tool("xprop -id " + window + " _NET_FRAME_EXTENTS");
    std::vector<int> extents;
    // xprop prints the property as "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5", in the order
    // left, right, top, bottom. Without the property there is no "=", and the result is empty.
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
        // A mode added by an earlier call is found here and used again.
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
            // With no blanking the totals equal the visible size, so the pixel clock is the area
            // times 60 Hz: 800x600 gives 28,800,000.
            info.dotClock = 60ul * width * height;
            info.name = name.data();
            info.nameLength = name.size();
            mode = XRRCreateMode(connection, root, &info);
            XRRAddOutputMode(connection, resources->outputs[0], mode);
        }
        // The grab keeps other clients from getting requests in while the screen is half changed.
        XGrabServer(connection);
        // The CRTC is switched off first, because RandR refuses a screen size too small for an
        // active one; going to a smaller size would fail.
        XRRSetCrtcConfig(connection, resources, resources->crtcs[0], CurrentTime, 0, 0, None,
                         RR_Rotate_0, nullptr, 0);
        // The last two are millimetres: 800 pixels become 200 mm, about 100 dpi.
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
        // The top byte of each pixel is its alpha, and a single pixel that is not fully
        // transparent makes the cursor count as shown. Without a connection or a cursor image the
        // answer is false as well.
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
    // An older picture of that name would otherwise pass the existence test below when `import`
    // fails.
    std::filesystem::remove(path, ignored);
    // The png24 prefix makes ImageMagick write 8-bit RGB, as ReadPng expects, instead of choosing
    // a palette for a picture with few colours.
    Tool("import -window root 'png24:" + path.string() + "'");
    if (!std::filesystem::exists(path)) {
        return "";
    }
    const std::filesystem::path relative = path.lexically_relative(std::filesystem::current_path());
    // The relative path is empty when `directory_` is itself relative, since the current path is
    // absolute; the path is then returned as it is.
    return relative.empty() ? path.string() : relative.string();
}

std::string XSession::DescribeScreen(const std::string& name) const {
    // Takes an id straight from a tool, with its newline, or a bare one from VisibleWindows. An
    // empty id means that the tool named no window, and no title is looked up.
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
        const std::optional<Geometry> geometry = WindowGeometry(window);
        text += "\nwindow " + windowNamed(window) + ": " +
                (geometry ? Describe(*geometry) : std::string("no geometry"));
    }
    const std::string screenshot = SaveScreenshot(name);
    text += "\nscreen: " + (screenshot.empty() ? std::string("no screenshot") : screenshot);
    return text;
}

} // namespace demo_test
