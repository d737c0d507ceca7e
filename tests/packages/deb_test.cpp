// The Debian package, unpacked with dpkg-deb into a scratch root as dpkg would install it: its
// desktop entry and the command and icon the entry names, the packages it depends on, its
// render-frame, and the command itself on a private X screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "packages/package_tools.h"
#include "support/png_file.h"
#include "support/processes.h"
#include "support/render_frame.h"
#include "support/x_session.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const char kTitle[] = "DirectX Demo (Alt+Enter=Fullscreen)";

struct Rgb {
    int r, g, b;
};

Rgb ColorOf(std::uint32_t pixel) {
    return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
}

// The torus's triangles are yellow and magenta, both with a full red channel; the backdrop is
// black, blue and green with almost none.
bool IsYellow(Rgb c) {
    return c.r >= 128 && c.g >= 128 && c.b <= 64;
}
bool IsMagenta(Rgb c) {
    return c.r >= 128 && c.b >= 128 && c.g <= 64;
}
bool IsTorusBlend(Rgb c) {
    return c.r >= 128;
}
bool IsBackdrop(Rgb c) {
    return c.r <= 48 && c.g >= c.r && c.b <= 128;
}

// The keys of a desktop entry's [Desktop Entry] group.
std::map<std::string, std::string> ReadDesktopEntry(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::ifstream file(path);
    bool inGroup = false;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("[")) {
            inGroup = line == "[Desktop Entry]";
        } else if (inGroup && line.find('=') != std::string::npos) {
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return keys;
}

std::string FirstWord(const std::string& text) {
    std::istringstream words(text);
    std::string word;
    words >> word;
    return word;
}

class DebPackage : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_ = FreshRunDirectory(PACKAGE_TESTS_DIR);
        root_ = directory_ + "/root";
        const CommandResult unpacked =
            RunCommand("dpkg-deb -x " + Quote(DEB_FILE) + " " + Quote(root_));
        ASSERT_EQ(unpacked.code, 0) << unpacked.output;
    }

    // The package's own desktop entry: the one file in usr/share/applications.
    std::string DesktopEntryPath() const {
        std::vector<std::string> entries;
        const fs::path folder = root_ + "/usr/share/applications";
        if (fs::is_directory(folder)) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                entries.push_back(entry.path().string());
            }
        }
        EXPECT_EQ(entries.size(), 1u) << "desktop entries in " << folder;
        return entries.empty() ? "" : entries.front();
    }

    // The program the desktop entry starts, as dpkg installs it.
    std::string EntryProgram() const {
        const std::string command = FirstWord(ReadDesktopEntry(DesktopEntryPath())["Exec"]);
        EXPECT_EQ(command.find('/'), std::string::npos) << "Exec names a command on the path";
        return root_ + "/usr/bin/" + command;
    }

    std::string directory_;
    std::string root_;
};

TEST_F(DebPackage, TheDesktopEntryIsValidAndNamesTheInstalledCommandAndItsIcon) {
    const std::string entryPath = DesktopEntryPath();
    ASSERT_FALSE(entryPath.empty());
    const CommandResult validation = RunCommand("desktop-file-validate " + Quote(entryPath));
    EXPECT_EQ(validation.code, 0) << validation.output;
    EXPECT_EQ(validation.output, "") << "no warnings or hints either";

    std::map<std::string, std::string> entry = ReadDesktopEntry(entryPath);
    const std::string program = EntryProgram();
    EXPECT_EQ(access(program.c_str(), X_OK), 0) << program << " is not an installed program";

    // The icon in the hicolor theme, at the sizes menus and launchers ask for; every one of them
    // square, of its folder's size, and showing the torus over the backdrop.
    const std::string icon = entry["Icon"];
    ASSERT_FALSE(icon.empty());
    EXPECT_EQ(icon.find('/'), std::string::npos) << "a theme's icon name, not a path";
    std::set<int> sizes;
    const fs::path theme = root_ + "/usr/share/icons/hicolor";
    ASSERT_TRUE(fs::is_directory(theme));
    for (const fs::directory_entry& folder : fs::directory_iterator(theme)) {
        const fs::path file = folder.path() / "apps" / (icon + ".png");
        if (!fs::exists(file)) {
            continue;
        }
        SCOPED_TRACE(file.string());
        int width = 0, height = 0;
        ASSERT_EQ(std::sscanf(folder.path().filename().c_str(), "%dx%d", &width, &height), 2);
        EXPECT_EQ(width, height);
        PngImage image;
        ASSERT_TRUE(ReadPng(file.string(), image));
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        int torus = 0, backdrop = 0;
        for (std::uint32_t pixel : image.pixels) {
            torus += IsTorusBlend(ColorOf(pixel));
            backdrop += IsBackdrop(ColorOf(pixel));
        }
        const int area = image.width * image.height;
        EXPECT_GE(torus, area / 8) << "the torus";
        EXPECT_GE(backdrop, area / 8) << "the backdrop";
        sizes.insert(width);
    }
    for (int size : {16, 32, 48}) {
        EXPECT_TRUE(sizes.count(size)) << "no " << size << "x" << size << " icon";
    }
}

