// Whether the GNU screen session the program runs in has a terminal attached: screen marks its
// session's socket executable by its owner while one is, and clears that mark once the last
// detaches. A detached session shows nothing, and the program is then as one whose terminal has
// lost the focus (screen passes no focus reports).
#pragma once

#include <optional>
#include <string>

namespace standin::terminal {

class GnuScreenSession {
  public:
    // The session named by STY, its socket in SCREENDIR or screen's own folder; none outside
    // screen.
    static std::optional<GnuScreenSession> find();
    explicit GnuScreenSession(std::string socket) : socket_(std::move(socket)) {}

    // Whether a terminal is attached; true where the socket cannot be read.
    bool attached() const;

  private:
    std::string socket_;
};

} // namespace standin::terminal
