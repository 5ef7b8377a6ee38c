/*
 * Holds armed bench verbs until an event count or a bench time is reached. arm() turns "n from
 * now" into an absolute due value, seen() in the header raises the counts, and tick() calls
 * run_due(), which takes out what has come due, logs it and runs it. The names at the top follow
 * the order of the Moment enum.
 */
#include "bench/moments.h"

#include <algorithm>

namespace bench {

namespace {
constexpr const char* kNames[kMomentKinds] = {"page", "read", "mcu-frame", "mcu-reply", "pqs-frame", "pulse", "ms"};
}  // namespace

const char* moment_name(Moment m) { return kNames[static_cast<int>(m)]; }

bool moment_from_name(const std::string& name, Moment& m) {
    for (int i = 0; i < kMomentKinds; ++i)
        if (name == kNames[i]) {
            m = static_cast<Moment>(i);
            return true;
        }
    return false;
}

std::string moment_names() {
    std::string t;
    for (const char* n : kNames) t += (t.empty() ? "" : ", ") + std::string(n);
    return t;
}

void Moments::arm(Moment m, unsigned long n, const std::string& verb, const std::string& args, Action action,
                  size_t line) {
    // Due is absolute: with 5 pages counted, "page 8" is stored as 13; for Ms, 250 at bench time t
    // becomes t + 250'000'000 ns.
    const uint64_t due = m == Moment::Ms ? clock_.now_ns() + uint64_t(n) * 1'000'000u : counts_[int(m)] + n;
    armed_.push_back({m, n, due, verb, args, std::move(action), line});
    if (m == Moment::Ms) {
        ++armed_ms_;
        next_ms_due_ = std::min(next_ms_due_, due);
    }
    log_.line("bench", "armed: at %s %lu %s %s", moment_name(m), n, verb.c_str(), args.c_str());
}

void Moments::run_due() {
    // What is due leaves the list before it runs, so nothing runs twice; several due at one
    // moment run in the order they were armed.
    check_ = false;
    const uint64_t now = clock_.now_ns();
    std::vector<Armed> due;
    std::vector<Armed> left;
    // The Ms count and earliest time are rebuilt from the verbs that stay, since the one that set
    // the minimum may leave now.
    next_ms_due_ = UINT64_MAX;
    armed_ms_ = 0;
    for (Armed& a : armed_) {
        const bool ms = a.m == Moment::Ms;
        if (ms ? now >= a.due : counts_[int(a.m)] >= a.due) {
            due.push_back(std::move(a));
        } else {
            if (ms) {
                ++armed_ms_;
                next_ms_due_ = std::min(next_ms_due_, a.due);
            }
            left.push_back(std::move(a));
        }
    }
    // The list is settled before anything runs, so an action may arm another verb: it lands in
    // armed_ and waits for a later tick.
    armed_.swap(left);
    for (const Armed& a : due) {
        log_.line("bench", "at %s %lu: %s %s", moment_name(a.m), a.n, a.verb.c_str(), a.args.c_str());
        std::string error;
        if (a.action) a.action(error);
        else if (run_) run_(a.verb, a.args, error);
        if (!error.empty()) log_.line("bench", "at %s %lu: %s", moment_name(a.m), a.n, error.c_str());
    }
}

std::vector<Moments::Waiting> Moments::waiting() const {
    std::vector<Waiting> w;
    for (const Armed& a : armed_)
        w.push_back({a.line, std::string("at ") + moment_name(a.m) + " " + std::to_string(a.n) + " " + a.verb +
                                 (a.args.empty() ? "" : " " + a.args)});
    return w;
}

}  // namespace bench
