// The PQS frames, the receiver, one frame's exchange and the delivery of the ring, against a
// line of given bytes and against the bench's host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>

#include "data/param.h"
#include "pqs_station.h"

namespace {

using station_test::HostStation;

const std::vector<uint8_t> kFrame12345678 = {0x7E, 0x7E, 0x01, 0x18, 0x01, 0x33, 0x19, 0x00, 0x31, 0x32, 0x33, 0x34,
                                             0x35, 0x36, 0x37, 0x38, 0x3A, 0x39, 0x38, 0x30, 0x33, 0x30, 0x33, 0x33,
                                             0x3A, 0x31, 0x30, 0x30, 0x35, 0x30, 0x39, 0x23, 0x27, 0x7E};

std::tm at(int year, int mon, int mday, int hour, int min, int sec) {
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = mon - 1, t.tm_mday = mday, t.tm_hour = hour, t.tm_min = min, t.tm_sec = sec;
    std::tm copy = t;
    timegm(&copy);
    t.tm_wday = copy.tm_wday;
    return t;
}

TEST(DataFormatForPQS, FrameByteForByte) {
    uint8_t slot[48];
    std::memset(slot, 0xAA, sizeof slot);
    ASSERT_EQ(station::DataFormatForPQS(24, slot, "12345678", at(1998, 3, 3, 10, 5, 9)), 34);
    EXPECT_EQ(std::vector<uint8_t>(slot, slot + 34), kFrame12345678);
    for (int i = 34; i < 48; ++i) EXPECT_EQ(slot[i], 0) << i;

    ASSERT_EQ(station::DataFormatForPQS(24, slot, "12345678", at(2003, 3, 3, 10, 5, 9)), 34);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(slot) + 16, 15), ":0303032:100509");  // a Monday
}

TEST(DataFormatForPQS, TwentyOneCharactersFillTheSlotAndNoMore) {
    uint8_t slot[48];
    EXPECT_EQ(station::DataFormatForPQS(24, slot, std::string(21, 'A').c_str(), at(1998, 3, 3, 10, 5, 9)), 47);
    EXPECT_EQ(slot[46], 0x7E);
    EXPECT_EQ(slot[47], 0);
    std::memset(slot, 0xAA, sizeof slot);
    EXPECT_EQ(station::DataFormatForPQS(24, slot, std::string(22, 'A').c_str(), at(1998, 3, 3, 10, 5, 9)), 0);
    for (uint8_t b : slot) EXPECT_EQ(b, 0);
}

// The frame carries local standard time: in summer an hour less than the clock shows.
TEST(DataFormatForPQS, DaylightSavingTimeIsTakenOff) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    {
        HostStation b;
        std::time_t summer = 1751529909;  // 2025-07-03 08:05:09 UTC, 10:05:09 summer time
        std::tm local{};
        localtime_r(&summer, &local);
        ASSERT_GT(local.tm_isdst, 0);
        b.clock.fix_local_time(local);
        uint8_t slot[48];
        ASSERT_EQ(station::DataFormatForPQS(*b.s, 24, slot, "X"), 27);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(slot) + 9, 15), ":2507035:090509");
    }
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// A line whose far end has put the given bytes in the receiver; it records what the station
// sends and how it drives the modem lines.
class ByteLine final : public platform::Uart {
public:
    explicit ByteLine(platform::Clock& c) : clock_(c) {}
    uint16_t bios_init(uint8_t) override { return 0; }
    void write_data(uint8_t v) override {
        sent.push_back(v);
        sent_with_mcr.push_back(mcr_);
    }
    uint8_t read_data() override {
        if (rx.empty()) return 0;
        uint8_t b = rx.front();
        rx.pop_front();
        return b;
    }
    void write_mcr(uint8_t v) override {
        mcr_ = v;
        mcr_writes.push_back(v);
    }
    uint8_t read_mcr() override { return mcr_; }
    uint8_t read_lsr() override {
        clock_.spend_ns(1000);
        return uint8_t((rx.empty() ? 0 : platform::lsr::DataReady) | (stuck ? 0 : platform::lsr::ThrEmpty));
    }
    uint8_t read_msr() override { return 0; }
    void arrive(const std::vector<uint8_t>& b) { rx.insert(rx.end(), b.begin(), b.end()); }

