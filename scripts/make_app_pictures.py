#!/usr/bin/env python3
"""Writes the pictures of the program's own resource file
(data/keloos/data/orvane/*.png): the splash panel, the ask tablet's panel
and its buttons, normal and pressed, the sort room's side panels and the
out room's slide preview (its screen and its two arrows). Straight-alpha
RGBA, drawn by hand:
rounded rectangles with a soft edge and a vertical gradient."""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "data", "keloos", "data", "orvane")


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def coverage(x, y, width, height, radius):
    """How much of pixel (x, y) lies inside the rounded rectangle, 0..1."""
    cx = min(max(x + 0.5, radius), width - radius)
    cy = min(max(y + 0.5, radius), height - radius)
    d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
    return max(0.0, min(1.0, radius - d + 0.5))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def panel(width, height, radius, top, bottom, border, border_width=2):
    def pixel(x, y):
        outer = coverage(x, y, width, height, radius)
        inner = coverage(x - border_width, y - border_width, width - 2 * border_width,
                         height - 2 * border_width, max(1, radius - border_width))
        colour = mix(top, bottom, y / max(1, height - 1))
        colour = mix(border, colour, inner)
        return bytes(colour) + bytes([int(round(255 * outer))])
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    png(os.path.join(OUT, "splash.png"), 440, 260,
        panel(440, 260, 18, (52, 86, 140), (18, 30, 58), (200, 210, 230), 3))
    png(os.path.join(OUT, "tablet.png"), 420, 220,
        panel(420, 220, 14, (64, 70, 84), (34, 38, 48), (190, 196, 210)))
    png(os.path.join(OUT, "button.png"), 110, 34,
        panel(110, 34, 10, (96, 124, 170), (58, 82, 124), (214, 222, 238)))
    png(os.path.join(OUT, "button-pressed.png"), 110, 34,
        panel(110, 34, 10, (40, 58, 92), (70, 98, 148), (250, 250, 255)))
    png(os.path.join(OUT, "progress.png"), 300, 12,
        panel(300, 12, 6, (120, 170, 230), (70, 120, 190), (220, 230, 245), 1))
    sort_room_panels()
    png(os.path.join(OUT, "mini-tv-screen.png"), 240, 180,
        panel(240, 180, 8, (34, 38, 46), (16, 18, 24), (120, 128, 144)))
    png(os.path.join(OUT, "mini-tv-left.png"), 24, 24, arrow(24, -1))
    png(os.path.join(OUT, "mini-tv-right.png"), 24, 24, arrow(24, 1))


def disc(size, colour):
    def pixel(x, y):
        r = size / 2 - 0.5
        d = ((x + 0.5 - size / 2) ** 2 + (y + 0.5 - size / 2) ** 2) ** 0.5
        return bytes(colour) + bytes([int(round(255 * max(0.0, min(1.0, r - d + 0.5))))])
    return pixel


def sort_room_panels():
    """The plates, glass, labels, list items and memory dots of the sort
    room's side panels. The mode plate leaves its right 20 pixels clear:
    a press there still reaches its mode band."""
    plate = panel(160, 120, 8, (70, 90, 124), (44, 58, 86), (190, 204, 230))
    png(os.path.join(OUT, "sort-plate.png"), 160, 120, plate)
    select = panel(140, 120, 8, (70, 90, 124), (44, 58, 86), (190, 204, 230))
    png(os.path.join(OUT, "select-plate.png"), 160, 120,
        lambda x, y: select(x, y) if x < 140 else bytes(4))
    png(os.path.join(OUT, "panel-glass.png"), 160, 120,
        lambda x, y: bytes((200, 214, 240, 64)))
    png(os.path.join(OUT, "panel-label.png"), 140, 20,
        panel(140, 20, 6, (232, 238, 250), (200, 210, 232), (250, 250, 255), 1))
    png(os.path.join(OUT, "panel-item.png"), 160, 24,
        panel(160, 24, 4, (84, 104, 140), (60, 78, 110), (150, 170, 206), 1))
    png(os.path.join(OUT, "panel-item-tall.png"), 160, 90,
        panel(160, 90, 6, (84, 104, 140), (60, 78, 110), (150, 170, 206), 1))
    png(os.path.join(OUT, "pointer-icon.png"), 16, 16, disc(16, (232, 238, 250)))
    for name, colour in (("empty", (86, 98, 122)), ("held", (143, 180, 232)), ("current", (240, 192, 64))):
        png(os.path.join(OUT, "memdot-%s.png" % name), 24, 24, disc(24, colour))


def arrow(size, direction):
    """A light triangle pointing left (-1) or right (1) on clear."""
    def pixel(x, y):
        u = (x + 0.5) / size if direction > 0 else 1 - (x + 0.5) / size
        half = 0.5 * (1 - u)
        inside = 0.15 < u < 0.85 and abs((y + 0.5) / size - 0.5) < half
        return bytes((230, 234, 242, 255 if inside else 0))
    return pixel


if __name__ == "__main__":
    main()
