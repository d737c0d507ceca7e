// GNU screen's session socket and the mark of an attached terminal on it.
#include "gnu_screen.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace standin::terminal {

// An empty STY or SCREENDIR counts as unset. With STY 12.work, user ann and no SCREENDIR, the path
// is /run/screen/S-ann/12.work; nothing here checks that it exists.
std::optional<GnuScreenSession> GnuScreenSession::find() {
    const char* session = std::getenv("STY");
    if (!session || !*session) {
        return std::nullopt;
    }
    std::string folder;
    if (const char* chosen = std::getenv("SCREENDIR"); chosen && *chosen) {
        // Taken as it stands, with no S- and user name added.
        folder = chosen;
    } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_name) {
        folder = std::string("/run/screen/S-") + user->pw_name;
    } else {
        return std::nullopt;
    }
    return GnuScreenSession(folder + "/" + session);
}

bool GnuScreenSession::attached() const {
    struct stat status {};
    // The mode starts zeroed, so without the first test a failed stat would read as detached.
    return ::stat(socket_.c_str(), &status) != 0 || (status.st_mode & S_IXUSR) != 0;
}

} // namespace standin::terminal
