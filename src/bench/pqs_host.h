#pragma once
// A stand-in for the factory's PQS host, apart from any line: it polls one station, reads the
// station's frames (checking their layout and check byte), acknowledges them and answers with
// configured texts, and answers a PO query with a PO range. The bench puts it behind COM2 on
// its own clock; the pqs-host tool puts it on a real serial line or a pty.
//
// Frames the host sends: 7E 7E 01 ID CODE [texts] 7E, CODE 09 poll, 06 acknowledge, 62 reply.
// A reply carries two texts of 16 characters, a PO range reply two numbers of 20 characters,
// padded with blanks.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// One frame the station sent, as the host read it.
struct StationFrame {
    std::vector<uint8_t> bytes;  // from the first start mark to the end mark
    uint64_t at_ns = 0;          // when its last byte arrived
    bool valid = false;          // layout, length, check byte and end mark as they must be
    std::string problem;         // what is wrong when not valid
    int station = -1;            // identity in the frame
    std::string text;            // the message text (without the date-time text)
    std::string when;            // the 15-character date-time text
    uint8_t check = 0;           // the check byte sent
};

class PqsHost {
public:
    struct Settings {
        int station = 24;              // identity polled and answered
        int answer_as = -1;            // identity written into the host's frames (-1: the same)
        bool silent = false;           // sends nothing at all
        bool ack = true;               // acknowledges the station's frames
        int replies = -1;              // replies to each frame; -1: one for a monitor label, else two
        unsigned noise = 0;            // noise bytes before each frame
        unsigned drip_ms = 0;          // a noise byte this often on the line, also when silent (0: none)
        unsigned marks = 2;            // start marks of each frame
        unsigned poll_ms = 30;         // between polls
        unsigned ack_ms = 2;           // from the station's end mark to the acknowledge
        unsigned reply_ms = 20;        // before each reply
        std::string reply1[2] = {"", "RECEIVED"};  // first reply's texts ("": the message text)
        std::string reply2[2] = {"", "OK"};        // second reply's texts
        std::string po_start = "9802000000", po_end = "9802999999";
    };

    PqsHost();

    // A setting as a script line: "id 24", "as 25", "silent on|off", "ack on|off",
    // "replies N|auto", "noise N", "drip MS", "marks N", "poll MS", "reply TEXT1[|TEXT2]",
    // "verdict TEXT1[|TEXT2]", "po START END". False with error for a wrong line.
    // check_only: only whether the line is right; nothing changes.
    bool verb(const std::string& line, std::string& error, bool check_only = false);
    // The verbs for the usage texts.
    static const char* verbs_help();

    // A byte from the station; at_ns is when it has fully arrived.
    void take(uint8_t b, uint64_t at_ns);
    // The next frame the host puts on the line at or before now_ns, if any. may_poll: the
    // line may carry a poll now (the bench offers one only while the station listens).
    bool next_frame(uint64_t now_ns, bool may_poll, std::vector<uint8_t>& out);
    // When the host next has something to send (UINT64_MAX: nothing until the station sends).
    uint64_t next_due(uint64_t now_ns) const;  // now_ns: for a transport that asks ahead

    const std::vector<StationFrame>& frames() const { return frames_; }
    // Event for the bench's armed verbs: a frame taken off the line (valid or not).
    std::function<void()> on_frame;
    const Settings& settings() const { return set_; }
    // One line per event: frames received (hex, then decoded), acknowledges, replies, and
    // polls while report_polls is set.
    std::function<void(const std::string&)> report;
    bool report_polls = true;

private:
    struct Pending { uint64_t at_ns; std::vector<uint8_t> frame; std::string what; };
    static bool parse_setting(const std::string& line, Settings& into, std::string& error);
    void frame_done(uint64_t at_ns);
    void drop_broken_frame(uint64_t now_ns);  // a frame broken off for long is not coming
    std::vector<uint8_t> host_frame(uint8_t code, const std::string& payload) const;
    void say(const std::string& line) { if (report) report(line); }

    Settings set_;
    std::vector<uint8_t> rx_;         // the station frame being read
    uint64_t last_byte_ns_ = 0;
    std::vector<Pending> pending_;    // answers waiting for their time
    uint64_t next_poll_ns_ = 0;
    uint64_t next_drip_ns_ = 0;
    unsigned drips_ = 0;
    std::vector<StationFrame> frames_;
};

// "7E 7E 01 ..." for bytes.
std::string hex_bytes(const std::vector<uint8_t>& b);

}  // namespace bench
