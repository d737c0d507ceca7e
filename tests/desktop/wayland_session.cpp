// A private Wayland desktop for one test: sway's headless back end, its keyboard, the clients a
// test starts on it and the tools that examine it.
#include "desktop/wayland_session.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace demo_test {
namespace {

using namespace std::chrono_literals;

// The user that runs the compositor when the tests run as root (tests/desktop/make-test-user).
const char kCompositorUser[] = "demo-wayland";

// The first file in `directory` whose name starts with `prefix` and does not end in ".lock".
std::string FindSocket(const std::string& directory, const std::string& prefix) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && !name.ends_with(".lock") && entry.is_socket(error)) {
            return name;
        }
    }
    return "";
}

} // namespace

WaylandSession::WaylandSession(const std::string& directory, int width, int height, double scale,
                               bool secondOutput)
    : directory_(directory) {
    ok_ = Start(width, height, scale, secondOutput);
}

WaylandSession::~WaylandSession() {
    for (pid_t program : programs_) {
        StopProcess(program);
    }
    StopProcess(keyboard_);
    StopProcess(compositor_);
    if (!runtime_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(runtime_, error);
    }
}

bool WaylandSession::Start(int width, int height, double scale, bool secondOutput) {
    const bool root = geteuid() == 0;
    std::vector<std::string> command = {"sway"};
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (root) {
        const std::string make = Quote(MAKE_TEST_USER) + " " + kCompositorUser;
        const passwd* user = std::system(make.c_str()) == 0 ? getpwnam(kCompositorUser) : nullptr;
        if (!user) {
            failure_ = std::string("no user ") + kCompositorUser + " to run sway as (" + make + ")";
            return false;
        }
        uid = user->pw_uid;
        gid = user->pw_gid;
        command = {"setpriv",
                   "--reuid=" + std::to_string(uid),
                   "--regid=" + std::to_string(gid),
                   "--init-groups",
                   "--pdeathsig=KILL",
                   "--",
                   "sway"};
    }
    // sway run as the test user must reach its runtime folder: a TMPDIR inside a private folder
    // of root's would hide it, so the folder is made in the shared /tmp then.
    const std::filesystem::path base =
        uid == geteuid() ? std::filesystem::temp_directory_path() : std::filesystem::path("/tmp");
    std::string runtime = (base / "demo-wayland-XXXXXX").string();
    if (!mkdtemp(runtime.data()) || chmod(runtime.c_str(), 0700) != 0 ||
        chown(runtime.c_str(), uid, gid) != 0) {
        failure_ = "no runtime folder for the compositor in " + base.string() + ": " +
                   std::strerror(errno);
        return false;
    }
    runtime_ = runtime;
    const std::string config = runtime_ + "/config";
    std::ofstream file(config);
    file << "output HEADLESS-1 mode " << width << "x" << height << " scale " << scale
         << " position 0 0\n";
    if (secondOutput) {
        file << "output HEADLESS-2 mode 1024x768 position " << int(width / scale) << " 0\n";
    }
    file << "xwayland disable\n"
         // Windows keep the size they ask for, as on a desktop that floats.
         << "for_window [app_id=\".*\"] floating enable\n"
         // The other window the tests give the focus to, out of the way.
         << "for_window [app_id=\"wev\"] resize set 160 100, move position 0 0\n";
    file.close();
    command.insert(command.end(), {"--config", config});
    const std::string program = command.front();
    command.erase(command.begin());
    compositor_ =
        StartProcess(program, command,
                     {"XDG_RUNTIME_DIR=" + runtime_, "HOME=" + runtime_, "WLR_BACKENDS=headless",
                      "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                      "WLR_HEADLESS_OUTPUTS=" + std::string(secondOutput ? "2" : "1"), "DISPLAY",
                      "WAYLAND_DISPLAY", "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS"},
                     directory_ + "/sway.log");
    const bool up = WaitUntil(
        [&] {
            socket_ = FindSocket(runtime_, "wayland-");
            ipcSocket_ = FindSocket(runtime_, "sway-ipc.");
            return !socket_.empty() && !ipcSocket_.empty() &&
                   Run("swaymsg -t get_outputs | jq '.[] | select(.name == \"HEADLESS-1\") | "
                       ".rect | \"\\(.width)x\\(.height)\"'") ==
                       "\"" + std::to_string(int(width / scale)) + "x" +
                           std::to_string(int(height / scale)) + "\"\n";
        },
        10s);
    if (!up) {
        failure_ = "sway did not start: " + ReadFile(directory_ + "/sway.log");
        return false;
    }
    if (secondOutput && !Command("focus output HEADLESS-1")) {
        failure_ = "sway cannot focus its first output: " + ReadFile(directory_ + "/sway.log");
        return false;
    }
    // One keyboard for the whole session: it types once, so that the seat has its keymap
    // before any client binds the keyboard, then stays.
    keyboard_ = StartProcess("wtype", {"-k", "Shift_L", "-s", "3600000"}, ClientEnvironment(),
                             directory_ + "/keyboard.log");
    if (!WaitUntil(
            [&] {
                return Run("swaymsg -t get_inputs | jq '[.[] | select(.type == \"keyboard\")] "
                           "| length'") == "1\n";
            },
            10s)) {
        failure_ =
            "the virtual keyboard did not come up: " + ReadFile(directory_ + "/keyboard.log") +
            Run("swaymsg -t get_inputs");
        return false;
    }
    return true;
}

