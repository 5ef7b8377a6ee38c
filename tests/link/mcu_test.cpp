// The MCU protocol against the bench MCU: write frames with their confirmations, the
// capabilities read, the read-back check with its messages, and the parsers' bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/mcu.h"
#include "bench_station.h"
#include "link/mcu.h"
#include "link/mcu2.h"
#include "link/pciic.h"

using linktest::BenchStation;
using linktest::make_edid;

namespace {

void set_start(station::Station& s, int start) {
    for (int k = 0; k < 16; ++k) s.Startaddr[k] = start + 8 * k;
}

// A station with an EDID to write (seed 3) and the model's MCU address 0x40.
struct McuBench : BenchStation {
    explicit McuBench(const std::string& settings = "", const station::Build& build = station::kStamperBuild)
        : BenchStation(build, settings) {
        make_edid(s->data, 128, 3);
        set_start(*s, 0x40);
        s->McuSave_FG = 0xA0;
    }
    bench::Mcu& mcu() { return b->mcu(); }
    // The MCU's copy as the file has it.
    void give_mcu_the_file() {
        std::vector<uint8_t> v(128);
        for (int i = 0; i < 128; ++i) v[i] = uint8_t(s->data[i]);
        mcu().load(v);
    }
    std::string at(int row0, int col0, size_t n) const { return row(row0).substr(col0, n); }
};

TEST(SaveEdidToMcu, StoresEveryChunkAtTheModelsAddresses) {
    for (const station::Build* build : {&station::kStamperBuild, &station::kStamp440Build, &station::kQcStampBuild}) {
        SCOPED_TRACE(build->name);
        McuBench b("", *build);
        auto& s = *b.s;
        EXPECT_EQ(station::SaveEDIDtoMCU(s), 1);
        EXPECT_EQ(b.at(9, 20, 33), "Write EDID to MCU...  Wait... !!!");
        const auto& mem = b.mcu().memory();
        for (int i = 0; i < 128; ++i) ASSERT_EQ(mem[0x40 + i], s.data[i]) << "byte " << i;
        EXPECT_EQ(mem[0x3F], 0xFF);
        EXPECT_EQ(mem[0xC0], 0xFF);
        EXPECT_EQ(b.mcu().frames_stored(), 8u);
        EXPECT_EQ(b.mcu().replies_sent(), 8u);
        EXPECT_EQ(b.mcu().copy_start(), 0x40);
        EXPECT_EQ(station::ReadMcuDataN_Check(s), 1);
        EXPECT_EQ(b.at(9, 20, 34), "Read EDID to MCU...   Wait.... !!!");
    }
}

// A confirmation as the MCU sends it: r0, r1, 0x80 + L, the payload, the check byte.
std::vector<unsigned char> reply(int r0, int r1, std::vector<unsigned char> payload) {
    std::vector<unsigned char> r = {uint8_t(r0), uint8_t(r1), uint8_t(0x80 + payload.size())};
    for (unsigned char c : payload) r.push_back(c);
    unsigned char x = 0;
    for (unsigned char c : r) x ^= c;
    r.push_back(x);
    return r;
}

TEST(McuReplyAccepted, TheRuleOfTheConfirmation) {
    struct Case {
        const char* what;
        std::vector<unsigned char> r;
        int received;  // -1: all of r
        bool accepted;
    } cases[] = {
        {"to the station, naming the chunk", reply(0x50, 0x6E, {0x69, 0x40}), -1, true},
        {"to the station, naming another chunk", reply(0x50, 0x6E, {0x69, 0x30}), -1, true},
        {"to the station, any payload", reply(0x50, 0x6E, {1, 2, 3, 4, 5}), -1, true},
        {"to the station, no payload", reply(0x50, 0x6E, {}), -1, true},
        {"r1 zero", reply(0x50, 0x00, {0x69, 0x40}), -1, false},
        {"r0 1, naming another chunk", reply(0x01, 0x6E, {0x69, 0x30}), -1, false},
        {"r0 0, naming the chunk", reply(0x00, 0x6E, {0x69, 0x40}), -1, false},
        {"r0 0, naming another chunk", reply(0x00, 0x6E, {0x69, 0x30}), -1, true},
        {"check byte not received", reply(0x50, 0x6E, {0x69, 0x40}), 5, false},
        {"nothing received", {}, 0, false},
        {"length byte past the 25 bytes", reply(0x50, 0x6E, std::vector<unsigned char>(26, 0x40)), 25, false},
        {"length byte below 0x80", {0x50, 0x6E, 0x02, 0x40, 0x00}, -1, false},
    };
    for (auto& c : cases) {
        int n = c.received < 0 ? int(c.r.size()) : c.received;
        unsigned char buf[25] = {};
        std::copy_n(c.r.begin(), std::min<size_t>(25, c.r.size()), buf);
        EXPECT_EQ(station::Mcu_Reply_Accepted(buf, n, 0x40), c.accepted) << c.what;
        if (c.accepted) {
            buf[n - 1] ^= 0x10;  // the same frame with a wrong check byte
            EXPECT_FALSE(station::Mcu_Reply_Accepted(buf, n, 0x40)) << c.what << ", wrong check byte";
        }
    }
}

TEST(SaveEdidToMcu, RefusedBytesAndRepliesAndTheirCountersOverTheTransfer) {
    struct Case {
        const char* fault;
        int result;
        const char* retry;  // the retry line at (21, 11), "" none
    } cases[] = {
        {"none", 1, ""},
        // Counted faults hit the first try of each of the next N chunks: the counters run
        // over the whole transfer, so spread refusals add up as one chunk's would.
        {"nackdata:1", 1, ""},
        {"nackdata:3", 1, ""},
        {"nackdata:4", -6, ""},
        {"noreply:2", 1, "Retry(2)...  Wait...     "},
        {"noreply:3", -8, "Retry(2)...  Wait...     "},
        {"badcheck:1", 1, "Retry(1)...  Wait...     "},
        {"badcheck", -8, "Retry(2)...  Wait...     "},
        {"longreply:1", 1, "Retry(1)...  Wait...     "},
        {"wrongchunk", 1, ""},
        {"absent", -1, ""},
        {"nackaddr:1", 1, ""},  // a refused 0x6E is sent once more
        {"nackaddr:2", -1, ""},
        {"nackbyte:1", -2, ""},
        {"nackbyte:2", -3, ""},
        {"nackbyte:3", -4, ""},
        {"nackbyte:4", -5, ""},
        {"nackbyte:12", -6, ""},
        {"nackbyte:21", -7, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        McuBench b(std::string("mcufault=") + c.fault);
        EXPECT_EQ(station::SaveEDIDtoMCU(*b.s), c.result);
        EXPECT_EQ(b.at(10, 20, 25), *c.retry ? c.retry : std::string(25, ' '));
        if (c.result != 1) continue;
        const auto& mem = b.mcu().memory();
        for (int i = 0; i < 128; ++i) ASSERT_EQ(mem[0x40 + i], b.s->data[i]) << "byte " << i;
    }
}

// A refused EDID data byte sends its chunk again; the fourth refusal of the transfer ends it
// with -6, in every build that writes 128-byte copies.
TEST(SaveEdidToMcu, TheFourthRefusedDataByteOfTheTransferEndsIt) {
    struct Case {
        int refusals;
        int result;
    } const cases[] = {{1, 1}, {3, 1}, {4, -6}, {5, -6}};
    for (const station::Build* build : {&station::kStamperBuild, &station::kStamp440Build, &station::kQcStampBuild}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(build->name) + " nackdata:" + std::to_string(c.refusals));
            McuBench b("mcufault=nackdata:" + std::to_string(c.refusals), *build);
            EXPECT_EQ(station::SaveEDIDtoMCU(*b.s), c.result);
            EXPECT_EQ(b.mcu().replies_sent(), c.result == 1 ? 8u : 3u);
        }
    }
}

