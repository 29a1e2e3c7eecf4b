#!/usr/bin/python3
"""The in room in the real program: five pictures named on its command line
become five pebbles that show those pictures, lying apart; at rest it uses
no processor; a right click opens the main menu and Escape closes it; the
quick show-setup panel makes a show of the pebbles that plays full screen,
picture after picture, until Escape; and quitting with that show asks to
save it.

    /usr/bin/python3 tests/e2e/inroom.py build/release/bin/orvane OUTDIR [--size WxH]
"""
from __future__ import annotations

import time

from PIL import Image, ImageDraw

import e2e
from e2e import Box, StepFailed

# The pictures: one colour each, with a white disc and a black bar.
COLOURS = [(220, 60, 60), (60, 180, 80), (60, 90, 220), (230, 200, 40), (180, 60, 200)]
ROOM = Box(0, 44, 720, 700)       # where the pebbles land, clear of the panels
EMPTY = (900, 450)                # in the room, beside every pebble and panel
MENU_AT = (760, 250)              # a right click here has room for the menu below and to the right
# On the 1024 x 768 desktop the program lays itself out on.
ZUB_SMALL = (681, 736)
TIMING_ROW = (150, 182)
TWO_SECONDS = (150, 147)
DOIT = (237, 309)
PAGE = Box(560, 430, 620, 490)    # inside every played picture (shown at its size), beside its disc
TABLET = Box(302, 274, 722, 494)
DONT_SAVE = (512, 461)


def pictures(folder) -> list:
    folder.mkdir(parents=True, exist_ok=True)
    files = []
    for i, colour in enumerate(COLOURS):
        size = (320, 240) if i % 2 == 0 else (240, 320)
        picture = Image.new("RGB", size, colour)
        draw = ImageDraw.Draw(picture)
        draw.ellipse([40, 40, 160, 160], fill=(255, 255, 255))
        draw.rectangle([10, 10, 60, 30], fill=(0, 0, 0))
        path = folder / f"picture{i + 1}.jpg"
        picture.save(path, quality=95)
        files.append(path)
    return files


def near(a, b, within=14) -> bool:
    return all(abs(x - y) <= within for x, y in zip(a, b))


def colour_count(shot: Image.Image, box: Box, colour) -> int:
    region = shot.crop(tuple(box))
    return sum(n for n, c in region.getcolors(region.width * region.height) if near(c, colour))


def scaled(point, session) -> tuple:
    """A point of the program's 1024 x 768 desktop on the screen."""
    w, h = session.size
    s = min(w / 1024, h / 768)
    ox, oy = (w - 1024 * s) / 2, (h - 768 * s) / 2
    return (int(ox + point[0] * s), int(oy + point[1] * s))


def sbox(box: Box, session) -> Box:
    a = scaled((box.left, box.top), session)
    b = scaled((box.right, box.bottom), session)
    return Box(a[0], a[1], b[0], b[1])


