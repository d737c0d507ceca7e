// The built demo over ssh to 127.0.0.1, through a link that this test throttles to 50 kB/s and
// 200 kB/s, shown in a tmux pane: sshd takes whatever the demo writes into buffers far larger
// than a frame, so only the demo's own pacing by the terminal's answers keeps the lag down.
// Escape clears the screen once little more than the frames on their way has crossed the link,
// and the demo ends with 0.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/processes.h"
#include "terminal/tmux_session.h"

namespace demo_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A port on 127.0.0.1 that nothing listens on now.
int FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

bool Accepts(int port) {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port));
    const bool connected =
        connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return connected;
}

// An sshd of the test's own on 127.0.0.1, with its own host key, letting in the test's user by a
// key of the test's own; stopped by process id when it goes.
class SshServer {
  public:
    explicit SshServer(const std::string& folder) : folder_(folder) {
        const std::string sshd = "/usr/sbin/sshd";
        if (access(sshd.c_str(), X_OK) != 0 ||
            std::system("command -v ssh ssh-keygen >/dev/null") != 0) {
            failure_ = "needs sshd, ssh and ssh-keygen (openssh-server, openssh-client)";
            return;
        }
        // sshd run by root keeps its unprivileged part in this folder, made at boot elsewhere.
        if (geteuid() == 0) {
            mkdir("/run/sshd", 0755);
        }
        const passwd* user = getpwuid(geteuid());
        if (!user) {
            failure_ = "no name for the user";
            return;
        }
        user_ = user->pw_name;
        if (std::system(("ssh-keygen -q -t ed25519 -N '' -f " + Quote(folder + "/host") + " &&" +
                         " ssh-keygen -q -t ed25519 -N '' -f " + Quote(folder + "/user"))
                            .c_str()) != 0) {
            failure_ = "ssh-keygen failed";
            return;
        }
        std::filesystem::copy_file(folder + "/user.pub", folder + "/authorized_keys");
        port_ = FreePort();
        std::ofstream config(folder + "/sshd_config");
        config << "ListenAddress 127.0.0.1\nPort " << port_ << "\nHostKey " << folder << "/host\n"
               << "AuthorizedKeysFile " << folder << "/authorized_keys\n"
               << "PidFile none\nUsePAM no\nStrictModes no\nPermitRootLogin yes\n"
               << "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
               << "PrintMotd no\nPrintLastLog no\nLogLevel ERROR\n";
        config.close();
        pid_ = StartProcess(sshd, {"-D", "-e", "-f", folder + "/sshd_config"}, {},
                            folder + "/sshd.log");
        if (!WaitUntil([&] { return Accepts(port_) || ExitCodeIfEnded(pid_); }, 20s) ||
            !Accepts(port_)) {
            failure_ = "sshd did not start: " + ReadFile(folder + "/sshd.log");
        }
    }
    ~SshServer() { StopProcess(pid_); }

    bool ok() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }
    int port() const { return port_; }
    // The ssh command that logs in through `port` on 127.0.0.1 and runs `command` on a terminal.
    std::string Login(int port, const std::string& command) const {
        return "ssh -F /dev/null -q -t -i " + Quote(folder_ + "/user") +
               " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes" +
               " -p " + std::to_string(port) + " " + Quote(user_) + "@127.0.0.1 " + Quote(command);
    }

  private:
    std::string folder_;
    std::string failure_;
    std::string user_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// A TCP link between ssh and sshd: what goes from sshd to ssh (the demo's output) at most
