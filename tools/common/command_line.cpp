/*
 * Sorts argument words into a map of given options and a list of operands, in one pass that stops
 * at the first error. Both are emptied at the start, and after a failure they keep what came
 * before the bad word. Callers pass a looked-up value on to the range check, and either step's
 * error text to the usage message, whose result becomes the exit status.
 */
#include "common/command_line.h"

#include <cerrno>
#include <cstdlib>

namespace tools {

bool CommandLine::parse(int argc, const char* const* argv, const std::vector<OptionRule>& options,
                        std::string& error) {
    given_.clear();
    operands_.clear();
    auto rule_of = [&](const std::string& name) -> const OptionRule* {
        for (const OptionRule& o : options)
            if (name == o.name) return &o;
        return nullptr;
    };
    static const OptionRule kHelp{"--help", false}, kVersion{"--version", false};
    bool only_operands = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // A lone "-" or an empty word is too short to be an option and counts as an operand.
        if (only_operands || a.size() < 2 || a[0] != '-') {
            operands_.push_back(a);
            continue;
        }
        if (a == "--") {
            only_operands = true;
            continue;
        }
        std::string name = a == "-h" ? "--help" : a;
        std::string v;
        bool inline_value = false;
        // Only the first = splits: --opt=a=b gives the value a=b. A word with a single dash stays
        // whole.
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            v = name.substr(eq + 1);
            name = name.substr(0, eq);
            inline_value = true;
        }
        const OptionRule* o = name == "--help" ? &kHelp : name == "--version" ? &kVersion : rule_of(name);
        if (!o) {
            error = "unknown option " + name;
            return false;
        }
        // -h has already become --help here, so giving both is a repeat.
        if (given_.count(name)) {
            error = "option " + name + " given twice (give it once)";
            return false;
        }
        if (!o->takes_value) {
            if (inline_value) {
                error = "option " + name + " takes no value";
                return false;
            }
        } else if (!inline_value) {
            if (i + 1 >= argc) {
                error = "option " + name + " needs a value";
                return false;
            }
            // Taking the word here keeps the loop from reading it as an option, so --tno -5 yields
            // the value -5.
            v = argv[++i];
        }
        if (o->takes_value && v.rfind("--", 0) == 0) {
            error = "option " + name + " needs a value, not " + v + " (a value may not begin with --)";
            return false;
        }
        given_[name] = v;
    }
    return true;
}

std::string CommandLine::value(const std::string& name, const std::string& fallback) const {
    const auto it = given_.find(name);
    return it == given_.end() ? fallback : it->second;
}

bool number_in_range(const std::string& option, const std::string& text, long lo, long hi, long& into,
                     std::string& error) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    // strtol alone would skip leading blanks and read empty text as 0. Text such as 5-3 passes
    // this test, but strtol stops at the minus and *end refuses it.
    const bool digits = !text.empty() && text.find_first_not_of("+-0123456789") == std::string::npos;
    if (!digits || *end || errno == ERANGE || n < lo || n > hi) {
        error = option + " " + text + ": give a number from " + std::to_string(lo) + " to " + std::to_string(hi);
        return false;
    }
    // Written only on success, so the caller's default survives a refusal.
    into = n;
    return true;
}

int usage_error(std::FILE* err, const char* prog, const std::string& message) {
    std::fprintf(err, "%s: %s\nTry '%s --help' for the options.\n", prog, message.c_str(), prog);
    return kUsageStatus;
}

}  // namespace tools
