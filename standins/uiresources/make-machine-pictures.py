#!/usr/bin/env python3
"""Writes the tray and machine pictures of the preview controls (PNG, drawn here).

The tray picture shows the paper source with the sheet lying in it: a tray
image (base 3500, 3540 upper tray, 3580 manual feed, 3630 second upper tray,
3645 ink media tray, 3620 the line's own feeder; +10 landscape, +20 second
duplex, +30 portrait paper of a flagged size) and the sheet drawn into it
(tray + 1 to 4: face up or down, first or last page on top). The machine
picture shows the printer (57451), its installed option tray (57452) and,
33 further on, the same parts at tray size. Teal, RGB(0, 128, 128), is the
key colour the pictures leave transparent. Run from this folder; the ids and
file names it prints are listed in zquicres.zqrc.
"""
import importlib.util
import os

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("preview", os.path.join(_here, "make-preview-pictures.py"))
preview = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(preview)
Canvas = preview.Canvas

KEY = preview.KEY
WHITE = (255, 255, 255)
BODY = (200, 204, 210)
EDGE = (70, 70, 80)
PANEL = (60, 120, 200)
TRAY = (150, 155, 165)
LINES = (60, 60, 60)


def tray(landscape):
    """A paper tray seen from the front, open at the top."""
    c = Canvas((84, 52) if landscape else (72, 52), KEY)
    c.rect(2, 20, c.w - 2, c.h - 2, TRAY)
    c.frame(2, 20, c.w - 2, c.h - 2, EDGE)
    c.rect(c.w // 2 - 6, c.h - 9, c.w // 2 + 6, c.h - 6, EDGE)
    return c


def tray_sheet(landscape, face_up):
    """The sheet in the tray, drawn over the tray picture (white lets it through)."""
    c = Canvas((56, 36) if landscape else (42, 44), WHITE)
    c.frame(0, 0, c.w, c.h, EDGE)
    rows = range(4, c.h // 2, 3) if face_up else range(c.h // 2 + 2, c.h - 3, 3)
    for y in rows:
        for x in range(4, c.w - 4):
            c.put(x, y, LINES)
    return c


def machine(full):
    """The printer: body, control panel, output slot and its paper tray."""
    c = Canvas((96, 64) if full else (64, 40), KEY)
    top = 4 if full else 2
    bottom = c.h - 14 if full else c.h - 12
    if full:
        c.rect(6, top, c.w - 6, bottom, BODY)
        c.frame(6, top, c.w - 6, bottom, EDGE)
        c.rect(c.w - 30, top + 4, c.w - 12, top + 10, PANEL)
        c.rect(16, top + 14, c.w - 16, top + 17, EDGE)
    if not full:
        # at tray size the tray fills the picture, its handle in front
        bottom = 10
    c.rect(10, bottom, c.w - 10, c.h - 4, TRAY)
    c.frame(10, bottom, c.w - 10, c.h - 4, EDGE)
    if not full:
        c.rect(c.w // 2 - 8, c.h - 14, c.w // 2 + 8, c.h - 10, EDGE)
    return c


def option(full):
    """The installed option tray under the printer."""
    c = machine(full)
    c.rect(0, 0, c.w, c.h, KEY)
    c.rect(8, c.h - 12, c.w - 8, c.h - 1, TRAY)
    c.frame(8, c.h - 12, c.w - 8, c.h - 1, EDGE)
    c.rect(c.w // 2 - 8, c.h - 8, c.w // 2 + 8, c.h - 5, EDGE)
    return c


def main():
    lines = []
    tray(False).save("tray_portrait.png")
    tray(True).save("tray_landscape.png")
    tray_sheet(False, True).save("tray_sheet_up.png")
    tray_sheet(False, False).save("tray_sheet_down.png")
    tray_sheet(True, True).save("tray_sheet_up_landscape.png")
    tray_sheet(True, False).save("tray_sheet_down_landscape.png")
    for base in (3500, 3540, 3580, 3630, 3645):
        for turn in (0, 10, 20, 30) if base != 3645 else (0,):
            landscape = turn == 10
            suffix = "_landscape" if landscape else ""
            lines.append('bitmap %d "tray_%s.png"' % (base + turn, "landscape" if landscape else "portrait"))
            for sheet in (1, 2, 3, 4):
                face = "up" if sheet in (1, 3) else "down"
                lines.append('bitmap %d "tray_sheet_%s%s.png"' % (base + turn + sheet, face, suffix))
    lines.append('bitmap 3620 "tray_portrait.png"')
    machine(True).save("machine.png")
    machine(False).save("machine_tray.png")
    option(True).save("machine_option.png")
    option(False).save("machine_option_tray.png")
    lines += ['bitmap 57451 "machine.png"', 'bitmap 57452 "machine_option.png"',
              'bitmap 57484 "machine_tray.png"', 'bitmap 57485 "machine_option_tray.png"']
    print("\n".join(lines))


if __name__ == "__main__":
    import argparse
    argparse.ArgumentParser(prog="standins/uiresources/make-machine-pictures.py", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter).parse_args()
    main()
