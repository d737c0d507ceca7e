// terminal-rate: the frames a second that reach a terminal from the demo's terminal screen,
// with the demo's processor time, and whether each frame waited for the terminal's answer to
// the frame before the last.
//
//   terminal-rate drain DEMO COLUMNS ROWS [SECONDS]
//       The demo on a pseudo-terminal whose other end this program reads at once, answering the
//       questions a terminal answers (synchronized output known, the block one column wide,
//       the device attributes after each frame). The figures go to standard output.
//   terminal-rate relay REPORT DEMO [SECONDS]
//       Run inside a real terminal: the demo on a pseudo-terminal of the terminal's size, every
//       byte passed on both ways. The terminal is told that it takes synchronized output
//       whatever it answers (one that does not know the mode ignores it), so that each frame's
//       end can be counted as it is written to the terminal. The figures go to REPORT.
//
// After a second to settle, frames are counted for SECONDS (5 unless given); then Escape ends
// the demo. The figures, on one line: frames_per_s (frames written whole to the terminal),
// bytes_per_s, cpu_percent (the demo's processor time as a share of one core, from /proc),
// frames (counted) and early_frames (frames begun before the answer to the frame before the
// last had reached the demo: 0 where the demo waits for the terminal).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kFrameEnd = "\x1b[?2026l";
constexpr std::string_view kQuestion = "\x1b[c";
constexpr std::chrono::seconds kSettling{1};

double ProcessorSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14 || k == 15) {
            ticks += std::atol(field.c_str());
        }
    }
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