// The EDID 2.0 build's transfer of 32 frames: a chunk is tried again after each of the first two
// refused replies of the transfer; the third refused reply ends it with -8. A refused data byte
// ends it at once.
TEST(SaveEdidToMcu, EdidTwoBuildEndsAtTheThirdRefusedReply) {
    struct Case {
        const char* fault;
        int result;
        const char* retry;  // the retry text at (40, 11), "" none (the write message's end shows there)
    } cases[] = {
        {"none", 1, ""},
        {"noreply:1", 1, "Retry(1)...  Wait...     "},
        {"noreply:2", 1, "Retry(2)...  Wait...     "},
        {"noreply:3", -8, "Retry(2)...  Wait...     "},
        {"badcheck:2", 1, "Retry(2)...  Wait...     "},
        {"badcheck", -8, "Retry(2)...  Wait...     "},
        {"nackdata:1", -6, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        McuBench b(std::string("mcufault=") + c.fault, station::kStamper2Build);
        make_edid(b.s->data, 256, 5);
        EXPECT_EQ(station::SaveEDIDtoMCU_edid2(*b.s), c.result);
        EXPECT_EQ(b.at(10, 20, 19), "Write EDID to MCU..");
        EXPECT_EQ(b.at(10, 39, 25), *c.retry ? c.retry : ".  Wait... !!!           ");
        if (c.result != 1) continue;
        const std::vector<uint8_t> copy = b.mcu().edid_copy();
        ASSERT_EQ(copy.size(), 256u);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(copy[i], b.s->data[i]) << "byte " << i;
    }
}

TEST(SaveEdidToMcu, ZelStartAddressRuleReachesTheMcu) {
    // The ZEL rule gives block addresses from 0x00 for a record at 0x80: the frames go there.
    McuBench b;
    set_start(*b.s, 0x00);
    EXPECT_EQ(station::SaveEDIDtoMCU(*b.s), 1);
    EXPECT_EQ(b.mcu().copy_start(), 0x00);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(b.mcu().memory()[i], b.s->data[i]) << "byte " << i;
    EXPECT_EQ(b.mcu().memory()[0x80], 0xFF);
}

std::vector<int> offsets_for(size_t length) {
    std::vector<int> v;
    for (size_t off = 0; off < length; off += bench::Mcu::kFragment) v.push_back(int(off));
    v.push_back(int(length));  // the request that gets the empty fragment
    return v;
}

TEST(ReadMcuEdid, OffsetsAreTheBytesCollectedAndTheEmptyFragmentEndsTheString) {
    McuBench b("mcucodes=D63117");
    b.give_mcu_the_file();
    auto& s = *b.s;
    EXPECT_EQ(station::ReadMcuEdid(s), 1);
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(s.data1[i], s.data[i]) << "byte " << i;
        ASSERT_EQ(s.tmp_data[i], s.data[i]) << "byte " << i;
    }
    const size_t length = b.mcu().capabilities().size();
    EXPECT_EQ(b.mcu().request_offsets(), offsets_for(length));
    EXPECT_EQ(s.VcpStore_count, int(length));
}

