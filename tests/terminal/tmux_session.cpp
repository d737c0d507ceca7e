// The terminal tests' tmux server, its attached client and the reading of captures.
#include "terminal/tmux_session.h"

#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cells.h"
#include "support/processes.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;

// Applies the parameters of one SGR sequence to the current colours.
void ApplySgr(const std::string& parameters, CapturedCell& pen) {
    // Splits the list at the semicolons. The loop also runs when start equals the size, so an
    // empty list yields one 0 and resets the pen, and "1;" yields 1 and 0.
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= parameters.size()) {
        const std::size_t end = std::min(parameters.find(';', start), parameters.size());
        numbers.push_back(end > start ? std::atoi(parameters.substr(start, end - start).c_str())
                                      : 0);
        start = end + 1;
    }
    // Codes that match no branch, such as bold, are passed over: the pen's colours and the default
    // glyph are all a capture keeps.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == 0) {
            pen.foreground = pen.background = CapturedCell::defaultColour;
        } else if (n == 39) {
            pen.foreground = CapturedCell::defaultColour;
        } else if (n == 49) {
            pen.background = CapturedCell::defaultColour;
        } else if ((n == 38 || n == 48) && i + 1 < numbers.size()) {
            // Extended colours take their parameters from the same list. "38;2;255;128;0" gives
            // 0xFF8000 and "48;5;196" gives palette | 196; a form with too few numbers leaves the
            // default colour.
            std::uint32_t colour = CapturedCell::defaultColour;
            if (numbers[i + 1] == 2 && i + 4 < numbers.size()) {
                colour = std::uint32_t(numbers[i + 2]) << 16 | std::uint32_t(numbers[i + 3]) << 8 |
                         std::uint32_t(numbers[i + 4]);
                // Stops on the last component, and the loop's own increment steps past it. Without
                // the skip, a component such as 39 would be read as a code of its own.
                i += 4;
            } else if (numbers[i + 1] == 5 && i + 2 < numbers.size()) {
                colour = CapturedCell::palette | std::uint32_t(numbers[i + 2]);
                i += 2;
            }
            (n == 38 ? pen.foreground : pen.background) = colour;
        } else if (n >= 30 && n <= 37) {
            pen.foreground = CapturedCell::palette | std::uint32_t(n - 30);
        } else if (n >= 40 && n <= 47) {
            pen.background = CapturedCell::palette | std::uint32_t(n - 40);
        } else if (n >= 90 && n <= 97) {
            // The bright colours follow the eight plain ones: 90 is entry 8 and 97 is entry 15.
            pen.foreground = CapturedCell::palette | std::uint32_t(n - 90 + 8);
        } else if (n >= 100 && n <= 107) {
            pen.background = CapturedCell::palette | std::uint32_t(n - 100 + 8);
        }
    }
}

} // namespace

// The text is not trimmed: cells that the capture did not fill are blanks, so a row has one glyph
// for each column.
std::string Capture::Row(int row) const {
    std::string text;
    for (int column = 0; column < columns; ++column) {
        standin::terminal::appendUtf8(text, At(column, row).glyph);
    }
    return text;
}

bool Capture::Halves(int column, int row, std::uint32_t& top, std::uint32_t& bottom) const {
    // The capture's colours are written as the screen's own.
    static_assert(CapturedCell::defaultColour == standin::terminal::defaultColour &&
                  CapturedCell::palette == standin::terminal::paletteFlag);
    // Rebuilds the cell as the screen's own type and lets that decide what counts as pixels. The
    // colours pass over unconverted, which the assertion above makes valid.
    const CapturedCell& cell = At(column, row);
    const standin::terminal::Cell shown{cell.glyph, cell.foreground, cell.background};
    return shown.halves(top, bottom);
}

