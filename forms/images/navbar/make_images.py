#!/usr/bin/env python3
"""Draws the navigator bar's button pictures as PNG files.

The bar strips of 36 x 18 pixels hold two pictures side by side (normal and
greyed); S_PIN and S_EXIT are single 18 x 18 pictures; the captioned buttons use
16 x 16 glyphs. Olive (#808000) is the transparent colour, as the bar expects.
Run it in this directory; it needs only the Python standard library.
"""
import struct
import zlib

OLIVE = (0x80, 0x80, 0x00)
INK = {
    "k": (0x20, 0x20, 0x20), "b": (0x1f, 0x4e, 0xa8), "g": (0x1e, 0x8c, 0x2e),
    "r": (0xc0, 0x24, 0x24), "y": (0xe8, 0xc0, 0x30), "w": (0xff, 0xff, 0xff),
    "s": (0x90, 0x90, 0x90), "d": (0x60, 0x60, 0x60),
}


def canvas(w, h):
    return [[OLIVE for _ in range(w)] for _ in range(h)]


def inside(poly, x, y):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def poly(img, points, colour, dx=0):
    for y in range(len(img)):
        for x in range(len(img[0])):
            if inside([(px + dx, py) for px, py in points], x + 0.5, y + 0.5):
                img[y][x] = colour