def walk(session: e2e.Session):
    files = pictures(session.home / "pictures")
    with session.step("start with five pictures"):
        session.start(*files)
        session.shot("inroom-start")

    with session.step("five pebbles show the five pictures"):
        # A plain click beside them lets go of the selection (its glow).
        room = sbox(ROOM, session)

        def missing(shot):
            return [i + 1 for i, colour in enumerate(COLOURS) if colour_count(shot, room, colour) < 120]

        # On a loaded machine the room comes up some seconds after the splash.
        try:
            session.wait_for(lambda: not missing(session.grab()), 30, "", every=0.5)
        except StepFailed:
            pass
        session.click(*scaled(EMPTY, session))
        shot = session.settle()
        session.shot("inroom-pebbles")
        if missing(shot):
            raise StepFailed(f"no pebble shows picture(s) {missing(shot)} in the room")

    with session.step("the five pebbles lie apart, none piled on another"):
        # The pebbles are one size (landscape and portrait alike), and the
        # one on top shows all of its picture: a pebble shows its picture's
        # colour over as many pixels as that one, less what others cover.
        # Pebbles gathered together may lie a fifth under a neighbour.
        counts = [colour_count(shot, room, colour) for colour in COLOURS]
        whole = max(counts)
        covered = [i + 1 for i, n in enumerate(counts) if n < 0.75 * whole]
        if covered:
            shares = ", ".join(f"{i}: {100 * counts[i - 1] / whole:.0f} %" for i in covered)
            raise StepFailed(f"pebbles covered by others (the share of each still seen): {shares}")

    with session.step("at rest the room uses no processor"):
        used = session.cpu_percent(10)
        if used >= 2.0:
            raise StepFailed(f"{used:.1f} % of a core at rest")

    with session.step("a right click opens the main menu and Escape closes it"):
        before = session.settle()
        x, y = scaled(MENU_AT, session)
        session.click(x, y, button=3)
        # Into the menu, as a person goes on: left alone beside it, it
        # closes by itself after a second and a half.
        session.move(*scaled((MENU_AT[0] + 40, MENU_AT[1] + 60), session))
        time.sleep(0.5)
        opened = session.settle()
        menu = Box(max(0, x - 200), max(0, y - 40), min(session.size[0], x + 200), min(session.size[1], y + 420))
        if e2e.difference(before, opened, menu) < 2.0:
            raise StepFailed("nothing opened at the pointer")
        if e2e.spread(opened, menu) < 10:
            raise StepFailed("what opened shows no rows")
        session.shot("inroom-main-menu")
        session.key("Escape")
        time.sleep(0.4)
        closed = session.settle()
        if e2e.difference(before, closed, menu) > 1.0:
            raise StepFailed("the menu stayed")

    with session.step("the quick show-setup panel opens and its rows choose"):
        session.move(*scaled(ZUB_SMALL, session))
        time.sleep(0.6)
        session.click(*scaled(ZUB_SMALL, session))
        time.sleep(0.8)
        session.click(*scaled(TIMING_ROW, session))
        time.sleep(0.6)
        session.shot("inroom-zub-choices")
        session.click(*scaled(TWO_SECONDS, session))
        time.sleep(0.6)
        session.shot("inroom-zub")

    with session.step("doit plays the show, picture after picture"):
        session.click(*scaled(DOIT, session))
        seen = []
        shots = []
        deadline = time.time() + 25
        while time.time() < deadline and len(seen) < 3:
            time.sleep(0.7)
            shot = session.grab()
            mean = e2e.mean_colour(shot, sbox(PAGE, session))
            for i, colour in enumerate(COLOURS):
                if near(mean, colour, 24) and (not seen or seen[-1] != i):
                    seen.append(i)
                    shots.append(shot)
        if len(seen) < 3:
            raise StepFailed(f"the show showed {len(seen)} of the pictures: {seen}")
        for a, b in zip(shots, shots[1:]):
            if e2e.difference(a, b) < 2.0:
                raise StepFailed("successive pages look alike")
        shots[0].save(session.outdir / "inroom-playing.png")

    with session.step("Escape ends the show and the room is back"):
        session.key("Escape")
        time.sleep(1.5)
        shot = session.settle()
        session.shot("inroom-after-show")
        room = sbox(ROOM, session)
        if sum(colour_count(shot, room, c) for c in COLOURS) < 300:
            raise StepFailed("the pebbles are not back")

    with session.step("quitting with the changed show asks to save it"):
        before = session.settle()
        session.key("ctrl+q")
        time.sleep(1.0)
        asked = session.settle()
        if e2e.difference(before, asked, sbox(TABLET, session)) < 4.0:
            raise StepFailed("no question came up")
        session.shot("inroom-save-question")
        if not session.running():
            raise StepFailed("the program ended without asking")
        session.click(*scaled(DONT_SAVE, session))
        code = session.wait_exit(20)
        if code != 0:
            raise StepFailed(f"the program ended with {code}")


if __name__ == "__main__":
    raise SystemExit(e2e.main(walk))
