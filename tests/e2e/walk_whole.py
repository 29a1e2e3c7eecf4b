#!/usr/bin/python3
"""One person's whole walk through the program, room after room.

Five pictures of three formats and a movie on the command line become six
pebbles in the in room, the movie's showing its first frame; a right click
there opens the main menu and Escape closes it; the sort room's label
opens the sort room, whose left panel sorts the pebbles by name, and the
loader puts them all into the show, the movie with the rest; in the edit
room the second slide gets the Barn Doors transition and the first a text
page typed in the text fx dialog; in the out room the stand-alone button's
settings dialog is confirmed with OK and a stand-alone show written, so
that the save button asks the settings again before the desktop's save
dialog writes the show; all slides are printed to a PDF file and web pages are
written; the program quits. Started again with the saved show, whose
settings are confirmed, the save button asks them in the settings dialog
before the save dialog; the show plays full screen, the text on the first
picture, the doors opening between the second and third, picture after
picture up to the movie, whose frames play; Escape ends it, and the
program quits with no question.

One screenshot of each room (in.png, sort.png, edit.png, out.png) is kept
in the output folder.

    /usr/bin/python3 tests/e2e/walk_whole.py build/release/bin/orvane OUTDIR
"""
from __future__ import annotations

import shutil
import subprocess
import sys
import time
from html.parser import HTMLParser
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
# The movie comes last by name: teal and orange by turns, each half a second.
MOVIE = "f_movie.avi"
TEAL, ORANGE = (32, 192, 192), (224, 128, 32)
COLOURS = [rgb for _, rgb in BY_NAME] + [TEAL]
NAMES = [name for name, _ in BY_NAME] + [MOVIE]
RED, BLUE, YELLOW = COLOURS[0], COLOURS[1], COLOURS[2]
SLIDES = len(COLOURS)

SORT_LABEL = (756, 20)
REST = (512, 300)
PEBBLES = Box(0, 40, 1024, 530)
TEXT = "Hello"
EDIT_MOVIE = Box(452, 208, 572, 288)    # the movie in the edit room's preview
PLAYED_MOVIE = Box(412, 334, 612, 434)  # the movie on the played screen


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


def write_movie(folder: Path) -> Path:
    """Four seconds of 320 x 240 at ten frames a second, teal then orange
    each half second, in Motion JPEG."""
    ffmpeg = shutil.which("ffmpeg")
    if not ffmpeg:
        raise StepFailed("no ffmpeg to make the movie with")
    path = folder / MOVIE
    teal = "0x%02x%02x%02x" % TEAL
    orange = "0x%02x%02x%02x" % ORANGE
    subprocess.run([ffmpeg, "-loglevel", "error", "-y", "-f", "lavfi",
                    "-i", f"color=c={teal}:s=320x240:r=10:d=4",
                    "-vf", f"drawbox=x=0:y=0:w=iw:h=ih:color={orange}:t=fill:enable='gte(mod(t,1),0.5)'",
                    "-c:v", "mjpeg", "-q:v", "2", str(path)], check=True, timeout=60,
                   stdin=subprocess.DEVNULL)
    return path


def near(colour, wanted, tolerance=30):
    return all(abs(c - w) <= tolerance for c, w in zip(colour, wanted))


def which_picture(colour, tolerance=35):
    for i, rgb in enumerate(COLOURS):
        if near(colour, rgb, tolerance):
            return i
    return None


class PageParser(HTMLParser):
    """The pictures and links a web page names."""

    def __init__(self):
        super().__init__()
        self.sources, self.links = [], []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "img" and attrs.get("src"):
            self.sources.append(attrs["src"])
        if tag == "a" and attrs.get("href"):
            self.links.append(attrs["href"])


