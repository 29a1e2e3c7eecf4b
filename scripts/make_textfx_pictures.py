#!/usr/bin/env python3
"""Writes the text fx dialog's pictures and the palette's ready-made pages:

- data/keloos/data/textfx/*.png: the dialog's plate, the frame around the
  page preview, its buttons and toggles, the colour picker, and the
  directory palette's plate, buttons, cell shadow, titles and the grids of
  thumbnails its categories show (images 8100 to 8199 of Orvane.dat);
- data/keloos/backgrounds/<category>/*.jpg: twelve background pictures in
  each of the five categories, 640 x 480;
- data/keloos/templates/*.shp: twelve page templates, Show Page archives
  laid out as scripts/make_showpage_inputs.py lays them out, each with its
  background picture stored.

The small pictures are straight-alpha RGBA drawn by hand, as
make_app_pictures.py draws them; the backgrounds and the texts of titles
and thumbnails are drawn with PIL (python3-pil) in Liberation Sans."""
import io
import math
import os
import random
import struct
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_app_pictures as app  # noqa: E402
import make_showpage_inputs as pages  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KELOOS = os.path.join(ROOT, "data", "keloos")
OUT = os.path.join(KELOOS, "data", "textfx")
FONTS = "/usr/share/fonts/truetype/liberation2"

# The palette: five background categories and the templates, twelve cells
# each, four columns of three rows.
CATEGORIES = ["skies", "gradients", "paper", "patterns", "night"]
TITLES = ["Skies", "Gradients", "Paper", "Patterns", "Night Skies", "Templates"]
COLUMNS, ROWS = 4, 3
CELL_W, CELL_H, GAP = 128, 96, 10
GRID_W = COLUMNS * CELL_W + (COLUMNS - 1) * GAP
GRID_H = ROWS * CELL_H + (ROWS - 1) * GAP


def font(size, bold=False):
    name = "LiberationSans-Bold.ttf" if bold else "LiberationSans-Regular.ttf"
    return ImageFont.truetype(os.path.join(FONTS, name), size)


def save_png(image, name):
    image.save(os.path.join(OUT, name), "PNG", optimize=True)


# ---- the dialog's own pictures --------------------------------------------------

def glass(width, height, radius=16):
    """The dialog's plate: dark blue-grey glass with a light rim."""
    return app.panel(width, height, radius, (46, 54, 72), (24, 28, 40), (120, 132, 158), 2)


def bevel(width, height, horizontal):
    """A strip of the silver frame around the page preview."""
    def pixel(x, y):
        t = (y / max(1, height - 1)) if horizontal else (x / max(1, width - 1))
        shade = 0.5 + 0.5 * math.cos(t * math.pi * 2)
        c = app.mix((120, 128, 142), (222, 228, 238), shade)
        return bytes(c) + b"\xff"
    return pixel


def button(width, height, pressed):
    if pressed:
        return app.panel(width, height, 8, (40, 58, 92), (70, 98, 148), (250, 250, 255))
    return app.panel(width, height, 8, (96, 124, 170), (58, 82, 124), (214, 222, 238))


def field(width, height):
    """The sunken plate a current value is shown on."""
    return app.panel(width, height, 5, (16, 20, 30), (30, 36, 50), (86, 96, 118), 1)


def select_button(width, height):
    """A control's label plate with a small arrow at its right: it opens a menu."""
    plate = app.panel(width, height, 6, (70, 90, 124), (50, 66, 96), (150, 170, 206), 1)
    def pixel(x, y):
        base = plate(x, y)
        u, v = x - (width - 14), y - height / 2
        if 0 <= u <= 6 and abs(v) <= (6 - u) * 0.7:
            return bytes((236, 240, 248, base[3]))
        return base
    return pixel


def toggle(size, on):
    """A check box, ticked when on."""
    box = app.panel(size, size, 3, (22, 26, 36), (36, 42, 58), (160, 172, 196), 1)
    def pixel(x, y):
        c = box(x, y)
        if not on:
            return c
        # A tick: two strokes.
        px, py = (x + 0.5) / size, (y + 0.5) / size
        d1 = abs((py - 0.55) - (px - 0.25)) if 0.2 < px < 0.45 else 9
        d2 = abs((py - 0.75) + (px - 0.45) * 1.3) if 0.42 < px < 0.82 else 9
        if min(d1, d2) < 0.09:
            return bytes((250, 208, 96, 255))
        return c
    return pixel


