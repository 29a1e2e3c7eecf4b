#!/usr/bin/python3
"""Writes the edit room's pictures (data/keloos/data/editroom/*.png, images
2600 to 2799 and the background tile 9030 of Orvane.dat): the four corner
buttons, the favourite dots in their three looks (highlighted, empty,
stored) for the text (red), sound (green) and transition (blue) panels, the
frames and wells of the three slide previews, the transition dialogs'
plates, list field, scroll lever, speed track and knob, turtle, hare, dice
and done button, the sound dialog's plate, radio buttons, toggles and
speaker, the mixer panel, and the tile that fills the transition previews'
borders.

The plates are drawn as make_app_pictures.py draws its panels; icons with
PIL (python3-pil), at four times the size and scaled down for smooth edges.
Run with Debian's /usr/bin/python3."""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_app_pictures as app  # noqa: E402

ROOT = app.ROOT
OUT = os.path.join(ROOT, "data", "keloos", "data", "editroom")
SS = 4  # supersampling of the PIL drawings

# The effect kinds' colours: text red, sound green, transitions blue.
RED = (232, 84, 72)
GREEN = (96, 200, 104)
BLUE = (80, 150, 240)
LIGHT = (236, 240, 248)


def pixels(width, height, pixel):
    """A PIL picture from a make_app_pictures pixel function."""
    data = bytearray()
    for y in range(height):
        for x in range(width):
            data.extend(pixel(x, y))
    return Image.frombytes("RGBA", (width, height), bytes(data))


def save(image, name):
    image.save(os.path.join(OUT, name), "PNG", optimize=True)


def canvas(width, height):
    return Image.new("RGBA", (width * SS, height * SS), (0, 0, 0, 0))


def down(image, width, height):
    return image.resize((width, height), Image.LANCZOS)


def over(base, top):
    out = base.copy()
    out.alpha_composite(top)
    return out


def glass(width, height, radius=14):
    """The dialogs' plate: dark blue-grey glass with a light rim, as the text
    fx dialog's."""
    return pixels(width, height, app.panel(width, height, radius, (46, 54, 72), (24, 28, 40), (120, 132, 158), 2))


def field(width, height, radius=5):
    """A dark sunken field, for the lists: their rows are light text."""
    return pixels(width, height, app.panel(width, height, radius, (16, 19, 28), (30, 35, 48), (120, 132, 158), 1))


# ---- the corner buttons ----------------------------------------------------------

def frame_icon(draw, box, colour, width=2):
    l, t, r, b = [v * SS for v in box]
    draw.rounded_rectangle((l, t, r, b), radius=3 * SS, outline=colour, width=width * SS)


def arrow(draw, x0, x1, y, colour, head=7, width=3):
    x0, x1, y = x0 * SS, x1 * SS, y * SS
    draw.line((x0, y, x1 - head * SS * 0.6, y), fill=colour, width=width * SS)
    draw.polygon([(x1, y), (x1 - head * SS, y - head * SS * 0.7), (x1 - head * SS, y + head * SS * 0.7)], fill=colour)


