#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_labels (python3 make_label_seeds.py): a good label of each
buyer form, for the production station and release 4.40, at week 10 of 2004 (March), with
the previous label that puts it in sequence and, where the buyer has one, the second label
of the mismatch check. The input format is described in fuzz_labels.cpp."""
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "labels")

ROWS = ["BASIC", "ARVELO", "ARVELO(K)", "NEW_ARVEL", "TIBRA", "BRON", "BRON(K)", "BRON(New)",
        "WEDA_KAS", "NORVILE", "JX", "JX(New)", "JX+ARVELO", "JX(Korea)", "ZEL", "ZEL(KR)", "MUV",
        "POLDARE", "WINTAR", "FOSKEL", "GALVORINE", "RUDEN", "ORBANEX", "TELVANO", "KASTEMO", "VEK",
        "MERAX", "TFT", "PELTRA", "QUANDERIX", "YAB", "NULL"]


def index(buyer, release440):
    rows = [r for r in ROWS if not (release440 and r == "JX+ARVELO")]
    return rows.index(buyer)


# name, buyer, previous label, keys (labels and answers, each ended by Enter), flag bits
SEEDS = [
    ("arvelo", "ARVELO", "", ["410ABC123456", "410ABC123456"], 0),
    ("new_arvel", "NEW_ARVEL", "", ["410CA70BD000", "410CA70BD000"], 0x08),
    ("arvelo_jx", "ARVELO", "", ["KR41012345", "KR41012345"], 0),
    ("orbanex", "ORBANEX", "ABCDHEFX312344", ["ABCDHEFX312345", "ABCDHEFX312345"], 0),
    ("poldare", "ORBANEX", "ABCDEFGH12344", ["ABCDEFGH12345", "ABCDEFGH12345"], 0),
    ("bron", "BRON", "CN0F3A000Y34", ["CN0F3A000Z34", "CN0F3A000Z34"], 0),
    ("bron_seq", "BRON", "CN0F3A000X34", ["CN0F3A000Z34", "Y", "CN0F3A000Z34"], 0),
    ("new_bron", "BRON", "ABC123456789043QW0HY", ["ABC123456789043QW0HZ", "ABC123456789043QW0HZ"], 0),
    ("jx", "JX", "KR41012344", ["KR41012345", "KR41012345"], 0),
    ("jx_s", "JX", "", ["SKR41012345", "SKR41012345"], 0),
    ("jx_new_form", "JX", "", ["KR410AB123", "KR410AB123"], 0),
    ("new_jx", "JX", "KRAIJ12344", ["KRAIJ12345", "KRAIJ12345"], 0),
    ("zel_set", "ZEL", "", ["SQ12345", "1S0000000SQ12345"], 0x04),
    ("zel_hyphen", "ZEL", "", ["SQ-12345", "1S0000000SQ12345"], 0x02),
    ("zel_box", "ZEL", "", ["1S0000000SQ12345", "SQ-12345"], 0x02),
    ("muv", "MUV", "SQ41012AE", ["SQ41012AF", "SQ41012AF"], 0),
    ("weda_kas", "MUV", "AB12123455", ["AB12123456", "AB12123456"], 0),
    ("wintar", "WINTAR", "", ["MABC410XYZ12", "MABC410XYZ12"], 0),
    ("foskel", "FOSKEL", "", ["SABC1004XY12345678", "SABC1004XY12345678"], 0),
    ("galvorinex", "GALVORINE", "403E12344", ["403E12345", "403E12345"], 0),
    ("ruden", "RUDEN", "ABCDEFG-X410123455", ["ABCDEFG-X410123456", "ABCDEFG-X410123456"], 0),
    ("quanderix", "RUDEN", "ABCDEFG-31A041012344", ["ABCDEFG-31A041012345", "ABCDEFG-31A041012345"], 0),
    ("kastemo", "KASTEMO", "PX123455", ["PX123456", "PX123456"], 0),
    ("vek", "VEK", "XY410AB1233", ["XY410AB1234"], 0),
    ("merax", "MERAX", "SA041012344R", ["SA041012345R", "SA041012345R"], 0),
    ("peltra", "PELTRA", "", ["123456789", "123456789"], 0),
    ("yab", "YAB", "X04M567890A122M", ["X04M567890A123M", "X04M567890A123M"], 0),
    ("yab_cycle", "YAB", "X04M567890Y999M", ["X04M567890A000M", "X04M567890A000M"], 0),
]

os.makedirs(HERE, exist_ok=True)
for release440 in (False, True):
    for name, buyer, old, keys, flags in SEEDS:
        if release440 and name in ("arvelo_jx", "jx_s", "jx_new_form", "zel_set"):
            continue  # forms of the production release only
        head = bytes([flags | (1 if release440 else 0), index(buyer, release440) + 1, 3, 14, 10])
        body = (old + "\n" + "".join(k + "\n" for k in keys)).encode("ascii")
        with open(os.path.join(HERE, ("440_" if release440 else "445_") + name), "wb") as f:
            f.write(head + body)
