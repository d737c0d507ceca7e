// The Windows zip, as scripts/package makes it and as the tests' unpacked copy holds it: one
// folder with the two programs, the readme and the licence, programs that need nothing but
// Windows itself.
// The Windows tests run the unpacked programs under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

#include "packages/package_tools.h"
#include "support/processes.h"

namespace demo_test {
namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

TEST(ZipPackage, HoldsTheTwoProgramsTheReadmeAndTheLicenceInOneFolder) {
    const CommandResult listing =
        RunCommand(Quote(CMAKE_PROGRAM) + " -E tar tf " + Quote(ZIP_FILE));
    ASSERT_EQ(listing.code, 0) << listing.output;
    std::set<std::string> files;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && !line.ends_with("/")) {
            files.insert(line);
        }
    }
    const std::string folder = std::filesystem::path(ZIP_PROGRAMS_DIR).filename().string();
    EXPECT_EQ(files, (std::set<std::string>{folder + "/LICENSE.txt", folder + "/README.txt",
                                            folder + "/demo.exe", folder + "/render-frame.exe"}));

    // Notepad before Windows 10 shows a file with bare line feeds as one long line.
    for (const char* name : {"README.txt", "LICENSE.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadFile(std::string(ZIP_PROGRAMS_DIR "/") + name);
        ASSERT_FALSE(text.empty());
        std::size_t lineFeeds = 0, crlfs = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            lineFeeds += text[i] == '\n';
            crlfs += text[i] == '\n' && i > 0 && text[i - 1] == '\r';
        }
        EXPECT_GT(lineFeeds, 0u);
        EXPECT_EQ(crlfs, lineFeeds) << "every line ends with CR LF";
    }
    EXPECT_NE(ReadFile(ZIP_PROGRAMS_DIR "/LICENSE.txt").find("MIT License"), std::string::npos)
        << "the licence is the MIT licence";
}

// Each program runs on its own: 32-bit, with the subsystem that suits it, and importing only
// Windows' own libraries (the C and C++ run time are linked in).
TEST(ZipPackage, ItsProgramsAre32BitAndNeedOnlyWindowsOwnLibraries) {
    const std::set<std::string> windowsOwn = {"kernel32.dll", "user32.dll", "gdi32.dll", "d3d8.dll",
                                              "msvcrt.dll"};
    const std::pair<const char*, const char*> programs[] = {{"demo.exe", "(Windows GUI)"},
                                                            {"render-frame.exe", "(Windows CUI)"}};
    for (const auto& [name, subsystem] : programs) {
        SCOPED_TRACE(name);
        const CommandResult header =
            RunCommand("objdump -p " + Quote(std::string(ZIP_PROGRAMS_DIR "/") + name));
        ASSERT_EQ(header.code, 0) << header.output;
        EXPECT_NE(header.output.find("file format pei-i386"), std::string::npos);
        EXPECT_NE(header.output.find(subsystem), std::string::npos)
            << "not a " << subsystem << " program";
        int imports = 0;
        std::istringstream lines(header.output);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("DLL Name: ");
            if (at != std::string::npos) {
                const std::string library = line.substr(at + 10);
                ++imports;
                EXPECT_TRUE(windowsOwn.count(Lowered(library))) << "imports " << library;
            }
        }
        EXPECT_GT(imports, 0);
    }
}

} // namespace
} // namespace demo_test