// Walks the text with a pen that keeps its colours across line ends until a sequence changes them.
// Cells the text does not reach stay blank in the default colours, and text beyond the last row or
// column is dropped.
Capture ParseCapture(const std::string& text, int columns, int rows) {
    Capture capture;
    capture.columns = columns;
    capture.rows = rows;
    capture.cells.resize(std::size_t(columns) * std::size_t(rows));
    CapturedCell pen;
    int row = 0, column = 0;
    for (std::size_t i = 0; i < text.size() && row < rows;) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == '\n') {
            ++row;
            column = 0;
            ++i;
            continue;
        }
        // An escape sequence runs to its first byte from 0x40 to 0x7E. One that ends in 'm'
        // changes the pen; others are skipped and take up no column. If the text ends first, i
        // moves past its end and the loop stops.
        if (b == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) {
                ++end;
            }
            if (end < text.size() && text[end] == 'm') {
                ApplySgr(text.substr(i + 2, end - i - 2), pen);
            }
            i = end + 1;
            continue;
        }
        // One character; a byte that begins none stands for itself.
        const std::size_t length = std::size_t(standin::terminal::utf8Length(b));
        const std::vector<char32_t> decoded =
            standin::terminal::decodeUtf8(std::string_view(text).substr(i, length));
        const char32_t c = decoded.front();
        // Bytes that decode to exactly one character are consumed together. Otherwise just the
        // first is, so that reading resumes at the very next byte.
        i += decoded.size() == 1 ? length : 1;
        // The column counts on past the right edge, so an overlong line is cut off there instead
        // of running into the next row.
        if (column < columns) {
            CapturedCell& cell =
                capture.cells[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
            // The pen's glyph is never set, so the copy brings the colours and the real glyph must
            // follow it.
            cell = pen;
            cell.glyph = c;
        }
        ++column;
    }
    return capture;
}

// Failures are recorded in failure_ and not thrown. An early return leaves the remaining members
// at their initial values, which the destructor checks before it releases anything.
TmuxSession::TmuxSession(int columns, int rows) : columns_(columns), rows_(rows) {
    if (std::system("command -v tmux >/dev/null") != 0) {
        failure_ = "tmux is not installed (scripts/install-deps --tests)";
        return;
    }
    // mkdtemp replaces the X's in place, so the name has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "terminal-test-XXXXXX");
    if (!mkdtemp(pattern.data())) {
        failure_ = "cannot make a temporary folder";
        return;
    }
    directory_ = pattern;
    socket_ = directory_ + "/tmux";
    // One pane as large as the client's terminal (no status line), which runs commands with
    // the plain shell; focus changes reach the program.
    const std::vector<std::string> session = {
        "-f",          "/dev/null", "new-session",           "-d", "-s",
        "demo",        "-x",        std::to_string(columns), "-y", std::to_string(rows),
        "sleep 100000"};
    // The options are chained to new-session in a single tmux invocation: "status off" becomes the
    // further command set -g status off.
    std::vector<std::string> command = session;
    for (const char* option :
         {"remain-on-exit on", "focus-events on", "default-shell /bin/sh", "status off"}) {
        const std::string text = option;
        const std::size_t space = text.find(' ');
        command.insert(command.end(),
                       {";", "set", "-g", text.substr(0, space), text.substr(space + 1)});
    }
    Tmux(command);
    AttachClient();
    if (ok() && !WaitForSize()) {
        failure_ =
            "tmux did not make a " + std::to_string(columns) + "x" + std::to_string(rows) + " pane";
    }
}

bool TmuxSession::WaitForSize() {
    // display-message ends its output with a newline, so the expected text needs one too, as in
    // "80x24\n".
    const std::string size = std::to_string(columns_) + "x" + std::to_string(rows_) + "\n";
    return WaitUntil([&] { return Query("#{pane_width}x#{pane_height}") == size; }, 20s);
}

void TmuxSession::AttachClient() {
    // A pane has the focus only while a client that has it shows the pane's window. The
    // client's terminal sets the pane's size, and reports the focus as a terminal does.
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns_);
    size.ws_row = static_cast<unsigned short>(rows_);
    const std::string socket = socket_;
    // In the child the new pseudo-terminal is standard input, output and error; the parent keeps
    // the master end, through which it later resizes the terminal and types into it.
    client_ = forkpty(&clientMaster_, nullptr, nullptr, &size);
    if (client_ == 0) {
        setenv("TERM", "xterm-256color", 1);
        execlp("tmux", "tmux", "-S", socket.c_str(), "attach-session", "-t", "demo",
               static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit leaves without running the exit handlers or flushing
        // the buffers copied from the test process.
        _exit(127);
    }
    if (client_ < 0) {
        failure_ = "cannot start a tmux client";
        return;
    }
    // What tmux draws for the client is read and thrown away, so that it never waits.
    drain_ = std::thread([master = clientMaster_] {
        char buffer[65536];
        while (read(master, buffer, sizeof buffer) > 0) {
        }
    });
    // list-clients prints a line for an attached client, so output of any kind means that the
    // client is there.
    if (!WaitUntil([&] { return !Tmux({"list-clients"}).empty(); }, 20s)) {
        failure_ = "the tmux client did not attach";
    }
}

