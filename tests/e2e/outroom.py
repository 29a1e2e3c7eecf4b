#!/usr/bin/python3
"""The out room, as a person uses it: the program is started with a show
of three one-colour pictures, the room label takes the person to the out
room, whose mini TV shows the show's slides. Its save button writes the
show through the desktop's save dialog; the Stand-Alone button opens the
show settings dialog first, where the loop box is ticked, and writes a
stand-alone show that loops. The preview button shows the print preview
(after the print dialog): the page on white paper, a 2 x 2 grid, and
cancel. The picture button saves the slide's picture, the print button prints it
to a file. The web button's dialog takes a web link typed in it (its typing
box goes with Return) and writes the pages into the folder chosen. The save
dialog starts in the folder of the show, the folder chooser where the last
dialog ended, never in the program's folder. A second start of the program
with the saved show opens it: the out room shows its pictures again; a start
without a show leaves the mini TV with its text and no arrows. The room at
rest uses under 2% of a core.

    /usr/bin/python3 tests/e2e/outroom.py build/release/bin/orvane OUTDIR
"""
import re
import struct
import sys
import time
from pathlib import Path

from PIL import Image

from e2e import Box, StepFailed, difference, main, mean_colour, sh, spread

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import make_show_inputs as showfile  # noqa: E402

# The pictures: one colour each, far from the room's greys.
COLOURS = [(200, 40, 40), (40, 170, 60), (40, 70, 200)]
# A show file ends with its settings: the count, the kind, the delay, click
# to advance and loop (big-endian words), then 80 bytes more.
SETTINGS_FROM_END = 100


def scaled(session, x, y):
    """A point of the 1024 x 768 logical desktop on the screen."""
    w, h = session.size
    s = min(w / 1024, h / 768)
    ox, oy = (w - 1024 * s) / 2, (h - 768 * s) / 2
    return int(ox + x * s), int(oy + y * s)


def box(session, left, top, right, bottom):
    l, t = scaled(session, left, top)
    r, b = scaled(session, right, bottom)
    return Box(l, t, r, b)


# The out room's parts on the logical desktop: the room lies below the
# 40-pixel top bar; the mini TV is laid out 10 pixels from the top of a
# 640 x 440 room kept in the middle of the larger one.
OUT_ROOM_LABEL = (966, 20)
TV_LEFT, TV_TOP = 512 - 188, 40 + (728 - 440) // 2 + 10


def tv_screen(session):
    """The middle of the TV's 320 x 240 screen."""
    return box(session, TV_LEFT + 28 + 40, TV_TOP + 14 + 30, TV_LEFT + 348 - 40, TV_TOP + 254 - 30)


def tv_label(session):
    return box(session, TV_LEFT + 8 + 50, TV_TOP + 274, TV_LEFT + 8 + 310, TV_TOP + 300)


# The action strip: 628 pixels wide, its bottom 12 pixels above the room's,
# centred and then moved 100 pixels left (the room is wider than 640); a
# large button of 88 x 116 over each small one of 88 x 40.
STRIP_LEFT = 512 - 314 - 100


def big_button(i):
    left = STRIP_LEFT + 90 * i
    return left + 44, 768 - 12 - 116 + 40


def small_button(i):
    left = STRIP_LEFT + 90 * i
    return left + 44, 768 - 12 - 20


# The settings dialog: a 480 x 356 frame in the middle of the desktop.
DIALOG = (512 - 240, 384 - 178)


def in_dialog(x, y):
    return DIALOG[0] + x, DIALOG[1] + y


# The print preview of the "PDF file" printer's page: the sheet, its top
# margin, the 2 x 2 grid and cancel buttons.
SHEET = (334, 148, 691, 592)
SHEET_TOP = (344, 152, 681, 200)
PREVIEW_2X2 = (381, 642)
PREVIEW_CANCEL = (644, 642)