// Every shared library the package's programs load comes from a package it depends on, as
// dpkg-shlibdeps works them out.
TEST_F(DebPackage, DependsOnThePackagesOfTheLibrariesItsProgramsLoad) {
    const CommandResult depends = RunCommand("dpkg-deb -f " + Quote(DEB_FILE) + " Depends");
    ASSERT_EQ(depends.code, 0) << depends.output;
    std::set<std::string> dependencies;
    std::istringstream alternatives(depends.output);
    for (std::string item; std::getline(alternatives, item, ',');) {
        std::istringstream choices(item);
        for (std::string choice; std::getline(choices, choice, '|');) {
            dependencies.insert(FirstWord(choice));
        }
    }

    int programs = 0;
    for (const fs::directory_entry& file : fs::directory_iterator(root_ + "/usr/bin")) {
        ++programs;
        SCOPED_TRACE(file.path().string());
        const CommandResult header = RunCommand("objdump -p " + Quote(file.path()));
        ASSERT_EQ(header.code, 0) << header.output;
        std::istringstream lines(header.output);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string tag, library;
            if (!(fields >> tag >> library) || tag != "NEEDED") {
                continue;
            }
            // dpkg -S answers "package:arch[, package:arch]: path" for the files it knows.
            const CommandResult owners = RunCommand("dpkg -S " + Quote("*/" + library));
            ASSERT_EQ(owners.code, 0) << library << ": " << owners.output;
            bool found = false;
            std::istringstream ownerLines(owners.output);
            for (std::string owner; std::getline(ownerLines, owner);) {
                std::istringstream names(owner.substr(0, owner.find(": ")));
                for (std::string name; std::getline(names, name, ',');) {
                    name = FirstWord(name.substr(0, name.find(':')));
                    found = found || dependencies.count(name);
                }
            }
            EXPECT_TRUE(found) << library << " comes from " << owners.output
                               << "none of which is in Depends: " << depends.output;
        }
    }
    EXPECT_GE(programs, 2);
}

// The installed render-frame draws what the build's render-frame draws.
TEST_F(DebPackage, ItsRenderFrameDrawsTheDemosFrame) {
    const std::string installed = root_ + "/usr/bin/directx-demo-render-frame";
    const std::string built = directory_ + "/built.png", packaged = directory_ + "/packaged.png";
    for (const auto& [program, out] :
         {std::pair{installed, packaged}, {LINUX_RENDER_FRAME, built}}) {
        const ProgramResult run =
            RunRenderFrame(program, {"--clock", std::to_string(ClockOfPresent(2)), "--out", out});
        ASSERT_TRUE(run.status.exited && run.status.code == 0) << program << ": " << run.Describe();
    }
    PngImage expected, actual;
    ASSERT_TRUE(ReadPng(built, expected));
    ASSERT_TRUE(ReadPng(packaged, actual));
    EXPECT_EQ(actual.width, 320);
    EXPECT_EQ(actual.height, 200);
    EXPECT_TRUE(actual.pixels == expected.pixels)
        << "the package draws another frame than the build: is " DEB_FILE
           " older than the sources? (scripts/package makes it anew)";
}

// The desktop entry's command, started as the desktop's menu starts it, on an X screen with a
// window manager: the demo's titled window, whose class names the entry (so that the desktop
// shows the entry's name and icon for it), showing the torus; Escape ends it with exit code 0.
TEST_F(DebPackage, TheEntrysCommandOpensTheTitledWindowShowingTheTorusAndEndsOnEscape) {
    XSession session(directory_, 1024, 768, true);
    ASSERT_TRUE(session.ok()) << session.failure();
    const std::string program = EntryProgram();
    // Only this display: not the user's Wayland compositor nor their session's services.
    const pid_t demo = session.StartProgram(
        program, {}, "demo.log",
        {"WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + directory_, "DBUS_SESSION_BUS_ADDRESS"});
    std::vector<std::string> windows;
    ASSERT_TRUE(WaitUntil([&] { return !(windows = session.WindowsTitled(kTitle)).empty(); }, 20s))
        << "no window; the demo said: " << ReadFile(directory_ + "/demo.log") << "\n"
        << session.DescribeScreen("no-window");
    ASSERT_EQ(windows.size(), 1u);
    const std::string window = windows.front();

    const std::string entryName = fs::path(DesktopEntryPath()).stem().string();
    EXPECT_NE(session.Tool("xprop -id " + window + " WM_CLASS").find('"' + entryName + '"'),
              std::string::npos)
        << session.Tool("xprop -id " + window + " WM_CLASS");

    int yellow = 0, magenta = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::optional<Geometry> client = session.WindowGeometry(window);
            PngImage screen;
            if (!client || !session.Screenshot(screen)) {
                return false;
            }
            yellow = magenta = 0;
            for (int y = client->y; y < client->y + client->height; ++y) {
                for (int x = client->x; x < client->x + client->width; ++x) {
                    if (x >= 0 && y >= 0 && x < screen.width && y < screen.height) {
                        const Rgb c = ColorOf(screen.pixels[std::size_t(y) * screen.width + x]);
                        yellow += IsYellow(c);
                        magenta += IsMagenta(c);
                    }
                }
            }
            return yellow > 100 && magenta > 100;
        },
        10s))
        << yellow << " yellow and " << magenta << " magenta pixels in the window\n"
        << session.DescribeScreen("no-torus");

    // A key pressed while the window is still being given the focus can be lost; pressed again,
    // Escape does no harm.
    EXPECT_TRUE(WaitUntil(
        [&] {
            session.Tool("xdotool windowactivate --sync " + window + " key Escape");
            return WaitUntil([&] { return session.ExitCode(demo).has_value(); }, 2s);
        },
        20s))
        << "still running after Escape\n"
        << session.DescribeScreen("escape");
    EXPECT_EQ(session.ExitCode(demo), 0) << ReadFile(directory_ + "/demo.log");
}

} // namespace
} // namespace demo_test
