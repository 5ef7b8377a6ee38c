// The layering check: it passes on this tree and names the file, the line and the include
// of every include that crosses a layer the wrong way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "support/test_machine.h"

namespace fs = std::filesystem;

namespace {

// Runs the checker script with python3 as a separate process and judges it by exit status and
// printed text. The first test points it at the real source tree. The second builds a small tree,
// requires that it passes, then adds one offending file at a time, so a reported fault can only
// come from that file.
const std::string kChecker = std::string(STATION_SOURCE_DIR) + "/.ci/check-layers";

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// checker reads it. Empty text still creates the file, which the newroom case needs.
void put(const fs::path& root, const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
}

TEST(Layering, ThisTreeKeepsToIt) {
    std::string out;
    int rc = testing_support::run_command("python3 '" + kChecker + "' '" + STATION_SOURCE_DIR + "' 2>&1", out);
    EXPECT_EQ(rc, 0) << out;
}

TEST(Layering, WrongIncludesAreNamed) {
    // One tree per process: other runs of the suite may share the temporary folder.
    const fs::path root = fs::path(::testing::TempDir()) / ("layering_tree_" + std::to_string(getpid()));
    // Process numbers come round again, so a tree left by an aborted run is cleared first.
    fs::remove_all(root);
    put(root, "src/platform/uart.h", "#pragma once\n");
    put(root, "src/platform/linux/tty.h", "#pragma once\n#include \"platform/uart.h\"\n");
    put(root, "src/platform/terminal/terminal.cpp", "#include <ncursesw/curses.h>\n");
    put(root, "src/station/station.h", "#pragma once\n#include \"platform/uart.h\"\n");
    put(root, "src/builds/builds.h", "#pragma once\n#include \"platform/linux/tty.h\"\n");
    put(root, "tools/view/main.cpp", "#include \"builds/builds.h\"\n#include \"station/station.h\"\n");
    std::string out;
    int rc = testing_support::run_command("python3 '" + kChecker + "' '" + root.string() + "' 2>&1", out);
    // Fatal, because without a passing tree to start from, a status of 1 below would say nothing
    // about the added file.
    ASSERT_EQ(rc, 0) << "a tree that keeps to the layers passes\n" << out;

    struct Case { const char* file; const char* text; const char* message; } const cases[] = {
        {"src/bench/jig.cpp", "#include <cstdio>\n\n#include \"platform/linux/tty.h\"\n",
         "src/bench/jig.cpp:3: includes \"platform/linux/tty.h\" (linux backend)"},
        {"src/station/video.cpp", "#include \"builds/builds.h\"\n", "src/station/video.cpp:1: includes \"builds/builds.h\" (builds)"},
        {"src/platform/clock.h", "#include \"station/station.h\"\n",
         "src/platform/clock.h:1: includes \"station/station.h\" (station modules)"},
        {"src/viewer/x.cpp", "#include <curses.h>\n", "src/viewer/x.cpp:1: includes <curses.h>"},
        {"src/station/record.cpp", "#include <sqlite3.h>\n", "src/station/record.cpp:1: includes <sqlite3.h>"},
        {"tools/view/report.cpp", "#include <sqlite3.h>\n", "tools/view/report.cpp:1: includes <sqlite3.h>"},
        {"tools/view/screen.cpp", "#include \"platform/terminal/terminal.cpp\"\n", "(terminal backend)"},
        {"src/newroom/a.cpp", "", "src/newroom/a.cpp: belongs to no layer"},
        {"src/link/a.cpp", "#include \"link/missing.h\"\n", "src/link/a.cpp:1: includes \"link/missing.h\", which is not in the tree"},
    };
    for (const Case& c : cases) {
        put(root, c.file, c.text);
        rc = testing_support::run_command("python3 '" + kChecker + "' '" + root.string() + "' 2>&1", out);
        EXPECT_EQ(rc, 1) << c.file;
        // Python also exits with 1 on an uncaught exception, so the text is what ties the status
        // to this include.
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // The next case must start from the passing tree again.
        fs::remove(root / c.file);
    }
    fs::remove_all(root);
}

}  // namespace
