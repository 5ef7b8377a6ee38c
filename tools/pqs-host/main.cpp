// pqs-host: a stand-in for the factory's PQS host on a serial line or a pty, for bringing a
// station up without the factory network. It polls the station, acknowledges its frames,
// answers with configured texts and PO ranges, and prints every frame it receives (as hex,
// then decoded with its check byte verified).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <deque>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "bench/pqs_host.h"
#include "builds/builds.h"
#include "common/command_line.h"
#include "platform/files.h"
#include "platform/linux/tty.h"
#include "platform/printable.h"
#include "platform/version.h"

namespace {

const char kUsage[] =
    "Usage: pqs-host --line DEV [--id N] [--script FILE] [--polls]\n"
    "  --line DEV     serial line or pty to the station (set to 9600 8N1)\n"
    "  --id N         station to poll (default 24)\n"
    "  --script FILE  settings and steps, one a line (- for standard input, read as it comes)\n"
    "  --polls        print every poll too\n"
    "  --version      the release and the build\n"
    "  --help         this text\n"
    "Script lines:\n"
    "%s"
    "  wait MS            let MS milliseconds pass before the next line\n"
    "  quit               end\n";

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

uint64_t now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// One script line made plain: blanks and a carriage return around it taken off, "host "
// before a setting dropped; empty for a blank line or a comment.
std::string plain_line(std::string l) {
    const size_t b = l.find_first_not_of(" \t\r");
    if (b == std::string::npos || l[b] == '#') return "";
    l = l.substr(b);
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ' || l.back() == '\t')) l.pop_back();
    if (l.rfind("host ", 0) == 0) l = l.substr(5);
    return l;
}

// "wait MS": the milliseconds, or -1 when the line is no wait; -2 for a wait without a number.
long wait_of(const std::string& l) {
    if (l != "wait" && l.rfind("wait ", 0) != 0) return -1;
    const std::string n = l.size() > 5 ? l.substr(5) : "";
    if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos) return -2;
    return std::atol(n.c_str());
}

// Empty when the line is one the host takes (a setting, wait MS, quit, blank, comment).
std::string check_line(bench::PqsHost& probe, const std::string& raw) {
    const std::string l = plain_line(raw);
    if (l.empty() || l == "quit") return "";
    const long ms = wait_of(l);
    if (ms == -2) return "wait takes milliseconds";
    if (ms >= 0) return "";
    std::string error;
    return probe.verb(l, error, true) ? "" : error;
}

// The script: lines from a file at once (checked before the host starts), or from standard
// input as they arrive.
class Script {
public:
    bool open(const std::string& path, std::string& error) {
        if (path == "-") {
            fd_ = STDIN_FILENO;
            return true;
        }
        // As the stations take their scripts: a regular file of at most 4 MiB; a directory,
        // a named pipe or a device is refused.
        constexpr size_t kMostBytes = 4u << 20;
        std::string text, why;
        if (!platform::read_regular_file(path, kMostBytes, text, why)) {
            error = "cannot read the script " + path + ": " + why;
            return false;
        }
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) lines_.push_back(l);
        return true;
    }
    int fd() const { return fd_; }
    void read_input() {
        char buf[512];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) {
            fd_ = -1;  // end of input: the host keeps running
            return;
        }
        partial_.append(buf, size_t(n));
        for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back(partial_.substr(0, nl));
            partial_.erase(0, nl + 1);
        }
    }
    // The next line whose time has come, and its number (from 1).
    bool next(uint64_t now, std::string& line, size_t& number) {
        if (now < resume_ns_ || lines_.empty()) return false;
        line = std::move(lines_.front());
        lines_.pop_front();
        number = ++taken_;
        return true;
    }
    // Every line of a file script, before the run: false with the first wrong one in error.
    bool check(const bench::PqsHost& host, std::string& error) const {
        bench::PqsHost probe = host;  // checks change nothing; a copy keeps the host const
        for (size_t i = 0; i < lines_.size(); ++i) {
            if (g_stop) return true;
            if (std::string why = check_line(probe, lines_[i]); !why.empty()) {
                error = "script line " + std::to_string(i + 1) + ": " + why;
                return false;
            }
        }
        return true;
    }
    void wait_ms(uint64_t now, long ms) { resume_ns_ = now + uint64_t(ms) * 1000000u; }
    uint64_t resume_ns() const { return lines_.empty() ? UINT64_MAX : resume_ns_; }

