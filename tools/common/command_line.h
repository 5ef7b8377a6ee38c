#pragma once
// The tools' one command-line convention (edidview, pqs-host, station-report), as common tools
// keep it:
//   --opt=V and --opt V alike; a value never begins with -- (it would be the next option);
//   each option once (a second one is refused, not silently taken over the first);
//   -- ends the options, every later word is an operand;
//   a usage error goes to standard error, names the tool and ends it with status 2;
//   --help (-h) prints the usage on standard output and ends with 0, once the rest of the
//   line is well formed; --version likewise.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tools {

// Status of a usage error.
constexpr int kUsageStatus = 2;

struct OptionRule {
    const char* name;  // with its dashes: "--tno"
    bool takes_value;
};

class CommandLine {
public:
    // Reads the words (without the program's name) against the options; false with the reason
    // in error ("unknown option --x", "option --id needs a value", ...).
    bool parse(int argc, const char* const* argv, const std::vector<OptionRule>& options, std::string& error);
    bool has(const std::string& name) const { return given_.count(name) != 0; }
    // The option's value, or fallback when it was not given.
    std::string value(const std::string& name, const std::string& fallback = "") const;
    const std::vector<std::string>& operands() const { return operands_; }
    bool help() const { return has("--help"); }
    bool version() const { return has("--version"); }

private:
    std::map<std::string, std::string> given_;
    std::vector<std::string> operands_;
};

// A whole number from lo to hi for option; false with "--id 999: give a number from 0 to 255"
// in error otherwise.
bool number_in_range(const std::string& option, const std::string& text, long lo, long hi, long& into,
                     std::string& error);

// Tells a usage error on err: "PROG: message", then "Try 'PROG --help' for the options.";
// returns kUsageStatus.
int usage_error(std::FILE* err, const char* prog, const std::string& message);

}  // namespace tools
