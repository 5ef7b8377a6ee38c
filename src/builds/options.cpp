#include <cctype>

#include <string>

#include "builds/builds.h"
#include "station/station.h"

namespace station {

std::string release_number(const Build& b) {
    std::string r = b.release;
    if (r.rfind("<Ver ", 0) == 0) r.erase(0, 5);
    if (size_t mark = r.find('%'); mark != std::string::npos) r.erase(mark);
    while (!r.empty() && (r.back() == '.' || r.back() == '>')) r.pop_back();
    return r;
}

int option_letter(int argc, const char* const* argv, int i) {
    if (i >= argc || !argv[i]) return 0;
    return std::toupper(static_cast<unsigned char>(argv[i][0]));
}

namespace {
int mode_for(int letter) {
    switch (letter) {
    case 'R': return 0;
    case 'W': return 1;
    case 'V': return 2;
    case 'Q': return 3;
    default: return 0;
    }
}
}  // namespace

// stamper and stamp440: option1 mode, option2 one of P M A S, option3 N.
void parse_stamper_options(Station& s, int argc, const char* const* argv) {
    const int o1 = option_letter(argc, argv, 0);
    const int o2 = option_letter(argc, argv, 1);
    const int o3 = option_letter(argc, argv, 2);
    s.work_method = mode_for(o1);
    if (o2 == 'P' && (o1 == 'Q' || o1 == 'V' || o1 == 'R')) s.Use_PQS_Count = 1;
    s.nUseMismatch = (o2 == 'M') ? 0 : 1;
    s.nAllMismatchCheck = (o2 == 'A') ? 1 : 0;
    s.SerialNoCheck = (o2 == 'S') ? 0 : 1;
    s.PO_SerialNoCheck = (o3 == 'N') ? 0 : 1;
}

// qcstamp: option1 mode, option2 "1" reads each label once, option3 P with option1 R.
void parse_qcstamp_options(Station& s, int argc, const char* const* argv) {
    const int o1 = option_letter(argc, argv, 0);
    s.work_method = mode_for(o1);
    s.Read_Count = (option_letter(argc, argv, 1) == '1') ? 1 : 0;
    if (option_letter(argc, argv, 2) == 'P' && o1 == 'R') s.Use_PQS_Count = 1;
    s.nUseMismatch = 0;
    s.nAllMismatchCheck = 0;
}

// stamper2: option1 only; further arguments are ignored.
void parse_stamper2_options(Station& s, int argc, const char* const* argv) {
    s.work_method = mode_for(option_letter(argc, argv, 0));
}

}  // namespace station
