#!/usr/bin/python3
"""Draws the list previewer's icons (16 x 16 PNG) into export/print/icons."""
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "export", "print", "icons")
N = 16


def png(name, pixels):
    raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *px) for px in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


class Icon:
    def __init__(self):
        self.p = [[(0, 0, 0, 0)] * N for _ in range(N)]

    def put(self, x, y, c):
        if 0 <= x < N and 0 <= y < N:
            self.p[y][x] = c + (255,) if len(c) == 3 else c

    def rect(self, x0, y0, x1, y1, c, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge:
                    self.put(x, y, c)
                elif fill:
                    self.put(x, y, fill)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def tri(self, tip_x, y_mid, half, direction, c):
        # A solid triangle pointing left (-1) or right (1) with its tip at tip_x.
        for d in range(half + 1):
            x = tip_x - direction * d
            self.line(x, y_mid - d, x, y_mid + d, c)


BLACK, GREY, WHITE = (40, 40, 40), (128, 128, 128), (255, 255, 255)
BLUE, GREEN, RED = (30, 80, 200), (20, 150, 40), (200, 30, 30)


def printer(icon, colour=GREY):
    icon.rect(4, 1, 11, 6, BLACK, WHITE)
    icon.rect(1, 6, 14, 11, BLACK, colour)
    icon.rect(4, 10, 11, 14, BLACK, WHITE)
    icon.put(12, 8, GREEN)


def magnifier(icon, sign):
    icon.rect(2, 2, 9, 9, BLACK, WHITE)
    icon.line(9, 9, 14, 14, BLACK)
    icon.line(10, 9, 14, 13, BLACK)
    icon.line(4, 5, 7, 5, BLUE)
    icon.line(4, 6, 7, 6, BLUE)
    if sign == "+":
        icon.line(5, 4, 5, 7, BLUE)
        icon.line(6, 4, 6, 7, BLUE)


def page(icon):
    icon.rect(3, 1, 12, 14, BLACK, WHITE)
    for y in (4, 6, 8, 10):
        icon.line(5, y, 10, y, GREY)


def draw():
    i = Icon(); printer(i); png("ovprint.png", i.p)
    i = Icon(); printer(i); i.rect(10, 0, 15, 5, RED, WHITE); i.line(12, 1, 12, 4, RED); png("ovprintone.png", i.p)
    i = Icon(); i.rect(1, 2, 9, 13, BLUE, BLUE)
    for x, y in ((3, 5), (3, 6), (3, 7), (3, 8), (4, 9), (5, 8), (5, 7), (6, 9), (7, 8), (7, 7), (7, 6), (7, 5)):
        i.put(x, y, WHITE)
    i.rect(8, 4, 14, 14, BLACK, WHITE); [i.line(10, y, 13, y, GREY) for y in (7, 9, 11)]
    png("paste_word.png", i.p)
    i = Icon(); i.rect(3, 1, 12, 14, BLACK, (230, 230, 230)); i.line(5, 4, 10, 11, RED); i.line(10, 4, 5, 11, RED)
    png("ovexit.png", i.p)
    i = Icon(); i.line(3, 3, 3, 12, BLACK); i.tri(4, 7, 5, -1, BLACK); i.tri(9, 7, 5, -1, BLACK); png("ovfirst.png", i.p)
    i = Icon(); i.tri(5, 7, 5, -1, BLACK); png("ovprevious.png", i.p)
    i = Icon(); i.tri(10, 7, 5, 1, BLACK); png("ovnext.png", i.p)
    i = Icon(); i.line(12, 3, 12, 12, BLACK); i.tri(11, 7, 5, 1, BLACK); i.tri(6, 7, 5, 1, BLACK); png("ovlast.png", i.p)
    i = Icon(); i.rect(1, 1, 14, 14, BLACK, WHITE)
    for y in (4, 7, 10):
        i.put(3, y, GREEN); i.line(5, y, 12, y, GREY)
    png("ovpagelist.png", i.p)
    i = Icon(); magnifier(i, "+"); png("ovzoomin.png", i.p)
    i = Icon(); magnifier(i, "-"); png("ovzoomout.png", i.p)
    i = Icon(); page(i); i.line(0, 7, 15, 7, BLUE); i.tri(0, 7, 2, -1, BLUE); i.tri(15, 7, 2, 1, BLUE); png("ovwidth.png", i.p)
    i = Icon(); page(i); i.line(7, 0, 7, 15, BLUE); i.line(6, 1, 8, 1, BLUE); i.line(6, 14, 8, 14, BLUE); png("ovheight.png", i.p)
    i = Icon(); page(i); i.line(5, 5, 5, 10, BLUE); i.rect(7, 5, 8, 10, BLUE); i.rect(10, 5, 11, 10, BLUE); png("ov100.png", i.p)
    i = Icon(); page(i); i.line(4, 8, 7, 11, GREEN); i.line(7, 11, 12, 4, GREEN); i.line(7, 12, 12, 5, GREEN); png("~OVmark.png", i.p)
    i = Icon(); page(i); png("~OVunmark.png", i.p)


if __name__ == "__main__":
    draw()
