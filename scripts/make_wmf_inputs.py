#!/usr/bin/env python3
"""Writes the damaged drawings of tests/inputs/wmf/malformed/ whose text is
scaled up or long (the older damaged drawings there were made by hand and
are kept as they are). Each file is named for its fault; every layout is
made from the formats: Windows metafiles of 16-bit words, enhanced ones of
32-bit fields, both little-endian."""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests/inputs/wmf/malformed")


def put(name, data):
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


# ---- Windows metafiles ------------------------------------------------------

def wmf_record(function, params=b""):
    if len(params) % 2:
        params += b"\0"
    return struct.pack("<IH", 3 + len(params) // 2, function) + params


def words(*values):
    return struct.pack("<%dh" % len(values), *values)


def wmf(records, objects=1, placeable=None):
    body = b"".join(records) + wmf_record(0)
    largest = max(struct.unpack_from("<I", r)[0] for r in records + [wmf_record(0)])
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, 9 + len(body) // 2, objects, largest, 0)
    if placeable is None:
        return header + body
    left, top, right, bottom, inch = placeable
    head = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, left, top, right, bottom, inch, 0)
    check = 0
    for (w,) in struct.iter_unpack("<H", head):
        check ^= w
    return head + struct.pack("<H", check) + header + body


def wmf_font(height, escapement=0, face=b"DejaVu Sans"):
    params = words(height, 0, escapement, escapement, 400)
    params += bytes([0, 0, 0, 0, 0, 0, 0, 0]) + face.ljust(32, b"\0")[:32]
    return wmf_record(0x02FB, params)


def wmf_text_out(x, y, text):
    return wmf_record(0x0521, words(len(text)) + text + (b"\0" if len(text) % 2 else b"") + words(y, x))


def wmf_ext_text_out(x, y, text, advances):
    params = words(y, x, len(text), 0) + text + (b"\0" if len(text) % 2 else b"")
    return wmf_record(0x0A32, params + words(*advances))


def letters(n):
    return bytes(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ"[i % 26] for i in range(n))


def wmf_inputs():
    # One unit of the window fills the picture, and the font is 100 units
    # high: the text lands hundreds of times larger than the picture, which
    # lies inside the first H's stem (turned by 45 degrees, too).
    window_1x1 = [wmf_record(0x0103, words(8)), wmf_record(0x020C, words(1, 1))]
    put("wmf_text_font_100_in_1x1_window.wmf",
        wmf(window_1x1 + [wmf_font(-100), wmf_record(0x012D, words(0)), wmf_text_out(-13, -50, b"H" * 300)]))
    put("wmf_text_turned_font_100_in_1x1_window.wmf",
        wmf(window_1x1 + [wmf_font(-100, 450), wmf_record(0x012D, words(0)), wmf_text_out(-35, -26, b"H" * 300)]))
    # The window's height scaled down 4096 times (its width turned over by
    # a scale of -1): runs of 600 characters 12 units high, with their
    # advances, land thousands of pixels high, turned over, the picture
    # inside their stems.
    scaled = [wmf_record(0x020C, words(100, 100)),
              wmf_record(0x0410, words(4096, 1, -1, 1)),  # y denominator, y numerator, x ...
              wmf_font(-12), wmf_record(0x012D, words(0))]
    runs = [wmf_ext_text_out(-5530 + 30 * k, 7, b"H" * 600, [-7] * 600) for k in range(4)]
    put("wmf_text_viewport_scaled_up_600_chars.wmf", wmf(scaled + runs))
    # Six hundred characters 40 times the picture's height, stacked on one
    # point (every advance is 0), the picture inside their stems.
    stacked = [wmf_font(-4000), wmf_record(0x012D, words(0)),
               wmf_ext_text_out(-520, -2000, b"H" * 600, [0] * 600)]
    put("wmf_text_600_chars_on_one_point.wmf", wmf(stacked, placeable=(0, 0, 100, 100, 1440)))


# ---- enhanced metafiles -----------------------------------------------------

def emf_record(kind, payload):
    payload += b"\0" * (-len(payload) % 4)
    return struct.pack("<II", kind, 8 + len(payload)) + payload


def emf(records, frame=(0, 0, 10000, 10000), device=(100, 100), millimetres=(100, 100), handles=4):
    body = b"".join(records) + emf_record(14, struct.pack("<III", 0, 16, 20))
    header = struct.pack("<iiii", 0, 0, device[0] - 1, device[1] - 1) + struct.pack("<iiii", *frame)
    header += struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, 0, len(records) + 2, handles, 0, 0, 0, 0)
    header += struct.pack("<iiii", device[0], device[1], millimetres[0], millimetres[1])
    header += struct.pack("<IIIii", 0, 0, 0, millimetres[0] * 1000, millimetres[1] * 1000)
    head = emf_record(1, header)
    total = len(head) + len(body)
    head = head[:48] + struct.pack("<I", total) + head[52:]
    return head + body


def emf_font(index, height, face="DejaVu Sans"):
    payload = struct.pack("<Iiiiii", index, height, 0, 0, 0, 400) + bytes(8)
    payload += face.encode("utf-16-le").ljust(64, b"\0")[:64]
    return emf_record(82, payload)


def emf_text(x, y, text, advances=None):
    chars = text.encode("utf-16-le")
    fixed = 8 + 16 + 12 + 8 + 12 + 4  # head, bounds, mode and scales, point, count, string, options, dx
    string_at = fixed
    dx_at = fixed + len(chars) + (-len(chars) % 4) if advances else 0
    payload = struct.pack("<iiii", 0, 0, 0, 0) + struct.pack("<Iff", 1, 1.0, 1.0)
    payload += struct.pack("<iiIII", x, y, len(text), string_at, 0x100) + struct.pack("<I", dx_at)
    payload += chars + b"\0" * (-len(chars) % 4)
    if advances:
        payload += struct.pack("<%di" % len(advances), *advances)
    return emf_record(84, payload)


def emf_inputs():
    # The reference device's height is 0x00100000 mm: the frame is a
    # sliver of a pixel high, and text 10 units high is stretched tens of
    # thousands of times: long runs, with advances and without, then one
    # whose first H's stem holds the picture.
    text = "Stretched text " * 20
    put("emf_text_reference_millimetres_huge.emf",
        emf([emf_font(1, -10), emf_record(37, struct.pack("<I", 1)), emf_text(0, 0, text),
             emf_text(0, 30, text, [9] * len(text)), emf_text(-13600, -5, "H" * 300)],
            millimetres=(100, 0x00100000)))


if __name__ == "__main__":
    wmf_inputs()
    emf_inputs()
