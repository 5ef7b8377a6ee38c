#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets that take more than a plain file, each input
in its target's format (described at the top of its fuzz_*.cpp): python3 make_seeds.py DIR
writes DIR/fuzz_data_file/, DIR/fuzz_dialogues/, ... The data files come from examples/; the
label target's production-station seeds are in fuzz/labels/ (make_label_seeds.py), those of
the QC and EDID 2.0 builds are written here."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "examples")

STAMPER, STAMP440, QCSTAMP, STAMPER2 = 0, 1, 2, 3
MODES = {"R": 0, "W": 1, "V": 2, "Q": 3}
SECOND = {None: 0, "S": 1, "A": 2, "M": 3, "P": 4, "1": 5, "N": 6}


def program_byte(program, mode="W", second=None):
    return program | MODES[mode] << 2 | SECOND[second] << 4


def example(name):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


def data_file_seeds():
    seeds = {}
    for name in sorted(os.listdir(EXAMPLES)):
        if not name.endswith(".hex"):
            continue
        programs = [STAMPER2] if name.startswith("edid2") else [STAMPER, STAMP440, QCSTAMP]
        for p in programs:
            seeds[f"{name}.{p}"] = bytes([p, 2004 - 1980, 3, 1]) + example(name)
    a, d = example("dual_a.hex"), example("dual_d.hex")
    seeds["dual"] = bytes([STAMPER | 4, 2004 - 1980, 3, 1, len(a) & 0xFF, len(a) >> 8]) + a + d
    seeds["leap_day"] = bytes([STAMPER, 2004 - 1980, 2, 29]) + example("basic.hex")
    seeds["cut_short"] = bytes([STAMPER, 2004 - 1980, 3, 1]) + example("basic.hex")[:250]
    return seeds


# The targets run in a scratch folder with copies of the examples; a name longer than the
# station's 12 characters is there cut to eight before ".hex" too (edid2_ba.hex).
#
# Keys for fuzz_dialogues: they arrive a line at a time, and the load dialogue drops what was
# typed ahead when it starts and when it asks for the date, so each answer is a line.
F3, F5, F6 = b"\xf3", b"\xf5", b"\xf6"


def lines(*parts):
    return b"".join(p if isinstance(p, bytes) else p.encode() for p in parts)


def load(name, port=b"1"):
    return lines(F5, "\n", name, "\n", "y\n", "20040301y", port, "\n")


def dialogue_seeds():
    w = program_byte(STAMPER, "W")
    return {
        "load_basic": bytes([w]) + load("basic.hex") + lines(F3, "\n", "\n"),
        "load_dual": bytes([w]) + load("dual_a.hex", b"3") + lines("dual_d.hex\n", "y\n"),
        "load_same_name": bytes([w]) + load("dual_a.hex", b"3") + lines("dual_a.hex\n", "x\n", "dual_d.hex\n", "y\n"),
        "load_long_name": bytes([w]) + lines(F5, "\n", "averyverylongname.hex\n", "y\n", "basic.hex\n", "y\n"),
        "load_missing": bytes([w]) + lines(F5, "\n", "none.hex\n", "y\n"),
        "wrong_date": bytes([w]) + lines(F5, "\n", "basic.hex\n", "y\n", "20041399\n", "20040230\n", "2004\x1b\n"),
        "week_again": bytes([w]) + load("basic.hex") + lines(F6, "\n", "2004\b\b1205n\n", "20041231y\n"),
        "week_unloaded": bytes([w]) + lines(F6, "\n", "\n"),
        "label_bron": bytes([w]) + load("bron.hex") + lines("CN0F3A000Z34\n", "\n", "CN0F3A000Z34\n", "y\n"),
        "label_bad": bytes([w]) + load("orbanex.hex") + lines("abc$%\n", "\n", "ABCDHEFX312345\n"),
        "menu_3": bytes([program_byte(STAMPER, "R")]) + lines("3\n", F5, "\n", "eeprom.hex\n", "y\n", "20040301y2\n"),
        "release440": bytes([program_byte(STAMP440, "W", "A")]) + load("zel_hy.hex") + lines("SQ-12345\n", "1S0000000SQ12345\n"),
        "qc": bytes([program_byte(QCSTAMP, "Q", "1")]) + load("arvelo.hex") + lines("410ABC123456\n"),
        "stamper2": bytes([program_byte(STAMPER2, "W")]) + load("edid2_ba.hex") + lines(F3, "\n", "\n"),
    }


