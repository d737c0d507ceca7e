// standin_rc on the program's own script and on scripts it must refuse.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// The build names the compiler it made.
fs::path compilerPath() {
    return STANDIN_RC_PATH;
}

// Climbs from tests/win32/ past tests/ to the root. If the build passes a relative __FILE__, the
// result is relative too and resolves against the directory the test runs in.
fs::path sourceRoot() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Compiled {
    int exitCode = -1;
    std::string source; // the generated file
    std::string errors; // standard error
};

class ResourceCompilerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(compilerPath())) << "build standin_rc first";
        std::string pattern = (fs::temp_directory_path() / "standin_rc_test.XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs a writable buffer, and the pattern
        // holds the real name only after it succeeds.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    void TearDown() override { fs::remove_all(directory); }

    Compiled compile(const fs::path& script) {
        fs::path output = directory / "out.cpp";
        fs::path errors = directory / "errors.txt";
        // The single quotes keep paths with spaces whole in the shell, and 2> puts standard error
        // in a file that can be read back after the run.
        std::string command = "'" + compilerPath().string() + "' '" + script.string() + "' '" +
                              output.string() + "' 2> '" + errors.string() + "'";
        int status = std::system(command.c_str());
        Compiled result;
        // std::system returns a wait status, so the exit code has to be extracted; -1 marks a
        // command that did not exit normally.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.source = fs::exists(output) ? readFile(output) : "";
        result.errors = readFile(errors);
        return result;
    }
    Compiled compileText(const std::string& text) {
        fs::path script = directory / "script.rc";
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the compiler opens the file.
        std::ofstream(script) << text;
        return compile(script);
    }

    fs::path directory;
};

} // namespace

TEST_F(ResourceCompilerTest, TheProgramsTableBecomesItsEightBytes) {
    Compiled compiled = compile(sourceRoot() / "resources" / "demo.rc");
    ASSERT_EQ(compiled.exitCode, 0) << compiled.errors;
    EXPECT_NE(compiled.source.find("{0x93, 0x00, 0x0D, 0x00, 0x65, 0x00, 0x00, 0x00}"),
              std::string::npos)
        << compiled.source;
    EXPECT_NE(compiled.source.find("(9, 100, 0x040E, "), std::string::npos) << compiled.source;
    EXPECT_NE(compiled.source.find("#include \"win32/resources.h\""), std::string::npos);
}

TEST_F(ResourceCompilerTest, BracesNumbersAndSeveralEntriesAndTables) {
    // The first table uses braces and takes the file's LANGUAGE; the second uses BEGIN and END and
    // gives its own. Command 300 is 0x012C and comes out low byte first as 0x2C, 0x01.
    Compiled compiled = compileText("/* two tables */\n"
                                    "LANGUAGE 9, 1\n"
                                    "7 ACCELERATORS { VK_F1, 0x10, VIRTKEY, CONTROL, SHIFT\n"
                                    "  65, 300, VIRTKEY }\n"
                                    "8 ACCELERATORS LANGUAGE LANG_NEUTRAL, SUBLANG_NEUTRAL\n"
                                    "BEGIN VK_ESCAPE, 1, VIRTKEY END\n");
    ASSERT_EQ(compiled.exitCode, 0) << compiled.errors;
    // F1 with Control and Shift, then 'A' marked as the last entry.
    EXPECT_NE(compiled.source.find("{0x0D, 0x00, 0x70, 0x00, 0x10, 0x00, 0x00, 0x00, "
                                   "0x81, 0x00, 0x41, 0x00, 0x2C, 0x01, 0x00, 0x00}"),
              std::string::npos)
        << compiled.source;
    // LANGUAGE 9, 1 packs the sublanguage above ten bits of primary language: (1 << 10) | 9 =
    // 0x0409. The second table's own neutral statement gives 0 instead.
    EXPECT_NE(compiled.source.find("(9, 7, 0x0409, "), std::string::npos) << compiled.source;
    EXPECT_NE(compiled.source.find("(9, 8, 0x0000, "), std::string::npos) << compiled.source;
}

TEST_F(ResourceCompilerTest, UnsupportedSyntaxIsAnErrorWithItsLine) {
    struct Case {
        const char* script;
        int line;
        const char* says;
    } cases[] = {
        {"1 DIALOG\n", 1, "ACCELERATORS"},
        {"#include <windows.h>\n\n1 ACCELERATORS\nBEGIN\n \"a\", 5\nEND\n", 5, "character"},
        {"1 ACCELERATORS\nBEGIN\n VK_RETURN, 5, ALT\nEND\n", 3, "VIRTKEY"},
        {"1 ACCELERATORS\nBEGIN\n VK_NOSUCHKEY, 5, VIRTKEY\nEND\n", 3, "VK_"},
        {"1 ACCELERATORS\nBEGIN\n VK_RETURN, 5, VIRTKEY, HYPER\nEND\n", 3, "HYPER"},
        {"1 ACCELERATORS\nBEGIN\n VK_RETURN, 5, VIRTKEY\n", 4, "end of file"},
        {"#define X 1\n", 1, "#define"},
        {"Name ACCELERATORS\n", 1, "integer"},
        {"\n/* never closed\n", 2, "comment"},
        {"1 ACCELERATORS BEGIN END\n", 1, "no entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Output left by an earlier case would make the check at the end of the loop fail for this
        // one.
        fs::remove(directory / "out.cpp");
        Compiled compiled = compileText(c.script);
        EXPECT_EQ(compiled.exitCode, 1);
        EXPECT_NE(compiled.errors.find("script.rc:" + std::to_string(c.line) + ": error:"),
                  std::string::npos)
            << compiled.errors;
        EXPECT_NE(compiled.errors.find(c.says), std::string::npos) << compiled.errors;
        EXPECT_FALSE(fs::exists(directory / "out.cpp"));
    }
}
