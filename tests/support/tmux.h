#pragma once
// A program in a real terminal: a detached tmux session of a given size, keys sent to it,
// its screen read back.
#include <string>

namespace testing_support {

class TmuxSession {
public:
    static bool available();
    // Starts `command` in a shell inside a cols x rows terminal; after the command the shell
    // prints, each on a line of its own after an empty one, "rc=<status>", the terminal's echo
    // setting ("echo" or "-echo") and "tty:restored" when the terminal's whole state (stty -g)
    // is what it was before the command ("tty:changed" otherwise), then idles with echo off.
    TmuxSession(const std::string& command, int cols = 80, int rows = 25, const std::string& term = "xterm-256color");
    ~TmuxSession();
    std::string screen(bool with_escapes = false) const;
    void send_keys(const std::string& keys) const;  // tmux key names, e.g. "F10", "Enter"
    // Polls the screen until it contains text; false after timeout_ms.
    bool wait_for(const std::string& text, int timeout_ms = 5000) const;
    // Process id of the program (the shell's child), 0 when none.
    int program_pid() const;
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

}  // namespace testing_support
