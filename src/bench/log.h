#pragma once
// What the bench's devices experienced, one line per event with the bench time, for tests and
// line engineers (--sim=log=FILE). Devices share one log; without a file it only counts.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/clock.h"

namespace bench {

class BenchLog {
public:
    explicit BenchLog(platform::Clock& clock) : clock_(clock) {}
    ~BenchLog() { if (f_) std::fclose(f_); }
    BenchLog(const BenchLog&) = delete;
    BenchLog& operator=(const BenchLog&) = delete;

    // A later log= setting replaces the file of an earlier one, which is closed.
    bool open(const std::string& path) {
        if (f_) std::fclose(f_);
        f_ = std::fopen(path.c_str(), "w");
        return f_ != nullptr;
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
        std::fflush(f_);
    }
    unsigned long lines() const { return lines_; }

private:
    platform::Clock& clock_;
    std::FILE* f_ = nullptr;
    unsigned long lines_ = 0;
};

}  // namespace bench
