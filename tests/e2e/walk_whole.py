#!/usr/bin/python3
"""One person's whole walk through the program, room after room.

Five pictures of three formats on the command line become five pebbles in
the in room; a right click there opens the main menu and Escape closes it;
the sort room's label opens the sort room, whose left panel sorts the
pebbles by name, and the loader puts them all into the show; in the edit
room the second slide gets the Barn Doors transition; the out room's save
button writes the show (through the settings dialog when it comes, and
the desktop's save dialog); the program quits. Started again with the
saved show, whose settings are now confirmed, the save button asks them in
the settings dialog before the save dialog; the show plays full screen,
picture after picture with the doors opening between the second and third;
Escape ends it, and the program quits with no question.

One screenshot of each room (in.png, sort.png, edit.png, out.png) is kept
in the output folder.

    /usr/bin/python3 tests/e2e/walk_whole.py build/release/bin/orvane OUTDIR
"""
from __future__ import annotations

import sys
import time
from pathlib import Path

from PIL import Image, ImageDraw

sys.path.insert(0, str(Path(__file__).resolve().parent))
import e2e  # noqa: E402
import editroom  # noqa: E402
import inroom  # noqa: E402
import outroom  # noqa: E402
import sortroom  # noqa: E402
from e2e import Box, StepFailed, difference, mean_colour, spread  # noqa: E402

# Named so that by name they come red, blue, yellow, green, magenta, and
# given on the command line in another order.
PICTURES = [
    ("d_green.jpg", (40, 160, 60)),
    ("b_blue.bmp", (40, 70, 210)),
    ("e_magenta.tif", (180, 50, 190)),
    ("a_red.jpg", (210, 40, 40)),
    ("c_yellow.bmp", (225, 205, 40)),
]
BY_NAME = sorted(PICTURES)
COLOURS = [rgb for _, rgb in BY_NAME]
RED, BLUE, YELLOW = COLOURS[0], COLOURS[1], COLOURS[2]

SORT_LABEL = (756, 20)
REST = (512, 300)
PEBBLES = Box(0, 40, 1024, 530)


def write_pictures(folder: Path) -> list:
    """640 x 480 pictures of one colour with a white disc, as a slide fills
    the played screen."""
    folder.mkdir(parents=True, exist_ok=True)
    files = []
    for name, rgb in PICTURES:
        picture = Image.new("RGB", (640, 480), rgb)
        ImageDraw.Draw(picture).ellipse((200, 120, 440, 360), fill=(255, 255, 255))
        path = folder / name
        if path.suffix == ".jpg":
            picture.save(path, quality=95)
        elif path.suffix == ".tif":
            picture.save(path, compression=None)
        else:
            picture.save(path)
        files.append(path)
    return files


def near(colour, wanted, tolerance=30):
    return all(abs(c - w) <= tolerance for c, w in zip(colour, wanted))


def which_picture(colour, tolerance=35):
    for i, rgb in enumerate(COLOURS):
        if near(colour, rgb, tolerance):
            return i
    return None


