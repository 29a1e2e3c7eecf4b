#!/usr/bin/python3
"""Writes the pictures of the out room (data/keloos/data/outroom/*.png): the
action strip's large buttons (lit, their picture at the top and room for
the long label below) and small buttons (a small picture at the left of the
short label), the mini TV's bezel, screen and arrows, and the show settings
dialog: its plate, the radio buttons and check boxes (off, on), the two
slider tracks with their knobs, the jog slider's arrows, the turtle and the
rabbit at the ends of the speed slider, and the print preview's buttons
(the four grids, names, numbers, back, forward, cancel and accept), each
as it rests and as it is pressed or on; the web page dialog's plate and
its fields.

The icons are drawn four times larger with Pillow and scaled down, so their
edges are smooth; the plates use the rounded panels of make_app_pictures.
Run with Debian's python3 (python3-pil)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_app_pictures import ROOT, png, panel  # noqa: E402

from PIL import Image, ImageDraw  # noqa: E402

OUT = os.path.join(ROOT, "data", "keloos", "data", "outroom")
SS = 4  # supersampling of the icons

INK = (240, 244, 252, 255)
ACCENT = (255, 196, 72, 255)
SHADE = (40, 52, 76, 255)
SKY = (96, 150, 214, 255)
GREEN = (70, 150, 90, 255)


def plate(width, height, radius, top, bottom, border, border_width=2):
    """A rounded panel as a Pillow picture."""
    pixel = panel(width, height, radius, top, bottom, border, border_width)
    picture = Image.new("RGBA", (width, height))
    picture.putdata([tuple(pixel(x, y)) for y in range(height) for x in range(width)])
    return picture


def save(picture, name):
    width, height = picture.size
    data = picture.load()
    png(os.path.join(OUT, name), width, height, lambda x, y: bytes(data[x, y]))


def canvas(size):
    s = size * SS
    im = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    return im, ImageDraw.Draw(im), s


def icon(kind, size):
    """One of the strip's pictures, size x size pixels on clear."""
    im, d, s = canvas(size)
    w = max(1, s // 18)

    def box(x0, y0, x1, y1):
        return [int(x0 * s), int(y0 * s), int(x1 * s), int(y1 * s)]

    def picture(x0, y0, x1, y1):
        d.rectangle(box(x0, y0, x1, y1), fill=INK)
        d.rectangle(box(x0 + 0.05, y0 + 0.05, x1 - 0.05, y1 - 0.05), fill=SKY)
        d.polygon([(x0 + 0.05) * s, (y1 - 0.05) * s, (x0 + 0.3) * s, (y0 + 0.25) * s, (x0 + 0.5) * s,
                   (y1 - 0.05) * s], fill=GREEN)
        d.polygon([(x0 + 0.3) * s, (y1 - 0.05) * s, (x0 + 0.55) * s, (y0 + 0.35) * s, (x1 - 0.05) * s,
                   (y1 - 0.05) * s], fill=(50, 120, 70, 255))
        d.ellipse(box(x1 - 0.22, y0 + 0.1, x1 - 0.1, y0 + 0.22), fill=ACCENT)

    def disk(x0, y0, x1, y1):
        d.rounded_rectangle(box(x0, y0, x1, y1), radius=int(0.06 * s), fill=INK)
        d.rectangle(box(x0 + 0.16, y0, x1 - 0.16, y0 + 0.26), fill=SHADE)
        d.rectangle(box(x1 - 0.34, y0 + 0.04, x1 - 0.24, y0 + 0.22), fill=INK)
        d.rectangle(box(x0 + 0.1, y1 - 0.36, x1 - 0.1, y1 - 0.04), fill=(200, 208, 224, 255))

    def arrow_down(cx, y0, y1, colour=ACCENT):
        d.rectangle(box(cx - 0.06, y0, cx + 0.06, y1 - 0.12), fill=colour)
        d.polygon([((cx - 0.16) * s, (y1 - 0.14) * s), ((cx + 0.16) * s, (y1 - 0.14) * s), (cx * s, y1 * s)],
                  fill=colour)

    def printer(x0, y0, x1, y1, sheets=1):
        for k in range(sheets):
            o = 0.05 * (sheets - 1 - k)
            d.rectangle(box(x0 + 0.16 + o, y0 - o, x1 - 0.16 + o, y0 + 0.3 - o), fill=INK, outline=SHADE,
                        width=max(1, w // 2))
        d.rounded_rectangle(box(x0, y0 + 0.22, x1, y1 - 0.12), radius=int(0.06 * s), fill=(200, 208, 224, 255))
        d.rectangle(box(x0 + 0.16, y1 - 0.26, x1 - 0.16, y1), fill=INK, outline=SHADE, width=max(1, w // 2))
        d.ellipse(box(x1 - 0.16, y0 + 0.3, x1 - 0.08, y0 + 0.38), fill=(90, 200, 110, 255))

    if kind == "save":
        disk(0.14, 0.12, 0.86, 0.86)
    elif kind == "standalone":
        d.polygon([(0.1 * s, 0.34 * s), (0.5 * s, 0.16 * s), (0.9 * s, 0.34 * s), (0.5 * s, 0.52 * s)],
                  fill=(200, 208, 224, 255))
        d.polygon([(0.1 * s, 0.34 * s), (0.5 * s, 0.52 * s), (0.5 * s, 0.9 * s), (0.1 * s, 0.72 * s)], fill=INK)
        d.polygon([(0.9 * s, 0.34 * s), (0.5 * s, 0.52 * s), (0.5 * s, 0.9 * s), (0.9 * s, 0.72 * s)],
                  fill=(176, 186, 206, 255))
        d.polygon([(0.62 * s, 0.56 * s), (0.62 * s, 0.76 * s), (0.8 * s, 0.6 * s)], fill=SHADE)
        d.polygon([(0.2 * s, 0.5 * s), (0.2 * s, 0.68 * s), (0.36 * s, 0.6 * s)], fill=ACCENT)
    elif kind == "picture":
        picture(0.08, 0.1, 0.78, 0.6)
        arrow_down(0.7, 0.5, 0.92)
    elif kind == "print":
        printer(0.08, 0.12, 0.92, 0.9)
    elif kind == "printall":
        printer(0.08, 0.14, 0.92, 0.9, sheets=3)
    elif kind == "web":
        d.ellipse(box(0.1, 0.1, 0.9, 0.9), fill=SKY, outline=INK, width=w)
        d.ellipse(box(0.3, 0.1, 0.7, 0.9), outline=INK, width=w)
        d.line([(0.5 * s, 0.1 * s), (0.5 * s, 0.9 * s)], fill=INK, width=w)
        d.line([(0.1 * s, 0.5 * s), (0.9 * s, 0.5 * s)], fill=INK, width=w)
        d.arc(box(0.14, 0.2, 0.86, 0.46), 180, 360, fill=INK, width=w)
        d.arc(box(0.14, 0.54, 0.86, 0.8), 0, 180, fill=INK, width=w)
        d.ellipse(box(0.68, 0.62, 0.9, 0.84), fill=ACCENT)
    elif kind == "preview":
        d.rectangle(box(0.12, 0.08, 0.66, 0.84), fill=INK)
        for row in range(3):
            for col in range(2):
                x = 0.18 + col * 0.24
                y = 0.14 + row * 0.23
                d.rectangle(box(x, y, x + 0.18, y + 0.17), fill=SKY)
        d.ellipse(box(0.46, 0.44, 0.82, 0.8), outline=ACCENT, width=int(w * 1.6))
        d.line([(0.77 * s, 0.76 * s), (0.94 * s, 0.93 * s)], fill=ACCENT, width=int(w * 2.2))
    return im.resize((size, size), Image.LANCZOS)


BUTTONS = ("save", "standalone", "picture", "print", "printall", "web", "preview")
BIG = (88, 116)
SMALL = (88, 40)


def big_button(kind):
    w, h = BIG
    base = plate(w, h, 12, (112, 150, 214), (56, 84, 140), (226, 234, 250), 2)
    base.alpha_composite(icon(kind, 56), ((w - 56) // 2, 10))
    return base


def small_button(kind):
    w, h = SMALL
    base = plate(w, h, 10, (70, 80, 102), (44, 50, 66), (150, 162, 186), 1)
    base.alpha_composite(icon(kind, 24), (6, (h - 24) // 2))
    return base


def bezel(width, height, screen):
    """The TV around its screen: a dark rounded body, a lighter rim, the
    screen's place cut clear (the screen is a picture of its own)."""
    body = plate(width, height, 18, (74, 82, 100), (34, 38, 50), (150, 160, 182), 2)
    left, top, right, bottom = screen
    data = body.load()
    for y in range(top, bottom):
        for x in range(left, right):
            data[x, y] = (0, 0, 0, 0)
    return body


def screen(width, height):
    """The empty screen: a dark glass with a soft light at the top left."""
    im = Image.new("RGBA", (width, height))
    data = im.load()
    for y in range(height):
        for x in range(width):
            t = (x / width + y / height) / 2
            glow = max(0.0, 0.35 - t) * 60
            v = int(22 + glow + 10 * (1 - y / height))
            data[x, y] = (v, v + 3, v + 10, 255)
    return im


def arrow(size, direction):
    im, d, s = canvas(size)
    d.ellipse([0, 0, s - 1, s - 1], fill=(90, 100, 124, 235))
    if direction < 0:
        d.polygon([(0.62 * s, 0.26 * s), (0.62 * s, 0.74 * s), (0.3 * s, 0.5 * s)], fill=INK)
    else:
        d.polygon([(0.38 * s, 0.26 * s), (0.38 * s, 0.74 * s), (0.7 * s, 0.5 * s)], fill=INK)
    return im.resize((size, size), Image.LANCZOS)


def radio(size, on):
    im, d, s = canvas(size)
    d.ellipse([s * 0.06, s * 0.06, s * 0.94, s * 0.94], fill=(30, 36, 48, 255), outline=(190, 200, 220, 255),
              width=s // 10)
    if on:
        d.ellipse([s * 0.3, s * 0.3, s * 0.7, s * 0.7], fill=ACCENT)
    return im.resize((size, size), Image.LANCZOS)


def check(size, on):
    im, d, s = canvas(size)
    d.rounded_rectangle([s * 0.06, s * 0.06, s * 0.94, s * 0.94], radius=s // 6, fill=(30, 36, 48, 255),
                        outline=(190, 200, 220, 255), width=s // 10)
    if on:
        d.line([(s * 0.26, s * 0.52), (s * 0.44, s * 0.72), (s * 0.76, s * 0.3)], fill=ACCENT, width=s // 7)
    return im.resize((size, size), Image.LANCZOS)


def track(width, height):
    im = Image.new("RGBA", (width * SS, height * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    mid = height * SS // 2
    d.rounded_rectangle([SS * 2, mid - SS * 3, width * SS - SS * 2, mid + SS * 3], radius=SS * 3,
                        fill=(24, 28, 38, 255), outline=(150, 160, 182, 255), width=SS)
    return im.resize((width, height), Image.LANCZOS)


def knob(width, height):
    im = Image.new("RGBA", (width * SS, height * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    d.rounded_rectangle([SS, SS, width * SS - SS, height * SS - SS], radius=SS * 4, fill=(226, 232, 244, 255),
                        outline=(80, 90, 112, 255), width=SS)
    for k in (-1, 0, 1):
        x = width * SS // 2 + k * SS * 3
        d.line([(x, height * SS * 0.3), (x, height * SS * 0.7)], fill=(120, 130, 150, 255), width=SS)
    return im.resize((width, height), Image.LANCZOS)


def jog_arrow(size, direction):
    """The jog slider's ends: a double chevron, minus at the left, plus at
    the right."""
    im, d, s = canvas(size)
    for k in (0, 1):
        o = k * 0.3
        if direction < 0:
            pts = [((0.62 - o) * s, 0.2 * s), ((0.3 - o + 0.1) * s, 0.5 * s), ((0.62 - o) * s, 0.8 * s)]
        else:
            pts = [((0.38 + o) * s, 0.2 * s), ((0.6 + o) * s, 0.5 * s), ((0.38 + o) * s, 0.8 * s)]
        d.line(pts, fill=INK, width=s // 7, joint="curve")
    return im.resize((size, size), Image.LANCZOS)


def turtle(width, height):
    im = Image.new("RGBA", (width * SS, height * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    W, H = width * SS, height * SS
    d.ellipse([W * 0.72, H * 0.34, W * 0.98, H * 0.66], fill=(120, 176, 110, 255))
    for x in (0.2, 0.56):
        d.rectangle([W * x, H * 0.62, W * (x + 0.12), H * 0.9], fill=(120, 176, 110, 255))
    d.chord([W * 0.08, H * 0.12, W * 0.8, H * 1.1], 180, 360, fill=(84, 132, 76, 255))
    d.line([(W * 0.08, H * 0.62), (W * 0.8, H * 0.62)], fill=(50, 80, 46, 255), width=SS)
    return im.resize((width, height), Image.LANCZOS)


def rabbit(width, height):
    im = Image.new("RGBA", (width * SS, height * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    W, H = width * SS, height * SS
    fur = (232, 226, 216, 255)
    d.ellipse([W * 0.06, H * 0.42, W * 0.7, H * 0.96], fill=fur)
    d.ellipse([W * 0.56, H * 0.3, W * 0.92, H * 0.7], fill=fur)
    d.ellipse([W * 0.58, H * 0.0, W * 0.7, H * 0.42], fill=fur)
    d.ellipse([W * 0.72, H * 0.02, W * 0.84, H * 0.42], fill=fur)
    d.ellipse([W * 0.78, H * 0.44, W * 0.84, H * 0.52], fill=(40, 40, 48, 255))
    d.ellipse([W * 0.0, H * 0.56, W * 0.16, H * 0.74], fill=(250, 250, 250, 255))
    return im.resize((width, height), Image.LANCZOS)


def preview_button(kind, on, size=26):
    """A print preview button: a small rounded plate, lit when on or
    pressed, with its sign."""
    if on:
        base = plate(size, size, 6, (118, 160, 226), (60, 92, 156), (255, 214, 120), 2)
    else:
        base = plate(size, size, 6, (84, 94, 118), (48, 54, 72), (160, 172, 196), 1)
    im, d, s = canvas(size)
    line = max(SS, s // 12)
    if kind.startswith("grid"):
        n = int(kind[4:])
        left, top, span = 0.22 * s, 0.22 * s, 0.56 * s
        gap = 0.06 * s if n > 1 else 0
        cell = (span - gap * (n - 1)) / n
        for row in range(n):
            for col in range(n):
                x0 = left + col * (cell + gap)
                y0 = top + row * (cell + gap)
                d.rectangle([x0, y0, x0 + cell, y0 + cell], fill=INK)
    elif kind == "names":
        # A picture with its caption lines below.
        d.rectangle([0.24 * s, 0.2 * s, 0.76 * s, 0.52 * s], fill=INK)
        d.rectangle([0.2 * s, 0.62 * s, 0.8 * s, 0.62 * s + line], fill=INK)
        d.rectangle([0.3 * s, 0.74 * s, 0.7 * s, 0.74 * s + line], fill=INK)
    elif kind == "numbers":
        # "1 2" under a picture.
        d.rectangle([0.24 * s, 0.2 * s, 0.76 * s, 0.5 * s], fill=INK)
        d.line([(0.34 * s, 0.62 * s), (0.4 * s, 0.58 * s), (0.4 * s, 0.82 * s)], fill=INK, width=line)
        d.line([(0.56 * s, 0.62 * s), (0.62 * s, 0.58 * s), (0.7 * s, 0.62 * s), (0.56 * s, 0.82 * s),
                (0.72 * s, 0.82 * s)], fill=INK, width=line, joint="curve")
    elif kind == "cancel":
        w = int(line * 1.6)
        d.line([(0.3 * s, 0.3 * s), (0.7 * s, 0.7 * s)], fill=INK, width=w)
        d.line([(0.7 * s, 0.3 * s), (0.3 * s, 0.7 * s)], fill=INK, width=w)
    elif kind == "accept":
        d.line([(0.26 * s, 0.52 * s), (0.44 * s, 0.72 * s), (0.76 * s, 0.3 * s)], fill=ACCENT if not on else INK,
               width=int(line * 1.8), joint="curve")
    elif kind in ("back", "forward"):
        if kind == "back":
            d.polygon([(0.62 * s, 0.26 * s), (0.62 * s, 0.74 * s), (0.3 * s, 0.5 * s)], fill=INK)
        else:
            d.polygon([(0.38 * s, 0.26 * s), (0.38 * s, 0.74 * s), (0.7 * s, 0.5 * s)], fill=INK)
    base.alpha_composite(im.resize((size, size), Image.LANCZOS))
    return base


def field(width, height):
    """A field to type in or to pick from: a dark inset with a light rim."""
    return plate(width, height, 5, (26, 30, 40), (38, 44, 58), (150, 162, 186), 1)


def main():
    os.makedirs(OUT, exist_ok=True)
    for kind in BUTTONS:
        save(big_button(kind), "big-%s.png" % kind)
        save(small_button(kind), "small-%s.png" % kind)
    # The mini TV: the body around a 320 x 240 screen, and the screen.
    save(bezel(360, 272, (20, 14, 340, 254)), "tv-bezel.png")
    save(screen(320, 240), "tv-screen.png")
    save(arrow(26, -1), "tv-left.png")
    save(arrow(26, 1), "tv-right.png")
    # The show settings dialog.
    save(plate(480, 356, 16, (64, 72, 90), (34, 38, 50), (190, 198, 214), 2), "settings-plate.png")
    save(radio(18, False), "radio-off.png")
    save(radio(18, True), "radio-on.png")
    save(check(18, False), "check-off.png")
    save(check(18, True), "check-on.png")
    save(track(86, 16), "track.png")
    save(knob(15, 20), "knob.png")
    save(jog_arrow(16, -1), "jog-left.png")
    save(jog_arrow(16, 1), "jog-right.png")
    save(turtle(24, 16), "turtle.png")
    save(rabbit(22, 18), "rabbit.png")
    for kind in ("grid1", "grid2", "grid3", "grid4", "names", "numbers", "back", "forward", "cancel", "accept"):
        save(preview_button(kind, False), "preview-%s.png" % kind)
        save(preview_button(kind, True), "preview-%s-on.png" % kind)
    save(plate(420, 250, 16, (64, 72, 90), (34, 38, 50), (190, 198, 214), 2), "web-plate.png")
    save(field(264, 26), "web-field.png")


if __name__ == "__main__":
    main()
