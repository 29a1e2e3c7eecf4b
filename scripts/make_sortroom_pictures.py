#!/usr/bin/python3
"""Writes the pictures of the sort room (data/keloos/data/sortroom/*.png):
the size buttons' panel and its lit button, the side panels' glass, labels,
plates, lit list items and memory dots, the loader, the pointer shapes of
the delete and sequence modes, and the two film strips: the big strip's
cell (plain and current), its badges, drop marker, counters, menu button
and projector, the small strip's arrows, current-slide indicator and drop
marker.

Icons and texts are drawn four times larger with Pillow and scaled down, so
their edges are smooth; the plates use the rounded panels of
make_app_pictures."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_app_pictures import ROOT, png, panel  # noqa: E402

from PIL import Image, ImageDraw, ImageFont  # noqa: E402

OUT = os.path.join(ROOT, "data", "keloos", "data", "sortroom")
SS = 4  # supersampling

INK = (240, 244, 252, 255)
DIM = (196, 206, 226, 255)
ACCENT = (255, 196, 72, 255)
GO = (92, 200, 120, 255)
STOP = (232, 86, 72, 255)
SHADE = (28, 34, 48, 255)
FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"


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


def canvas(width, height):
    big = Image.new("RGBA", (width * SS, height * SS), (0, 0, 0, 0))
    return big, ImageDraw.Draw(big)


def down(big):
    return big.resize((big.width // SS, big.height // SS), Image.LANCZOS)


def over(base, top, at=(0, 0)):
    picture = base.copy()
    picture.alpha_composite(top, at)
    return picture


def text_picture(width, height, text, size, colour=INK, spacing=0, align="left", x=0):
    big, d = canvas(width, height)
    font = ImageFont.truetype(FONT, size * SS)
    if spacing:
        # Letter by letter, spread out.
        pen = x * SS
        for ch in text:
            d.text((pen, height * SS // 2), ch, font=font, fill=colour, anchor="lm")
            pen += d.textlength(ch, font=font) + spacing * SS
    else:
        anchor = {"left": "lm", "centre": "mm"}[align]
        px = x * SS if align == "left" else width * SS // 2
        d.text((px, height * SS // 2), text, font=font, fill=colour, anchor=anchor)
    return down(big)


def rounded(width, height, radius, fill, outline=None, line=1):
    big, d = canvas(width, height)
    d.rounded_rectangle([0, 0, width * SS - 1, height * SS - 1], radius * SS, fill=fill,
                        outline=outline, width=line * SS)
    return down(big)


# ---- the size buttons ------------------------------------------------------------------

def sizer_icon(d, x0, y0, s, kind):
    """One size icon in a box s wide at (x0, y0), in supersampled pixels."""
    w = max(1, s // 14)
    if kind == "big":
        d.rectangle([x0 + s * 0.18, y0 + s * 0.18, x0 + s * 0.82, y0 + s * 0.82], outline=INK, width=w)
        for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            cx, cy = x0 + s / 2 + sx * s * 0.42, y0 + s / 2 + sy * s * 0.42
            d.polygon([(cx, cy), (cx - sx * s * 0.16, cy), (cx, cy - sy * s * 0.16)], fill=ACCENT)
    elif kind == "medium":
        d.rectangle([x0 + s * 0.26, y0 + s * 0.26, x0 + s * 0.74, y0 + s * 0.74], outline=INK, width=w)
        font = ImageFont.truetype(FONT, int(s * 0.26))
        d.text((x0 + s / 2, y0 + s / 2), "1:1", font=font, fill=ACCENT, anchor="mm")
    else:
        d.rectangle([x0 + s * 0.36, y0 + s * 0.36, x0 + s * 0.64, y0 + s * 0.64], outline=INK, width=w)
        for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            cx, cy = x0 + s / 2 + sx * s * 0.2, y0 + s / 2 + sy * s * 0.2
            d.polygon([(cx, cy), (cx + sx * s * 0.14, cy), (cx, cy + sy * s * 0.14)], fill=ACCENT)


def sizer():
    base = plate(132, 44, 10, (66, 84, 118), (38, 50, 74), (176, 190, 218))
    big, d = canvas(132, 44)
    for i, kind in enumerate(("big", "medium", "small")):
        sizer_icon(d, (6 + 42 * i) * SS, 4 * SS, 36 * SS, kind)
    save(over(base, down(big)), "sizer.png")
    save(rounded(36, 36, 8, (255, 255, 255, 70), (255, 255, 255, 170), 1), "sizer-lit.png")


# ---- the side panels ---------------------------------------------------------------------

def glass(width, height, top_round=True):
    big, d = canvas(width, height)
    r = 10 * SS
    box = [0, 0 if top_round else -r, width * SS - 1, height * SS - 1]
    d.rounded_rectangle(box, r, fill=(30, 38, 56, 150), outline=(190, 204, 232, 150), width=SS)
    if not top_round:
        # Joins the glass above: no line across the top.
        d.rectangle([SS, 0, width * SS - 1 - SS, SS], fill=(30, 38, 56, 150))
    return down(big)


def side_plate(title, caption):
    """The collapsed plate, opaque (a press on it opens the list): its
    title, a caption over the band, and the band's well (64..87) for the
    dots or the mode."""
    picture = plate(160, 120, 10, (62, 78, 110), (36, 46, 68), (176, 192, 224))
    big, d = canvas(160, 120)
    d.rounded_rectangle([6 * SS, 58 * SS, 154 * SS, 94 * SS], 8 * SS, fill=(14, 20, 32, 255),
                        outline=(150, 168, 204, 255), width=SS)
    # A chevron at the right of the caption: the plate opens downwards.
    cx, cy = 142 * SS, 45 * SS
    d.polygon([(cx - 5 * SS, cy - 3 * SS), (cx + 5 * SS, cy - 3 * SS), (cx, cy + 3 * SS)], fill=DIM)
    picture.alpha_composite(down(big))
    picture.alpha_composite(text_picture(140, 20, title, 12, INK, spacing=3, x=4), (10, 10))
    picture.alpha_composite(text_picture(160, 18, caption, 11, DIM, x=12), (0, 36))
    return picture


def list_back(height, title):
    """Behind an opened panel's list: the panel with its title and a
    chevron up (a press on the top item above or below its band closes the
    list), and a rule under the top item, across the rest of its tall band,
    which sets it apart from the items below."""
    picture = plate(160, height, 10, (52, 66, 96), (30, 38, 58), (176, 192, 224))
    picture.alpha_composite(text_picture(120, 20, title, 12, INK, spacing=3, x=4), (10, 10))
    big, d = canvas(160, height)
    cx, cy = 142 * SS, 20 * SS
    d.polygon([(cx - 5 * SS, cy + 3 * SS), (cx + 5 * SS, cy + 3 * SS), (cx, cy - 3 * SS)], fill=DIM)
    d.rectangle([14 * SS, 79 * SS, 146 * SS - 1, 80 * SS - 1], fill=(150, 168, 204, 160))
    picture.alpha_composite(down(big))
    return picture


def memory_dots():
    for name, fill, ring in (("empty", (34, 42, 60, 255), (150, 168, 204, 255)), ("held", (120, 170, 240, 255), INK),
                             ("current", ACCENT, (255, 246, 220, 255))):
        big, d = canvas(24, 24)
        d.ellipse([3 * SS, 3 * SS, 21 * SS - 1, 21 * SS - 1], fill=fill, outline=ring, width=2 * SS)
        save(down(big), "memdot-%s.png" % name)


def pointer_icon():
    big, d = canvas(16, 16)
    s = SS
    d.polygon([(3 * s, 1 * s), (3 * s, 14 * s), (6.5 * s, 10.5 * s), (9 * s, 15 * s), (11 * s, 14 * s),
               (8.5 * s, 9.5 * s), (13 * s, 9.5 * s)], fill=INK, outline=SHADE)
    save(down(big), "pointer-icon.png")


def side_panels():
    save(glass(160, 120), "glass.png")
    save(list_back(266, "SORT BY"), "list-back.png")
    save(list_back(300, "POINTER"), "list-back-long.png")
    save(text_picture(140, 20, "SORT", 12, INK, spacing=3, x=4), "sort-label.png")
    save(text_picture(140, 20, "POINTER", 12, INK, spacing=3, x=4), "select-label.png")
    save(side_plate("SORT", "choose a criterion"), "sort-plate.png")
    save(side_plate("POINTER", "commands"), "select-plate.png")
    save(rounded(160, 24, 5, (120, 150, 204, 150), (200, 214, 240, 200)), "item.png")
    big, d = canvas(160, 90)
    d.rounded_rectangle([0, 44 * SS, 160 * SS - 1, 68 * SS - 1], 5 * SS, fill=(120, 150, 204, 150),
                        outline=(200, 214, 240, 200), width=SS)
    save(down(big), "item-tall.png")
    memory_dots()
    pointer_icon()


# ---- the loader and the pointer shapes -----------------------------------------------------

def film_frame(d, x0, y0, x1, y1, colour, hole):
    d.rounded_rectangle([x0, y0, x1, y1], (x1 - x0) // 8, fill=colour)
    n = 4
    step = (x1 - x0) / n
    for i in range(n):
        hx = x0 + step * (i + 0.3)
        for hy in (y0 + (y1 - y0) * 0.08, y1 - (y1 - y0) * 0.2):
            d.rectangle([hx, hy, hx + step * 0.4, hy + (y1 - y0) * 0.12], fill=hole)


def loader():
    big, d = canvas(56, 56)
    s = SS
    d.ellipse([2 * s, 2 * s, 54 * s, 54 * s], fill=(40, 120, 70, 235), outline=(210, 250, 220, 255), width=2 * s)
    film_frame(d, 13 * s, 15 * s, 43 * s, 35 * s, INK, (40, 120, 70, 255))
    # An arrow down into the frame: into the show.
    d.polygon([(28 * s, 46 * s), (20 * s, 37 * s), (25 * s, 37 * s), (25 * s, 30 * s), (31 * s, 30 * s),
               (31 * s, 37 * s), (36 * s, 37 * s)], fill=ACCENT, outline=SHADE)
    save(down(big), "loader.png")


def pointer_shapes():
    big, d = canvas(28, 28)
    s = SS
    d.ellipse([1 * s, 1 * s, 27 * s, 27 * s], fill=(40, 120, 70, 230), outline=INK, width=s)
    film_frame(d, 6 * s, 8 * s, 22 * s, 20 * s, INK, (40, 120, 70, 255))
    save(down(big), "drop-pointer.png")
    big, d = canvas(28, 28)
    d.ellipse([1 * s, 1 * s, 27 * s, 27 * s], fill=STOP, outline=INK, width=s)
    d.line([(9 * s, 9 * s), (19 * s, 19 * s)], fill=INK, width=3 * s)
    d.line([(19 * s, 9 * s), (9 * s, 19 * s)], fill=INK, width=3 * s)
    save(down(big), "delete-pointer.png")


# ---- the film strips -------------------------------------------------------------------------

def cell(current):
    """A cell of the big strip, 96 x 100: the frame around the thumbnail's
    window (4, 4 to 92, 70) and the strip below it for the number and the
    badges."""
    big, d = canvas(96, 100)
    s = SS
    edge = (255, 206, 96, 255) if current else (96, 106, 128, 255)
    d.rounded_rectangle([0, 0, 96 * s - 1, 100 * s - 1], 6 * s, fill=(24, 28, 38, 235), outline=edge,
                        width=(3 if current else 1) * s)
    d.rectangle([3 * s, 3 * s, 93 * s - 1, 71 * s - 1], fill=(8, 10, 14, 255))
    for i in range(6):
        hx = (8 + 14 * i) * s
        d.rounded_rectangle([hx, 92 * s, hx + 7 * s, 96 * s], s, fill=(60, 66, 80, 255))
    save(down(big), "cell-current.png" if current else "cell.png")


def badge(kind):
    big, d = canvas(14, 14)
    s = SS
    d.ellipse([0, 0, 14 * s - 1, 14 * s - 1], fill=(52, 64, 92, 255), outline=DIM, width=s)
    if kind == "movie":
        film_frame(d, 3 * s, 4 * s, 11 * s, 10 * s, INK, (52, 64, 92, 255))
    else:
        d.polygon([(3 * s, 5.5 * s), (5.5 * s, 5.5 * s), (8.5 * s, 3 * s), (8.5 * s, 11 * s), (5.5 * s, 8.5 * s),
                   (3 * s, 8.5 * s)], fill=INK)
        d.arc([7 * s, 4 * s, 12 * s, 10 * s], -60, 60, fill=INK, width=s)
    save(down(big), "%s.png" % kind)


def marker(width, height, name):
    big, d = canvas(width, height)
    d.rounded_rectangle([0, 0, width * SS - 1, height * SS - 1], width * SS // 2, fill=ACCENT)
    save(down(big), name)


def counter(direction):
    """The counters' arrow: the number of slides outside the window sits in
    it (a text element over the picture)."""
    big, d = canvas(56, 32)
    s = SS
    if direction < 0:
        points = [(1 * s, 16 * s), (15 * s, 2 * s), (55 * s, 2 * s), (55 * s, 30 * s), (15 * s, 30 * s)]
    else:
        points = [(55 * s, 16 * s), (41 * s, 2 * s), (1 * s, 2 * s), (1 * s, 30 * s), (41 * s, 30 * s)]
    d.polygon(points, fill=(200, 214, 240, 255), outline=INK)
    save(down(big), "counter-%s.png" % ("left" if direction < 0 else "right"))


def menu_button():
    big, d = canvas(50, 30)
    s = SS
    d.rounded_rectangle([0, 0, 50 * s - 1, 30 * s - 1], 8 * s, fill=(200, 214, 240, 255))
    for y in (9, 15, 21):
        d.rounded_rectangle([14 * s, (y - 1.5) * s, 36 * s, (y + 1.5) * s], s, fill=SHADE)
    save(down(big), "menu-button.png")


def projector():
    big, d = canvas(60, 44)
    s = SS
    d.rounded_rectangle([0, 0, 60 * s - 1, 44 * s - 1], 10 * s, fill=(200, 240, 210, 255))
    d.polygon([(23 * s, 11 * s), (23 * s, 33 * s), (41 * s, 22 * s)], fill=(30, 110, 60, 255))
    save(down(big), "projector.png")


def nano_arrow(direction):
    big, d = canvas(24, 32)
    s = SS
    d.rounded_rectangle([0, 0, 24 * s - 1, 32 * s - 1], 6 * s, fill=(200, 214, 240, 255))
    if direction < 0:
        d.polygon([(7 * s, 16 * s), (16 * s, 8 * s), (16 * s, 24 * s)], fill=SHADE)
    else:
        d.polygon([(17 * s, 16 * s), (8 * s, 8 * s), (8 * s, 24 * s)], fill=SHADE)
    save(down(big), "nano-arrow-%s.png" % ("left" if direction < 0 else "right"))


def nano_indicator():
    """Around the current cell of the small strip (88 x 84, the cell in its
    middle): a light ring, clear inside."""
    big, d = canvas(88, 84)
    s = SS
    d.rounded_rectangle([0, 0, 88 * s - 1, 84 * s - 1], 6 * s, outline=(255, 206, 96, 255), width=3 * s)
    save(down(big), "nano-indicator.png")


def strips():
    cell(False)
    cell(True)
    badge("movie")
    badge("sound")
    marker(4, 100, "glue.png")
    marker(6, 80, "nano-glue.png")
    counter(-1)
    counter(1)
    menu_button()
    projector()
    nano_arrow(-1)
    nano_arrow(1)
    nano_indicator()


def main():
    os.makedirs(OUT, exist_ok=True)
    sizer()
    side_panels()
    loader()
    pointer_shapes()
    strips()


if __name__ == "__main__":
    main()