TEST(ReadMcuEdid, ProductCodeListBeforeTheHeaderIsTakenAndFailsTheReadBack) {
    McuBench b("mcufault=listfirst,mcucodes=D63117/D63217");
    b.give_mcu_the_file();
    auto& s = *b.s;
    EXPECT_EQ(station::ReadMcuEdid(s), 1);
    // 23 bytes are taken: the two entries and what follows them in the string; the rest of
    // the block stays cleared.
    const int list[10] = {0x00, 0xDD, 0xC0, 0x02, 0xD6, 0x31, 0x17, 0xD6, 0x32, 0x17};
    const std::vector<uint8_t> text = b.mcu().capabilities();
    const size_t at = size_t(std::search(text.begin(), text.end(), list, list + 4) - text.begin());
    ASSERT_LT(at + 23, text.size());
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(s.data1[i], i < 10 ? list[i] : i < 23 ? text[at + i] : 0) << "byte " << i;

    EXPECT_EQ(station::ReadMcuDataN_Check(s), -3);
    EXPECT_NE(b.screen_text().find("HEADER ERROR"), std::string::npos) << b.screen_text();
    EXPECT_EQ(b.at(2, 20, 38), "   The Result checked MCU EDID..!!!   ");
    EXPECT_EQ(b.at(23, 40, 39), " Push start button or Enter key .......");
}

TEST(ReadMcuEdid, ResultsOfTheCapabilitiesRead) {
    struct Case {
        const char* settings;
        int result;
    } cases[] = {
        {"mcufault=capcheck:5", 1},  // five wrong check bytes in a row are retried
        {"mcufault=capcheck:6", -3},
        {"mcufault=nackaddr:1", 1},  // a refused 0x6E is sent once more
        {"mcufault=nackaddr:2", -1},
        {"mcufault=absent", -1},
        {"mcucodes=none", -4},       // a blank copy and no list: nothing recognisable
    };
    for (const auto& c : cases) {
        McuBench b(c.settings);
        if (std::string(c.settings) != "mcucodes=none") b.give_mcu_the_file();
        EXPECT_EQ(station::ReadMcuEdid(*b.s), c.result) << c.settings;
    }
}

