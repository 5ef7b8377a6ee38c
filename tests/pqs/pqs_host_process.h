#pragma once
// pqs-host in a process of its own and a null-modem cable between two ptys: a station's PQS
// line against the host stand-in, for the tests of the link and of the bring-up check.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/test_machine.h"

namespace station_test {

// pqs-host in its own process, told what to do on its standard input.
class PqsHostProcess {
public:
    explicit PqsHostProcess(const std::string& line) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(in[1]);
            close(out[0]);
            const std::string prog = testing_support::program_path("pqs-host");
            execl(prog.c_str(), prog.c_str(), "--line", line.c_str(), "--script", "-", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        fcntl(from_, F_SETFL, fcntl(from_, F_GETFL) | O_NONBLOCK);
    }
    ~PqsHostProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        close(to_);
        close(from_);
    }
    bool ok() const { return pid_ > 0; }
    void say(const std::string& line) { (void)!write(to_, (line + "\n").c_str(), line.size() + 1); }
    // Waits until the output shows text (after the first from characters).
    bool wait_for(const std::string& text, int timeout_ms = 5000, size_t from = 0) {
        for (int waited = 0; waited <= timeout_ms; waited += 10) {
            collect();
            if (out_.find(text, from) != std::string::npos) return true;
            usleep(10000);
        }
        return false;
    }
    const std::string& output() {
        collect();
        return out_;
    }
    // The decoded frames in the order received: the texts of the valid ones, "bad" for others.
    std::vector<std::string> texts() {
        std::vector<std::string> t;
        const std::string& o = output();
        for (size_t at = 0; (at = o.find("  station ", at)) != std::string::npos; ++at) {
            size_t q1 = o.find('"', at), q2 = o.find('"', q1 + 1);
            size_t eol = o.find('\n', q2);
            const bool ok = o.substr(q2, eol - q2).find(" ok") != std::string::npos;
            t.push_back(ok ? o.substr(q1 + 1, q2 - q1 - 1) : "bad");
        }
        return t;
    }

private:
    void collect() {
        char buf[4096];
        ssize_t n;
        while ((n = read(from_, buf, sizeof buf)) > 0) out_.append(buf, size_t(n));
    }
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    std::string out_;
};

// A relay between two pty masters: a null-modem cable between two programs' serial lines.
class Relay {
public:
    Relay(int a, int b) : a_(a), b_(b) {
        // What a side cannot take now is lost, as on a cable whose far end is not listening.
        for (int fd : {a, b}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        t_ = std::thread([this] { run(); });
    }
    ~Relay() {
        stop_ = true;
        t_.join();
    }

private:
    void run() {
        char buf[512];
        while (!stop_) {
            pollfd p[2] = {{a_, POLLIN, 0}, {b_, POLLIN, 0}};
            if (poll(p, 2, 20) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & POLLIN)) continue;
                ssize_t n = read(p[i].fd, buf, sizeof buf);
                if (n > 0) (void)!write(p[1 - i].fd, buf, size_t(n));
            }
            if ((p[0].revents | p[1].revents) & (POLLHUP | POLLERR)) usleep(5000);
        }
    }
    int a_, b_;
    std::atomic<bool> stop_{false};
    std::thread t_;
};

}  // namespace station_test