def script(*script_lines):
    return "".join(l + "\n" for l in script_lines)


def load_lines(name, port="1"):
    return ["key F5", "wait 10", "type " + name, "enter", "type y", "wait 10", "type 20040301", "type y",
            "type " + port, "wait 100"]


def script_seeds():
    w, r = program_byte(STAMPER, "W"), program_byte(STAMPER, "R")
    seeds = {
        "write_basic": (w, load_lines("basic.hex") + ["click 100 100 right", "wait 3000", "seen Good",
                                                       "jig expect ok 1", "expect-row 25 Exit", "dump"]),
        "label_bron": (w, load_lines("bron.hex") + ["key F3", "wait 50", "type CN0F3A000Z34", "enter", "wait 3000",
                                                     "jig expect ok 1", "jig status"]),
        "read_mode": (r, load_lines("basic.hex") + ["key F3", "jig start", "wait 3000", "monitor new",
                                                    "monitor fault wp", "board noscl", "jig reset", "wait 2000"]),
        "faults": (w, load_lines("eeprom.hex") + ["monitor fault slow:20", "monitor fault nack:2 2",
                                                  "monitor load eeprom.hex 2", "key F3", "enter", "wait 4000",
                                                  "jig expect ng 1", "monitor fault none"]),
        "mcu": (w, load_lines("both.hex") + ["monitor mcu fault nackdata:4", "monitor mcu codes 44A119/44A219",
                                             "monitor mcu load both.hex", "key F3", "wait 50",
                                             "type ABCDHEFX312345", "enter", "wait 5000"]),
        "menu_clicks": (w, ["click 20 192 left", "wait 100", "key Esc", "click 400 192 left", "wait 100",
                            "keyword 5133", "key PgUp", "key PgDn", "key Home", "wait 100", "key F1", "wait 100",
                            "# a comment", "", "expect-row 1 DDC", "key F10"]),
        "video": (program_byte(STAMPER, "V"), load_lines("arvelo.hex") + ["key F3", "jig start", "wait 3000"]),
        "stamper2": (program_byte(STAMPER2, "W"), load_lines("edid2_ba.hex") + ["key F3", "enter", "wait 3000",
                                                                                  "key PgDn", "key PgUp"]),
        "release440": (program_byte(STAMP440, "W", "M"), load_lines("zel.hex") + ["key F9", "key F9", "key F3",
                                                                                  "type SQ-12345", "enter",
                                                                                  "wait 4000"]),
        "qc": (program_byte(QCSTAMP, "Q"), load_lines("basic.hex") + ["jig start", "wait 3000", "board none",
                                                                      "jig start", "wait 3000"]),
        "pqs": (program_byte(STAMPER, "R", "P"), load_lines("bron.hex") + [
            "host replies 2", "host reply CN0F3A000Z34|RECEIVED", "host po 9802000000 9802999999", "jig start",
            "wait 200", "type 12345678", "enter", "wait 3000", "host expect frames 1", "host silent on",
            "jig start", "wait 2000", "host noise 3", "host marks 1", "host ack off", "wait 1000"]),
    }
    return {name: bytes([b]) + script(*ls).encode() for name, (b, ls) in seeds.items()}


def sim_seeds():
    hexfile = example("basic.hex")
    return {
        "load": b"\x40load=basic.hex,date=20040301\n",
        "dual": b"\x40load=dual_a.hex,dual_d.hex,date=20040229,board=ctl\n",
        "eeprom_text": b"\x40eeprom=@,fault=slow:20,fault=stuck:3:1,fault2=nack:3,board=noscl\n" + hexfile,
        "eeprom_binary": b"\x41eeprom2=@,fault=lose:2,fault=absent\n\x00\xff\xff\xff\xff\xff\xff\x00\x10\x20",
        "mcu": b"\x42mcu=@,mcufault=nackdata:4,mcufault=capcheck,mcucodes=44A119/44A219,ddc=mcu,log=x\n" + hexfile,
        "mcu_faults": b"\x43mcufault=nackbyte:2,mcufault=listfirst,mcufault=longreply:3,mcucodes=none,ddc=eeprom\n",
        "preload_file": b"\x80load=@,date=19900101\n" + hexfile,
        "wrong": b"\x40load=,date=2004031,board=purple\n",
        "host": b"\x40host=silent,clock=20040301120000,load=basic.hex,date=20040301\n",
        "clock": b"\x40clock=20041399256161,host=on\n",
    }