def walk(s: e2e.Session):
    screen = sortroom.Screen(s.size)
    files = write_pictures(s.home / "pictures")

    with s.step("start with five pictures of three formats and a movie"):
        files.append(write_movie(s.home / "pictures"))
        s.start(*files)

    with s.step("the in room shows the six pebbles, the movie's with its frame"):
        room = inroom.sbox(inroom.ROOM, s)

        def missing(shot):
            return [name for name, rgb in zip(NAMES, COLOURS) if inroom.colour_count(shot, room, rgb) < 120]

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
        menu = Box(max(0, x - 200), max(0, y - 40), min(s.size[0], x + 200), min(s.size[1], y + 420))
        s.wait_for(lambda: difference(before, s.grab(), menu) >= 2.0, 10, "nothing opened at the pointer")
        opened = s.settle()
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
        for name, rgb in zip(NAMES, COLOURS):
            if not sortroom.find_colour(shot, screen.box(*PEBBLES), rgb):
                raise StepFailed(f"no pebble of {name} in the sort room")

    with s.step("sort by name from the left panel"):
        # The sort arranges what is selected: all of them.
        s.key("ctrl+a")
        s.settle(quiet=0.3)
        # The pointer rests on the panel's plate, then moves on it.
        s.move(*screen.point(90, 70))
        s.settle(quiet=0.3)
        s.move(*screen.point(94, 80))
        closed = s.settle(quiet=0.4)
        name_row = screen.box(20, 100, 165, 125)
        s.click(*screen.point(94, 80))
        # The list opens under the plate; its top row sorts by name.
        s.wait_for(lambda: difference(s.grab(), closed, name_row) > 8, 10, "the criteria list did not open")
        s.settle(quiet=0.4)
        s.shot("criteria")
        s.click(*screen.point(94, 112))

        def placed():
            shot = s.grab()
            return [sortroom.find_colour(shot, screen.box(200, 40, 830, 530), rgb) for rgb in COLOURS]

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
            raise StepFailed(f"not in name order: {dict(zip(NAMES, found))}")

    with s.step("all pebbles, the movie too, into the show with the loader"):
        s.key("ctrl+a")
        s.move(*screen.point(500, 320))
        s.settle(quiet=0.3)
        s.move(*screen.point(510, 330))
        s.wait_for(lambda: sortroom.find_colour(s.grab(), screen.box(*PEBBLES), sortroom.LOADER, tolerance=12),
                   5, "no loader beside the selected pebbles", every=0.2)
        at = sortroom.find_colour(s.settle(quiet=0.3), screen.box(*PEBBLES), sortroom.LOADER, tolerance=12)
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
                raise StepFailed(f"cell {cell + 1} of the big strip is not {NAMES[cell]}")
        last = mean_colour(shot, screen.box(77 + 96 * (SLIDES - 1) + 10, 560, 77 + 96 * (SLIDES - 1) + 78, 610))
        blank = mean_colour(shot, screen.box(77 + 96 * SLIDES + 10, 560, 77 + 96 * SLIDES + 78, 610))
        if near(last, blank, 12):
            raise StepFailed("the movie's slide is blank")

    def central():
        return mean_colour(s.grab(), editroom.CENTRAL)

    def to_first_slide():
        for _ in range(SLIDES):
            if near(central(), RED):
                return
            s.key("Left")
            s.wait_for(lambda: which_picture(central()) is not None, 5, "the preview shows no slide")
            s.settle(quiet=0.4)
        if not near(central(), RED):
            raise StepFailed(f"Left does not reach the first slide: {central()}")

    with s.step("the edit room by its label, the movie's slide current"):
        s.click(*editroom.EDIT_LABEL)
        # A movie is previewed at its size, in the middle of the frame.
        s.wait_for(lambda: editroom.share(s.grab(), EDIT_MOVIE, TEAL) > 0.9, 15,
                   "the edit room's preview does not show the movie's frame")
        shot = s.settle()
        s.shot("edit")
        if not near(mean_colour(shot, editroom.PREV), COLOURS[-2]):
            raise StepFailed("the slide before the movie's is not the last picture")

    with s.step("the second slide made current with the arrows"):
        to_first_slide()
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
        before = s.grab()
        s.click(*editroom.BARN_DOORS_ROW)
        s.wait_for(lambda: difference(s.grab(), before) > 0.05, 5, "the row picked did not light")
        # Picking plays the transition in the dialog's preview first.
        s.settle(timeout=30)
        s.shot("transition-picked")
        s.click(*editroom.DONE)
        s.wait_for(lambda: near(central(), BLUE), 10, "the dialog did not close onto the room")
        s.settle()

    with s.step("the first slide gets a text page typed in the text fx dialog"):
        s.key("Left")
        s.wait_for(lambda: near(central(), RED), 10, "Left did not make the first slide current")
        s.settle()
        s.click(*editroom.TEXT_CORNER)
        s.wait_for(lambda: sum(mean_colour(s.grab(), editroom.TEXT_DIALOG)) < 180, 10,
                   "the text fx dialog did not open")
        s.settle()
        s.type(TEXT)
        s.key("Return")
        s.settle()
        s.shot("text-typed")
        s.click(*editroom.TEXT_DONE)
        s.wait_for(lambda: sum(mean_colour(s.grab(), editroom.TEXT_DIALOG)) > 180, 10,
                   "the text fx dialog did not close")
        shot = s.settle()
        if editroom.share(shot, editroom.PREVIEW_TEXT, editroom.WHITE, True) < 0.01 or \
                editroom.share(shot, editroom.PREVIEW_TEXT, RED) < 0.5:
            raise StepFailed("the room's preview does not show the text on the first slide's picture")

    saved = s.home / "shows" / "walk.shw"
    saved.parent.mkdir()
    frame = outroom.box(s, outroom.DIALOG[0], outroom.DIALOG[1], outroom.DIALOG[0] + 480, outroom.DIALOG[1] + 356)

    def desktop_dialog():
        return bool(e2e.sh("xdotool", "search", "--onlyvisible", "--class", "zenity",
                           env=s.environment(), check=False).split())

    def settings_then_save(room, target):
        """The save button: the settings dialog first, its OK, then the
        desktop's save dialog answered with the target."""
        outroom.press_large(s, 0)
        s.wait_for(lambda: desktop_dialog() or difference(s.grab(), room, frame) > 12, 15,
                   "neither the settings dialog nor the save dialog came", every=0.2)
        if desktop_dialog():
            raise StepFailed("the save dialog came before the settings dialog")
        s.settle()
        s.shot("settings-dialog")
        s.click(*outroom.scaled(s, *outroom.in_dialog(405, 321)))
        s.answer_file_dialog(target)
        s.wait_for(target.exists, 15, "no show file was written")
        s.settle()
        settings = outroom.show_settings(target)
        if settings["count"] != SLIDES:
            raise StepFailed(f"the saved show holds {settings}")

    with s.step("the out room by its label"):
        room = outroom.go_to_out_room(s)
        s.shot("out")
        # The current slide, the first, on the mini TV.
        if editroom.share(room, outroom.tv_screen(s), RED) < 0.4:
            raise StepFailed(f"the mini TV shows {mean_colour(room, outroom.tv_screen(s))}, not the first slide")
        if spread(room, outroom.tv_label(s)) < 8:
            raise StepFailed("the mini TV has no label")

    # Not named as the show: the two kinds of one name share a media folder.
    lone = s.home / "shows" / "walk-player.sas"
    with s.step("the show's settings confirmed in the settings dialog with OK"):
        # The stand-alone button always asks the settings before its save
        # dialog; the plain save asks them only once they were confirmed.
        outroom.press_large(s, 1)
        s.wait_for(lambda: difference(s.grab(), room, frame) > 12, 15, "no settings dialog came")
        s.settle()
        s.click(*outroom.scaled(s, *outroom.in_dialog(405, 321)))
        s.answer_file_dialog(lone)
        s.wait_for(lone.exists, 15, "no stand-alone show was written")
        s.move(*outroom.scaled(s, 100, 300))
        back = s.settle()
        if difference(back, room, frame) > 3:
            raise StepFailed("the settings dialog stayed after its OK")
        settings = outroom.show_settings(lone)
        if settings["count"] != SLIDES or settings["kind"] != 1:
            raise StepFailed(f"the stand-alone show holds {settings}")

    with s.step("the save button writes the show through the settings dialog and the save dialog"):
        settings_then_save(room, saved)

    printed = s.home / "slides.pdf"
    with s.step("all slides printed to a file"):
        page_count = outroom.print_to_file(s, 4, printed, 30)
        if page_count != SLIDES:
            raise StepFailed(f"the printed file has {page_count} pages, not one a slide")

    pages = s.home / "web"
    with s.step("web pages written with the web button"):
        pages.mkdir()
        outroom.press_large(s, 5)
        s.move(*outroom.scaled(s, 100, 300))
        s.wait_for(lambda: difference(s.grab(), room, outroom.box(s, *outroom.WEB_DIALOG)) > 12, 10,
                   "no web page dialog came")
        s.settle()
        s.click(*outroom.scaled(s, *outroom.WEB_OK))
        # The folder chooser: the pages go into the folder chosen.
        s.answer_file_dialog(pages)
        s.wait_for(lambda: len(list(pages.rglob("*.htm"))) >= SLIDES, 30, "the pages were not written")
        s.settle()
        named, broken = set(), []
        for page in pages.rglob("*.htm"):
            parser = PageParser()
            parser.feed(page.read_text(errors="strict"))
            parser.close()
            # The pages lead to each other.
            for link in parser.links:
                if ":" not in link and not (page.parent / link.split("#")[0]).is_file():
                    broken.append(f"{page.name}: {link}")
            for source in parser.sources:
                target = (page.parent / source).resolve()
                if not target.is_file():
                    broken.append(f"{page.name}: {source}")
                    continue
                with Image.open(target) as picture:
                    picture.load()
                    named.add(which_picture(mean_colour(picture.convert("RGB"),
                                                        Box(0, 0, picture.width, picture.height // 5))))
        if broken:
            raise StepFailed(f"the pages name files that are not there: {broken}")
        if not set(range(SLIDES)) <= named:
            raise StepFailed(f"the pages show the pictures {sorted(i for i in named if i is not None)}, "
                             f"not all {SLIDES}")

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
        # A show read from a file has its settings confirmed: they are asked first.
        settings_then_save(room, again)

    with s.step("the reopened show's first slide in the edit room"):
        s.click(*editroom.EDIT_LABEL)
        s.wait_for(lambda: which_picture(central()) is not None, 15,
                   "the edit room's preview shows none of the saved show's pictures")
        s.settle()
        to_first_slide()

    with s.step("the saved show plays: the text, the pictures, the doors and the movie"):
        s.key("p")
        top = editroom.SCREEN_TOP
        s.wait_for(lambda: near(mean_colour(s.grab(), editroom.SCREEN_SIDE), RED), 15,
                   "the show did not start on the first slide")
        first = s.settle()
        first.save(s.outdir / "play-1.png")
        if editroom.share(first, editroom.SCREEN_TEXT, editroom.WHITE, True) < 0.01:
            raise StepFailed("the first slide plays without its text")
        def movie_frame(frame):
            for colour in (TEAL, ORANGE):
                if editroom.share(frame, PLAYED_MOVIE, colour) > 0.9:
                    return colour
            return None

        seen, frames, doors, movie = [0], [first], None, []
        deadline = time.time() + 60
        while time.time() < deadline and len(seen) < SLIDES:
            # A click goes on, whether or not the show also goes on by itself.
            s.click(512, 700)
            since = time.time()
            while time.time() - since < 8:
                frame = s.grab()
                if seen[-1] == 1 and editroom.share(frame, top, BLUE) > 0.1 and \
                        editroom.share(frame, top, YELLOW) > 0.1:
                    doors = frame
                now = which_picture(mean_colour(frame, top), 30)
                if now is not None and now != seen[-1] and editroom.share(frame, top, COLOURS[now]) > 0.98:
                    seen.append(now)
                    frames.append(frame)
                    break
                # The movie plays at its size in the middle of the screen.
                if seen[-1] == SLIDES - 2 and movie_frame(frame):
                    seen.append(SLIDES - 1)
                    frames.append(frame)
                    movie.append(movie_frame(frame))
                    break
                time.sleep(0.02)
        if seen != list(range(SLIDES)):
            raise StepFailed(f"the show played {[NAMES[i] for i in seen]}")
        for a, b in zip(frames, frames[1:]):
            if difference(a, b) < 2.0:
                raise StepFailed("successive pages look alike")
        if doors is None:
            raise StepFailed("no frame showed the second and third slides at once: no transition ran")
        doors.save(s.outdir / "play-doors.png")
        frames[2].save(s.outdir / "play-3.png")
        # The movie's slide: its frames go on, teal and orange by turns.
        since = time.time()
        while time.time() - since < 6 and len(movie) < 3:
            frame = s.grab()
            colour = movie_frame(frame)
            if colour and colour != movie[-1]:
                movie.append(colour)
                frame.save(s.outdir / "play-movie.png")
            time.sleep(0.05)
        if len(movie) < 3:
            frame.save(s.outdir / "play-movie.png")
            raise StepFailed(f"the movie's slide shows no frames playing: {movie}")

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
