#include "bench/bench.h"

namespace bench {

namespace {
// The bench before the board model: no interface board connected, idle serial lines.
class EmptyBench final : public Bench {
public:
    platform::ParallelPort& lpt() override { return lpt_; }
    platform::Uart& com1() override { return com1_; }
    platform::Uart& com2() override { return com2_; }
    bool script_verb(const std::string&, const std::string&, std::string&) override { return false; }
    bool terminal_key(uint16_t) override { return false; }
    std::string status_line() override { return "bench: no interface board connected"; }

private:
    platform::IdleParallelPort lpt_;
    platform::IdleUart com1_, com2_;
};
}  // namespace

std::unique_ptr<Bench> Bench::create(const std::string& settings, platform::Clock&, std::string& error) {
    if (!settings.empty()) {
        error = "unknown bench setting '" + settings + "'";
        return nullptr;
    }
    return std::make_unique<EmptyBench>();
}

}  // namespace bench