# The web page dialog: 420 x 250 in the middle of the room, its web link
# field and OK.
WEB_DIALOG = (302, 279, 722, 529)
WEB_LINK = (570, 374)
# The inside of the web link's slot, where the typing box lies while typing.
WEB_LINK_SLOT = (450, 366, 690, 383)
# The mini TV's arrows, below its screen.
TV_ARROWS = [(TV_LEFT + 28, TV_TOP + 275, TV_LEFT + 53, TV_TOP + 300),
             (TV_LEFT + 322, TV_TOP + 275, TV_LEFT + 347, TV_TOP + 300)]
WEB_OK = (647, 496)
LINK = "https://example.org/trip"


def answer_dialogs(session, most=4):
    """Accepts each of the desktop's dialogs that comes, as they come."""
    for _ in range(most):
        try:
            window = session.dialog_window(timeout=6.0)
        except StepFailed:
            return
        session.xdo("windowfocus", "--sync", window)
        session.dialog_key(window, "Return")
        time.sleep(1.0)


def press_large(session, i):
    """Rests on the small button, which lights the large one, then presses
    the large one on its picture."""
    session.move(*scaled(session, *small_button(i)))
    time.sleep(0.6)
    session.move(*scaled(session, *big_button(i)))
    time.sleep(0.4)
    session.click(*scaled(session, *big_button(i)))


def print_to_file(session, button, printed, most_seconds):
    """Presses a print button, goes ahead through the copies and the
    go-ahead dialogs, names the "PDF file" printer's file and waits for it;
    gives the number of pages written."""
    press_large(session, button)
    for _ in range(4):
        window = session.dialog_window()
        if "File" in session.window_name(window):
            break
        session.xdo("windowfocus", "--sync", window)
        session.dialog_key(window, "Return")
        session.wait_for(lambda: window not in sh("xdotool", "search", "--onlyvisible", "--class", "zenity",
                                                  env=session.environment(), check=False).split(),
                         10, "a print dialog stayed")
    session.answer_file_dialog(printed)
    session.wait_for(lambda: printed.exists() and printed.read_bytes().rstrip().endswith(b"%%EOF"), most_seconds,
                     "no printed file was written")
    session.settle()
    data = printed.read_bytes()
    if not data.startswith(b"%PDF"):
        raise StepFailed("the printed file is not a PDF")
    return len(re.findall(rb"/Type\s*/Page(?!s)", data))


def close_to(colour, want, tolerance=40):
    return all(abs(c - w) <= tolerance for c, w in zip(colour, want))


def shows_a_picture(session, picture):
    colour = mean_colour(picture, tv_screen(session))
    return any(close_to(colour, c) for c in COLOURS), colour


def go_to_out_room(session):
    session.click(*scaled(session, *OUT_ROOM_LABEL))
    # Away from the strip, so that no large button stays lit.
    session.move(*scaled(session, 100, 300))
    return session.settle()


def show_settings(path):
    data = Path(path).read_bytes()
    if len(data) < SETTINGS_FROM_END + 4:
        raise StepFailed(f"{path} holds {len(data)} bytes, too few for a show")
    count, kind, delay, click, loop = struct.unpack_from(">iIfII", data, len(data) - SETTINGS_FROM_END)
    return {"count": count, "kind": kind, "delay": delay, "click": click, "loop": loop}