def corner_button(kind):
    """92 x 80: a plate of the kind's colour with its icon in the upper part;
    the label is the element's own text, drawn over the lower part."""
    w, h = 92, 80
    colour = {"in": BLUE, "out": BLUE, "sound": GREEN, "text": RED}[kind]
    top = app.mix(colour, (255, 255, 255), 0.25)
    bottom = app.mix(colour, (0, 0, 0), 0.45)
    plate = pixels(w, h, app.panel(w, h, 12, top, bottom, app.mix(colour, (255, 255, 255), 0.6), 2))
    icon = canvas(w, h)
    d = ImageDraw.Draw(icon)
    white = (255, 255, 255, 255)
    if kind in ("in", "out"):
        # Two slides; the arrow goes into the second or out of the first.
        frame_icon(d, (14, 12, 40, 34), white)
        frame_icon(d, (52, 12, 78, 34), white)
        d.rectangle(((55 if kind == "in" else 17) * SS, 15 * SS, (75 if kind == "in" else 37) * SS, 31 * SS),
                    fill=(255, 255, 255, 150))
        arrow(d, 34, 58, 23, white)
    elif kind == "sound":
        cx, cy = 36, 24
        d.polygon([(p[0] * SS, p[1] * SS) for p in ((24, 18), (32, 18), (42, 10), (42, 38), (32, 30), (24, 30))],
                  fill=white)
        for r in (8, 14, 20):
            d.arc(((cx + 6 - r) * SS, (cy - r) * SS, (cx + 6 + r) * SS, (cy + r) * SS), -45, 45, fill=white,
                  width=3 * SS)
    else:
        # A page with lines of text and a large T.
        frame_icon(d, (26, 8, 66, 40), white)
        d.rectangle((34 * SS, 13 * SS, 58 * SS, 17 * SS), fill=white)
        d.rectangle((44 * SS, 13 * SS, 48 * SS, 34 * SS), fill=white)
    return over(plate, down(icon, w, h))


# ---- the favourite dots ---------------------------------------------------------------

def dot(colour, look):
    """16 x 16: highlighted (bright with a ring), empty (a dim outline),
    stored (the colour, solid)."""
    size = 16
    im = canvas(size, size)
    d = ImageDraw.Draw(im)
    full = (1 * SS, 1 * SS, 15 * SS, 15 * SS)
    if look == "highlighted":
        d.ellipse(full, fill=app.mix(colour, (255, 255, 255), 0.55) + (255,), outline=(255, 255, 255, 255),
                  width=2 * SS)
    elif look == "empty":
        d.ellipse(full, fill=(40, 44, 54, 200), outline=app.mix(colour, (60, 60, 60), 0.5) + (255,), width=2 * SS)
    else:
        d.ellipse(full, fill=colour + (255,), outline=app.mix(colour, (0, 0, 0), 0.4) + (255,), width=1 * SS)
        d.ellipse((4 * SS, 3 * SS, 9 * SS, 7 * SS), fill=(255, 255, 255, 110))
    return down(im, size, size)


# ---- the previews ------------------------------------------------------------------------

def silver(width, height, horizontal):
    def pixel(x, y):
        t = (y / max(1, height - 1)) if horizontal else (x / max(1, width - 1))
        shade = 0.5 + 0.5 * math.cos(t * math.pi * 2)
        return bytes(app.mix((120, 128, 142), (222, 228, 238), shade)) + b"\xff"
    return pixels(width, height, pixel)


def well(width, height):
    """Behind a preview, seen where there is no slide: a dark plate with a
    faint film frame."""
    base = pixels(width, height, lambda x, y: bytes(app.mix((30, 34, 44), (18, 20, 28), y / (height - 1))) + b"\xff")
    mark = canvas(width, height)
    d = ImageDraw.Draw(mark)
    cw, ch = width * 0.28, height * 0.28
    l, t = (width - cw) / 2, (height - ch) / 2
    d.rounded_rectangle((l * SS, t * SS, (l + cw) * SS, (t + ch) * SS), radius=4 * SS, outline=(70, 78, 96, 255),
                        width=2 * SS)
    for i in range(4):
        x = l + cw * (0.12 + 0.22 * i)
        d.rectangle((x * SS, (t - 6) * SS, (x + cw * 0.1) * SS, (t - 2) * SS), fill=(70, 78, 96, 255))
        d.rectangle((x * SS, (t + ch + 2) * SS, (x + cw * 0.1) * SS, (t + ch + 6) * SS), fill=(70, 78, 96, 255))
    return over(base, down(mark, width, height))


