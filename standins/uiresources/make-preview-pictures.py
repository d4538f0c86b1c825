#!/usr/bin/env python3
"""Writes the sheet pictures of the settings preview (PNG, drawn here).

The preview composes its picture from a sheet image chosen by the settings
(base 31000; +20 for a landscape layout; +100 when printing in black and
white; + the offset of the pages-per-sheet layout and page order, of the
poster or of the booklet) and an overlay of the binding edge for two-sided
printing (31200 + offset). Teal, RGB(0, 128, 128), is the key colour the
preview leaves transparent. Run from this folder; the ids and file names are
listed in zquicres.zqrc.
"""
import struct
import zlib

KEY = (0, 128, 128)
WHITE = (255, 255, 255)
EDGE = (90, 90, 90)
DARK = (30, 30, 30)
SECOND = (140, 140, 140)
LINE_GREY = (190, 190, 190)
LINE_COLOUR = [(70, 130, 220), (220, 80, 70), (90, 170, 90)]
BIND = (200, 30, 30)
TILE = (40, 40, 40)

PORTRAIT = (30, 40)
LANDSCAPE = (40, 30)


def write_png(path, pixels, width, height):
    """An 8-bit PNG: RGB, or RGB with alpha when the pixels carry four parts."""
    colour_type = 6 if pixels and len(pixels[0]) == 4 else 2
    raw = b"".join(b"\0" + bytes(c for p in pixels[y * width:(y + 1) * width] for c in p) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


class Canvas:
    def __init__(self, size, fill):
        self.w, self.h = size
        self.px = [fill] * (self.w * self.h)

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.put(x, y0, c)
            self.put(x, y1 - 1, c)
        for y in range(y0, y1):
            self.put(x0, y, c)
            self.put(x1 - 1, y, c)

    def save(self, path):
        write_png(path, self.px, self.w, self.h)


def sheet(size):
    c = Canvas(size, WHITE)
    c.frame(0, 0, c.w, c.h, EDGE)
    return c


def page_content(c, x0, y0, x1, y1, colour, mark=None):
    """Lines of text in a page cell; the first and second page marked."""
    if mark == 1:
        c.rect(x0, y0, x1, y1, DARK)
        return
    if mark == 2:
        c.rect(x0, y0, x1, y1, SECOND)
        return
    row = 0
    for y in range(y0 + 1, y1 - 1, 2):
        ink = LINE_COLOUR[row % 3] if colour else LINE_GREY
        c.rect(x0 + 1, y, x1 - 1, y + 1, ink)
        row += 1


# Pages per sheet: (columns, rows) on a portrait sheet; a landscape sheet
# turns the grid.
GRIDS = {2: (1, 2), 4: (2, 2), 6: (2, 3), 8: (2, 4), 9: (3, 3), 16: (4, 4)}


def cell_order(cols, rows, order):
    """The cells in page order: 'across' left to right, 'down' top to
    bottom, 'reverse' right to left."""
    if order == "down":
        return [(x, y) for x in range(cols) for y in range(rows)]
    if order == "reverse":
        return [(x, y) for y in range(rows) for x in reversed(range(cols))]
    return [(x, y) for y in range(rows) for x in range(cols)]


def n_up(size, pages, order, colour):
    c = sheet(size)
    cols, rows = GRIDS[pages]
    if size == LANDSCAPE:
        cols, rows = rows, cols
    inner_w, inner_h = c.w - 2, c.h - 2
    cells = cell_order(cols, rows, order)
    for index, (x, y) in enumerate(cells):
        x0 = 1 + inner_w * x // cols
        x1 = 1 + inner_w * (x + 1) // cols
        y0 = 1 + inner_h * y // rows
        y1 = 1 + inner_h * (y + 1) // rows
        c.frame(x0, y0, x1 + 1, y1 + 1, LINE_GREY)
        page_content(c, x0 + 1, y0 + 1, x1, y1, colour, index + 1 if index < 2 else None)
    return c


def plain(size, colour):
    c = sheet(size)
    page_content(c, 2, 3, c.w - 2, c.h - 3, colour)
    return c


def poster(size, tiles, colour):
    """One large picture over the sheet, cut by the tile lines."""
    c = sheet(size)
    cx, cy = c.w // 2, c.h // 2
    radius = min(c.w, c.h) // 2 - 3
    fill = (230, 120, 40) if colour else (120, 120, 120)
    for y in range(c.h):
        for x in range(c.w):
            if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                c.put(x, y, fill)
    cols, rows = tiles
    if size == LANDSCAPE:
        cols, rows = rows, cols
    for i in range(1, cols):
        x = c.w * i // cols
        for y in range(0, c.h, 2):
            c.put(x, y, TILE)
    for i in range(1, rows):
        y = c.h * i // rows
        for x in range(0, c.w, 2):
            c.put(x, y, TILE)
    return c


def booklet(size, colour, right_to_left):
    """A folded sheet: two pages side by side, the first one marked."""
    c = sheet(size)
    mid = c.w // 2
    for y in range(c.h):
        c.put(mid, y, EDGE)
    first, second = ((mid + 1, c.w - 1), (1, mid)) if right_to_left else ((1, mid), (mid + 1, c.w - 1))
    page_content(c, first[0] + 1, 2, first[1] - 1, c.h - 2, colour, 1)
    page_content(c, second[0] + 1, 2, second[1] - 1, c.h - 2, colour)
    return c


def binding(size, edge):
    """The overlay of the binding edge: a bar with stitches on key colour."""
    c = Canvas(size, KEY)
    w, h = c.w, c.h
    if edge == "left":
        c.rect(0, 0, 3, h, BIND)
    elif edge == "right":
        c.rect(w - 3, 0, w, h, BIND)
    else:
        c.rect(0, 0, w, 3, BIND)
    return c


def offsets():
    """Sheet image offset -> what it shows."""
    table = {0: ("plain",), 1: ("nup", 2, "across"), 2: ("nup", 2, "reverse")}
    orders = {0: "across", 1: "across", 2: "down", 3: "reverse"}
    # n = 2..6 of the pages-per-sheet setting: entries k-3, k-1, k-2, k for
    # the orders 0 to 3 (k = 6, 10, 14, 18, 22), offsets 3 to 6, then 32 on.
    entry_offset = {e: e for e in range(1, 7)}
    entry_offset.update({e: 25 + e for e in range(7, 23)})
    for n, pages in zip(range(2, 7), (4, 6, 8, 9, 16)):
        k = 6 + 4 * (n - 2)
        for order, entry in zip(range(4), (k - 3, k - 1, k - 2, k)):
            table[entry_offset[entry]] = ("nup", pages, orders[order])
    for i, tiles in enumerate(((1, 2), (2, 2), (3, 3), (4, 4))):
        table[7 + i] = ("poster", tiles)
    table[11] = ("booklet", False)
    table[12] = ("booklet", True)
    return table


# Pages per sheet that turn the page: the sheet is read turned, so its
# picture shows it as it is read, in the other shape.
TURNING = (2, 6, 8)


def picture_size(kind, landscape):
    turned = kind[0] == "nup" and kind[1] in TURNING
    return LANDSCAPE if landscape != turned else PORTRAIT


def draw(kind, size, colour):
    if kind[0] == "plain":
        return plain(size, colour)
    if kind[0] == "nup":
        return n_up(size, kind[1], kind[2], colour)
    if kind[0] == "poster":
        return poster(size, kind[1], colour)
    return booklet(size, colour, kind[1])


def main():
    lines = []
    taken = set()
    # The landscape booklet read from the right (12 + 20) has the id of the
    # portrait six-up sheet (32); the six-up sheet keeps it.
    for offset, kind in sorted(offsets().items(), key=lambda item: item[1][0] == "booklet"):
        for landscape in (False, True):
            for colour in (True, False):
                size = picture_size(kind, landscape)
                rid = 31000 + offset + (20 if landscape else 0) + (0 if colour else 100)
                if rid in taken:
                    continue
                taken.add(rid)
                name = "sheet%d.png" % rid
                draw(kind, size, colour).save(name)
                lines.append("bitmap %d \"%s\"" % (rid, name))
    # Binding edges, 31200 + offset, seven offsets each: the groups of the
    # binding elements 0, 2 and 1 (the left, top and right edge of the sheet
    # as it is read) on a sheet read upright, then on one read wider than
    # long. The bar lies on the edge the element names whatever the sheet's
    # shape: only the shape follows the layout. The n-th offset of a group is
    # its overlay at the n-th pages-per-sheet layout; the layouts that turn
    # the page (2, 6 and 8 pages per sheet) turn the sheet as it is read, so
    # there an upright group draws a wide sheet and the other way round, as
    # the sheet pictures do.
    groups = [
        (("portrait", "left"), ("landscape", "left"), (0, 28, 29, 44, 45, 46, 47)),
        (("portrait", "top"), ("landscape", "top"), (2, 36, 37, 60, 61, 62, 63)),
        (("portrait", "right"), ("landscape", "right"), (1, 32, 33, 52, 53, 54, 55)),
        (("landscape", "left"), ("portrait", "left"), (3, 26, 27, 40, 41, 42, 43)),
        (("landscape", "top"), ("portrait", "top"), (5, 34, 35, 56, 57, 58, 59)),
        (("landscape", "right"), ("portrait", "right"), (4, 30, 31, 48, 49, 50, 51)),
    ]
    pages = (1, 2, 4, 6, 8, 9, 16)
    for own, other, ids in groups:
        for layout, offset in enumerate(ids):
            shape, edge = other if pages[layout] in TURNING else own
            name = "binding_%s_%s.png" % (shape, edge)
            binding(PORTRAIT if shape == "portrait" else LANDSCAPE, edge).save(name)
            lines.append("bitmap %d \"%s\"" % (31200 + offset, name))
    print("\n".join(lines))


if __name__ == "__main__":
    import argparse
    argparse.ArgumentParser(prog="standins/uiresources/make-preview-pictures.py", description=__doc__,
                            formatter_class=argparse.RawDescriptionHelpFormatter).parse_args()
    main()
