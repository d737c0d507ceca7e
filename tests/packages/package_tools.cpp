// What the package tests share.
#include "packages/package_tools.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace demo_test {

CommandResult RunCommand(const std::string& commandLine) {
    CommandResult result;
    // In a compound command line the appended redirection covers only the last command.
    std::FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) {
        result.output = "cannot run a shell for '" + commandLine + "': " + std::strerror(errno);
        return result;
    }
    char buffer[4096];
    // Reads to the end before pclose, so the command can't block on a full pipe.
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.output.append(buffer, read);
    }
    const int status = pclose(pipe);
    // Death by a signal gives -1.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace demo_test
