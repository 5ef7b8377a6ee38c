#!/usr/bin/env python3
"""Writes the example EDID data files of this folder (python3 make_examples.py).

Each file is one EDID 1.3 block of our own making for a model of the built-in model table,
as the station's data files are: upper-case hexadecimal digit pairs (the block, and for some
the option byte) and one line end.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def mfr(code):
    v = ((ord(code[0]) - 64) << 10) | ((ord(code[1]) - 64) << 5) | (ord(code[2]) - 64)
    return [v >> 8, v & 0xFF]


def text_descriptor(tag, text):
    body = list(text.encode("ascii"))[:13]
    if len(body) < 13:
        body.append(0x0A)
    body += [0x20] * (13 - len(body))
    return [0, 0, 0, tag, 0] + body


# Preferred timings: 18-byte detailed timing descriptors (pixel clock, active, blanking,
# porches, image size in mm, sync flags).
def timing(clock_khz10, ha, hb, va, vb, hfp, hsw, vfp, vsw, hmm, vmm, flags):
    return [clock_khz10 & 0xFF, clock_khz10 >> 8,
            ha & 0xFF, hb & 0xFF, ((ha >> 8) << 4) | (hb >> 8),
            va & 0xFF, vb & 0xFF, ((va >> 8) << 4) | (vb >> 8),
            hfp & 0xFF, hsw & 0xFF, ((vfp & 0xF) << 4) | (vsw & 0xF),
            ((hfp >> 8) << 6) | ((hsw >> 8) << 4) | ((vfp >> 4) << 2) | (vsw >> 4),
            hmm & 0xFF, vmm & 0xFF, ((hmm >> 8) << 4) | (vmm >> 8), 0, 0, flags]


SIZES = {
    # size: (width cm, height cm, detailed timing, range limits, established, standard timings)
    15: (30, 23, timing(6500, 1024, 320, 768, 38, 24, 136, 3, 6, 304, 228, 0x18),
         [0, 0, 0, 0xFD, 0, 56, 76, 30, 62, 8, 0, 0x0A] + [0x20] * 6,
         [0x21, 0x08, 0x00], [0x61, 0x40, 0x61, 0x4F, 0x45, 0x40, 0x31, 0x40]),
    17: (34, 27, timing(10800, 1280, 408, 1024, 42, 48, 112, 1, 3, 338, 270, 0x1E),
         [0, 0, 0, 0xFD, 0, 56, 76, 30, 81, 14, 0, 0x0A] + [0x20] * 6,
         [0xBF, 0xEF, 0x80], [0x81, 0x80, 0x71, 0x4F, 0x61, 0x4F, 0x45, 0x4F]),
    19: (38, 30, timing(10800, 1280, 408, 1024, 42, 48, 112, 1, 3, 376, 301, 0x1E),
         [0, 0, 0, 0xFD, 0, 56, 76, 30, 81, 14, 0, 0x0A] + [0x20] * 6,
         [0xBF, 0xEF, 0x80], [0x81, 0x80, 0x81, 0x8F, 0x71, 0x4F, 0x61, 0x4F]),
    22: (47, 30, timing(11900, 1680, 160, 1050, 30, 48, 32, 3, 6, 474, 296, 0x1A),
         [0, 0, 0, 0xFD, 0, 56, 76, 30, 83, 15, 0, 0x0A] + [0x20] * 6,
         [0xA5, 0x4B, 0x00], [0xB3, 0x00, 0x81, 0x80, 0x71, 0x4F, 0x61, 0x4F]),
}

CHROMA = [0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54]
DUMMY = [0, 0, 0, 0x10, 0] + [0] * 13


# Colour coefficients: 16-bit two's complement in hundredths, high byte first.
def coef(*values):
    out = []
    for v in values:
        w = round(v * 100) & 0xFFFF
        out += [w >> 8, w & 0xFF]
    return out


# NEW_ARVEL keeps c3 and c2 of red, green and blue in one descriptor (tag 0x0D).
def new_arvel_colour(r, g, b):
    return [0, 0, 0, 0x0D, 0, 0] + coef(*r, *g, *b)


# The other colour-data models keep c3, c2, c1 of red in the second descriptor (tag 0x0E,
# blanks after them) and those of green and blue in the third (tag 0x0F).
def arvelo_colour(r, g, b):
    return ([0, 0, 0, 0x0E, 0, 0] + coef(*r) + [0x20] * 6,
            [0, 0, 0, 0x0F, 0, 0] + coef(*g) + coef(*b))


COLOUR = new_arvel_colour((20.0, 12.0), (60.0, 35.0), (10.0, 6.0))


def edid(code, product, size, name, last, digital=False, serial=(0, 0, 0, 0), chroma=CHROMA,
         descriptors=None, week=1):
    w, h, dtd, rng, est, std = SIZES[size]
    b = [0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00]
    b += mfr(code) + [product & 0xFF, product >> 8] + list(serial)
    b += [week, 14, 1, 3]  # a week of 2004 (the station stamps its own), EDID 1.3
    b += [0x80 if digital else 0x0E, w, h, 0x78, 0xEE]
    b += chroma + est + std + [0x01, 0x01] * 4
    if descriptors is None:
        descriptors = [rng, text_descriptor(0xFC, name), last]
    b += dtd + sum(descriptors, [])
    b += [0]
    assert len(b) == 127, (code, len(b))
    b.append((256 - sum(b) % 256) % 256)
    return b


def serial(text):
    return text_descriptor(0xFF, text)


# A colour-data model in the ARVELO layout: the data file, and a monitor's EEPROM as the
# colour-measuring step before the station leaves it (its own chromaticity and coefficients,
# an earlier week, no serial number yet) for the bench (--sim=eeprom=cms_mon.hex).
def arvelo_cms(chroma, r, g, b, week=1):
    d2, d3 = arvelo_colour(r, g, b)
    return edid("QAV", 0x1771, 17, "AV-1771C", None, chroma=chroma, week=week,
                descriptors=[d2, d3, text_descriptor(0xFC, "AV-1771C")])


MONITOR_CHROMA = [0xE2, 0x97, 0xA4, 0x55, 0x4B, 0x9A, 0x25, 0x10, 0x4F, 0x53]


FILES = {
    # storage kinds
    "eeprom.hex": edid("QTB", 0x1510, 15, "TB-1510", DUMMY),
    # a plain model under no buyer's brand (an ID of no buyer: buyer BASIC, EEPROM only)
    "basic.hex": edid("QBS", 0x1517, 17, "PLAIN 17", DUMMY),
    "mcu.hex": edid("QOB", 0x22B3, 22, "OB-22B3", serial("0000000000")),
    "both.hex": edid("QNV", 0x1731, 17, "NV-1731", serial("0000000000")),
    # EEPROM and MCU without a serial number: the right button writes it at once
    "bothnosn.hex": edid("QRD", 0x19A1, 19, "RD-19A1", DUMMY),
    # MCU alone without a serial number: the right button starts its cycle in every mode
    "mcunosn.hex": edid("QTL", 0x19C1, 19, "TL-19C1", DUMMY),
    # the option byte FF keeps it in the MCU alone, from the ZEL start address less 0x80
    "zel_mcu.hex": (edid("QZL", 0x1952, 19, "ZEL Q52", DUMMY), 0xFF),
    # a dual-input model: the EDID of each input
    "dual_a.hex": edid("QOB", 0x19B1, 19, "OB-19B1D", serial("0000000000")),
    "dual_d.hex": edid("QOB", 0x19B1, 19, "OB-19B1D", serial("0000000000"), digital=True),
    # a colour-data model
    "colour.hex": edid("QAV", 0x1771, 17, "AV-1771C", COLOUR),
    "cms.hex": arvelo_cms(CHROMA, (20.0, 10.0, 2.0), (60.0, 30.0, 5.0), (10.0, 5.0, 1.0)),
    "cms_mon.hex": arvelo_cms(MONITOR_CHROMA, (18.52, 11.37, 2.41), (57.80, 28.64, 4.75), (9.12, 5.58, 1.07),
                              week=5),
    "colour_mon.hex": edid("QAV", 0x1771, 17, "AV-1771C",
                           new_arvel_colour((19.31, 12.62), (58.07, 33.90), (9.45, 6.18)),
                           chroma=MONITOR_CHROMA, week=5),
    # a serial-number model of each buyer
    "arvelo.hex": edid("QAV", 0x1570, 15, "AV-1570", serial("000000000000")),
    "tibra.hex": edid("QTB", 0x1711, 17, "TB-1711", serial("0000000000")),
    "bron.hex": edid("QBR", 0x1720, 17, "BR-1720", serial("000000000000")),
    "norvile.hex": edid("QNV", 0x1530, 15, "NV-1530", serial("0000000000")),
    "jx.hex": edid("QJX", 0x1540, 15, "JX-1540", serial("0000000000")),
    "zel.hex": edid("QZL", 0x1753, 17, "ZEL Q53", serial("SQ00000")),
    "zel_hy.hex": edid("QZL", 0x1754, 17, "ZEL Q54", serial("SQ-00000")),
    # MUV keeps a label's four hexadecimal digits and its letter in the ID serial number
    "muv.hex": edid("QMU", 0x1760, 17, "MU-1760", serial("00000000"), serial=(0xAB, 0x12, 0x00, ord("M"))),
    "wintar.hex": edid("QWT", 0x1770, 17, "WT-1770", serial("M00000000000")),
    "foskel.hex": edid("QFK", 0x1780, 17, "FK-1780", DUMMY),  # serial in bytes 12-15 only
    "galvor.hex": edid("QGV", 0x1790, 17, "GV-1790", serial("000000000")),
    "ruden.hex": edid("QRD", 0x17A0, 17, "RD-17A0", serial("0000000000")),
    "orbanex.hex": edid("QOB", 0x17B0, 17, "OB-17B0", serial("0000000000")),
    "telvano.hex": edid("QTL", 0x17C0, 17, "TL-17C0", serial("0000000000")),
    "kastemo.hex": edid("QKA", 0x17D0, 17, "KA-17D0", serial("0000000000")),
    "vek.hex": edid("QVK", 0x17E0, 17, "VK-17E0", serial("0000000000")),
    "merax.hex": edid("QMX", 0x17F0, 17, "MX-17F0", serial("000000000000")),
    "tft.hex": edid("QTF", 0x1501, 15, "TF-1501", serial("0000000000")),
    "peltra.hex": edid("QPT", 0x1711, 17, "PT-1711", serial("000000000")),
    "yab.hex": edid("QYB", 0x1720, 17, "YB-1720", serial("000000000000000")),
}

for name, block in FILES.items():
    # A file may carry the option byte after the block. Such a file has no line end: the
    # reader counts it as a 259th character, which would make the file a 256-byte EDID.
    block, option = block if isinstance(block, tuple) else (block, None)
    text = "".join("%02X" % v for v in block)
    text += "%02X" % option if option is not None else "\n"
    with open(os.path.join(HERE, name), "w", newline="\n") as f:
        f.write(text)


# EDID 2.0 blocks (256 bytes) for the EDID 2.0 build. Both are models of a maker ID that no
# buyer has (buyer BASIC): edid2_basic.hex kept in the EEPROM only, edid2_both.hex in the
# EEPROM and the MCU. Their fields are chosen so that every page shows something.

def text_field(text, size, end, pad):
    body = list(text.encode("ascii"))[:size]
    if len(body) < size:
        body.append(end)
    return body + [pad] * (size - len(body))


def chroma2(values):
    """Rx Ry Gx Gy Bx By Wx Wy as 10-bit values: bytes 94-95 (low bits), 96-103 (high)."""
    lo_rg = sum((v & 3) << (6 - 2 * i) for i, v in enumerate(values[:4]))
    lo_bw = sum((v & 3) << (6 - 2 * i) for i, v in enumerate(values[4:]))
    return [lo_rg, lo_bw] + [v >> 2 for v in values]


def word(v):
    return [v & 0xFF, v >> 8]


def edid2(code, product, week, year, name, name_end, serial, serial_end, fields, structures):
    b = [0x20] + mfr(code) + [product >> 8, product & 0xFF, week] + word(year)
    b += text_field(name, 32, name_end, 0x20 if name_end == 0x0A else 0x00)
    b += text_field(serial, 16, serial_end, 0x01 if serial_end == 0x01 else 0x20)
    b += [0] * 8
    assert len(b) == 64
    b += fields
    assert len(b) == 128, len(b)
    b += structures
    b += [0] * (255 - len(b))
    assert len(b) == 255, len(b)
    b.append((256 - sum(b) % 256) % 256)
    return b


def range_limit(clock_khz10, bh, bv, hoff, hw, voff, vw):
    return (word(clock_khz10) + [bh & 0xFF, bv & 0xFF, ((bh >> 8) << 4) | (bv >> 8), hoff & 0xFF, hw & 0xFF,
                                 ((voff & 0xF) << 4) | (vw & 0xF),
                                 ((hoff >> 8) << 6) | ((hw >> 8) << 4) | ((voff >> 4) << 2) | (vw >> 4)])


def nibbles(h, v):
    return [h & 0xFF, v & 0xFF, ((h >> 8) << 4) | (v >> 8)]


def fields2(connector, interface, if_format, speeds, data_format, bits_per_colour, tech, major, features,
            response, gamma, luminance, lum_flags, offset, chroma, size_mm, pixels, gtf, b126, b127):
    f = [connector << 4, interface << 4, if_format] + list(speeds) + [data_format, 0, 0, 0, 0]
    f += [0x10] + list(bits_per_colour) + [0, 0, tech, major] + list(features) + list(response) + list(gamma)
    f += word(luminance) + [lum_flags, offset] + chroma2(chroma) + [0] * 10
    f += word(size_mm[0]) + word(size_mm[1]) + word(pixels[0]) + word(pixels[1]) + [0, 0, 0, gtf << 4, b126, b127]
    assert len(f) == 64, len(f)
    return f


EDID2_FILES = {
    # 17" CRT on a VGA connector: a luminance table per primary (5 entries each), a frequency
    # range, detailed range limits, three timing codes and two detailed timings.
    "edid2_basic.hex": edid2(
        "QBS", 0x0517, 23, 2004, "PLAIN 17 EDID 2.0", 0x00, "NONE", 0x01,
        fields2(2, 1, 0x00, (0, 0), 0xFF, (0x88, 0x80), 0x01, 0x89, (0xE0, 0x00, 0x00), (0x35, 0x35),
                (120, 255, 255, 255), 2500, 0x80, 0, (0x3BA, 0x152, 0x126, 0x263, 0x09A, 0x03D, 0x141, 0x150),
                (338, 270), (1024, 768), 1, 0x65, 0x1A),
        [0x85, 0x00, 0x40, 0x80, 0xC0, 0xFF, 0x00, 0x44, 0x88, 0xCC, 0xFF, 0x00, 0x48, 0x90, 0xD8, 0xFF]
        + [12, 30, 7, 24, 0x88, 10, 44, 0x01]
        + range_limit(2500, 160, 20, 8, 32, 1, 3) + range_limit(20000, 600, 60, 128, 256, 15, 7)
        + nibbles(338, 270) + nibbles(1280, 1024) + [0, 0, 0x08]
        + [0x30, 0x00, 133, 85, 0x40, 0x00, 125, 75, 0x22, 0x00, 133, 85]
        + timing(9450, 1024, 352, 768, 40, 48, 96, 1, 3, 338, 270, 0x18)
        + timing(13500, 1280, 408, 1024, 42, 16, 144, 1, 3, 338, 270, 0x18)),
    # 19" TFT on a digital connector, kept in the EEPROM and the MCU: a white luminance table of
    # 16 entries, a frequency range, four timing codes (one reduced-blanking wide mode) and one
    # detailed timing.
    "edid2_both.hex": edid2(
        "QBS", 0x1921, 12, 2005, "PLAIN 19 EDID 2.0 MCU", 0x0A, "0000000000", 0x0A,
        fields2(5, 3, 0xD3, (10, 20), 0x24, (0x88, 0x80), 0x13, 0xE9, (0x28, 0xB0, 0x10), (0x38, 0x3C),
                (120, 118, 120, 122), 3000, 0x41, 250, (0x29A, 0x150, 0x133, 0x266, 0x099, 0x03D, 0x140, 0x151),
                (376, 301), (1280, 1024), 0, 0x44 | 0x20, 0x21),
        [0x10] + [i * 17 for i in range(16)]
        + [14, 19, 7, 20, 0x0A, 25, 140, 0x00]
        + [0x40, 0x00, 125, 60, 0x40, 0x00, 125, 75, 0x30, 0x00, 133, 60, 0x59, 0x80, 160, 60]
        + timing(10800, 1280, 408, 1024, 42, 48, 112, 1, 3, 376, 301, 0x1E)),
}

for name, block in EDID2_FILES.items():
    assert len(block) == 256 and sum(block) % 256 == 0, name
    with open(os.path.join(HERE, name), "w", newline="\n") as f:
        f.write("".join("%02X" % v for v in block) + "\n")