def command_line_seeds():
    def words(program, *ws):
        return bytes([program]) + b"".join(w.encode() + b"\0" for w in ws)
    return {
        "sim_load": words(STAMPER, "--sim=load=basic.hex,date=20040301", "W", "M"),
        "hardware": words(STAMP440, "--lpt", "/dev/parport1", "--com1=none", "--com2", "none", "R", "P", "N"),
        "trace": words(STAMPER2, "--sim", "--trace", "t.vcd", "--", "w"),
        "help": words(QCSTAMP, "--help"),
        "usage": words(STAMPER, "--sim"),
        "qc": words(QCSTAMP, "--sim=board=noscl,fault=wp", "q", "1", "p"),
        "script": words(STAMPER, "--sim", "--script=-", "W"),
        "ddc": words(STAMPER, "--sim", "--ddc", "/sys/class/drm/card0-VGA-1", "V"),
        "unknown": words(STAMPER, "--simulate", "W"),
        "pqs_line": words(STAMPER, "--sim=host=silent", "--com2", "none", "R", "P"),
    }


def mismatch_seeds():
    zel_serial = bytes([0, 0, 0, 0xFF, 0, 0x53, 0x51, 0x2D, 0x31, 0x32, 0x33, 0x34, 0x35, 0x0A, 0x20, 0x20, 0x20, 0x20])
    zel_plain = bytes([0, 0, 0, 0xFF, 0, 0x53, 0x51, 0x31, 0x32, 0x33, 0x34, 0x35, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20])
    other = bytes(18)
    return {
        # ZEL with the hyphen: after a set label, the box label; after a box label, the set label.
        "zel_box": bytes([0x02 | 4 << 2 | 0x20 | 1 << 6, 1, 0]) + b"SQ-12345\n" + zel_serial + b"1S0000000SQ12345\n",
        "zel_set": bytes([0x02 | 4 << 2 | 1 << 6, 1, 0]) + b"1S0000000SQ12345\n" + zel_serial + b"SQ-12345\n",
        "zel_plain": bytes([0x02 | 4 << 2 | 2 << 6, 1, 0]) + b"SQ12345\n" + zel_plain + b"SQ12345\n",
        "zel_retries": bytes([0x02 | 4 << 2 | 0x20 | 1 << 6, 1, 0]) + b"SQ-12345\n" + zel_serial +
                       b"1S0000000SQ99999\nX\n1S0000000SQ1234\n" + b"A" * 40 + b"\n3\n",
        "other": bytes([0, 1, 0]) + b"410ABC123456\n" + other + b"410abc123456\n",
        "other_440": bytes([1, 1, 0]) + b"CN0F3A000Z34\n" + other + b"CN0F3A000Z35\nCN0F3A000Z34\n",
        "switched_off": bytes([0x02 | 2 << 2, 0, 1]) + b"\n" + zel_serial + b"\n",
        # The QC build (byte 2 bits 1-2 = 1): ZEL, and ARVELO against the text read back.
        "qc_zel": bytes([0x02 | 4 << 2 | 0x20 | 1 << 6, 1, 1 << 1]) + b"SQ-12345\n" + zel_serial +
                  b"1S0000000SQ12345\n",
        "qc_arvelo": bytes([4 << 2, 1, 1 << 1]) + b"410ABC123456\n" +
                     bytes([0, 0, 0, 0xFF, 0]) + b"410ABC123456\n" + b"410ABC123456\n",
        "qc_arvelo_colour": bytes([4 << 2, 1, 1 << 1 | 8]) + b"410CA70BD000\n" + other + b"410CA70BD000\n",
        # The EDID 2.0 build (byte 2 bits 1-2 = 2): its serial string at 0x28.
        "edid2_zel_box": bytes([0x02 | 0x20, 1, 2 << 1]) + b"55-12345\n" + b"55-12345\n" + b" " * 9 +
                         b"1S000000055123456\n",
        "edid2_zel_set": bytes([0x02, 1, 2 << 1]) + b"1S000000055123456\n" + b"5512345\n" + b" " * 10 +
                         b"55-12345\n",
    }


