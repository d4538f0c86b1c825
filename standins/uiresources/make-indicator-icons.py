#!/usr/bin/env python3
"""Writes the indicator icons of the ink printer's pages (PNG with alpha,
drawn here): the print quality (three speeds and any other quality, in
colour and in grey, and the one fixed quality), the direction the sheet
comes out (portrait or landscape, with the finishing and staple marks, in
colour and in grey), the order of the pages and sheets (collated or not,
front to back or back to front), the sorting of the jobs, the pictures of
the binding position (a sheet bound at its long edge), the printer's
picture, the automatic colour mode, the print modes of the mode combo and
the entries of the page-layout combo (pages per sheet and posters). Run
from this folder; the ids and file names are listed in zquicres.zqrc.
"""
import importlib.util
import os

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
EDGE = (70, 70, 70, 255)
GREY = (150, 150, 150, 255)
LIGHT = (205, 205, 205, 255)
BLUE = (40, 100, 210, 255)
ORANGE = (235, 130, 30, 255)
RED = (200, 40, 40, 255)
GREEN = (40, 150, 60, 255)


_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("preview", os.path.join(_here, "make-preview-pictures.py"))
preview = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(preview)


class Canvas(preview.Canvas):
    """The preview pictures' canvas, transparent unless told otherwise."""

    def __init__(self, w, h, fill=CLEAR):
        super().__init__((w, h), fill)

    def sheet(self, x0, y0, x1, y1):
        self.rect(x0, y0, x1, y1, WHITE)
        self.frame(x0, y0, x1, y1, EDGE)


def quality(bars, colour, fixed=False):
    """A sheet with as many rows of dots as the quality is fine."""
    c = Canvas(32, 32)
    c.sheet(6, 2, 26, 30)
    ink = (BLUE, ORANGE, GREEN) if colour else (GREY, EDGE, GREY)
    step = {1: 8, 2: 4, 3: 2}[bars]
    for row, y in enumerate(range(6, 27, 3)):
        for x in range(9, 24, step):
            c.rect(x, y, x + 1 + (bars == 3), y + 2, ink[row % 3])
    if fixed:
        c.frame(3, 0, 29, 32, RED)
    return c


def direction(landscape, finishing, staple, colour):
    """The sheet as it comes out, its top marked, with the finishing corner
    and the staple where they are set."""
    c = Canvas(32, 32)
    box = (2, 7, 30, 25) if landscape else (7, 2, 25, 30)
    c.sheet(*box)
    x0, y0, x1, y1 = box
    ink = BLUE if colour else EDGE
    mid = (x0 + x1) // 2
    for i in range(5):
        c.rect(mid - i, y0 + 3 + i, mid + i + 1, y0 + 4 + i, ink)
    c.rect(mid - 1, y0 + 8, mid + 2, y1 - 4, ink)
    if finishing:
        c.rect(x1 - 7, y1 - 7, x1 - 1, y1 - 1, ORANGE if colour else GREY)
    if staple:
        c.rect(x0 + 2, y0 + 2, x0 + 7, y0 + 4, RED if colour else EDGE)
    return c


DIGITS = {
    1: ["010", "110", "010", "010", "111"],
    2: ["111", "001", "111", "100", "111"],
    3: ["111", "001", "111", "001", "111"],
}


def digit(c, x, y, n, colour):
    for row, bits in enumerate(DIGITS[n]):
        for col, bit in enumerate(bits):
            if bit == "1":
                c.put(x + col, y + row, colour)


def order(collate, reverse, rtl):
    """Three sheets fanned out, numbered in the order they come out; collated
    copies alternate 1 2 1 2, uncollated ones go 1 1 2."""
    c = Canvas(32, 32)
    numbers = [1, 2, 1] if collate else [1, 1, 2]
    if reverse:
        numbers = list(reversed(numbers))
    for i, n in enumerate(numbers):
        x = 2 + 8 * i if not rtl else 18 - 8 * i
        y = 2 + 7 * i
        c.sheet(x, y, x + 12, y + 16)
        digit(c, x + 5, y + 6, n, BLUE)
    return c


def sort(kind):
    """Jobs kept apart: by retention (a clock), by job separation (sheets
    offset) or plainly stacked."""
    c = Canvas(32, 32)
    if kind == "retention":
        for y in range(32):
            for x in range(32):
                if 110 <= (x - 16) ** 2 + (y - 16) ** 2 <= 169:
                    c.put(x, y, EDGE)
        c.rect(15, 7, 17, 17, EDGE)
        c.rect(15, 15, 23, 17, EDGE)
    elif kind == "separated":
        c.sheet(3, 4, 19, 26)
        c.sheet(13, 8, 29, 30)
        c.rect(16, 12, 26, 14, ORANGE)
    else:
        for i in range(3):
            c.sheet(6 + i, 3 + 2 * i, 24 + i, 25 + 2 * i)
    return c


def binding(landscape):
    """A two-sided sheet bound at its long edge: the left edge of a portrait
    sheet, the top edge of a landscape one."""
    c = Canvas(32, 32)
    box = (2, 7, 30, 25) if landscape else (7, 2, 25, 30)
    c.sheet(*box)
    x0, y0, x1, y1 = box
    if landscape:
        c.rect(x0, y0, x1, y0 + 3, RED)
    else:
        c.rect(x0, y0, x0 + 3, y1, RED)
    for y in range(y0 + 6, y1 - 3, 3):
        c.rect(x0 + 6, y, x1 - 4, y + 1, GREY)
    return c