pid_t StartDemo(const char* demo, winsize size, int& master) {
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(demo, demo, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Counts what the demo writes: the frames' ends as they reach the terminal, and for each frame
// whether it began after the answer to the frame before the last had gone to the demo.
class Counter {
  public:
    Counter(pid_t demo, std::chrono::seconds measured) : demo_(demo), measured_(measured) {}

    // `data` came from the demo and has been written to the terminal.
    void Written(std::string_view data) {
        const Clock::time_point now = Clock::now();
        if (!measuring_ && now - started_ >= kSettling) {
            measuring_ = true;
            start_ = now;
            framesAtStart_ = frames_;
            bytesAtStart_ = bytes_;
            processorAtStart_ = ProcessorSeconds(demo_);
        }
        // A frame that follows a question already read begins with these bytes.
        if (frameToBegin_ > 0 && !data.empty()) {
            CheckBegun(frameToBegin_);
            frameToBegin_ = 0;
        }
        const std::string seen = tail_ + std::string(data);
        for (std::size_t at = seen.find(kQuestion); at != std::string::npos;
             at = seen.find(kQuestion, at + 1)) {
            // Question j (the first asked at the start) ends frame j - 1; frame j, which follows
            // it, may begin once the answer to question j - 1 has reached the demo.
            ++questions_;
            if (at + kQuestion.size() < seen.size()) {
                CheckBegun(questions_);
            } else {
                frameToBegin_ = questions_;
            }
        }
        for (std::size_t at = seen.find(kFrameEnd); at != std::string::npos;
             at = seen.find(kFrameEnd, at + 1)) {
            ++frames_;
        }
        // Only what can begin a question or a frame's end is kept for the next bytes.
        tail_ = seen.substr(seen.size() - std::min<std::size_t>(seen.size(), kFrameEnd.size() - 1));
        if (tail_.find(kQuestion) != std::string::npos) {
            tail_.erase(0, tail_.find(kQuestion) + kQuestion.size());
        }
        bytes_ += long(data.size());
    }
    // Answers to the device-attributes question went to the demo; or the answer to the status
    // question, after which the demo counts its questions anew.
    void Answered(int count) { answers_ += count; }
    void StatusReported() { resynchronized_ = true; }
    bool Done() const { return measuring_ && Clock::now() - start_ >= measured_; }

    std::string Report() const {
        const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        const double processor = ProcessorSeconds(demo_) - processorAtStart_;
        char text[256];
        std::snprintf(text, sizeof text,
                      "frames_per_s %.1f bytes_per_s %.0f cpu_percent %.1f frames %ld "
                      "early_frames %ld",
                      double(frames_ - framesAtStart_) / seconds,
                      double(bytes_ - bytesAtStart_) / seconds, 100 * processor / seconds,
                      frames_ - framesAtStart_, early_);
        return text;
    }

  private:
    void CheckBegun(long frame) {
        if (!resynchronized_ && frame >= 2 && answers_ < frame - 1) {
            ++early_;
        }
    }

    pid_t demo_;
    std::chrono::seconds measured_;
    Clock::time_point started_ = Clock::now();
    Clock::time_point start_;
    bool measuring_ = false;
    std::string tail_;
    long frames_ = 0, framesAtStart_ = 0, bytes_ = 0, bytesAtStart_ = 0;
    long questions_ = 0, answers_ = 0, early_ = 0;
    long frameToBegin_ = 0; // a frame whose question ended the last bytes: it begins next
    bool resynchronized_ = false;
    double processorAtStart_ = 0;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data.remove_prefix(std::size_t(written));
    }
    return true;
}

int Count(std::string_view text, std::string_view what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Escape, then what the demo writes until it ends.
void Finish(pid_t demo, int master) {
    WriteAll(master, "\x1b");
    char buffer[65536];
    for (int waited = 0; waited < 1000; ++waited) {
        pollfd in{master, POLLIN, 0};
        if (poll(&in, 1, 10) > 0 && read(master, buffer, sizeof buffer) <= 0) {
            break;
        }
        if (waitpid(demo, nullptr, WNOHANG) == demo) {
            return;
        }
    }
    kill(demo, SIGKILL);
    waitpid(demo, nullptr, 0);
}

int Drain(const char* demo, int columns, int rows, std::chrono::seconds measured) {
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    int master = -1;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    const pid_t pid = StartDemo(demo, size, master);
    Counter counter(pid, measured);
    std::vector<char> buffer(1 << 20);
    std::string pending;
    while (!counter.Done()) {
        pollfd in{master, POLLIN, 0};
        if (poll(&in, 1, 1000) <= 0) {
            continue;
        }
        const ssize_t got = read(master, buffer.data(), buffer.size());
        if (got <= 0) {
            break;
        }
        const std::string_view data(buffer.data(), std::size_t(got));
        counter.Written(data);
        // The answers in turn; a question cut by the end of a read is looked at with the rest.
        std::string seen = pending + std::string(data);
        std::string answers;
        const std::pair<std::string_view, std::string_view> questions[] = {
            {"\x1b[6n", "\x1b[2;2R"},
            {"\x1b[?2026$p", "\x1b[?2026;2$y"},
            {kQuestion, "\x1b[?62;22c"}};
        for (const auto& [question, answer] : questions) {
            for (int n = Count(seen, question); n > 0; --n) {
                answers += answer;
            }
        }
        const int answered = Count(seen, kQuestion);
        pending = seen.substr(seen.size() - std::min<std::size_t>(seen.size(), 8));
        for (const auto& [question, answer] : questions) {
            if (pending.find(question) != std::string::npos) {
                pending.clear();
            }
        }
        counter.Answered(answered);
        WriteAll(master, answers);
    }
    std::printf("%s\n", counter.Report().c_str());
    Finish(pid, master);
    return 0;
}

int Relay(const char* report, const char* demo, std::chrono::seconds measured) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        std::fprintf(stderr, "terminal-rate: standard output is no terminal\n");
        return 2;
    }
    int master = -1;
    const pid_t pid =
        StartDemo(demo, size, master); // the pixels too, where the terminal tells them
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    Counter counter(pid, measured);
    const std::regex attributes("\x1b\\[\\?[0-9;]*c");
    const std::regex modeReport("\x1b\\[\\?2026;[0-9]*\\$y");
    bool told = false;
    std::string upstream;
    std::vector<char> buffer(1 << 20);
    while (!counter.Done()) {
        pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, 2, 1000) <= 0) {
            continue;
        }
        if (fds[0].revents) {
            const ssize_t got = read(master, buffer.data(), buffer.size());
            if (got <= 0) {
                break;
            }
            const std::string_view data(buffer.data(), std::size_t(got));
            WriteAll(STDOUT_FILENO, data);
            counter.Written(data);
        }
        if (fds[1].revents) {
            const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
            if (got <= 0) {
                break;
            }
            std::string data(buffer.data(), std::size_t(got));
            if (!told) {
                // The start-up answers, up to the device attributes: synchronized output "known",
                // whatever the terminal said of it.
                upstream += data;
                std::smatch found;
                if (!std::regex_search(upstream, found, attributes)) {
                    continue;
                }
                const std::size_t at = std::size_t(found.position(0));
                data = std::regex_replace(upstream.substr(0, at), modeReport, "") +
                       "\x1b[?2026;2$y" + upstream.substr(at);
                told = true;
            }
            counter.Answered(
                int(std::distance(std::sregex_iterator(data.begin(), data.end(), attributes),
                                  std::sregex_iterator())));
            if (data.find("\x1b[0n") != std::string::npos) {
                counter.StatusReported();
            }
            WriteAll(master, data);
        }
    }
    std::ofstream(report) << counter.Report() << "\n";
    Finish(pid, master);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    auto seconds = [&](int index) {
        return std::chrono::seconds(argc > index ? std::atoi(argv[index]) : 5);
    };
    if (argc >= 5 && std::strcmp(argv[1], "drain") == 0) {
        return Drain(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), seconds(5));
    }
    if (argc >= 4 && std::strcmp(argv[1], "relay") == 0) {
        return Relay(argv[2], argv[3], seconds(4));
    }
    std::fprintf(stderr, "usage: terminal-rate drain DEMO COLUMNS ROWS [SECONDS]\n"
                         "       terminal-rate relay REPORT DEMO [SECONDS]\n");
    return 2;
}
