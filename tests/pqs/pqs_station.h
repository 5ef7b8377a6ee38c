#pragma once
// The jig station with the bench's PQS host on COM2 in place of the quiet line, set up as the
// start-up leaves the lines, with a model whose PQS labels are in use.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bench/jig.h"
#include "bench/log.h"
#include "bench/pqs_line.h"
#include "builds/builds.h"
#include "jig_station.h"
#include "pqs/pqs.h"
#include "pqs/serial.h"
#include "serial_no/buyer_table.h"
#include "station/station.h"

namespace station_test {

struct HostStation : JigStation {
    explicit HostStation(const station::Build& build = station::kStamperBuild) : JigStation(build), line(clock, &log) {
        m.com2 = &line;
        station::Initial_Serial_Port(*s, 0);
        station::Initial_Serial_Port(*s, 1);
        station::Write_MCR(*s, 1, 1);
        s->Use_PQS_Count = 1;
        s->flag_SN = 1;
        buyer(station::Buyer::BRON);
        std::tm t{};
        t.tm_year = 98, t.tm_mon = 2, t.tm_mday = 3, t.tm_wday = 2, t.tm_hour = 10, t.tm_min = 5, t.tm_sec = 9;
        clock.fix_local_time(t);
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        log.open(std::string(STATION_BINARY_DIR) + "/pqs_test_" + name + ".log");
        // Time passes before the first exchange: the poll the host sent at the set-up is
        // no longer waiting whole in the receiver.
        clock.delay_ms(100);
    }
    void buyer(station::Buyer b) { s->WhatModel = station::buyer_index(s->build.program, b); }
    station::Buyer buyer() const { return station::buyer_of(s->build.program, s->WhatModel); }
    // A host setting as the script verb gives it ("replies 0", "silent on", ...).
    void host(const std::string& verb) {
        std::string error;
        ASSERT_TRUE(line.host().verb(verb, error)) << error;
    }
    const std::vector<bench::StationFrame>& frames() { return line.host().frames(); }
    std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (const auto& f : frames()) t.push_back(f.text);
        return t;
    }

    bench::BenchPqsLine line;
};

}  // namespace station_test
