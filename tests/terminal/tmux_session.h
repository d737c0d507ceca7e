// A private tmux server for the terminal tests: one pane of a fixed size, a client attached
// through a pseudo-terminal of that size so that the pane gets the focus, the program run in the
// pane with its exit status and its terminal modes kept once it ends, and the pane read back with
// capture-pane.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace demo_test {

// One character cell of a capture. Colours are 0x00RRGGBB, palette | index for a 256-colour
// entry, or defaultColour.
struct CapturedCell {
    static constexpr std::uint32_t defaultColour = 0xFF000000;
    static constexpr std::uint32_t palette = 0x01000000;
    char32_t glyph = U' ';
    std::uint32_t foreground = defaultColour;
    std::uint32_t background = defaultColour;
};

struct Capture {
    int columns = 0;
    int rows = 0;
    std::vector<CapturedCell> cells;

    const CapturedCell& At(int column, int row) const {
        return cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
    }
    std::string Row(int row) const; // its text, UTF-8
    // The colours of the cell's upper and lower half when it shows pixels (a blank, a half or
    // a full block); false for a character.
    bool Halves(int column, int row, std::uint32_t& top, std::uint32_t& bottom) const;
};

// Reads the output of `capture-pane -p -e`: text with SGR colour sequences.
Capture ParseCapture(const std::string& text, int columns, int rows);

class TmuxSession {
  public:
    TmuxSession(int columns, int rows);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // False when tmux is missing or did not start; failure() says why.
    bool ok() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }

    // Runs `command` (a shell command line) in the pane, in place of what ran there. Its exit
    // status and the terminal's modes before and after it are written to files.
    void Run(const std::string& command);
    // The process called `name` that the command started in the pane, once it is there; -1
    // while there is none.
    pid_t ProgramPid(const std::string& name);

    // A tmux command on this server; its standard output.
    std::string Tmux(const std::vector<std::string>& arguments);
    // A format (such as "#{alternate_on}") for the pane.
    std::string Query(const std::string& format);
    Capture CaptureNow();
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Resizes the client's terminal, and so the pane; false when the pane did not follow.
    bool Resize(int columns, int rows);
    // The client's terminal reports that it lost the focus, or that it has it again.
    void FocusAway();
    void FocusBack();

    // The program's exit status once the command has ended ("139" for a signal 11).
    std::optional<int> ExitStatus();
    // Whether the terminal's modes (stty -g) after the command are those from before it.
    bool ModesRestored();

  private:
    void AttachClient();
    bool WaitForSize();

    std::string directory_;
    std::string socket_;
    std::string failure_;
    int columns_;
    int rows_;
    pid_t client_ = -1;
    int clientMaster_ = -1;
    std::thread drain_;
};

} // namespace demo_test