def icon_button(width, height, draw):
    """A button plate with a picture drawn on it by draw(x, y) -> rgba or None."""
    plate = app.panel(width, height, 8, (84, 104, 140), (56, 72, 104), (170, 186, 214), 1)
    def pixel(x, y):
        c = draw(x, y)
        return bytes(c) if c is not None else plate(x, y)
    return pixel


def dice_icon(width, height):
    def draw(x, y):
        cx, cy = x - width / 2 + 0.5, y - height / 2 + 0.5
        if abs(cx) > 13 or abs(cy) > 13:
            return None
        for px, py in ((-7, -7), (7, 7), (0, 0), (7, -7), (-7, 7)):
            if (cx - px) ** 2 + (cy - py) ** 2 < 7:
                return (30, 34, 46, 255)
        return (244, 246, 250, 255)
    return icon_button(width, height, draw)


def projector_icon(width, height):
    """A play triangle: the page's animations are shown."""
    def draw(x, y):
        u, v = x - width / 2 + 6, y - height / 2 + 0.5
        if 0 <= u <= 16 and abs(v) <= (16 - u) * 0.7:
            return (244, 246, 250, 255)
        return None
    return icon_button(width, height, draw)


def swatch_icon(width, height):
    """Colour: four small swatches."""
    colours = [(230, 80, 70), (250, 200, 70), (80, 180, 110), (70, 130, 230)]
    def draw(x, y):
        u, v = x - (width / 2 - 12), y - (height / 2 - 12)
        if 0 <= u < 24 and 0 <= v < 24:
            if (u % 12) in (0, 11) or (v % 12) in (0, 11):
                return (30, 34, 46, 255)
            return colours[int(u // 12) + 2 * int(v // 12)] + (255,)
        return None
    return icon_button(width, height, draw)


def pictures_icon(width, height):
    """Backgrounds: a small landscape."""
    def draw(x, y):
        u, v = x - (width / 2 - 14), y - (height / 2 - 10)
        if not (0 <= u < 28 and 0 <= v < 20):
            return None
        if u in (0, 27) or v in (0, 19):
            return (236, 240, 248, 255)
        if v > 13 - 5 * math.sin(u / 27 * math.pi):
            return (90, 170, 100, 255)
        if (u - 20) ** 2 + (v - 6) ** 2 < 9:
            return (250, 210, 90, 255)
        return (120, 170, 230, 255)
    return icon_button(width, height, draw)


def templates_icon(width, height):
    """Templates: a page with lines of text."""
    def draw(x, y):
        u, v = x - (width / 2 - 11), y - (height / 2 - 13)
        if not (0 <= u < 22 and 0 <= v < 26):
            return None
        if u in (0, 21) or v in (0, 25):
            return (60, 66, 82, 255)
        if v in (6, 7, 12, 13, 18, 19) and 4 <= u <= (17 if v < 18 else 12):
            return (70, 110, 190, 255)
        return (244, 246, 250, 255)
    return icon_button(width, height, draw)


def picker(width, height):
    """The colour picker: the hues across, light above and dark below, and a
    grey scale along the bottom. Opaque everywhere: a colour taken from it
    must show."""
    def pixel(x, y):
        if y >= height - 14:
            g = int(round(255 * x / (width - 1)))
            return bytes((g, g, g, 255))
        h = x / width
        t = y / (height - 15)
        r, g, b = [max(0.0, min(1.0, abs(((h * 6 + k) % 6) - 3) - 1)) for k in (0, 4, 2)]
        if t < 0.5:
            s = t * 2
            r, g, b = [1 - (1 - c) * s for c in (r, g, b)]
        else:
            s = (1 - t) * 2
            r, g, b = [c * s for c in (r, g, b)]
        return bytes((int(r * 255), int(g * 255), int(b * 255), 255))
    return pixel


def shadow(width, height):
    """Over a palette cell while the pointer is elsewhere: a dark veil."""
    def pixel(x, y):
        edge = x in (0, width - 1) or y in (0, height - 1)
        return bytes((12, 14, 20, 150 if not edge else 210))
    return pixel


def title(text):
    image = Image.new("RGBA", (400, 40), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    f = font(24, True)
    w = draw.textlength(text, font=f)
    draw.text(((400 - w) / 2 + 1, 7), text, font=f, fill=(0, 0, 0, 160))
    draw.text(((400 - w) / 2, 6), text, font=f, fill=(236, 240, 250, 255))
    return image


def dialog_pictures():
    os.makedirs(OUT, exist_ok=True)
    pictures = [
        ("plate.png", 760, 470, glass(760, 470)),
        ("silver-h.png", 332, 6, bevel(332, 6, True)),
        ("silver-v.png", 6, 240, bevel(6, 240, False)),
        ("button.png", 96, 30, button(96, 30, False)),
        ("button-pressed.png", 96, 30, button(96, 30, True)),
        ("select.png", 84, 22, select_button(84, 22)),
        ("field.png", 100, 22, field(100, 22)),
        ("toggle-off.png", 16, 16, toggle(16, False)),
        ("toggle-on.png", 16, 16, toggle(16, True)),
        ("dice.png", 52, 44, dice_icon(52, 44)),
        ("projector.png", 52, 44, projector_icon(52, 44)),
        ("picker.png", 160, 120, picker(160, 120)),
        ("colour-button.png", 52, 44, swatch_icon(52, 44)),
        ("pictures-button.png", 52, 44, pictures_icon(52, 44)),
        ("templates-button.png", 52, 44, templates_icon(52, 44)),
        ("wide-field.png", 188, 22, field(188, 22)),
        ("palette-plate.png", 760, 470, glass(760, 470)),
        ("category.png", 140, 34, button(140, 34, False)),
        ("category-current.png", 140, 34, button(140, 34, True)),
        ("shadow.png", CELL_W, CELL_H, shadow(CELL_W, CELL_H)),
        ("with-picture-off.png", 140, 34, app.panel(140, 34, 8, (50, 60, 82), (36, 44, 62), (120, 132, 158), 1)),
        ("with-picture-on.png", 140, 34, app.panel(140, 34, 8, (96, 124, 170), (58, 82, 124), (214, 222, 238), 1)),
    ]
    for name, w, h, pixel in pictures:
        app.png(os.path.join(OUT, name), w, h, pixel)
    for i, text in enumerate(TITLES):
        save_png(title(text), "title-%d.png" % i)


# ---- the backgrounds ----------------------------------------------------------------

def vertical(top, bottom, size=(640, 480)):
    w, h = size
    image = Image.new("RGB", size)
    draw = ImageDraw.Draw(image)
    for y in range(h):
        draw.line([(0, y), (w, y)], fill=app.mix(top, bottom, y / (h - 1)))
    return image


def radial(inner, outer, centre=(0.5, 0.5), size=(640, 480)):
    w, h = size
    small = Image.new("RGB", (w // 4, h // 4))
    px = small.load()
    cx, cy = centre[0] * w / 4, centre[1] * h / 4
    reach = math.hypot(w / 4, h / 4) * 0.75
    for y in range(h // 4):
        for x in range(w // 4):
            t = min(1.0, math.hypot(x - cx, y - cy) / reach)
            px[x, y] = app.mix(inner, outer, t)
    return small.resize(size, Image.BICUBIC)


def clouds(image, seed, amount, colour=(255, 255, 255)):
    rnd = random.Random(seed)
    layer = Image.new("L", image.size, 0)
    draw = ImageDraw.Draw(layer)
    for _ in range(amount):
        x, y = rnd.uniform(-40, 680), rnd.uniform(20, 300)
        for _ in range(6):
            r = rnd.uniform(20, 60)
            dx, dy = rnd.uniform(-60, 60), rnd.uniform(-14, 14)
            draw.ellipse([x + dx - r * 1.6, y + dy - r * 0.6, x + dx + r * 1.6, y + dy + r * 0.6],
                         fill=rnd.randint(60, 140))
    layer = layer.filter(ImageFilter.GaussianBlur(18))
    return Image.composite(Image.new("RGB", image.size, colour), image, layer)


def stars(image, seed, count):
    rnd = random.Random(seed)
    draw = ImageDraw.Draw(image)
    for _ in range(count):
        x, y = rnd.uniform(0, 640), rnd.uniform(0, 480)
        b = rnd.randint(150, 255)
        r = rnd.choice((0.6, 0.8, 1.0, 1.4))
        draw.ellipse([x - r, y - r, x + r, y + r], fill=(b, b, min(255, b + 20)))
    return image


def glow(image, centre, radius, colour):
    layer = Image.new("L", image.size, 0)
    ImageDraw.Draw(layer).ellipse([centre[0] - radius, centre[1] - radius, centre[0] + radius, centre[1] + radius],
                                  fill=220)
    layer = layer.filter(ImageFilter.GaussianBlur(radius / 2))
    return Image.composite(Image.new("RGB", image.size, colour), image, layer)


def paper(tint, seed, fibres=True):
    rnd = random.Random(seed)
    base = Image.new("RGB", (640, 480), tint)
    # Seeded, so that every run writes the same files.
    noise = Image.new("L", (640, 480))
    noise.putdata([max(0, min(255, int(rnd.gauss(128, 18)))) for _ in range(640 * 480)])
    noise = noise.filter(ImageFilter.GaussianBlur(0.8))
    grain = Image.merge("RGB", [noise] * 3)
    image = Image.blend(base, grain, 0.12)
    if fibres:
        draw = ImageDraw.Draw(image)
        for _ in range(90):
            x, y = rnd.uniform(0, 640), rnd.uniform(0, 480)
            a = rnd.uniform(0, math.pi)
            l = rnd.uniform(6, 22)
            shade = tuple(max(0, c - rnd.randint(14, 30)) for c in tint)
            draw.line([(x, y), (x + l * math.cos(a), y + l * math.sin(a))], fill=shade, width=1)
    # A soft darkening towards the corners.
    return Image.composite(image, Image.new("RGB", (640, 480), tuple(int(c * 0.82) for c in tint)),
                           vignette())


def vignette():
    small = Image.new("L", (160, 120))
    px = small.load()
    for y in range(120):
        for x in range(160):
            d = math.hypot((x - 80) / 80, (y - 60) / 60)
            px[x, y] = int(255 * max(0.0, min(1.0, 1.3 - 0.55 * d * d)))
    return small.resize((640, 480), Image.BICUBIC)


def pattern(kind, a, b):
    image = Image.new("RGB", (640, 480), a)
    draw = ImageDraw.Draw(image)
    if kind == "stripes":
        for x in range(-480, 640, 48):
            draw.polygon([(x, 480), (x + 24, 480), (x + 504, 0), (x + 480, 0)], fill=b)
    elif kind == "checks":
        for y in range(0, 480, 40):
            for x in range(0, 640, 40):
                if (x // 40 + y // 40) % 2:
                    draw.rectangle([x, y, x + 39, y + 39], fill=b)
    elif kind == "dots":
        for y in range(0, 520, 40):
            for x in range(0, 680, 40):
                o = 20 if (y // 40) % 2 else 0
                draw.ellipse([x + o - 9, y - 9, x + o + 9, y + 9], fill=b)
    elif kind == "waves":
        for k in range(0, 520, 30):
            points = [(x, k + 10 * math.sin(x / 40.0)) for x in range(0, 650, 10)]
            draw.line(points, fill=b, width=8)
    elif kind == "grid":
        for x in range(0, 640, 32):
            draw.line([(x, 0), (x, 480)], fill=b, width=2)
        for y in range(0, 480, 32):
            draw.line([(0, y), (640, y)], fill=b, width=2)
    elif kind == "diamonds":
        for y in range(0, 520, 60):
            for x in range(0, 680, 60):
                draw.polygon([(x, y - 24), (x + 24, y), (x, y + 24), (x - 24, y)], fill=b)
    return image.filter(ImageFilter.GaussianBlur(0.7))


def backgrounds():
    skies = [
        clouds(vertical((70, 130, 210), (190, 220, 245)), 1, 7),
        clouds(vertical((40, 100, 190), (150, 200, 240)), 2, 4),
        glow(vertical((250, 150, 90), (120, 70, 140)), (420, 330), 80, (255, 220, 150)),
        glow(vertical((20, 40, 100), (240, 130, 80)), (320, 420), 110, (255, 200, 120)),
        clouds(vertical((120, 130, 150), (200, 205, 215)), 3, 12, (235, 236, 240)),
        clouds(vertical((110, 180, 230), (240, 245, 250)), 4, 3),
        glow(vertical((255, 190, 120), (250, 230, 200)), (160, 120), 70, (255, 250, 230)),
        clouds(vertical((60, 90, 160), (230, 170, 150)), 5, 5, (250, 220, 210)),
        vertical((10, 60, 140), (120, 190, 240)),
        clouds(vertical((150, 110, 190), (250, 190, 170)), 6, 6, (255, 230, 230)),
        glow(clouds(vertical((90, 160, 220), (210, 235, 250)), 7, 5), (520, 90), 50, (255, 255, 230)),
        clouds(vertical((50, 60, 80), (120, 120, 140)), 8, 10, (170, 172, 180)),
    ]
    gradients = [
        vertical((30, 60, 120), (200, 90, 140)),
        vertical((20, 120, 110), (230, 220, 120)),
        radial((250, 250, 255), (90, 120, 180)),
        radial((255, 230, 180), (160, 60, 40)),
        vertical((60, 20, 80), (20, 20, 30)),
        radial((120, 220, 200), (20, 60, 90), (0.3, 0.3)),
        vertical((240, 240, 240), (150, 160, 175)),
        radial((255, 160, 200), (90, 40, 110), (0.7, 0.4)),
        vertical((255, 210, 80), (240, 110, 40)),
        radial((200, 240, 140), (30, 90, 50)),
        vertical((0, 0, 0), (70, 80, 100)),
        radial((180, 200, 255), (40, 30, 90), (0.5, 0.8)),
    ]
    tints = [(244, 236, 214), (236, 236, 232), (230, 238, 246), (246, 228, 228), (232, 244, 228),
             (250, 244, 220), (214, 200, 176), (224, 224, 240), (240, 232, 248), (252, 250, 244),
             (200, 210, 220), (238, 222, 200)]
    paper_pictures = [paper(t, 10 + i, i % 3 != 2) for i, t in enumerate(tints)]
    pattern_pictures = [
        pattern("stripes", (232, 240, 250), (200, 216, 236)),
        pattern("checks", (250, 246, 236), (236, 226, 206)),
        pattern("dots", (40, 60, 100), (60, 86, 136)),
        pattern("waves", (220, 240, 236), (186, 222, 214)),
        pattern("grid", (248, 248, 248), (214, 222, 236)),
        pattern("diamonds", (250, 236, 240), (238, 206, 218)),
        pattern("stripes", (60, 40, 50), (80, 56, 68)),
        pattern("dots", (250, 240, 214), (240, 214, 160)),
        pattern("checks", (30, 36, 48), (42, 50, 66)),
        pattern("waves", (30, 70, 110), (44, 96, 146)),
        pattern("grid", (24, 40, 36), (40, 70, 62)),
        pattern("diamonds", (236, 244, 228), (214, 232, 196)),
    ]
    night = []
    for i, (top, bottom) in enumerate([((4, 6, 20), (20, 30, 70)), ((2, 2, 8), (30, 20, 50)),
                                       ((10, 14, 40), (60, 40, 90)), ((0, 0, 0), (10, 20, 40)),
                                       ((6, 10, 30), (40, 60, 110)), ((12, 8, 24), (70, 30, 60)),
                                       ((0, 4, 12), (0, 40, 60)), ((8, 8, 16), (36, 36, 60)),
                                       ((2, 10, 24), (20, 70, 90)), ((20, 10, 40), (90, 50, 110)),
                                       ((0, 0, 6), (16, 16, 40)), ((4, 16, 30), (60, 90, 120))]):
        sky = stars(vertical(top, bottom), 40 + i, 140 + 20 * i)
        if i % 3 == 0:
            sky = glow(sky, (460 + 10 * i, 110), 36, (250, 248, 230))
        night.append(sky)
    made = {}
    for category, pictures in zip(CATEGORIES, [skies, gradients, paper_pictures, pattern_pictures, night]):
        folder = os.path.join(KELOOS, "backgrounds", category)
        os.makedirs(folder, exist_ok=True)
        names = []
        for i, picture in enumerate(pictures):
            name = "%s%02d.jpg" % (category, i + 1)
            picture.save(os.path.join(folder, name), "JPEG", quality=84, optimize=True)
            names.append(name)
        made[category] = (names, pictures)
    return made


# ---- the templates ----------------------------------------------------------------

# (file, background: category and index, texts: (text, size, colour, bold,
# italic, top, left, bottom, right, alignment, in animation))
TEMPLATES = [
    ("birthday.shp", ("patterns", 5), [("Happy Birthday", 54, 0xFFB0305A, 1, 0, 150, 20, 230, 620, 1, "ZoomIn"),
                                       ("and many happy returns", 26, 0xFF603048, 0, 1, 250, 20, 300, 620, 1,
                                        "FadeIn")]),
    ("welcome.shp", ("skies", 0), [("Welcome", 72, 0xFFFFFFFF, 1, 0, 170, 20, 270, 620, 1, "FadeIn")]),
    ("theend.shp", ("night", 0), [("The End", 64, 0xFFF0E8C8, 0, 1, 190, 20, 280, 620, 1, "FadeIn")]),
    ("holiday.shp", ("skies", 3), [("Our Holiday", 56, 0xFFFFF4E0, 1, 0, 60, 20, 140, 620, 1, "FlyInTop"),
                                   ("Summer by the sea", 28, 0xFFFFFFFF, 0, 0, 380, 20, 430, 620, 1, "FadeIn")]),
    ("congrats.shp", ("gradients", 8), [("Congratulations!", 52, 0xFFFFFFFF, 1, 0, 180, 20, 260, 620, 1,
                                         "WaveIn")]),
    ("winter.shp", ("night", 4), [("Season's Greetings", 48, 0xFFE8F0FF, 1, 0, 160, 20, 240, 620, 1, "FadeIn"),
                                  ("from all of us", 28, 0xFFC8D8F0, 0, 1, 260, 20, 310, 620, 1, "FadeIn")]),
    ("thanks.shp", ("paper", 0), [("Thank You", 64, 0xFF503820, 0, 1, 180, 20, 270, 620, 1, "TypewriterIn")]),
    ("chapter.shp", ("paper", 6), [("Chapter One", 48, 0xFF3A2A18, 1, 0, 120, 60, 190, 600, 0, "FlyInLeft"),
                                   ("Where it all began", 28, 0xFF5A4630, 0, 1, 200, 60, 250, 600, 0, "FadeIn")]),
    ("title.shp", ("gradients", 2), [("Title of the Show", 50, 0xFF203050, 1, 0, 170, 20, 250, 620, 1, "ZoomIn"),
                                     ("a subtitle", 28, 0xFF405070, 0, 0, 260, 20, 310, 620, 1, "FadeIn")]),
    ("savedate.shp", ("patterns", 1), [("Save the Date", 56, 0xFF704020, 1, 0, 150, 20, 230, 620, 1, "FadeIn"),
                                       ("June the first", 32, 0xFF905a30, 0, 1, 250, 20, 300, 620, 1,
                                        "LettersIn")]),
    ("credits.shp", ("night", 9), [("Pictures", 28, 0xFFD8D0F0, 0, 1, 150, 40, 190, 320, 2, "FadeIn"),
                                   ("The Family", 32, 0xFFFFFFFF, 1, 0, 150, 340, 195, 620, 0, "FadeIn"),
                                   ("Music", 28, 0xFFD8D0F0, 0, 1, 230, 40, 270, 320, 2, "FadeIn"),
                                   ("Our Favourites", 32, 0xFFFFFFFF, 1, 0, 230, 340, 275, 620, 0, "FadeIn")]),
    ("caption.shp", ("gradients", 10), [("A caption along the bottom", 30, 0xFFFFFFFF, 0, 0, 410, 20, 455, 620, 1,
                                         "FlyInBottom")]),
]


def text_entry_style(size, colour, bold, italic, alignment):
    return pages.style_record(b"Liberation Sans", bold, italic, 0, size, colour, alignment, (3, 3), 4, 0.6)


def element_entry(text_index, rect, animation):
    name = animation.encode().ljust(64, b"\0")
    none = b"No Animation".ljust(64, b"\0")
    exit_block = none + struct.pack(">IIff", 0, 0, 1.0, 0.0) + bytes(64)
    element = name + struct.pack(">iiii", *rect) + struct.pack(">IIff", 0, 1, 1.0, 0.0) + struct.pack(">I", 1) + \
        bytes(60)
    return bytes(64) + exit_block + element + struct.pack(">I", text_index)


def render_texts(image, texts, scale):
    draw = ImageDraw.Draw(image)
    for text, size, colour, bold, italic, top, left, bottom, right, alignment, _ in texts:
        f = font(max(6, int(size * scale)), bool(bold))
        rgb = ((colour >> 16) & 255, (colour >> 8) & 255, colour & 255)
        w = draw.textlength(text, font=f)
        span = (right - left) * scale
        x = left * scale + (0 if alignment == 0 else (span - w) / 2 if alignment == 1 else span - w)
        y = top * scale
        draw.text((x + max(1, 3 * scale), y + max(1, 3 * scale)), text, font=f, fill=(0, 0, 0))
        draw.text((x, y), text, font=f, fill=rgb)
    return image


def templates(made):
    folder = os.path.join(KELOOS, "templates")
    os.makedirs(folder, exist_ok=True)
    plain, pictured = [], []
    for name, (category, index), texts in TEMPLATES:
        picture = made[category][1][index]
        page = pages.Page(0xFF000000)
        for text, size, colour, bold, italic, top, left, bottom, right, alignment, animation in texts:
            style = text_entry_style(size, colour, bold, italic, alignment)
            text_index = page.add_text(text.encode("mac_roman"), style=style)
            page.elements.append(page.add(pages.data_entry(
                element_entry(text_index, (top, left, bottom, right), animation))))
        stored = io.BytesIO()
        picture.save(stored, "JPEG", quality=84)
        page.add_picture(stored.getvalue())
        with open(os.path.join(folder, name), "wb") as f:
            f.write(page.bytes())
        scale = CELL_W / 640
        plain.append(render_texts(Image.new("RGB", (CELL_W, CELL_H), (58, 64, 80)), texts, scale))
        pictured.append(render_texts(picture.resize((CELL_W, CELL_H), Image.LANCZOS), texts, scale))
    return [name for name, _, _ in TEMPLATES], plain, pictured


# ---- the palette's grids -----------------------------------------------------------

def grid(thumbnails):
    image = Image.new("RGBA", (GRID_W, GRID_H), (0, 0, 0, 0))
    for i, thumb in enumerate(thumbnails[:COLUMNS * ROWS]):
        x = (i % COLUMNS) * (CELL_W + GAP)
        y = (i // COLUMNS) * (CELL_H + GAP)
        cell = thumb.convert("RGB").resize((CELL_W, CELL_H), Image.LANCZOS)
        framed = Image.new("RGB", (CELL_W, CELL_H), (210, 218, 232))
        framed.paste(cell.crop((1, 1, CELL_W - 1, CELL_H - 1)), (1, 1))
        image.paste(framed, (x, y))
    return image


def main():
    dialog_pictures()
    made = backgrounds()
    for i, category in enumerate(CATEGORIES):
        save_png(grid(made[category][1]), "grid-%d.png" % i)
    names, plain, pictured = templates(made)
    save_png(grid(plain), "grid-templates.png")
    save_png(grid(pictured), "grid-templates-pictured.png")
    # The palette's lists of file names, for Orvane.dat.
    for category in CATEGORIES:
        print(category, " ".join(made[category][0]))
    print("templates", " ".join(names))


if __name__ == "__main__":
    main()