def printer():
    """The ink printer seen from the front: body, paper in the rear tray and
    the output tray."""
    c = Canvas(48, 36)
    c.sheet(14, 1, 34, 12)
    c.rect(2, 10, 46, 28, LIGHT)
    c.frame(2, 10, 46, 28, EDGE)
    c.rect(6, 20, 42, 22, EDGE)
    c.rect(36, 13, 42, 16, GREEN)
    c.rect(8, 28, 40, 33, WHITE)
    c.frame(8, 28, 40, 33, EDGE)
    return c


def colour_automatic():
    """The automatic colour mode: the colour disc and the grey disc of the
    other two modes (colour32.png, mono32.png) cut along the diagonal."""
    c = Canvas(32, 32)
    for y in range(32):
        for x in range(32):
            if (x - 15.5) ** 2 + (y - 15.5) ** 2 <= 15 ** 2:
                c.put(x, y, (255, 128, 0, 255) if x + y < 31 else (40, 40, 40, 255))
    return c


def mode(quiet, enabled):
    """A print mode of the mode combo (40 by 25): a loudspeaker with sound
    waves for the normal mode, without them and with a moon for the quiet."""
    c = Canvas(40, 25)
    ink = EDGE if enabled else LIGHT
    c.rect(8, 9, 13, 16, ink)
    for i in range(6):
        c.rect(13 + i, 9 - i, 14 + i, 16 + i, ink)
    if quiet:
        for y in range(25):
            for x in range(40):
                if (x - 29) ** 2 + (y - 12) ** 2 <= 36 and (x - 32) ** 2 + (y - 10) ** 2 > 25:
                    c.put(x, y, BLUE if enabled else LIGHT)
    else:
        for r in (7, 11):
            for y in range(25):
                for x in range(20, 40):
                    d = (x - 19) ** 2 + (y - 12) ** 2
                    if r * r - r <= d <= r * r + r and abs(y - 12) < x - 19:
                        c.put(x, y, ink)
    return c


def layout(kind, n, enabled):
    """An entry of the page-layout combo (40 by 25, drawn inside a clear
    margin so that it keeps off the combo's border): one sheet with n pages
    on it for pages per sheet, or an n by m poster: the sheets side by side,
    each holding a part of one large page."""
    c = Canvas(40, 25)
    ink = BLUE if enabled else LIGHT
    edge = EDGE if enabled else LIGHT
    if kind == "pages":
        x0, y0, x1, y1 = 12, 4, 25, 21
        c.sheet(x0, y0, x1, y1)
        if not enabled:
            c.frame(x0, y0, x1, y1, LIGHT)
        cols, rows = {1: (1, 1), 2: (1, 2), 4: (2, 2)}[n]
        cw, ch = (x1 - x0 - 2) // cols, (y1 - y0 - 2) // rows
        for i in range(cols):
            for j in range(rows):
                cx, cy = x0 + 1 + i * cw, y0 + 1 + j * ch
                for y in range(cy + 2, cy + ch - 1, 2):
                    c.rect(cx + 2, y, cx + cw - 1, y + 1, ink)
    else:
        cols, rows = n
        # The tiles, side by side within the margin, each a sheet.
        w, h = 30 // cols, 17 // rows
        left = 5 + (30 - w * cols) // 2
        for i in range(cols):
            for j in range(rows):
                x, y = left + i * w, 4 + j * h
                c.rect(x, y, x + w, y + h, WHITE)
                c.frame(x, y, x + w, y + h, edge)
        # The one large page over them: a triangle roof and a wall.
        cx = left + w * cols // 2
        for k in range(6):
            c.rect(cx - 2 - 2 * k, 6 + k, cx + 3 + 2 * k, 7 + k, RED if enabled else LIGHT)
        c.rect(cx - 8, 12, cx + 9, 19, ORANGE if enabled else LIGHT)
    return c


def main():
    for enabled in (True, False):
        tail = "" if enabled else "g"
        for n in (1, 2, 4):
            layout("pages", n, enabled).save(f"layout_pages{n}_40{tail}.png")
        for cols, rows in ((1, 2), (2, 2), (3, 3), (4, 4)):
            layout("poster", (cols, rows), enabled).save(f"layout_poster{cols}x{rows}_40{tail}.png")
    for bars, name in ((1, "fast"), (2, "standard"), (3, "high")):
        quality(bars, True).save(f"quality_{name}.png")
        quality(bars, False).save(f"quality_{name}_grey.png")
    quality(2, True, fixed=True).save("quality_fixed.png")
    for colour in (True, False):
        for landscape in (False, True):
            for finishing in (False, True):
                for staple in (False, True):
                    name = "direction_{}{}{}{}.png".format("landscape" if landscape else "portrait",
                                                           "_finishing" if finishing else "",
                                                           "_staple" if staple else "", "" if colour else "_grey")
                    direction(landscape, finishing, staple, colour).save(name)
    for rtl in (False, True):
        for reverse in (False, True):
            for collate in (False, True):
                name = "order_{}_{}{}.png".format("collated" if collate else "uncollated",
                                                  "back" if reverse else "front", "_rtl" if rtl else "")
                order(collate, reverse, rtl).save(name)
    for kind in ("retention", "separated", "stacked"):
        sort(kind).save(f"sort_{kind}.png")
    binding(False).save("binding_portrait.png")
    binding(True).save("binding_landscape.png")
    printer().save("printer_ink.png")
    colour_automatic().save("colour_auto32.png")
    for quiet in (False, True):
        for enabled in (True, False):
            mode(quiet, enabled).save("mode_{}40{}.png".format("quiet" if quiet else "normal", "" if enabled else "g"))


if __name__ == "__main__":
    import argparse
    argparse.ArgumentParser(prog="standins/uiresources/make-indicator-icons.py", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter).parse_args()
    main()