private:
    int fd_ = -1;
    std::deque<std::string> lines_;
    std::string partial_;
    uint64_t resume_ns_ = 0;
    size_t taken_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    tools::CommandLine args;
    std::string error;
    if (!args.parse(argc - 1, argv + 1, {{"--line", true}, {"--id", true}, {"--script", true}, {"--polls", false}}, error))
        return tools::usage_error(stderr, "pqs-host", error);
    if (args.help()) {
        std::printf(kUsage, bench::PqsHost::verbs_help());
        return 0;
    }
    if (args.version()) {
        std::fputs(platform::version_text("pqs-host", station::release_number(station::kStamperBuild)).c_str(), stdout);
        return 0;
    }
    if (!args.operands().empty()) return tools::usage_error(stderr, "pqs-host", "unexpected word " + args.operands()[0]);
    long id = 24;
    if (args.has("--id") && !tools::number_in_range("--id", args.value("--id"), 0, 255, id, error))
        return tools::usage_error(stderr, "pqs-host", error);
    const std::string line_path = args.value("--line"), script_path = args.value("--script");
    const bool polls = args.has("--polls");
    if (line_path.empty()) return tools::usage_error(stderr, "pqs-host", "no line given (--line DEV: the station's serial line or pty)");

    int fd = ::open(line_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "pqs-host: %s: cannot open: %s\n", line_path.c_str(), std::strerror(errno));
        return 1;
    }
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        std::fprintf(stderr, "pqs-host: %s: not a serial line: %s\n", line_path.c_str(), std::strerror(errno));
        return 1;
    }
    platform::apply_line_settings(t, platform::decode_bios_params(0xE3));
    tcsetattr(fd, TCSANOW, &t);
    tcflush(fd, TCIFLUSH);

    const uint64_t start = now_ns();
    auto stamp = [&] { return double(now_ns() - start) / 1e6; };
    bench::PqsHost host;
    host.report_polls = polls;
    host.report = [&](const std::string& text) {
        std::printf("%10.3f %s\n", stamp(), text.c_str());
        std::fflush(stdout);
    };
    host.verb("id " + std::to_string(id), error);

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGHUP, on_signal);
    std::signal(SIGPIPE, SIG_IGN);
    // A script that cannot be read or has a wrong line ends the host before it polls.
    Script script;
    if (!script_path.empty() && (!script.open(script_path, error) || !script.check(host, error))) {
        std::fprintf(stderr, "pqs-host: %s\n", platform::printable(error).c_str());
        ::close(fd);
        return 2;
    }
    std::printf("%10.3f pqs-host: polling station %ld on %s\n", stamp(), id, line_path.c_str());
    std::fflush(stdout);

    bool quit = false;
    int status = 0;
    while (!g_stop && !quit) {
        uint64_t now = now_ns();
        size_t number = 0;
        for (std::string l; !g_stop && script.next(now, l, number);) {
            l = plain_line(l);
            if (l.empty()) continue;
            if (l == "quit") {
                quit = true;
                break;
            }
            const long ms = wait_of(l);
            if (ms >= 0) {
                script.wait_ms(now, ms);
                continue;
            }
            // A wrong line (standard input's are seen only as they come) ends the host.
            if (ms == -2 || !host.verb(l, error)) {
                if (ms == -2) error = "wait takes milliseconds";
                std::fprintf(stderr, "pqs-host: script line %zu: %s\n", number, platform::printable(error).c_str());
                status = 2;
                quit = true;
                break;
            }
            std::printf("%10.3f set %s\n", stamp(), platform::printable(l).c_str());
            std::fflush(stdout);
        }
        if (quit) break;

        std::vector<uint8_t> frame;
        while (host.next_frame(now, true, frame)) {
            if (::write(fd, frame.data(), frame.size()) < 0 && errno != EAGAIN) {
                std::fprintf(stderr, "pqs-host: %s: %s\n", line_path.c_str(), std::strerror(errno));
                return 1;
            }
        }

        uint64_t due = std::min(host.next_due(now), script.resume_ns());
        int timeout_ms = due == UINT64_MAX ? 1000 : (due <= now ? 0 : int(std::min<uint64_t>((due - now) / 1000000u + 1, 1000)));
        pollfd p[2] = {{fd, POLLIN, 0}, {script.fd(), POLLIN, 0}};
        const int n = ::poll(p, script.fd() >= 0 ? 2 : 1, timeout_ms);
        if (n < 0 && errno != EINTR) break;
        if (n > 0 && (p[0].revents & POLLIN)) {
            uint8_t buf[256];
            ssize_t got;
            while ((got = ::read(fd, buf, sizeof buf)) > 0) {
                const uint64_t at = now_ns();
                for (ssize_t k = 0; k < got; ++k) host.take(buf[k], at);
            }
        } else if (n > 0 && (p[0].revents & (POLLHUP | POLLERR))) {
            // A pty whose other end is not open yet, or has closed: look again shortly.
            usleep(10000);
        }
        if (n > 0 && script.fd() >= 0 && (p[1].revents & (POLLIN | POLLHUP))) script.read_input();
    }
    long valid = 0;
    for (const bench::StationFrame& f : host.frames()) valid += f.valid;
    std::printf("%10.3f pqs-host: %zu frames received, %ld valid\n", stamp(), host.frames().size(), valid);
    ::close(fd);
    return status;
}