// `bytesPerSecond`, the other way at once; it counts the bytes that went to ssh.
class ThrottledLink {
  public:
    ThrottledLink(int serverPort, long bytesPerSecond) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ =
            std::thread([this, serverPort, bytesPerSecond] { Run(serverPort, bytesPerSecond); });
    }
    ~ThrottledLink() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    int port() const { return port_; }
    long Delivered() const { return delivered_; }

  private:
    void Run(int serverPort, long bytesPerSecond) {
        pollfd waiting{listener_, POLLIN, 0};
        while (!stop_ && poll(&waiting, 1, 50) <= 0) {
        }
        if (stop_) {
            return;
        }
        const int client = accept(listener_, nullptr, nullptr);
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(serverPort));
        connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
        const Clock::time_point start = Clock::now();
        char buffer[4096];
        bool open = true;
        while (!stop_ && open) {
            // The server's side is read only as fast as the link allows.
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
            const long allowed = long(elapsed.count() * bytesPerSecond / 1000000) - delivered_;
            pollfd fds[2] = {{client, POLLIN, 0}, {allowed > 0 ? server : -1, POLLIN, 0}};
            poll(fds, 2, allowed > 0 ? 50 : 2);
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t got = read(client, buffer, sizeof buffer);
                open = got > 0 && write(server, buffer, std::size_t(got)) == got;
            }
            if (open && allowed > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
                const ssize_t got = read(
                    server, buffer, std::min<std::size_t>(sizeof buffer, std::size_t(allowed)));
                open = got > 0 && write(client, buffer, std::size_t(got)) == got;
                delivered_ += got > 0 ? got : 0;
            }
        }
        close(client);
        close(server);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long> delivered_{0};
    std::thread thread_;
};

class SshLinkTest : public ::testing::TestWithParam<long> {};

TEST_P(SshLinkTest, EscapeClearsTheScreenOnceTheFramesOnTheirWayHaveCrossed) {
    const long rate = GetParam();
    const std::string folder = FreshRunDirectory(TERMINAL_TESTS_DIR);
    SshServer server(folder);
    if (!server.ok()) {
        GTEST_SKIP() << server.failure();
    }
    TmuxSession session(100, 30);
    if (!session.ok()) {
        GTEST_SKIP() << session.failure();
    }
    ThrottledLink link(server.port(), rate);
    // 24-bit colour, as where the terminal's COLORTERM reaches the far end: frames of some 9 kB.
    session.Run(server.Login(link.port(), "env -u DISPLAY -u WAYLAND_DISPLAY COLORTERM=truecolor " +
                                              Quote(DEMO_PROGRAM)));
    auto shows = [&](const std::string& text) {
        const Capture c = session.CaptureNow();
        for (int row = 0; row < c.rows; ++row) {
            if (c.Row(row).find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return shows("DirectX Demo"); }, 60s))
        << "no window over ssh; sshd said: " << ReadFile(folder + "/sshd.log");
    // Frames go on for two seconds of the link, far more than it carries: without pacing by the
    // answers, sshd's buffers fill up meanwhile.
    const long drawn = link.Delivered();
    ASSERT_TRUE(WaitUntil([&] { return link.Delivered() > drawn + 2 * rate; }, 60s))
        << "the frames stopped";
    EXPECT_EQ(session.Query("#{alternate_on}"), "1\n");

    const long beforeEscape = link.Delivered();
    const Clock::time_point pressed = Clock::now();
    session.Tmux({"send-keys", "-t", "demo:0.0", "Escape"});
    ASSERT_TRUE(WaitUntil([&] { return session.Query("#{alternate_on}") == "0\n"; }, 90s))
        << "the screen was not given back";
    const long crossed = link.Delivered() - beforeEscape;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
    std::printf("at %ld B/s, Escape to a cleared screen: %lld ms, %ld bytes over the link\n", rate,
                static_cast<long long>(took.count()), crossed);
    // Half a second of the link and the frames on their way (three of about 9 kB), with ssh's
    // own bytes; without the pacing sshd holds hundreds of kilobytes.
    EXPECT_LE(crossed, rate / 2 + 40000) << "the link held a backlog of frames";
    EXPECT_TRUE(WaitUntil([&] { return session.ExitStatus().has_value(); }, 30s));
    EXPECT_EQ(session.ExitStatus(), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(, SshLinkTest, ::testing::Values(50000L, 200000L), [](const auto& info) {
    return std::to_string(info.param / 1000) + "kBs";
});

} // namespace
} // namespace demo_test
