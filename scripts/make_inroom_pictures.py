#!/usr/bin/python3
"""Writes the pictures of the in room (data/keloos/data/inroom/*.png): the
action strip's large buttons (lit, with their picture at the top and room
for the long label below) and small buttons (with a small picture at the
left of the short label), the information panel with its close button and
the button that brings it back, the preferences panel, and the quick
show-setup panel: its plate, a lit option row, a choice row, the doit button
(normal, pressed) and the three looks of a memory dot.

The icons are drawn four times larger with Pillow and scaled down, so their
edges are smooth; the plates use the rounded panels of make_app_pictures."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_app_pictures import ROOT, png, panel, disc  # noqa: E402

from PIL import Image, ImageDraw  # noqa: E402

OUT = os.path.join(ROOT, "data", "keloos", "data", "inroom")
SS = 4  # supersampling of the icons

INK = (240, 244, 252, 255)
ACCENT = (255, 196, 72, 255)
SHADE = (40, 52, 76, 255)


def plate(width, height, radius, top, bottom, border, border_width=2):
    """A rounded panel as a Pillow picture."""
    pixel = panel(width, height, radius, top, bottom, border, border_width)
    picture = Image.new("RGBA", (width, height))
    picture.putdata([tuple(pixel(x, y)) for y in range(height) for x in range(width)])
    return picture


def save(picture, name):
    path = os.path.join(OUT, name)
    width, height = picture.size
    data = picture.load()
    png(path, width, height, lambda x, y: bytes(data[x, y]))


def icon(kind, size):
    """One of the strip's pictures, size x size pixels on clear."""
    s = size * SS
    im = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    w = max(1, s // 18)

    def box(x0, y0, x1, y1):
        return [int(x0 * s), int(y0 * s), int(x1 * s), int(y1 * s)]

    def folder(fill=INK):
        d.polygon([(0.08 * s, 0.28 * s), (0.38 * s, 0.28 * s), (0.46 * s, 0.36 * s), (0.92 * s, 0.36 * s),
                   (0.92 * s, 0.84 * s), (0.08 * s, 0.84 * s)], fill=fill)
        d.rectangle(box(0.08, 0.44, 0.92, 0.84), fill=fill)
        d.line([(0.08 * s, 0.44 * s), (0.92 * s, 0.44 * s)], fill=SHADE, width=w)

    def plus(cx, cy, r):
        d.ellipse(box(cx - r, cy - r, cx + r, cy + r), fill=ACCENT)
        d.rectangle(box(cx - r * 0.55, cy - r * 0.14, cx + r * 0.55, cy + r * 0.14), fill=SHADE)
        d.rectangle(box(cx - r * 0.14, cy - r * 0.55, cx + r * 0.14, cy + r * 0.55), fill=SHADE)

    def picture(x0, y0, x1, y1):
        d.rectangle(box(x0, y0, x1, y1), fill=INK)
        d.rectangle(box(x0 + 0.05, y0 + 0.05, x1 - 0.05, y1 - 0.05), fill=(96, 150, 214, 255))
        d.polygon([(x0 + 0.05) * s, (y1 - 0.05) * s, (x0 + 0.3) * s, (y0 + 0.25) * s, (x0 + 0.5) * s,
                   (y1 - 0.05) * s], fill=(70, 150, 90, 255))
        d.polygon([(x0 + 0.3) * s, (y1 - 0.05) * s, (x0 + 0.55) * s, (y0 + 0.35) * s, (x1 - 0.05) * s,
                   (y1 - 0.05) * s], fill=(50, 120, 70, 255))
        d.ellipse(box(x1 - 0.22, y0 + 0.1, x1 - 0.1, y0 + 0.22), fill=ACCENT)

    if kind == "open":
        folder()
        d.polygon([(0.42 * s, 0.50 * s), (0.42 * s, 0.78 * s), (0.66 * s, 0.64 * s)], fill=SHADE)
    elif kind == "picture":
        picture(0.08, 0.2, 0.8, 0.78)
        plus(0.76, 0.76, 0.17)
    elif kind == "folder":
        folder()
        plus(0.76, 0.76, 0.17)
    elif kind == "scanner":
        d.rounded_rectangle(box(0.06, 0.42, 0.94, 0.8), radius=int(0.06 * s), fill=INK)
        d.rectangle(box(0.12, 0.48, 0.88, 0.58), fill=SHADE)
        d.rectangle(box(0.12, 0.5, 0.88, 0.55), fill=ACCENT)
        d.polygon([(0.1 * s, 0.42 * s), (0.9 * s, 0.42 * s), (0.8 * s, 0.22 * s), (0.2 * s, 0.22 * s)],
                  fill=(200, 208, 224, 255))
        d.ellipse(box(0.78, 0.66, 0.86, 0.74), fill=(90, 200, 110, 255))
    elif kind == "camera":
        d.rounded_rectangle(box(0.06, 0.3, 0.94, 0.82), radius=int(0.08 * s), fill=INK)
        d.rectangle(box(0.32, 0.2, 0.6, 0.32), fill=INK)
        d.ellipse(box(0.3, 0.38, 0.7, 0.78), fill=SHADE)
        d.ellipse(box(0.38, 0.46, 0.62, 0.70), fill=(96, 150, 214, 255))
        d.ellipse(box(0.76, 0.36, 0.86, 0.44), fill=ACCENT)
    elif kind == "show":
        for i, (x, y) in enumerate(((0.06, 0.16), (0.2, 0.3), (0.34, 0.44))):
            picture(x, y, x + 0.56, y + 0.42)
    elif kind == "zub":
        d.ellipse(box(0.1, 0.1, 0.9, 0.9), fill=INK)
        d.polygon([(0.42 * s, 0.3 * s), (0.42 * s, 0.7 * s), (0.72 * s, 0.5 * s)], fill=SHADE)
        for cx, cy, r in ((0.84, 0.16, 0.09), (0.14, 0.86, 0.06)):
            d.polygon([(cx * s, (cy - r) * s), ((cx + r * 0.3) * s, (cy - r * 0.3) * s), ((cx + r) * s, cy * s),
                       ((cx + r * 0.3) * s, (cy + r * 0.3) * s), (cx * s, (cy + r) * s),
                       ((cx - r * 0.3) * s, (cy + r * 0.3) * s), ((cx - r) * s, cy * s),
                       ((cx - r * 0.3) * s, (cy - r * 0.3) * s)], fill=ACCENT)
    return im.resize((size, size), Image.LANCZOS)


BUTTONS = ("open", "picture", "folder", "scanner", "camera", "show", "zub")
BIG = (88, 116)
SMALL = (88, 40)


def big_button(kind):
    w, h = BIG
    base = plate(w, h, 12, (112, 150, 214), (56, 84, 140), (226, 234, 250), 2)
    art = icon(kind, 56)
    base.alpha_composite(art, ((w - 56) // 2, 10))
    return base


def small_button(kind):
    w, h = SMALL
    base = plate(w, h, 10, (70, 80, 102), (44, 50, 66), (150, 162, 186), 1)
    art = icon(kind, 24)
    base.alpha_composite(art, (6, (h - 24) // 2))
    return base


def close_button(size):
    s = size * SS
    im = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    d.ellipse([0, 0, s - 1, s - 1], fill=(90, 100, 124, 255))
    m, w = int(s * 0.3), max(1, s // 8)
    d.line([(m, m), (s - m, s - m)], fill=INK, width=w)
    d.line([(m, s - m), (s - m, m)], fill=INK, width=w)
    return im.resize((size, size), Image.LANCZOS)


def help_button(size):
    s = size * SS
    im = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    d.ellipse([0, 0, s - 1, s - 1], fill=(86, 120, 180, 235))
    d.ellipse([int(s * 0.44), int(s * 0.2), int(s * 0.56), int(s * 0.32)], fill=INK)
    d.rectangle([int(s * 0.44), int(s * 0.4), int(s * 0.56), int(s * 0.8)], fill=INK)
    return im.resize((size, size), Image.LANCZOS)


def main():
    os.makedirs(OUT, exist_ok=True)
    for kind in BUTTONS:
        save(big_button(kind), "big-%s.png" % kind)
        save(small_button(kind), "small-%s.png" % kind)
    save(plate(280, 112, 12, (46, 54, 72), (30, 36, 50), (150, 162, 186), 2), "info-panel.png")
    save(close_button(18), "close.png")
    save(help_button(26), "help.png")
    save(plate(220, 96, 12, (46, 54, 72), (30, 36, 50), (150, 162, 186), 2), "prefs-panel.png")
    # The quick show-setup panel: light, so that its rows' dark grey reads.
    save(plate(300, 292, 14, (236, 238, 242), (206, 210, 218), (120, 128, 144), 2), "zub-panel.png")
    save(plate(260, 34, 8, (74, 92, 128), (48, 62, 92), (110, 130, 168), 1), "zub-row-lit.png")
    save(plate(260, 34, 6, (62, 70, 88), (44, 50, 64), (92, 100, 118), 1), "zub-choice.png")
    save(plate(110, 34, 10, (236, 164, 56), (198, 118, 24), (252, 226, 180), 2), "doit.png")
    save(plate(110, 34, 10, (176, 104, 18), (222, 148, 44), (252, 236, 200), 2), "doit-pressed.png")
    for name, colour in (("empty", (168, 174, 188)), ("held", (96, 140, 210)), ("current", (236, 164, 56))):
        d = disc(22, colour)
        png(os.path.join(OUT, "dot-%s.png" % name), 22, 22, d)


if __name__ == "__main__":
    main()