def walk(session):
    start = session.home / "shows" / "start.shw"
    with session.step("a show of three pictures to start from"):
        folder = session.home / "pictures"
        folder.mkdir()
        slides = []
        for n, colour in enumerate(COLOURS):
            path = folder / f"picture{n + 1}.bmp"
            Image.new("RGB", (320, 240), colour).save(path)
            slides.append(showfile.slide(showfile.block(), picture=showfile.link(str(path).encode(), b"BMP ", 320,
                                                                                 240)))
        start.parent.mkdir()
        start.write_bytes(showfile.show(list(reversed(slides)), delay=3.0, click=0, loop=0))

    with session.step("the program starts with the show"):
        session.start(start)
        session.shot("start")

    with session.step("the out room shows the show's first slide"):
        room = go_to_out_room(session)
        session.shot("out room")
        seen, colour = shows_a_picture(session, room)
        if not seen:
            raise StepFailed(f"the mini TV shows {colour}, none of the pictures")
        if not close_to(colour, COLOURS[0]):
            raise StepFailed(f"the mini TV shows {colour}, not the first slide")
        if spread(room, tv_label(session)) < 8:
            raise StepFailed("the mini TV has no label")

    with session.step("the mini TV's right arrow goes to the next slide"):
        session.click(*scaled(session, TV_LEFT + 8 + 327, TV_TOP + 287))
        session.move(*scaled(session, 100, 300))
        time.sleep(0.8)
        second = session.settle()
        session.shot("second slide")
        colour = mean_colour(second, tv_screen(session))
        if not close_to(colour, COLOURS[1]):
            raise StepFailed(f"the mini TV shows {colour} after the arrow, not the second slide")
        room = second

    with session.step("the out room at rest takes under 2% of a core"):
        share = session.cpu_percent(10.0)
        print(f"at rest: {share:.2f}% of one core")
        if share >= 2.0:
            raise StepFailed(f"{share:.2f}% of one core at rest")

    saved = session.home / "shows" / "trip.shw"
    with session.step("the save button writes the show"):
        press_large(session, 0)
        time.sleep(1.0)
        # A show whose settings were never confirmed goes straight to the
        # save dialog; otherwise the settings dialog comes first.
        if difference(session.grab(), room, box(session, DIALOG[0], DIALOG[1], DIALOG[0] + 480,
                                                DIALOG[1] + 356)) > 12:
            session.shot("settings before the save")
            session.click(*scaled(session, *in_dialog(405, 321)))
        # The dialog starts in the folder of the show opened.
        folder = session.dialog_start()
        if folder != start.parent:
            raise StepFailed(f"the save dialog starts in {folder}, not in {start.parent}")
        session.answer_file_dialog(saved)
        session.wait_for(saved.exists, 15, "no show file was written")
        session.settle()
        settings = show_settings(saved)
        if settings["count"] != 3 or settings["kind"] != 0:
            raise StepFailed(f"the saved show holds {settings}")

    lone = session.home / "shows" / "lone.sas"
    with session.step("the stand-alone button asks the settings, then writes a looping show"):
        press_large(session, 1)
        dialog = session.settle()
        session.shot("settings dialog")
        frame = box(session, DIALOG[0], DIALOG[1], DIALOG[0] + 480, DIALOG[1] + 356)
        if difference(dialog, room, frame) < 12:
            raise StepFailed("no settings dialog came")
        # The loop box itself, left of its label.
        loop_box = box(session, *in_dialog(252, 155), *in_dialog(272, 175))
        session.click(*scaled(session, *in_dialog(262, 165)))
        session.move(*scaled(session, *in_dialog(100, 340)))
        ticked = session.settle()
        if difference(ticked, dialog, loop_box) < 5:
            raise StepFailed("the loop box did not change")
        session.shot("loop ticked")
        session.click(*scaled(session, *in_dialog(405, 321)))
        session.answer_file_dialog(lone)
        session.wait_for(lone.exists, 15, "no stand-alone show was written")
        session.settle()
        settings = show_settings(lone)
        if settings["count"] != 3 or settings["kind"] != 1 or settings["loop"] != 1:
            raise StepFailed(f"the stand-alone show holds {settings}")

    with session.step("the preview button shows the page on white paper, in grids, and goes"):
        press_large(session, 6)
        # The print dialog asks the copies, then whether to go on.
        answer_dialogs(session)
        session.move(*scaled(session, 100, 300))
        preview = session.settle()
        session.shot("print preview")
        if min(mean_colour(preview, box(session, *SHEET_TOP))) < 230:
            raise StepFailed("no white paper at the top of the preview")
        seen, colour = shows_a_picture(session, preview)
        if not seen:
            raise StepFailed(f"the preview's page shows {colour}, none of the pictures")
        session.click(*scaled(session, *PREVIEW_2X2))
        session.move(*scaled(session, 100, 300))
        grid = session.settle()
        session.shot("print preview 2x2")
        if difference(grid, preview, box(session, *SHEET)) < 5:
            raise StepFailed("the page stayed as it was after the 2 x 2 grid")
        session.click(*scaled(session, *PREVIEW_CANCEL))
        session.move(*scaled(session, 100, 300))
        back = session.settle()
        if difference(back, room, box(session, *SHEET)) > 3:
            raise StepFailed("the preview did not go away")

    picture = session.home / "slide.bmp"
    with session.step("the picture button saves the slide's picture"):
        press_large(session, 2)
        session.answer_file_dialog(picture)
        session.wait_for(picture.exists, 15, "no picture was written")
        session.settle()
        with Image.open(picture) as written:
            kind, size = written.format, written.size
            colour = written.convert("RGB").getpixel((written.width // 2, written.height // 2))
        if kind != "BMP" or size != (320, 240) or not any(close_to(colour, c, 8) for c in COLOURS):
            raise StepFailed(f"the saved picture is a {kind} of {size} in {colour}")

    printed = session.home / "slide.pdf"
    with session.step("the print button prints the slide to a file"):
        page_count = print_to_file(session, 3, printed, 20)
        if page_count != 1:
            raise StepFailed(f"the printed file has {page_count} pages")

    pages = session.home / "web"
    with session.step("the web button writes pages with the link typed in its dialog"):
        pages.mkdir()
        press_large(session, 5)
        session.move(*scaled(session, 100, 300))
        dialog = session.settle()
        session.shot("web page dialog")
        if difference(dialog, room, box(session, *WEB_DIALOG)) < 12:
            raise StepFailed("no web page dialog came")
        session.click(*scaled(session, *WEB_LINK))
        time.sleep(0.5)
        session.type(LINK)
        typing = mean_colour(session.grab(), box(session, *WEB_LINK_SLOT))
        if min(typing) < 170:
            raise StepFailed(f"no typing box over the web link's slot: {typing}")
        session.key("Return")
        session.move(*scaled(session, 100, 300))
        typed = session.settle()
        session.shot("web link typed")
        # Return ends the typing: the box goes, the slot shows the link.
        slot = mean_colour(typed, box(session, *WEB_LINK_SLOT))
        if max(slot) > 120:
            raise StepFailed(f"the typing box stays after Return: {slot}")
        session.click(*scaled(session, *WEB_OK))
        # The folder chooser starts where the last dialog ended (the printed
        # file's folder), not in the program's; the pages go into the folder
        # chosen.
        folder = session.dialog_start()
        if folder != session.home:
            raise StepFailed(f"the folder chooser starts in {folder}, not in {session.home}")
        session.answer_file_dialog(pages)
        session.wait_for(lambda: any(pages.glob("*.htm")), 20, "no page was written")
        session.settle()
        written = sorted(pages.glob("*.htm"))
        text = "\n".join(p.read_text(errors="replace") for p in written)
        if LINK not in text:
            raise StepFailed(f"the pages {[p.name for p in written]} do not name the link typed")
        pictures = [p for p in pages.rglob("*") if p.suffix.lower() in (".jpg", ".jpeg")]
        if len(pictures) < 3:
            raise StepFailed(f"the pages come with {len(pictures)} pictures, not one a slide")

    with session.step("a second start opens the saved show"):
        session.kill()
        session.start(saved)
        reopened = go_to_out_room(session)
        session.shot("out room again")
        seen, colour = shows_a_picture(session, reopened)
        if not seen:
            raise StepFailed(f"the reopened show's mini TV shows {colour}")

    with session.step("without a show the mini TV says so and shows no arrows"):
        session.kill()
        session.start()
        empty = go_to_out_room(session)
        session.shot("out room without a show")
        if spread(empty, tv_label(session)) < 8:
            raise StepFailed("the mini TV has no label")
        for arrow in TV_ARROWS:
            if spread(empty, box(session, *arrow)) > 20:
                raise StepFailed(f"an arrow at {arrow} is shown with nothing to step to")
            if spread(room, box(session, *arrow)) < 20:
                raise StepFailed(f"no arrow at {arrow} with a show")

    with session.step("the program ends when asked"):
        session.kill()


if __name__ == "__main__":
    sys.exit(main(walk))