    std::deque<uint8_t> rx;
    std::vector<uint8_t> sent, sent_with_mcr, mcr_writes;
    bool stuck = false;  // the transmitter never empties

private:
    platform::Clock& clock_;
    uint8_t mcr_ = 0;
};

struct LineStation : HostStation {
    LineStation() : bytes(clock) { m.com2 = &bytes; }
    ByteLine bytes;
};

std::vector<uint8_t> host_frame(std::vector<uint8_t> head, uint8_t id, uint8_t code) {
    head.insert(head.end(), {0x01, id, code, 0x7E});
    return head;
}

struct ReceiveCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
};

class RecvFromPQSTest : public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(RecvFromPQSTest, ReadsOneHostFrame) {
    LineStation b;
    b.bytes.arrive(GetParam().bytes);
    EXPECT_EQ(station::RecvFromPQS(*b.s, 24, b.s->ReceiveData), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RecvFromPQSTest,
    ::testing::Values(ReceiveCase{"Poll", host_frame({0x7E, 0x7E}, 24, 0x09), 9},
                      ReceiveCase{"Acknowledge", host_frame({0x7E, 0x7E}, 24, 0x06), 6},
                      ReceiveCase{"Reply", host_frame({0x7E, 0x7E}, 24, 0x62), 98},
                      ReceiveCase{"NoiseAndThreeStartMarks", host_frame({0x31, 0x00, 0xFF, 0x7E, 0x7E, 0x7E}, 24, 0x09), 9},
                      ReceiveCase{"OneStartMarkShiftsTheOffsets", host_frame({0x7E}, 24, 0x09), -7},
                      ReceiveCase{"AnotherStation", host_frame({0x7E, 0x7E}, 25, 0x09), -7},
                      ReceiveCase{"AnotherCode", host_frame({0x7E, 0x7E}, 24, 0x33), -7},
                      ReceiveCase{"Nothing", {}, -7},
                      ReceiveCase{"NoiseOnly", std::vector<uint8_t>(124, 0x55), -7},
                      ReceiveCase{"MoreThan124Bytes", std::vector<uint8_t>(125, 0x55), -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecvFromPQS, WindowEndsAfterTheQuietTime) {
    LineStation b;
    const uint64_t t0 = b.now_ms();
    EXPECT_EQ(station::RecvFromPQS(*b.s, 24, b.s->ReceiveData), -7);
    const uint64_t took = b.now_ms() - t0;
    EXPECT_GE(took, station::kPqsWindowMs);
    EXPECT_LE(took, station::kPqsWindowMs + 2);
    static_assert(station::kPqsWindowMs * 1000 > 1042, "longer than one character at 9600 baud");
}

// A frame with a zero byte early on, then a quiet window: nothing of it may answer for the
// quiet window (the whole buffer is cleared, not only up to its first zero).
TEST(RecvFromPQS, QuietWindowAfterAFrameWithAZeroReadsNothing) {
    LineStation b;
    b.bytes.arrive({0x7E, 0x7E, 0x00, 0x18, 0x06, 0x7E});
    EXPECT_EQ(station::RecvFromPQS(*b.s, 24, b.s->ReceiveData), 6);
    EXPECT_EQ(station::RecvFromPQS(*b.s, 24, b.s->ReceiveData), -7);
}

TEST(SendToPQS, RtsRaisedForTheWholeFrame) {
    LineStation b;
    b.bytes.mcr_writes.clear();
    const uint8_t frame[] = {1, 2, 3};
    EXPECT_EQ(station::SendToPQS(*b.s, 3, frame), 1);
    EXPECT_EQ(b.bytes.sent, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(b.bytes.sent_with_mcr, (std::vector<uint8_t>{3, 3, 3}));
    EXPECT_EQ(b.bytes.mcr_writes, (std::vector<uint8_t>{3, 1}));

    b.bytes.stuck = true;
    b.bytes.mcr_writes.clear();
    const uint64_t t0 = b.now_ms();
    EXPECT_EQ(station::SendToPQS(*b.s, 3, frame), -1);
    EXPECT_EQ(b.bytes.mcr_writes, (std::vector<uint8_t>{3, 1})) << "RTS dropped on the time-out";
    EXPECT_LE(b.now_ms() - t0, station::kPqsWindowMs + 2);
}

// --- against the bench's host ---

TEST(PqsExchange, FrameGoesOutWhenPolledAndIsTakenOffTheRing) {
    HostStation b;
    EXPECT_EQ(station::PQS_Token_Process(*b.s, 24, "12345678", 2), 98);
    ASSERT_EQ(b.frames().size(), 1u);
    EXPECT_EQ(b.frames()[0].bytes, kFrame12345678);
    EXPECT_EQ(b.s->S_Buff[0].len, 0);
    EXPECT_EQ(b.s->Token, 1);
    EXPECT_EQ(b.s->Buff_Token, 1);
    EXPECT_EQ(b.s->PQS_ResultOk, 2);
    EXPECT_STREQ(b.s->PO_Start_No, "9802000000          ");
    EXPECT_STREQ(b.s->PO_End_No, "9802999999          ");
}

struct ReplyCase {
    const char* name;
    int opt;
    const char* replies;
    int result, result_ok;
};

class DataTransmitTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(DataTransmitTest, ResultByKindAndReplies) {
    const ReplyCase c = GetParam();
    HostStation b;
    b.host(std::string("replies ") + c.replies);
    b.host("poll 8000");  // after the acknowledge the line stays quiet but for the replies
    const uint64_t t0 = b.now_ms();
    EXPECT_EQ(station::PQS_Token_Process(*b.s, 24, "A2345678", c.opt), c.result);
    EXPECT_EQ(b.s->PQS_ResultOk, c.result_ok);
    EXPECT_EQ(b.s->S_Buff[0].len, 0) << "delivered either way";
    EXPECT_EQ(b.s->Token, 1);
    EXPECT_EQ(b.frames().size(), 1u);
    const uint64_t took = b.now_ms() - t0;
    if (c.result == 98 || (c.opt == 0 && std::string(c.replies) != "0"))
        EXPECT_LT(took, 1000u) << "ends at the reply that completes it";
    else
        EXPECT_GE(took, 500u * station::kPqsWindowMs) << "500 windows waited for a reply";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DataTransmitTest,
                         ::testing::Values(ReplyCase{"Kind0NeverAnswered", 0, "0", 6, 0},
                                           ReplyCase{"Kind0AnsweredOnce", 0, "1", 6, 0},
                                           ReplyCase{"Kind1AnsweredOnce", 1, "1", 6, 0},
                                           ReplyCase{"Kind1AnsweredTwice", 1, "2", 98, 1},
                                           ReplyCase{"Kind2AnsweredTwice", 2, "2", 98, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PqsExchange, RepliesFillTheDataBox) {
    HostStation b;
    b.host("reply FIRST|SECOND");
    b.host("verdict NG REPAIR|FAIL");
    EXPECT_EQ(station::PQS_Token_Process(*b.s, 24, "A2345678", 1), 98);
    EXPECT_STREQ(b.s->Dis_Buff1, "NG REPAIR       ");
    EXPECT_STREQ(b.s->Dis_Buff2, "FAIL            ");
    EXPECT_NE(b.screen().find("NG REPAIR"), std::string::npos) << b.screen();
}

TEST(PqsExchange, SilentHostLeavesTheFrameWaitingAndItGoesOutFirstNextTime) {
    HostStation b;
    b.host("silent on");
    EXPECT_EQ(station::PQS_Token_Process(*b.s, 24, "OLD12345", 1), -7);
    EXPECT_STREQ(b.s->Dis_Buff2, "PQS not Connect.");
    EXPECT_STREQ(b.s->Dis_Buff1, "OLD12345");
    EXPECT_EQ(b.s->Token, 0);
    EXPECT_EQ(b.s->Buff_Token, 1);
    EXPECT_GE(b.s->S_Buff[0].len, 2) << "still pending";
    EXPECT_TRUE(b.frames().empty());

    b.host("silent off");
    EXPECT_EQ(station::PQS_Token_Process(*b.s, 24, "NEW12345", 1), 98);
    EXPECT_EQ(b.texts(), (std::vector<std::string>{"OLD12345", "NEW12345"}));
    EXPECT_EQ(b.s->Token, 2);
    EXPECT_EQ(b.s->Buff_Token, 2);
}

TEST(PqsExchange, HostAnsweringForAnotherStationIsNotConnected) {
    HostStation b;
    b.host("as 25");
    EXPECT_EQ(station::PQS_Token_Process(*b.s, 24, "A2345678", 1), -7);
    EXPECT_STREQ(b.s->Dis_Buff2, "PQS not Connect.");
    EXPECT_TRUE(b.frames().empty()) << "never polled as 24, never sent";
}

// Polled but never acknowledged: after four send failures the first failed receive ends the
// exchange; a host that polls again before any receive fails gets four more tries at most.
TEST(PqsExchange, NoAcknowledgeEndsTheExchange) {
    for (const char* poll : {"poll 100", "poll 20"}) {
        HostStation b;
        b.host("ack off");
        b.host(poll);
        station::PQS_Token_Process(*b.s, 24, "A2345678", 1);
        EXPECT_STREQ(b.s->Dis_Buff2, "PQS not Connect.") << poll;
        EXPECT_EQ(b.frames().size(), std::string(poll) == "poll 100" ? 4u : 8u) << poll;
        EXPECT_GE(b.s->S_Buff[0].len, 2) << poll;
        EXPECT_EQ(b.s->Token, 0) << poll;
    }
}

// A host that never acknowledges: it polls once at the start and again a fixed time after
// each frame the station sends (the frame ends when RTS drops).
class NeverAcknowledges final : public platform::Uart {
public:
    NeverAcknowledges(platform::Clock& c, uint64_t poll_after_ms) : clock_(c), after_ns_(poll_after_ms * 1000000u) {
        poll();
    }
    uint16_t bios_init(uint8_t) override { return 0; }
    void write_data(uint8_t) override {}
    uint8_t read_data() override {
        due();
        if (rx_.empty()) return 0;
        const uint8_t b = rx_.front();
        rx_.pop_front();
        return b;
    }
    void write_mcr(uint8_t v) override {
        if ((mcr_ & platform::mcr::RTS) && !(v & platform::mcr::RTS)) {
            ++frames;
            poll_at_ = clock_.now_ns() + after_ns_;
        }
        mcr_ = v;
    }
    uint8_t read_mcr() override { return mcr_; }
    uint8_t read_lsr() override {
        clock_.spend_ns(1000);
        due();
        return uint8_t((rx_.empty() ? 0 : platform::lsr::DataReady) | platform::lsr::ThrEmpty);
    }
    uint8_t read_msr() override { return 0; }
    int frames = 0;

private:
    void poll() {
        const std::vector<uint8_t> f = host_frame({0x7E, 0x7E}, 24, 0x09);
        rx_.insert(rx_.end(), f.begin(), f.end());
    }
    void due() {
        if (poll_at_ && clock_.now_ns() >= poll_at_) {
            poll_at_ = 0;
            poll();
        }
    }
    platform::Clock& clock_;
    uint64_t after_ns_, poll_at_ = 0;
    std::deque<uint8_t> rx_;
    uint8_t mcr_ = 0;
};

// How many times the station sends a frame the host never acknowledges: while every failed
// send is followed by the next poll at once, eight; once a receive fails after the fourth
// failed send, that receive ends the exchange.
TEST(PqsExchange, SendFailuresThatEndTheExchange) {
    struct Case {
        uint64_t poll_after_ms;
        int frames;
    } const cases[] = {{50, 8}, {60, 4}, {70, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.poll_after_ms);
        HostStation b;
        NeverAcknowledges line(b.clock, c.poll_after_ms);
        b.m.com2 = &line;
        station::PQS_Token_Process(*b.s, 24, "A2345678", 1);
        EXPECT_EQ(line.frames, c.frames);
        EXPECT_STREQ(b.s->Dis_Buff2, "PQS not Connect.");
        EXPECT_GE(b.s->S_Buff[0].len, 2) << "the frame waits for the next exchange";
    }
}

// A host that sends only replies (no poll) does not hold the station either.
TEST(PqsExchange, EndlessRepliesWithoutAPollEndTheExchange) {
    LineStation b;
    for (int i = 0; i < 200; ++i) b.bytes.arrive(host_frame({0x7E, 0x7E}, 24, 0x62));
    station::PQS_Token_Process(*b.s, 24, "A2345678", 1);
    EXPECT_STREQ(b.s->Dis_Buff2, "PQS not Connect.");
    EXPECT_LT(b.bytes.rx.size(), 200u * 6u - 100u * 6u) << "it read them all the while";
}

// A line dripping noise keeps every receive window open (it ends only after a quiet time): the
// exchange ends at its time bound all the same, and the frame waits in the ring for the next.
TEST(PqsExchange, ADrippingLineEndsTheExchangeAtItsTimeBound) {
    for (const char* drip : {"drip 8", "drip 1"}) {
        SCOPED_TRACE(drip);
        HostStation b;
        b.host("silent on");
        b.host(drip);
        const uint64_t t0 = b.now_ms();
        EXPECT_LT(station::PQS_Token_Process(*b.s, 24, "A2345678", 1), 0);
        const uint64_t took = b.now_ms() - t0;
        EXPECT_LE(took, station::kPqsExchangeMs + 2 * station::kPqsWindowMs);
        EXPECT_GE(took, station::kPqsExchangeMs - 1) << "a quiet line's counts are not cut short";
        EXPECT_STREQ(b.s->Dis_Buff2, "PQS not Connect.");
        EXPECT_GE(b.s->S_Buff[0].len, 2) << "still pending";
        EXPECT_EQ(b.s->Token, 0);

        b.host("silent off");
        b.host("drip 0");
        EXPECT_EQ(station::PQS_Token_Process(*b.s, 24, "B2345678", 1), 98);
        EXPECT_EQ(b.texts(), (std::vector<std::string>{"A2345678", "B2345678"}));
    }
}

// Polled and acknowledged, then the replies are held off by noise (each of the 500 reply
// windows would last until 124 bytes came): the frame is given up as taken at the time bound.
TEST(PqsExchange, RepliesHeldOffByNoiseEndAtTheTimeBound) {
    HostStation b;
    b.host("replies 0");
    b.host("poll 60000");
    b.host("drip 8");
    const uint64_t t0 = b.now_ms();
    EXPECT_EQ(station::PQS_Token_Process(*b.s, 24, "A2345678", 1), 6);
    EXPECT_LE(b.now_ms() - t0, station::kPqsExchangeMs + 2 * station::kPqsWindowMs);
    EXPECT_EQ(b.frames().size(), 1u);
    EXPECT_EQ(b.s->Token, 1) << "acknowledged: taken off the ring";
}

TEST(PqsExchange, NoiseAndExtraStartMarksFromTheHost) {
    HostStation b;
    b.host("noise 7");
    b.host("marks 4");
    EXPECT_EQ(station::PQS_Token_Process(*b.s, 24, "A2345678", 1), 98);
}

TEST(PqsExchange, BothIndicesWrapAt256) {
    HostStation b;
    b.s->Token = b.s->Buff_Token = 255;
    EXPECT_EQ(station::PQS_Token_Process(*b.s, 24, "A2345678", 1), 98);
    EXPECT_EQ(b.s->Token, 0);
    EXPECT_EQ(b.s->Buff_Token, 0);
    EXPECT_EQ(b.s->S_Buff[255].len, 0);
    ASSERT_EQ(b.frames().size(), 1u);

    // A failed exchange puts the queue index back too; the next one starts at slot 0.
    b.s->Token = b.s->Buff_Token = 255;
    b.host("silent on");
    station::PQS_Token_Process(*b.s, 24, "B2345678", 1);
    EXPECT_EQ(b.s->Token, 255);
    EXPECT_EQ(b.s->Buff_Token, 0);
    b.host("silent off");
    // The old frame goes out first from slot 255; the delivery ends where Token wraps, so
    // the new one in slot 0 waits for the next exchange.
    station::PQS_Token_Process(*b.s, 24, "C2345678", 1);
    EXPECT_EQ(b.texts(), (std::vector<std::string>{"A2345678", "B2345678"}));
    EXPECT_EQ(b.s->Token, 0);
    EXPECT_EQ(b.s->Buff_Token, 1);
    EXPECT_GE(b.s->S_Buff[0].len, 2);
    station::PQS_Token_Process(*b.s, 24, "D2345678", 1);
    EXPECT_EQ(b.texts(), (std::vector<std::string>{"A2345678", "B2345678", "C2345678", "D2345678"}));
    EXPECT_EQ(b.s->Token, 2);
    EXPECT_EQ(b.s->Buff_Token, 2);
}

TEST(PqsExchange, TextTooLongForAFrameIsNotQueued) {
    HostStation b;
    const std::string label = "ABCDEFGHIJKLMNOPQRSTUV";  // 22 characters
    EXPECT_EQ(station::PQS_Token_Process(*b.s, 24, label.c_str(), 0), 0);
    EXPECT_EQ(b.s->Buff_Token, 0);
    EXPECT_EQ(b.s->S_Buff[0].len, 0);
    EXPECT_STREQ(b.s->Dis_Buff1, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_STREQ(b.s->Dis_Buff2, "Too long for PQS");
    EXPECT_TRUE(b.frames().empty());
    // A 21-character text goes out whole.
    EXPECT_EQ(station::PQS_Token_Process(*b.s, 24, label.substr(0, 21).c_str(), 0), 6);
    ASSERT_EQ(b.frames().size(), 1u);
    EXPECT_EQ(b.frames()[0].text, label.substr(0, 21));
    EXPECT_TRUE(b.frames()[0].valid) << b.frames()[0].problem;
}

// The second reply to a PO query selects the buyer variant, by name in both releases.
struct PoCase {
    const char* name;
    station::Buyer before;
    const char* po;
    station::Buyer after;
};

class BuyerByPoTest : public ::testing::TestWithParam<PoCase> {};

TEST_P(BuyerByPoTest, SecondReplySelectsTheVariant) {
    const PoCase c = GetParam();
    for (const station::Build* build : {&station::kStamperBuild, &station::kStamp440Build}) {
        HostStation b(*build);
        b.buyer(c.before);
        b.host(std::string("po ") + c.po + " 99999999999999999999");
        station::PQS_Token_Process(*b.s, 24, "12345678", 2);
        EXPECT_EQ(b.buyer(), c.after) << build->name;
        EXPECT_NE(b.row(2).find(std::string("Buyer: ") + station::szModel(build->program, b.s->WhatModel)),
                  std::string::npos)
            << build->name << ": " << b.row(2);
    }
}

using B = station::Buyer;
INSTANTIATE_TEST_SUITE_P(
    Variants, BuyerByPoTest,
    ::testing::Values(PoCase{"ArveloKorean", B::ARVELO, "9800H000000000000000", B::ARVELO_K},
                      PoCase{"ArveloKOther", B::ARVELO_K, "98000000000000000000", B::ARVELO},
                      PoCase{"BronKoreanByH", B::BRON, "9800H000000000000000", B::BRON_K},
                      PoCase{"BronKoreanBy3AndCharacter13", B::BRON, "9800300000000A000000", B::BRON_K},
                      PoCase{"BronNewByCharacter19", B::BRON, "9800000000000000000A", B::BRON_New},
                      PoCase{"BronStays", B::BRON, "9800000000", B::BRON},
                      PoCase{"BronNewToKorean", B::BRON_New, "9800H000000000000000", B::BRON_K},
                      PoCase{"JxKorean", B::JX, "9800H000000000000000", B::JX_Korea},
                      PoCase{"ThreeWithoutCharacter13", B::JX, "9800300000000.000000", B::JX},
                      PoCase{"JxKoreaBack", B::JX_Korea, "98000000000000000000", B::JX},
                      PoCase{"ZelKorean", B::ZEL, "9800H000000000000000", B::ZEL_KR},
                      PoCase{"PoldareToOrbanex", B::POLDARE, "9800H000000000000000", B::ORBANEX},
                      PoCase{"OrbanexNeverKorean", B::ORBANEX, "9800H000000000000000", B::ORBANEX},
                      PoCase{"OrbanexToPoldare", B::ORBANEX, "9800000000000.000000", B::POLDARE},
                      PoCase{"Character3AboveNine", B::JX, "980AH000000000000000", B::JX},
                      PoCase{"OtherBuyerUnchanged", B::MUV, "9800H000000000000000", B::MUV}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