// The order matters: ending the server lets the client exit by itself, the client is reaped before
// its terminal is closed, and the folder with the socket goes last.
TmuxSession::~TmuxSession() {
    if (!socket_.empty()) {
        Tmux({"kill-server"});
    }
    if (client_ > 0) {
        if (!WaitForExit(client_, 10s).exited) {
            kill(client_, SIGKILL);
            waitpid(client_, nullptr, 0);
        }
    }
    if (clientMaster_ >= 0) {
        close(clientMaster_); // ends the drain's read
    }
    // Destroying a std::thread that is still joinable would end the whole process.
    if (drain_.joinable()) {
        drain_.join();
    }
    if (!directory_.empty()) {
        // The overload with an error code reports a failed removal without throwing, as a
        // destructor must not.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

// The -S socket keeps these commands away from the user's own tmux server. A lone ";" reaches tmux
// as its command separator. Error output is discarded, so a caller sees a failure only as missing
// output.
std::string TmuxSession::Tmux(const std::vector<std::string>& arguments) {
    std::string command = "tmux -S " + Quote(socket_);
    for (const std::string& argument : arguments) {
        command += " " + (argument == ";" ? std::string("\\;") : Quote(argument));
    }
    return ShellOutput(command + " 2>/dev/null");
}

std::string TmuxSession::Query(const std::string& format) {
    return Tmux({"display-message", "-p", "-t", "demo:0.0", format});
}

void TmuxSession::Run(const std::string& command) {
    const std::string status = Quote(directory_ + "/status");
    const std::string before = Quote(directory_ + "/modes-before");
    const std::string after = Quote(directory_ + "/modes-after");
    // Removes the last command's status, so that ExitStatus has no value again until the new
    // command ends.
    std::filesystem::remove(directory_ + "/status");
    // The status is written under another name and renamed last, after the modes are saved. Once
    // ExitStatus sees it, it is complete and modes-after is there too. The closing sleep keeps a
    // process in the pane, whose contents can still be captured.
    Tmux({"respawn-pane", "-k", "-t", "demo:0.0",
          "stty -g > " + before + "; " + command + "; echo $? > " + status + ".part; stty -g > " +
              after + "; mv " + status + ".part " + status + "; exec sleep 100000"});
}

pid_t TmuxSession::ProgramPid(const std::string& name) {
    // The pane's process is the shell that runs the command line, and atoi drops the newline from
    // its number. Its direct children are searched, not their descendants.
    const std::string shell = std::to_string(std::atoi(Query("#{pane_pid}").c_str()));
    const std::string children = ReadFile("/proc/" + shell + "/task/" + shell + "/children");
    std::size_t start = 0;
    while (start < children.size()) {
        const std::size_t end = std::min(children.find(' ', start), children.size());
        const std::string child = children.substr(start, end - start);
        // The name as the kernel keeps it: at most 15 characters.
        if (!child.empty() && ReadFile("/proc/" + child + "/comm") == name.substr(0, 15) + "\n") {
            return std::atoi(child.c_str());
        }
        start = end + 1;
    }
    return -1;
}

Capture TmuxSession::CaptureNow() {
    // -e keeps the colours and -N the trailing spaces, without which coloured blanks at the end of
    // a row would be lost.
    const std::string text = Tmux({"capture-pane", "-p", "-e", "-N", "-t", "demo:0.0"});
    return ParseCapture(text, columns_, rows_);
}

bool TmuxSession::Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    // Changing the size makes the kernel signal the client with SIGWINCH, on which tmux reads the
    // new size.
    ioctl(clientMaster_, TIOCSWINSZ, &size);
    // Stored before the wait, since WaitForSize compares the pane with these members. They keep
    // the requested size even when the result is false.
    columns_ = columns;
    rows_ = rows;
    return WaitForSize();
}

void TmuxSession::FocusAway() {
    [[maybe_unused]] ssize_t written = write(clientMaster_, "\x1b[O", 3);
}

void TmuxSession::FocusBack() {
    [[maybe_unused]] ssize_t written = write(clientMaster_, "\x1b[I", 3);
}

std::optional<int> TmuxSession::ExitStatus() {
    const std::string text = ReadFile(directory_ + "/status");
    if (text.empty()) {
        return std::nullopt;
    }
    return std::atoi(text.c_str());
}

bool TmuxSession::ModesRestored() {
    const std::string before = ReadFile(directory_ + "/modes-before");
    // Meaningful once ExitStatus has a value. The test for empty text keeps two absent files from
    // counting as equal modes.
    return !before.empty() && before == ReadFile(directory_ + "/modes-after");
}

} // namespace demo_test
