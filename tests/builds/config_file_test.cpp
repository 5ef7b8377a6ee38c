// The configuration file: what it sets, what the command line keeps, where --show-config says
// each value came from, and the files it refuses with the file, line and key named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builds/config_file.h"
#include "support/test_machine.h"

using testing_support::ScratchDir;

namespace {

// The platform options of a command line, then the configuration over them.
struct Configured {
    station::PlatformOptions o;
    station::Configuration c;
    std::string error;
    bool ok = false;

    // With no default files passed, just the file named by --config can be read, so a
    // configuration on the PC that runs the tests does not change the results.
    Configured(std::vector<const char*> args, const std::vector<std::string>& default_files = {}) {
        // parse_platform takes an argument list in the form of argv, with the program's name
        // first.
        args.insert(args.begin(), "stamper");
        // The parser's messages go to a temporary file, which is deleted when closed, so they do
        // not clutter the test's output.
        std::FILE* err = std::tmpfile();
        // The command line itself has to be accepted; what a test then finds in ok and error comes
        // from the configuration step. Parsing goes first because apply_configuration needs to
        // know which values were given there and must be kept.
        EXPECT_EQ(station::parse_platform(static_cast<int>(args.size()), args.data(), o, "stamper", err), 0);
        std::fclose(err);
        ok = station::apply_configuration(o, default_files, c, error);
    }
    std::string origin(const std::string& key) const {
        for (const auto& s : c.settings)
            if (s.key == key) return s.origin;
        // A text no test expects, so a key missing from the list shows up by this name in the
        // failure message.
        return "(no such setting)";
    }
};

TEST(ConfigFile, SetsWhatTheCommandLineDidNotGiveAndTellsWhereEachCameFrom) {
    ScratchDir d("config");
    const std::string f = d.file("station.conf",
                                 "# line 3, station 2\n"
                                 "lpt = \"/dev/parport1\"\n"
                                 "com1 = \"/dev/ttyUSB0\"\n"
                                 "com2 = \"none\"\n"
                                 "record = \"/var/lib/edid-station/line3.db\"\n"
                                 "station = \"L3-S2\"\n"
                                 "models = \"/etc/edid-station/models.toml\"\n");
    // com1 is given in both places, which is the one conflict in this test; the other keys are in
    // the file alone.
    Configured r({"--config", f.c_str(), "--com1", "/dev/ttyS3", "W"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.o.lpt, "/dev/parport1");
    EXPECT_EQ(r.o.com1, "/dev/ttyS3") << "the command line wins";
    EXPECT_EQ(r.o.com2, "none");
    EXPECT_EQ(r.o.record, "/var/lib/edid-station/line3.db");
    EXPECT_EQ(r.o.models, "/etc/edid-station/models.toml");
    EXPECT_EQ(r.c.station, "L3-S2");
    EXPECT_EQ(r.o.bus, "") << "left at its default";
    EXPECT_EQ(r.origin("lpt"), f + ":2");
    // A value that lost is still reported: the origin names the command line and also the file's
    // line that it overrode, so an operator can see why an edit to the file has no effect.
    EXPECT_EQ(r.origin("com1"), "command line (over " + f + ":3)");
    EXPECT_EQ(r.origin("station"), f + ":6");
    EXPECT_EQ(r.origin("bus"), "default");
    const std::string shown = station::show_configuration(r.c);
    EXPECT_NE(shown.find("configuration file " + f + " (read)\n"), std::string::npos) << shown;
    // com2 was set to the word none, which is a value like another. A device that was left unset
    // is shown as (none), in brackets, as ddc is below.
    EXPECT_NE(shown.find("com2     none"), std::string::npos) << shown;
    EXPECT_NE(shown.find("ddc      (none)                             default\n"), std::string::npos) << shown;
}

TEST(ConfigFile, TheUsersFileWinsOverThePcsAndAbsentDefaultFilesArePassedOver) {
    ScratchDir d("config");
    const std::string pc = d.file("pc.conf", "lpt = \"/dev/parport1\"\ncom2 = \"/dev/ttyS4\"\n");
    const std::string user = d.file("user.conf", "\ncom2 = \"/dev/ttyUSB1\"\n");
    const std::string absent = d.file("none.conf");
    // The list runs from weakest to strongest: a later file overrides an earlier one key by key.
    // lpt is missing from the user's file, so the PC's value for it stays.
    Configured r({"W"}, {pc, absent, user});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.o.lpt, "/dev/parport1");
    EXPECT_EQ(r.o.com2, "/dev/ttyUSB1");
    EXPECT_EQ(r.origin("com2"), user + ":2");
    // The absent file keeps its place in the list and is marked as such, though it set nothing.
    ASSERT_EQ(r.c.files.size(), 3u);
    EXPECT_EQ(r.c.files[1], absent + " (absent)");
    // --config names the one file to read: the default ones are not looked at.
    const std::string only = d.file("only.conf", "com1 = \"none\"\n");
    Configured c({"--config", only.c_str()}, {pc, user});
    ASSERT_TRUE(c.ok) << c.error;
    // The built-in defaults for lpt and com2, although pc.conf sets both and user.conf sets com2:
    // a value from either file here would mean that the default files were read after all.
    EXPECT_EQ(c.o.lpt, "/dev/parport0");
    EXPECT_EQ(c.o.com2, "/dev/ttyS1");
    EXPECT_EQ(c.o.com1, "none");
}

TEST(ConfigFile, TheLinePcsDevicesAndRecordAreNotUsedAgainstTheBench) {
    ScratchDir d("config");
    const std::string f = d.file("s.conf", "com1 = \"/dev/ttyUSB0\"\nrecord = \"/var/lib/edid-station/line3.db\"\n"
                                           "models = \"/etc/edid-station/models.toml\"\nstation = \"L3-S2\"\n");
    // With --sim, com1 and record from the file are passed over, while models and station are
    // taken. The origins say so, with the line that was not used.
    Configured r({"--config", f.c_str(), "--sim"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.o.com1, "/dev/ttyS0");
    EXPECT_FALSE(r.o.com1_given) << "the bench's jig stays";
    EXPECT_EQ(r.origin("com1"), "default (" + f + ":1 not used with --sim)");
    EXPECT_EQ(r.o.record, "station.db") << "no bench cycle goes into the production record";
    EXPECT_EQ(r.origin("record"), "default (" + f + ":2 not used with --sim)");
    // The model file and the name are the station's, on the bench too (a new model is tried there).
    EXPECT_EQ(r.o.models, "/etc/edid-station/models.toml");
    EXPECT_EQ(r.o.station, "L3-S2");
    // The rule is for values from the file: a record named on the command line is used with --sim
    // too.
    Configured given({"--config", f.c_str(), "--sim", "--record", "/tmp/b.db"});
    EXPECT_EQ(given.o.record, "/tmp/b.db");
}

TEST(ConfigFile, RefusesBadContentNamingTheFileTheLineAndTheKey) {
    struct Case {
        const char* what;
        const char* text;
        // Compared as a prefix, so an entry may stop early. Those that end after the line number,
        // such as "2: " for the key given twice, fix the line and leave the wording open.
        const char* error;  // after "FILE:"
    } const cases[] = {
        {"unknown key", "lpt = \"/dev/parport0\"\n\ncom3 = \"/dev/ttyS2\"\n", "3: com3: unknown key"},
        {"a number for a path", "com1 = 1\n", "1: com1: a text value is needed"},
        {"a table for a path", "[lpt]\nport = 0\n", "1: lpt: a text value is needed"},
        {"a relative path", "\nrecord = \"line3.db\"\n", "2: record: \"line3.db\": a relative path"},
        {"an empty device", "bus = \"\"\n", "1: bus: \"\": empty"},
        {"not a device", "lpt = \"/home/op/parport0\"\n", "1: lpt: \"/home/op/parport0\": not a device"},
        {"a control character in the name", "station = \"L3\\tS2\"\n", "1: station: \"L3\tS2\": holds a control character"},
        {"a key given twice", "com1 = \"none\"\ncom1 = \"none\"\n", "2: "},
        {"not TOML", "com1 = /dev/ttyS0\n", "1: "},
        {"the first fault in the file comes first", "zz = 1\nlpt = 2\n", "1: zz: unknown key"},
        // Refused before the parser sees it (its 3.3 release reaches undefined behaviour on
        // some such characters), in a comment and in quotes too.
        {"a letter outside ASCII", "lpt = \"/dev/parport0\"\n\nstation = \"Süd\"\n",
         "3: a character outside ASCII (the file is plain ASCII text)"},
        {"a letter outside ASCII in a comment", "# Küche\n", "1: a character outside ASCII"},
    };
    ScratchDir d("config");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is written anew for each case, so the expected text always starts with the
        // same path.
        const std::string f = d.file("bad.conf", c.text);
        Configured r({"--config", f.c_str(), "W"});
        EXPECT_FALSE(r.ok);
        // rfind(x, 0) == 0 means "starts with x": the search may match at index 0 alone.
        EXPECT_EQ(r.error.rfind(f + ":" + c.error, 0), 0u) << r.error;
    }
    // A file the user names has to exist, unlike an absent default file, which is passed over. The
    // message has no line number, as there was no content to read.
    Configured missing({"--config", "/nonexistent/station.conf"});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "/nonexistent/station.conf: cannot be opened (--config names the configuration file to read)");
}

