#pragma once
// What the bench's devices experienced, one line per event with the bench time, for tests and
// line engineers (--sim=log=FILE). Devices share one log; without a file it only counts.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"

namespace bench {

class BenchLog {
public:
    explicit BenchLog(platform::Clock& clock) : clock_(clock) {}
    ~BenchLog() { close(); }
    BenchLog(const BenchLog&) = delete;
    BenchLog& operator=(const BenchLog&) = delete;

    // A later log= setting replaces the file of an earlier one, which is closed.
    bool open(const std::string& path) {
        close();
        error_ = 0;
        path_ = path;
        f_ = std::fopen(path.c_str(), "w");
        return f_ != nullptr;
    }
    // Closes the file; false when any line could not be written (error() tells why).
    bool close() {
        if (!f_) return error_ == 0;
        if (std::fclose(f_) != 0 && !error_) error_ = errno ? errno : EIO;
        f_ = nullptr;
        return error_ == 0;
    }
    int error() const { return error_; }
    // "FILE: the bench log is incomplete: reason" once a line could not be written, else empty.
    std::string failure() const {
        if (!error_) return {};
        return path_ + ": the bench log is incomplete: " + std::strerror(error_);
    }
    // "<ms since start> <who>: <text>"
    void line(const char* who, const char* fmt, ...) __attribute__((format(printf, 3, 4))) {
        ++lines_;
        if (!f_) return;
        std::fprintf(f_, "%10.3f %s: ", clock_.now_ns() / 1e6, who);
        va_list ap;
        va_start(ap, fmt);
        std::vfprintf(f_, fmt, ap);
        va_end(ap);
        std::fputc('\n', f_);
        // A line that does not reach the file (a full disk, the size limit) ends the log: the
        // run's end names it, and no later line stands after a gap.
        if (std::fflush(f_) != 0 || std::ferror(f_)) {
            error_ = errno ? errno : EIO;
            std::fclose(f_);
            f_ = nullptr;
        }
    }
    unsigned long lines() const { return lines_; }

private:
    platform::Clock& clock_;
    std::FILE* f_ = nullptr;
    std::string path_;
    int error_ = 0;
    unsigned long lines_ = 0;
};

}  // namespace bench