# fuzz_labels for the QC build and the EDID 2.0 build (fuzz/labels/ has the production
# station's): byte 2's bits 4-5 choose the program; the buyer index is the program's row.
QC_ROWS = ["BASIC", "ARVELO", "ARVELO(K)", "NEW_ARVEL", "TIBRA", "BRON", "BRON(K)", "BRON(New)", "WEDA_KAS",
           "NORVILE", "JX", "JX(New)", "JX(Korea)", "ZEL", "ZEL(KR)", "MUV", "POLDARE", "WINTAR", "FOSKEL",
           "GALVORINE", "RUDEN", "ORBANEX", "TELVANO", "KASTEMO", "VEK", "MERAX", "TFT", "PELTRA", "QUANDERIX",
           "YAB", "NULL"]
EDID2_ROWS = ["BASIC", "ARVELO", "ARVELO(K)", "BRON", "JX", "JX(NO SERIAL)", "ZEL", "MUV", "ORBANEX", "KASTEMO",
              "VEK", "PELTRA"]


def label_seeds():
    def seed(rows, buyer, program_bits, old, keys, flags=0):
        head = bytes([flags, rows.index(buyer) + 1, 3 | program_bits << 4, 14, 10])
        return head + (old + "\n" + "".join(k + "\n" for k in keys)).encode()
    return {
        "qc_arvelo": seed(QC_ROWS, "ARVELO", 1, "", ["410ABC123456", "410ABC123456", "410ABC123456"], 0x08),
        "qc_zel": seed(QC_ROWS, "ZEL", 1, "", ["SQ-12345", "SQ-12345", "1S0000000SQ12345"], 0x02),
        "qc_wintar": seed(QC_ROWS, "WINTAR", 1, "", ["MABC410XYZ12", "MABC410XYZ12"]),
        "edid2_bron": seed(EDID2_ROWS, "BRON", 2, "", ["CN0F3A000Z34", "CN0F3A000Z34"]),
        "edid2_zel": seed(EDID2_ROWS, "ZEL", 2, "", ["55-12345", "55-12345", "1S000000055123456"]),
        "edid2_jx": seed(EDID2_ROWS, "JX", 2, "", ["KR41012345", "KR41012345", "31"]),
        "edid2_kastemo": seed(EDID2_ROWS, "KASTEMO", 2, "", ["PX123456", "PX123456"]),
    }


# fuzz_pqs_receive: the host's frames, 7E 7E 01 ID CODE [texts] 7E, for station 24.
def pqs_seeds():
    def frame(code, payload=b""):
        return b"\x7e\x7e\x01\x18" + bytes([code]) + payload + b"\x7e"
    reply = frame(0x62, b"CN0F3A000Z34    RECEIVED        ")
    po = frame(0x62, b"9802000000          9802999999          ")
    return {
        "ack_reply": bytes([0x0A, 1]) + frame(0x09) + frame(0x06) + reply + frame(0x62, b"12345678        OK              "),
        "po_range": bytes([0x2C, 2]) + frame(0x06) + frame(0x62, b"12345678        RECEIVED        ") + po,
        "other_station": bytes([0x00, 0]) + b"\x7e\x7e\x01\x19\x06\x7e" + frame(0x06) + b"\x00\xff" * 70,
        "release440": bytes([0x0B, 1]) + frame(0x06) + reply + reply,
    }


# fuzz_station_files: byte 0 bit 0 a model file (bit 1: for stamper2), else a configuration file.
def station_file_seeds():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(root, "examples", "models.toml"), "rb") as f:
        models = f.read()
    with open(os.path.join(root, "packaging", "station.conf"), "rb") as f:
        conf = f.read()
    return {
        "models_1x": bytes([1]) + models,
        "models_edid2": bytes([3]) + models,
        "conf_template": bytes([0]) + conf,
        "conf_keys": bytes([0]) + b'lpt = "/dev/parport0"\ncom1 = "none"\nrecord = "/var/lib/edid-station/s.db"\nstation = "L1"\n',
    }


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_seeds.py DIR")
    corpora = {
        "fuzz_data_file": data_file_seeds(),
        "fuzz_dialogues": dialogue_seeds(),
        "fuzz_script": script_seeds(),
        "fuzz_sim_settings": sim_seeds(),
        "fuzz_command_line": command_line_seeds(),
        "fuzz_mismatch": mismatch_seeds(),
        "fuzz_labels": label_seeds(),
        "fuzz_pqs_receive": pqs_seeds(),
        "fuzz_station_files": station_file_seeds(),
    }
    for target, seeds in corpora.items():
        folder = os.path.join(sys.argv[1], target)
        os.makedirs(folder, exist_ok=True)
        for name, content in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)


if __name__ == "__main__":
    main()