TEST(ConfigFile, ProgramsShowTheConfigurationAndStopOnABadFileBeforeOpeningAnything) {
    ScratchDir d("config");
    const std::string f = d.file("s.conf", "com2 = \"/dev/ttyS7\"\nstation = \"L3-S2\"\n");
    for (const char* prog : {"stamper", "stamp440", "qcstamp", "stamper2"}) {
        SCOPED_TRACE(prog);
        std::string out;
        EXPECT_EQ(testing_support::run_command(testing_support::program_path(prog) + " --config " + f +
                                                   " --show-config --lpt /dev/parport3 2>&1",
                                               out),
                  0)
            << out;
        // The padding is part of the expected text: a change to the column widths of --show-config
        // breaks these lines.
        EXPECT_NE(out.find("lpt      /dev/parport3                      command line\n"), std::string::npos) << out;
        EXPECT_NE(out.find("com2     /dev/ttyS7                         " + f + ":1\n"), std::string::npos) << out;
        EXPECT_NE(out.find("station  L3-S2"), std::string::npos) << out;
    }
    const std::string bad = d.file("bad.conf", "com1 = \"/dev/ttyS0\"\nlpt = \"parport0\"\n");
    std::string out;
    EXPECT_EQ(testing_support::run_command(testing_support::program_path("stamper") + " --config " + bad +
                                               " --record " + d.file("r.db") + " W 2>&1",
                                           out),
              1);
    // The whole output is compared, not searched: the message has to be the one thing printed,
    // with nothing from a device or a record around it.
    EXPECT_EQ(out, "stamper: configuration: " + bad + ":2: lpt: \"parport0\": a relative path would depend on the "
                                                   "folder the station is started in; give the whole path\n");
}

}  // namespace