std::vector<std::string> WaylandSession::ClientEnvironment() const {
    // A sanitized client keeps its checks but for leaks: SDL 2.26's wayland driver leaves
    // objects of the libraries it unloads at SDL_Quit behind, which no suppression can name.
    return {"WAYLAND_DISPLAY=" + socket_,
            "XDG_RUNTIME_DIR=" + runtime_,
            "DISPLAY",
            "DBUS_SESSION_BUS_ADDRESS",
            "SDL_VIDEODRIVER",
            "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0"};
}

pid_t WaylandSession::StartClient(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::string& logName) {
    const pid_t pid =
        StartProcess(program, arguments, ClientEnvironment(), directory_ + "/" + logName);
    programs_.push_back(pid);
    return pid;
}

std::optional<int> WaylandSession::WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    const ExitStatus status = demo_test::WaitForExit(pid, timeout);
    std::erase(programs_, pid);
    if (!status.exited) {
        StopProcess(pid);
        return std::nullopt;
    }
    return status.code;
}

bool WaylandSession::Running(pid_t pid) {
    if (std::find(programs_.begin(), programs_.end(), pid) == programs_.end()) {
        return false;
    }
    if (ExitCodeIfEnded(pid)) {
        std::erase(programs_, pid);
        return false;
    }
    return true;
}

std::string WaylandSession::Run(const std::string& commandLine) const {
    const std::string command =
        "XDG_RUNTIME_DIR=" + Quote(runtime_) + " WAYLAND_DISPLAY=" + Quote(socket_) +
        " SWAYSOCK=" + Quote(runtime_ + "/" + ipcSocket_) + " " + commandLine + " 2>/dev/null";
    return ShellOutput(command);
}

std::optional<WaylandView> WaylandSession::ViewOf(pid_t pid) const {
    // The view's rectangle is its container's, with the surface at window_rect inside it.
    const std::string line =
        Run("swaymsg -t get_tree | jq -r '.. | objects | select(.pid? == " + std::to_string(pid) +
            ") | \"\\(.fullscreen_mode) \\(.focused) \\(.rect.x + .window_rect.x) "
            "\\(.rect.y + .window_rect.y) \\(.window_rect.width) \\(.window_rect.height) "
            "\\(.name)\"'");
    std::istringstream fields(line);
    WaylandView view;
    int fullScreen = 0;
    std::string focused;
    if (!(fields >> fullScreen >> focused >> view.client.x >> view.client.y >> view.client.width >>
          view.client.height)) {
        return std::nullopt;
    }
    fields.get(); // the space before the title
    std::getline(fields, view.title);
    view.fullScreen = fullScreen != 0;
    view.focused = focused == "true";
    return view;
}

std::string WaylandSession::Tree() const {
    return Run("swaymsg -t get_tree");
}

bool WaylandSession::Command(const std::string& command) const {
    return Run("swaymsg " + Quote(command) + " >/dev/null && echo done") == "done\n";
}

bool WaylandSession::Type(const std::vector<std::string>& keys) const {
    std::string command = "wtype";
    for (const std::string& key : keys) {
        command += " " + Quote(key);
    }
    return Run(command + " && echo done") == "done\n";
}

bool WaylandSession::Screenshot(PngImage& image, const std::string& name,
                                const std::string& output) const {
    const std::string path = directory_ + "/" + name + ".png";
    Run("grim -o " + Quote(output) + " " + Quote(path));
    return ReadPng(path, image);
}

} // namespace demo_test