def tile():
    """Image 9030: the transition previews' borders, a quiet weave."""
    size = 24
    def pixel(x, y):
        v = 34 + 6 * (((x // 6) + (y // 6)) % 2) + (3 if (x + y) % 12 == 0 else 0)
        return bytes((v, v + 3, v + 10, 255))
    return pixels(size, size, pixel)


# ---- the transition dialogs ------------------------------------------------------------

def lever_track(width, height):
    """The list field with the scroll lever's slot along its right edge."""
    im = field(width - 18, height)
    out = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    out.paste(im, (0, 0))
    slot = pixels(12, height - 8, app.panel(12, height - 8, 6, (20, 24, 34), (40, 46, 60), (110, 120, 146), 1))
    out.alpha_composite(slot, (width - 14, 4))
    return out


def lever(width, height):
    im = pixels(width, height, app.panel(width, height, 5, (236, 240, 248), (170, 180, 200), (250, 250, 255), 1))
    d = ImageDraw.Draw(im)
    for y in (height // 2 - 4, height // 2, height // 2 + 4):
        d.line((4, y, width - 5, y), fill=(110, 120, 140, 255))
    return im


def speed_track(width, height):
    im = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    bar = pixels(width, 6, app.panel(width, 6, 3, (20, 24, 34), (52, 60, 78), (110, 120, 146), 1))
    im.alpha_composite(bar, (0, (height - 6) // 2))
    # A ramp of ticks from slow to fast.
    d = ImageDraw.Draw(im)
    for i in range(9):
        x = 6 + i * (width - 12) // 8
        d.line((x, 1, x, 3), fill=(150, 160, 184, 255))
    return im


def knob(width, height):
    return pixels(width, height, app.panel(width, height, 4, (250, 214, 110), (214, 160, 52), (255, 240, 200), 1))


def turtle():
    w, h = 30, 22
    im = canvas(w, h)
    d = ImageDraw.Draw(im)
    c = (150, 200, 140, 255)
    d.pieslice((3 * SS, 4 * SS, 23 * SS, 26 * SS), 180, 360, fill=c)
    d.ellipse((21 * SS, 8 * SS, 29 * SS, 15 * SS), fill=c)
    for x in (6, 17):
        d.rectangle((x * SS, 14 * SS, (x + 3) * SS, 19 * SS), fill=c)
    d.line((6 * SS, 10 * SS, 13 * SS, 6 * SS), fill=(80, 120, 80, 255), width=SS)
    d.line((13 * SS, 6 * SS, 20 * SS, 10 * SS), fill=(80, 120, 80, 255), width=SS)
    return down(im, w, h)


def hare():
    w, h = 30, 22
    im = canvas(w, h)
    d = ImageDraw.Draw(im)
    c = (226, 214, 196, 255)
    d.ellipse((2 * SS, 9 * SS, 22 * SS, 20 * SS), fill=c)
    d.ellipse((17 * SS, 6 * SS, 27 * SS, 14 * SS), fill=c)
    d.ellipse((19 * SS, 0, 23 * SS, 9 * SS), fill=c)
    d.ellipse((23 * SS, 1 * SS, 27 * SS, 9 * SS), fill=c)
    d.line((2 * SS, 18 * SS, 0, 21 * SS), fill=c, width=2 * SS)
    return down(im, w, h)


def dice():
    w = h = 40
    im = canvas(w, h)
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((3 * SS, 3 * SS, 37 * SS, 37 * SS), radius=7 * SS, fill=(244, 244, 248, 255),
                        outline=(150, 158, 176, 255), width=2 * SS)
    for x, y in ((11, 11), (29, 11), (20, 20), (11, 29), (29, 29)):
        d.ellipse(((x - 3) * SS, (y - 3) * SS, (x + 3) * SS, (y + 3) * SS), fill=(200, 60, 60, 255))
    return down(im, w, h)


def button(width, height, pressed):
    if pressed:
        return pixels(width, height, app.panel(width, height, 8, (40, 58, 92), (70, 98, 148), (250, 250, 255)))
    return pixels(width, height, app.panel(width, height, 8, (96, 124, 170), (58, 82, 124), (214, 222, 238)))


def row_highlight(width, height):
    return pixels(width, height, app.panel(width, height, 4, (70, 110, 178), (44, 76, 132), (120, 160, 220), 1))


# ---- the sound dialog and the mixer -----------------------------------------------------

def radio(on):
    size = 16
    im = canvas(size, size)
    d = ImageDraw.Draw(im)
    d.ellipse((1 * SS, 1 * SS, 15 * SS, 15 * SS), fill=(22, 26, 36, 255), outline=(160, 172, 196, 255), width=SS)
    if on:
        d.ellipse((4 * SS, 4 * SS, 12 * SS, 12 * SS), fill=GREEN + (255,))
    return down(im, size, size)


def toggle(on):
    size = 16
    im = canvas(size, size)
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((1 * SS, 1 * SS, 15 * SS, 15 * SS), radius=3 * SS, fill=(22, 26, 36, 255),
                        outline=(160, 172, 196, 255), width=SS)
    if on:
        d.line([(4 * SS, 8 * SS), (7 * SS, 11 * SS), (12 * SS, 4 * SS)], fill=(250, 208, 96, 255), width=2 * SS)
    return down(im, size, size)


def speaker():
    w, h = 40, 36
    im = canvas(w, h)
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((1 * SS, 1 * SS, 39 * SS, 35 * SS), radius=7 * SS, fill=(84, 104, 140, 255),
                        outline=(170, 186, 214, 255), width=SS)
    white = (255, 255, 255, 255)
    d.polygon([(p[0] * SS, p[1] * SS) for p in ((8, 14), (14, 14), (21, 8), (21, 28), (14, 22), (8, 22))], fill=white)
    for r in (5, 10):
        d.arc(((22 - r) * SS, (18 - r) * SS, (22 + r) * SS, (18 + r) * SS), -50, 50, fill=white, width=2 * SS)
    return down(im, w, h)


def mixer_button():
    return pixels(20, 20, app.panel(20, 20, 4, (236, 240, 248), (170, 180, 200), (250, 250, 255), 1))


def main():
    os.makedirs(OUT, exist_ok=True)
    for kind in ("in", "out", "sound", "text"):
        save(corner_button(kind), "corner-%s.png" % kind)
    for name, colour in (("red", RED), ("green", GREEN), ("blue", BLUE)):
        for look in ("highlighted", "empty", "stored"):
            save(dot(colour, look), "dot-%s-%s.png" % (name, look))
    save(silver(332, 6, True), "frame-central-h.png")
    save(silver(6, 240, False), "frame-central-v.png")
    save(silver(252, 6, True), "frame-side-h.png")
    save(silver(6, 180, False), "frame-side-v.png")
    save(well(320, 240), "well-central.png")
    save(well(240, 180), "well-side.png")
    save(tile(), "tile.png")

    save(glass(644, 284), "trans-plate.png")
    save(lever_track(190, 126), "trans-list.png")
    save(lever(12, 26), "lever.png")
    save(speed_track(116, 16), "speed-track.png")
    save(knob(12, 18), "knob.png")
    save(turtle(), "turtle.png")
    save(hare(), "hare.png")
    save(dice(), "dice.png")
    save(button(100, 32, False), "done.png")
    save(button(100, 32, True), "done-pressed.png")
    save(row_highlight(160, 21), "row.png")

    save(glass(520, 290), "sound-plate.png")
    save(lever_track(190, 168), "sound-list.png")
    save(radio(False), "radio-off.png")
    save(radio(True), "radio-on.png")
    save(toggle(False), "toggle-off.png")
    save(toggle(True), "toggle-on.png")
    save(speaker(), "speaker.png")
    save(glass(300, 188, 12), "mixer.png")
    save(mixer_button(), "mixer-button.png")
    save(button(96, 28, False), "mix-done.png")
    save(button(96, 28, True), "mix-done-pressed.png")


if __name__ == "__main__":
    main()