// A request the MCU takes but never answers (its read address refused) is -2, a request it
// refuses -1; the bench MCU answers every request it takes, so the two sides are stubbed here.
TEST(ReadMcuEdid, RequestRefusedIsMinusOneReplyRefusedIsMinusTwo) {
    McuBench b("");
    auto sent = [](station::Station&, int, int) { return 1; };
    auto refused = [](station::Station&, int, int) { return -1; };
    auto no_reply = [](station::Station&) { return -1; };
    EXPECT_EQ(station::Collect_Vcp_String(*b.s, sent, no_reply, true), -2);
    EXPECT_EQ(station::Collect_Vcp_String(*b.s, refused, no_reply, true), -1);
}

TEST(ReadMcuDataNCheck, MessagesOfACopyThatCannotBeRead) {
    struct Case {
        const char* settings;
        int result;
        size_t requests;     // six reads of six tries each when every fragment is wrong
        const char* error;   // at (47, 23)
    } cases[] = {
        {"mcufault=capcheck", -4, 36, " ERROR : No Receive data. "},
        {"mcufault=absent", -4, 0, " Error No = -1            "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        McuBench b(c.settings);
        b.give_mcu_the_file();
        EXPECT_EQ(station::ReadMcuDataN_Check(*b.s), c.result);
        EXPECT_EQ(b.mcu().request_offsets().size(), c.requests);
        EXPECT_NE(b.screen_text().find(" ....!!!    Read error from MCU    ...!!!      "), std::string::npos)
            << b.screen_text();
        EXPECT_EQ(b.at(22, 46, 26), c.error);
        EXPECT_EQ(b.at(23, 40, 39), " Push start button or Enter key .......");
    }
    // A read that fails once and then passes shows its retry and verifies.
    McuBench b("mcufault=capcheck:7");
    b.give_mcu_the_file();
    EXPECT_EQ(station::ReadMcuDataN_Check(*b.s), 1);
    EXPECT_EQ(b.at(10, 20, 31), " Retry(1) :  Error No(-3)   !!!");
}

TEST(ReadMcuDataNCheck, ACopyOtherThanTheFileFailsAndQcGetsItsExpectedBytesBack) {
    McuBench b;
    auto& s = *b.s;
    s.work_method = 3;
    b.give_mcu_the_file();
    // The QC adaptation changed the expected serial number; data3 keeps the file's bytes.
    std::memcpy(s.data3, s.data, sizeof s.data3);
    s.data[12] = int16_t(s.data[12] ^ 0x01);
    EXPECT_EQ(station::ReadMcuDataN_Check(s), -3);
    EXPECT_NE(b.screen_text().find("SERIAL NO  ERROR"), std::string::npos) << b.screen_text();
    EXPECT_EQ(b.at(2, 20, 38), "   The Result checked MCU EDID..!!!   ");
    EXPECT_EQ(s.data[12], s.data3[12]) << "the expected bytes restored";
}

TEST(VcpReplyLength, LengthsOutsideTheRepliesBytesAreRefused) {
    auto with_check = [](std::vector<unsigned char> b) {
        unsigned char x = 0x50;
        for (unsigned char c : b) x ^= c;
        b.push_back(x);
        b.resize(25, 0);
        return b;
    };
    std::vector<unsigned char> fragment = {0x6E, 0x80 + 3 + 19, 0xE3, 0x00, 0x10};
    fragment.resize(5 + 19, 0x41);
    EXPECT_EQ(station::Vcp_Reply_Length(with_check(fragment).data()), 19);
    EXPECT_EQ(station::Vcp_Reply_Length(with_check({0x6E, 0x83, 0xE3, 0x00, 0xD0}).data()), 0);
    // One byte more would put the check byte past the 25 read.
    std::vector<unsigned char> too_long = {0x6E, 0x80 + 3 + 20, 0xE3, 0, 0};
    too_long.resize(25, 0x41);
    EXPECT_EQ(station::Vcp_Reply_Length(too_long.data()), -1);
    EXPECT_EQ(station::Vcp_Reply_Length(with_check({0x6E, 0x80}).data()), -1) << "the null message has no offset";
    EXPECT_EQ(station::Vcp_Reply_Length(with_check({0x6E, 0x03, 0xE3, 0, 0}).data()), -1);
    auto wrong = with_check({0x6E, 0x84, 0xE3, 0, 0, 0x41});
    wrong[6] ^= 1;
    EXPECT_EQ(station::Vcp_Reply_Length(wrong.data()), -1);
}

TEST(VcpStore, AStringLongerThanTheStoreAndFindsNearItsEnd) {
    McuBench b;
    auto& s = *b.s;
    // Appending stops at the store's 500 bytes.
    s.VcpStore_count = 490;
    std::memset(s.Buff, 0x41, sizeof s.Buff);
    EXPECT_EQ(station::Vcp_Append(s, 16), 10);
    EXPECT_EQ(s.VcpStore_count, 500);
    EXPECT_EQ(station::Vcp_Append(s, 16), 0);

    // A header 40 bytes before the end of a full store: those 40 bytes, then zeros.
    std::memset(s.VcpStore, 0x20, sizeof s.VcpStore);
    const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(s.VcpStore + 460, header, 8);
    s.VcpStore_count = 500;
    for (auto& v : s.data1) v = 0x55;
    EXPECT_EQ(station::Find_Mcu_Data(s), 1);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(s.data1[i], i < 8 ? header[i] : i < 40 ? 0x20 : 0) << i;

    // A list in the last four bytes collected: its entries read as zeros.
    std::memset(s.VcpStore, 0x20, sizeof s.VcpStore);
    const unsigned char list[4] = {0x00, 0xDD, 0xC0, 0x03};
    std::memcpy(s.VcpStore + 96, list, 4);
    s.VcpStore_count = 100;
    EXPECT_EQ(station::Find_Mcu_Data(s), 1);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(s.data1[i], i < 4 ? list[i] : 0) << i;

    // Counts outside 1 to 6 are no list.
    for (int count : {0, 7}) {
        s.VcpStore[99] = uint8_t(count);
        EXPECT_EQ(station::Find_Mcu_Data(s), -4) << count;
    }
}

// The board with the station losing the processor: a sleep before its receiver starts, and
// one in the middle of the reply (at the 20th falling clock it sees).
class AwayPort final : public platform::ParallelPort {
public:
    explicit AwayPort(platform::ParallelPort& real) : real_(real) {}
    void write_data(uint8_t v) override { real_.write_data(v); }
    void write_control(uint8_t v) override { real_.write_control(v); }
    uint8_t bios_init() override { return real_.bios_init(); }
    uint8_t read_status() override {
        const uint8_t st = real_.read_status();
        const bool scl = st & 0x08;
        if (armed && was_high_ && !scl && ++falls_ == 20) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        was_high_ = scl;
        return st;
    }
    bool armed = false;

private:
    platform::ParallelPort& real_;
    bool was_high_ = true;
    int falls_ = 0;
};

TEST(SlaveReceive, RealClockReplyOutlivesTheStationBeingAway) {
    platform::RealClock clock;
    std::string error;
    auto b = bench::Bench::create("", clock, error);
    ASSERT_TRUE(b) << error;
    AwayPort port(b->lpt());
    linktest::AnyKey keys;
    platform::NoMouse mouse;
    platform::FixedVideoBios video;
    platform::Machine m;
    m.plug(clock, keys, mouse, video, port, b->com1(), b->com2());
    station::Station s(m, station::kStamperBuild);
    s.T = 1;
    make_edid(s.data, 128, 3);
    ASSERT_EQ(station::Send_Mcu_Frame(s, 0x40, s.data, 16, true), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // away before the receiver
    port.armed = true;                                          // and in the middle of the reply
    station::Slave_Receive(s);
    ASSERT_EQ(s.cBuff_count, 6);
    EXPECT_TRUE(station::Mcu_Reply_Accepted(s.cBuff, s.cBuff_count, 0x40));
}

TEST(BenchMcuMaster, LosesTheBusToADeviceHoldingSdaLowUnderItsOne) {
    McuBench b;
    auto& s = *b.s;
    ASSERT_EQ(station::Send_Mcu_Frame(s, 0x40, s.data, 16, true), 1);
    s.m.lpt->write_data(0x77);
    // The MCU's start: SDA falls while the clock is high.
    for (int i = 0; i < 1000 && (s.m.lpt->read_status() & 0x80); ++i) {
    }
    ASSERT_TRUE(b.b->mcu().driving());
    s.m.lpt->write_data(0xF7);  // SDA held low under the 1 that 0x50 has in its second bit
    station::Delay(s, 30);      // some 110 us, a fifth of the reply
    s.m.lpt->read_status();
    EXPECT_FALSE(b.b->mcu().driving());
    EXPECT_EQ(b.b->mcu().replies_sent(), 0u);
    s.m.lpt->write_data(0x77);
    EXPECT_EQ(s.m.lpt->read_status() & 0x88, 0x88) << "both lines released";
}

}  // namespace