def walk(s: e2e.Session):
    screen = sortroom.Screen(s.size)
    files = write_pictures(s.home / "pictures")

    with s.step("start with five pictures of three formats"):
        s.start(*files)

    with s.step("the in room shows the five pictures' pebbles"):
        room = inroom.sbox(inroom.ROOM, s)

        def missing(shot):
            return [name for name, rgb in PICTURES if inroom.colour_count(shot, room, rgb) < 120]

        # On a loaded machine the room comes up some seconds after the splash.
        try:
            s.wait_for(lambda: not missing(s.grab()), 30, "", every=0.5)
        except StepFailed:
            pass
        # A plain click beside them lets go of the selection.
        s.click(*inroom.scaled(inroom.EMPTY, s))
        shot = s.settle()
        s.shot("in")
        if missing(shot):
            raise StepFailed(f"no pebble shows {missing(shot)} in the in room")

    with s.step("a right click opens the main menu and Escape closes it"):
        before = s.settle()
        x, y = inroom.scaled(inroom.MENU_AT, s)
        s.click(x, y, button=3)
        # Into the menu: left alone beside it, it closes by itself.
        s.move(*inroom.scaled((inroom.MENU_AT[0] + 40, inroom.MENU_AT[1] + 60), s))
        time.sleep(0.5)
        opened = s.settle()
        menu = Box(max(0, x - 200), max(0, y - 40), min(s.size[0], x + 200), min(s.size[1], y + 420))
        if difference(before, opened, menu) < 2.0:
            raise StepFailed("nothing opened at the pointer")
        if spread(opened, menu) < 10:
            raise StepFailed("what opened shows no rows")
        s.shot("main-menu")
        s.key("Escape")
        s.wait_for(lambda: difference(before, s.grab(), menu) <= 1.0, 10, "the menu stayed")
        s.settle()

    with s.step("the sort room by its label"):
        s.click(*screen.point(*SORT_LABEL))
        s.move(*screen.point(*REST))
        s.wait_for(lambda: spread(s.grab(), screen.box(70, 545, 940, 650)) >= 12, 15, "no big film strip")
        shot = s.settle()
        s.shot("sort")
        label = mean_colour(shot, screen.box(720, 12, 790, 28))
        if not label[2] > label[0] + 40:
            raise StepFailed(f"the Sort label is not lit: {label}")
        for name, rgb in PICTURES:
            if not sortroom.find_colour(shot, screen.box(*PEBBLES), rgb):
                raise StepFailed(f"no pebble of {name} in the sort room")

    with s.step("sort by name from the left panel"):
        # The sort arranges what is selected: all of them.
        s.key("ctrl+a")
        time.sleep(0.3)
        s.move(*screen.point(90, 70))
        time.sleep(0.4)
        s.move(*screen.point(94, 80))
        time.sleep(0.5)
        closed = s.grab()
        name_row = screen.box(20, 100, 165, 125)
        s.click(*screen.point(94, 80))
        # The list opens under the plate; its top row sorts by name.
        s.wait_for(lambda: difference(s.grab(), closed, name_row) > 8, 10, "the criteria list did not open")
        s.settle(quiet=0.4)
        s.shot("criteria")
        s.click(*screen.point(94, 112))

        def placed():
            return [sortroom.find_colour(s.grab(), screen.box(200, 40, 830, 530), rgb) for rgb in COLOURS]

        def in_order():
            found = placed()
            return None not in found and sortroom.reading_order(*found)

        try:
            s.wait_for(in_order, 15, "", every=0.3)
        except StepFailed:
            pass
        s.move(*screen.point(*REST))
        s.settle()
        s.shot("sorted")
        found = placed()
        if None in found:
            raise StepFailed("a pebble went missing in the sort")
        if not sortroom.reading_order(*found):
            raise StepFailed(f"not in name order: {dict(zip((n for n, _ in BY_NAME), found))}")

    with s.step("all pebbles into the show with the loader"):
        s.key("ctrl+a")
        s.move(*screen.point(500, 320))
        time.sleep(0.4)
        s.move(*screen.point(510, 330))
        time.sleep(0.6)
        at = sortroom.find_colour(s.grab(), screen.box(*PEBBLES), sortroom.LOADER, tolerance=12)
        if not at:
            raise StepFailed("no loader beside the selected pebbles")
        s.click(*at)
        s.move(*screen.point(512, 200))
        shot = s.settle()
        s.shot("in-the-show")
        # The big strip's cells in name order; the last, the current slide,
        # has the current-slide look.
        for cell, rgb in enumerate(COLOURS[:-1]):
            left = 77 + 96 * cell
            got = editroom.share(shot, screen.box(left + 6, 556, left + 88, 614), rgb)
            if got < 0.4:
                raise StepFailed(f"cell {cell + 1} of the big strip is not {BY_NAME[cell][0]}")
        last = mean_colour(shot, screen.box(77 + 384 + 10, 560, 77 + 384 + 78, 610))
        blank = mean_colour(shot, screen.box(77 + 480 + 10, 560, 77 + 480 + 78, 610))
        if near(last, blank, 12):
            raise StepFailed("the fifth slide is blank")

    def central():
        return mean_colour(s.grab(), editroom.CENTRAL)

    with s.step("the edit room by its label"):
        s.click(*editroom.EDIT_LABEL)
        s.wait_for(lambda: which_picture(central()) is not None, 15,
                   "the edit room's preview shows none of the pictures")
        shot = s.settle()
        s.shot("edit")

    with s.step("the second slide made current with the arrows"):
        for _ in range(len(COLOURS)):
            if near(central(), RED):
                break
            s.key("Left")
            time.sleep(0.4)
            s.settle(quiet=0.4)
        if not near(central(), RED):
            raise StepFailed(f"Left does not reach the first slide: {central()}")
        s.key("Right")
        s.wait_for(lambda: near(central(), BLUE), 10, "Right did not make the second slide current")
        shot = s.settle()
        if not near(mean_colour(shot, editroom.PREV), RED) or not near(mean_colour(shot, editroom.NEXT), YELLOW):
            raise StepFailed("the side previews are not the first and third slides")

    with s.step("the second slide gets the Barn Doors transition"):
        s.click(*editroom.OUT_CORNER)
        s.wait_for(lambda: sum(mean_colour(s.grab(), editroom.DIALOG)) < 180, 10,
                   "the transition dialog did not open")
        s.settle()
        s.click(*editroom.BARN_DOORS_ROW)
        # Picking plays the transition in the dialog's preview first.
        time.sleep(0.5)
        s.settle(timeout=30)
        s.shot("transition-picked")
        s.click(*editroom.DONE)
        s.wait_for(lambda: near(central(), BLUE), 10, "the dialog did not close onto the room")
        s.settle()

    saved = s.home / "shows" / "walk.shw"
    saved.parent.mkdir()
    with s.step("the out room by its label"):
        room = outroom.go_to_out_room(s)
        s.shot("out")
        # The current slide, the second, on the mini TV.
        if editroom.share(room, outroom.tv_screen(s), BLUE) < 0.4:
            raise StepFailed(f"the mini TV shows {mean_colour(room, outroom.tv_screen(s))}, not the second slide")
        if spread(room, outroom.tv_label(s)) < 8:
            raise StepFailed("the mini TV has no label")

    with s.step("the save button writes the show through the settings and save dialogs"):
        outroom.press_large(s, 0)
        frame = outroom.box(s, outroom.DIALOG[0], outroom.DIALOG[1], outroom.DIALOG[0] + 480,
                            outroom.DIALOG[1] + 356)
        # A show whose settings were never confirmed goes straight to the
        # desktop's save dialog; otherwise the settings dialog comes first.
        def desktop_dialog():
            return bool(e2e.sh("xdotool", "search", "--onlyvisible", "--class", "zenity",
                               env=s.environment(), check=False).split())

        def came():
            return desktop_dialog() or difference(s.grab(), room, frame) > 12

        s.wait_for(came, 15, "neither the settings dialog nor the save dialog came", every=0.2)
        if not desktop_dialog():
            s.settle()
            s.shot("settings-dialog")
            print("  the settings dialog came before the save dialog")
            s.click(*outroom.scaled(s, *outroom.in_dialog(405, 321)))
        else:
            print("  no settings dialog: straight to the save dialog")
        s.answer_file_dialog(saved)
        s.wait_for(saved.exists, 15, "no show file was written")
        s.settle()
        settings = outroom.show_settings(saved)
        if settings["count"] != len(PICTURES):
            raise StepFailed(f"the saved show holds {settings}")

    with s.step("quit after saving"):
        s.key("ctrl+q")
        try:
            code = s.wait_exit(15)
        except StepFailed:
            raise StepFailed("the program asked something or stayed though the show was saved")
        s.kill()
        if code != 0:
            raise StepFailed(f"the program ended with {code}")

    with s.step("start again with the saved show"):
        s.start(saved)

    again = s.home / "shows" / "walk-again.shw"
    with s.step("the reopened show saved again through the settings dialog and the save dialog"):
        room = outroom.go_to_out_room(s)
        if editroom.share(room, outroom.tv_screen(s), RED) < 0.4:
            raise StepFailed(f"the mini TV shows {mean_colour(room, outroom.tv_screen(s))}, not the first slide")
        outroom.press_large(s, 0)
        frame = outroom.box(s, outroom.DIALOG[0], outroom.DIALOG[1], outroom.DIALOG[0] + 480,
                            outroom.DIALOG[1] + 356)
        # A show read from a file has its settings confirmed: they are asked first.
        s.wait_for(lambda: difference(s.grab(), room, frame) > 12, 15, "no settings dialog came")
        if e2e.sh("xdotool", "search", "--onlyvisible", "--class", "zenity", env=s.environment(),
                  check=False).split():
            raise StepFailed("the save dialog came before the settings dialog")
        s.settle()
        s.shot("settings-dialog")
        s.click(*outroom.scaled(s, *outroom.in_dialog(405, 321)))
        s.answer_file_dialog(again)
        s.wait_for(again.exists, 15, "no show file was written")
        s.settle()
        settings = outroom.show_settings(again)
        if settings["count"] != len(PICTURES):
            raise StepFailed(f"the show saved again holds {settings}")

    with s.step("the reopened show's first slide in the edit room"):
        s.click(*editroom.EDIT_LABEL)
        s.wait_for(lambda: which_picture(central()) is not None, 15,
                   "the edit room's preview shows none of the saved show's pictures")
        s.settle()

    with s.step("the saved show plays, picture after picture, the doors between the second and third"):
        for _ in range(len(COLOURS)):
            if near(central(), RED):
                break
            s.key("Left")
            time.sleep(0.4)
            s.settle(quiet=0.4)
        s.key("p")
        s.wait_for(lambda: near(mean_colour(s.grab(), editroom.SCREEN_TOP), RED), 15,
                   "the show did not start on the first slide")
        s.settle()
        seen, frames, doors = [0], [s.grab()], None
        deadline = time.time() + 60
        while time.time() < deadline and len(seen) < 3:
            # A click goes on, whether or not the show also goes on by itself.
            s.click(512, 700)
            since = time.time()
            while time.time() - since < 6:
                frame = s.grab()
                top = editroom.SCREEN_TOP
                if seen[-1] == 1 and editroom.share(frame, top, BLUE) > 0.1 and \
                        editroom.share(frame, top, YELLOW) > 0.1:
                    doors = frame
                now = which_picture(mean_colour(frame, top), 30)
                if now is not None and now != seen[-1] and editroom.share(frame, top, COLOURS[now]) > 0.98:
                    seen.append(now)
                    frames.append(frame)
                    break
                time.sleep(0.02)
        frames[0].save(s.outdir / "play-1.png")
        if seen[:3] != [0, 1, 2]:
            raise StepFailed(f"the show played pictures {[BY_NAME[i][0] for i in seen]}")
        for a, b in zip(frames, frames[1:]):
            if difference(a, b) < 2.0:
                raise StepFailed("successive pages look alike")
        if doors is None:
            raise StepFailed("no frame showed the second and third slides at once: no transition ran")
        doors.save(s.outdir / "play-doors.png")
        frames[-1].save(s.outdir / "play-3.png")

    with s.step("Escape ends the show back in the edit room"):
        s.key("Escape")

        def room_back():
            shot = s.grab()
            # The room's top bar is back where the show was black all round.
            return max(mean_colour(shot, Box(10, 10, 150, 30))) > 20 and \
                which_picture(mean_colour(shot, editroom.CENTRAL)) is not None

        s.wait_for(room_back, 15, "the edit room did not come back after the show")
        s.settle()

    with s.step("quit with no question"):
        before = s.settle()
        s.key("ctrl+q")
        try:
            code = s.wait_exit(5)
        except StepFailed:
            after = s.grab()
            if difference(before, after, inroom.sbox(inroom.TABLET, s)) > 4.0:
                before.save(s.outdir / "before-quit.png")
                after.save(s.outdir / "asked.png")
                raise StepFailed("a question came though nothing changed")
            # The show's own window took the keyboard; with no window
            # manager nobody hands it back: as a person's click on the
            # window would.
            print("  Control+Q after the show did not reach the program: its window given the keyboard")
            s.xdo("windowfocus", "--sync", s.window())
            s.key("ctrl+q")
            try:
                code = s.wait_exit(15)
            except StepFailed:
                raise StepFailed("the program asked something or stayed though nothing changed")
        s.kill()
        if code != 0:
            raise StepFailed(f"the program ended with {code}")


if __name__ == "__main__":
    sys.exit(e2e.main(walk))
