/*
 * Writes the levels of three bus lines as value-change text. open() puts out the fixed header,
 * sample() compares new levels with the stored ones and appends the differences, and close() ends
 * the file. The first error noted stays in error_ after the file is closed, so failure() can still
 * tell it.
 */
#include "bench/vcd.h"

#include <cerrno>
#include <cstring>

namespace bench {

bool VcdTrace::open(const std::string& path, std::string& error) {
    close();
    error_ = 0;
    path_ = path;
    f_ = std::fopen(path.c_str(), "w");
    if (!f_) {
        error = "cannot write the trace " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fputs("$date bench run $end\n$version monitor station bench $end\n$timescale 1 ns $end\n"
               "$scope module bus $end\n"
               "$var wire 1 ! SDA $end\n$var wire 1 \" SCL0 $end\n$var wire 1 # SCL1 $end\n"
               "$upscope $end\n$enddefinitions $end\n", f_);
    started_ = false;
    return true;
}

bool VcdTrace::close() {
    if (!f_) return error_ == 0;
    // A last time stamp so viewers show the final levels for a while.
    std::fprintf(f_, "#%llu\n", static_cast<unsigned long long>(last_ns_ + 10000));
    // Flushed ahead of fclose() because check() asks ferror(), which needs a stream that is still
    // open.
    if (std::fflush(f_) != 0) check();
    if (std::fclose(f_) != 0 && !error_) error_ = errno ? errno : EIO;
    f_ = nullptr;
    return error_ == 0;
}

void VcdTrace::check() {
    if (!error_ && std::ferror(f_)) error_ = errno ? errno : EIO;
}

std::string VcdTrace::failure() const {
    if (!error_) return {};
    return path_ + ": the trace is incomplete: " + std::strerror(error_);
}

void VcdTrace::sample(uint64_t now_ns, bool sda, bool scl0, bool scl1) {
    if (!f_) return;
    uint64_t ns = now_ns;
    // The first sample has no predecessor to compare with, so all three levels are written.
    if (!started_) {
        std::fprintf(f_, "#%llu\n$dumpvars\n%d!\n%d\"\n%d#\n$end\n", static_cast<unsigned long long>(ns), sda, scl0,
                     scl1);
        started_ = true;
        last_ns_ = ns;
        sda_ = sda, scl0_ = scl0, scl1_ = scl1;
        return;
    }
    if (sda == sda_ && scl0 == scl0_ && scl1 == scl1_) return;
    // Time stamps must rise: three changes all at 5000 are written at 5000, 5001 and 5002.
    if (ns <= last_ns_) ns = last_ns_ + 1;
    std::fprintf(f_, "#%llu\n", static_cast<unsigned long long>(ns));
    if (sda != sda_) std::fprintf(f_, "%d!\n", sda);
    if (scl0 != scl0_) std::fprintf(f_, "%d\"\n", scl0);
    if (scl1 != scl1_) std::fprintf(f_, "%d#\n", scl1);
    sda_ = sda, scl0_ = scl0, scl1_ = scl1;
    last_ns_ = ns;
    check();
}

}  // namespace bench