def rect(img, x0, y0, x1, y1, colour, dx=0):
    poly(img, [(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour, dx)


def frame(img, x0, y0, x1, y1, colour, dx=0):
    rect(img, x0, y0, x1, y0 + 1, colour, dx)
    rect(img, x0, y1 - 1, x1, y1, colour, dx)
    rect(img, x0, y0, x0 + 1, y1, colour, dx)
    rect(img, x1 - 1, y0, x1, y1, colour, dx)


def line(img, x0, y0, x1, y1, width, colour, dx=0):
    vx, vy = x1 - x0, y1 - y0
    length = (vx * vx + vy * vy) ** 0.5
    nx, ny = -vy / length * width / 2, vx / length * width / 2
    poly(img, [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], colour, dx)


# One drawing per picture; c(name) gives the colour, so the greyed copy can reuse it.
def first(img, c, dx):
    rect(img, 4, 4, 6, 14, c("b"), dx)
    poly(img, [(14, 4), (14, 14), (7, 9)], c("b"), dx)


def prior(img, c, dx):
    poly(img, [(12, 4), (12, 14), (5, 9)], c("b"), dx)


def next_(img, c, dx):
    poly(img, [(6, 4), (6, 14), (13, 9)], c("b"), dx)


def last(img, c, dx):
    poly(img, [(4, 4), (4, 14), (11, 9)], c("b"), dx)
    rect(img, 12, 4, 14, 14, c("b"), dx)


def delete(img, c, dx):
    rect(img, 3, 8, 15, 11, c("r"), dx)


def insert(img, c, dx):
    rect(img, 3, 8, 15, 11, c("g"), dx)
    rect(img, 7.5, 4, 10.5, 15, c("g"), dx)


def copy(img, c, dx):
    rect(img, 3, 3, 11, 12, c("w"), dx)
    frame(img, 3, 3, 11, 12, c("k"), dx)
    rect(img, 7, 6, 15, 15, c("w"), dx)
    frame(img, 7, 6, 15, 15, c("k"), dx)


def refresh(img, c, dx):
    line(img, 4, 12, 9, 4, 2.2, c("g"), dx)
    line(img, 9, 4, 14, 12, 2.2, c("g"), dx)
    poly(img, [(11, 12), (16, 12), (14, 8)], c("g"), dx)


def save(img, c, dx):
    line(img, 3, 9, 7, 13, 2.6, c("g"), dx)
    line(img, 7, 13, 15, 4, 2.6, c("g"), dx)


def cancel(img, c, dx):
    line(img, 4, 4, 14, 14, 2.6, c("r"), dx)
    line(img, 14, 4, 4, 14, 2.6, c("r"), dx)


def grid(img, c, dx):
    rect(img, 2, 3, 16, 15, c("w"), dx)
    frame(img, 2, 3, 16, 15, c("k"), dx)
    rect(img, 2, 3, 16, 6, c("b"), dx)
    rect(img, 2, 9, 16, 10, c("s"), dx)
    rect(img, 2, 12, 16, 13, c("s"), dx)
    rect(img, 8, 3, 9, 15, c("s"), dx)


def printer(img, c, dx):
    rect(img, 5, 2, 13, 8, c("w"), dx)
    frame(img, 5, 2, 13, 8, c("k"), dx)
    rect(img, 2, 8, 16, 14, c("d"), dx)
    rect(img, 5, 12, 13, 16, c("w"), dx)
    frame(img, 5, 12, 13, 16, c("k"), dx)


def filter_(img, c, dx):
    poly(img, [(2, 3), (16, 3), (10.5, 9), (10.5, 15), (7.5, 13), (7.5, 9)], c("b"), dx)


def pin(img, c, dx):
    poly(img, [(6, 2), (12, 2), (11, 8), (14, 11), (4, 11), (7, 8)], c("r"), dx)
    rect(img, 8.5, 11, 9.5, 17, c("k"), dx)


def exit_(img, c, dx):
    rect(img, 4, 2, 12, 16, c("d"), dx)
    rect(img, 6, 4, 12, 16, c("y"), dx)
    line(img, 9, 9, 16, 9, 2, c("r"), dx)
    poly(img, [(13, 6), (17, 9), (13, 12)], c("r"), dx)


def dialog(img, c, dx):
    rect(img, 2, 3, 16, 15, c("w"), dx)
    frame(img, 2, 3, 16, 15, c("k"), dx)
    rect(img, 2, 3, 16, 6, c("b"), dx)
    rect(img, 4, 8, 14, 9, c("s"), dx)
    rect(img, 4, 11, 10, 12, c("s"), dx)


STRIPS = [
    ("S_FIRST", first, 2), ("S_PRIOR", prior, 2), ("S_NEXT", next_, 2), ("S_LAST", last, 2),
    ("S_DELETE", delete, 2), ("S_INSERT", insert, 2), ("S_COPY", copy, 2),
    ("S_REFRESH", refresh, 2), ("S_SAVE", save, 2), ("S_CANCEL", cancel, 2),
    ("S_GRID", grid, 2), ("S_PRINTER", printer, 2), ("S_FILTER", filter_, 2),
    ("S_PIN", pin, 1), ("S_EXIT", exit_, 1), ("S_DIALOG", dialog, 2),
]
GLYPHS = [
    ("S_DDELETE", delete), ("S_DUPDATE", copy), ("S_DINSERT", insert),
    ("S_DRUCKER", printer), ("S_BILDSCHIRM", dialog),
]


def colour(name):
    return INK[name]


def grey(name):
    r, g, b = INK[name]
    v = (r * 61 + g * 174 + b * 21) // 256
    v = 0x70 + v // 3
    return (v, v, v)


def write_png(path, img):
    h, w = len(img), len(img[0])
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in img)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def shrink(draw):
    # The 16 x 16 glyphs reuse the 18 x 18 drawings, cut to the middle.
    def cut(img, c, dx):
        big = canvas(18, 18)
        draw(big, c, 0)
        for y in range(16):
            for x in range(16):
                img[y][x] = big[y + 1][x + 1]
    return cut


if __name__ == "__main__":
    for name, draw, count in STRIPS:
        img = canvas(18 * count, 18)
        draw(img, colour, 0)
        if count == 2:
            draw(img, grey, 18)
        write_png(name + ".png", img)
    for name, draw in GLYPHS:
        img = canvas(16, 16)
        shrink(draw)(img, colour, 0)
        write_png(name + ".png", img)
