#!/usr/bin/env python3
"""Draws the program's pictures and writes them as Windows resource files.

  paperhelper.ico   icon 128: a label sheet with a green "add" badge, 16, 32 and 48 pixels
  pointing_hand.bmp bitmap 131: a hand pointing right, on dialog grey, 35 x 48 pixels

Usage: make_art.py OUTPUT_FOLDER   (the checked-in copies live in src/res/)
Only the standard library is used; shapes are signed distance functions,
rendered with 4 x 4 supersampling.
"""
import math
import os
import struct
import sys

SAMPLES = 4


def rounded_box(x0, y0, x1, y1, r):
    """Signed distance to a box with rounded corners (negative inside)."""
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def sdf(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0), max(qy, 0))
        return outside + min(max(qx, qy), 0) - r
    return sdf


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


class Canvas:
    """RGBA pixels; shapes are painted over each other with coverage blending."""

    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.pixels = [list(background) for _ in range(width * height)]

    def paint(self, sdf, colour, outline=None, outline_width=0.0, scale=1.0):
        for py in range(self.height):
            for px in range(self.width):
                fill_hits = line_hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        d = sdf((px + (sx + 0.5) / SAMPLES) / scale, (py + (sy + 0.5) / SAMPLES) / scale) * scale
                        if d <= 0:
                            if outline is not None and d > -outline_width:
                                line_hits += 1
                            else:
                                fill_hits += 1
                total = SAMPLES * SAMPLES
                self._blend(px, py, colour, fill_hits / total)
                if outline is not None:
                    self._blend(px, py, outline, line_hits / total)

    def _blend(self, px, py, colour, coverage):
        if coverage <= 0:
            return
        pixel = self.pixels[py * self.width + px]
        r, g, b = colour[:3]
        a = colour[3] if len(colour) > 3 else 255
        cov = coverage * a / 255
        out_a = cov * 255 + pixel[3] * (1 - cov)
        if out_a <= 0:
            return
        for i, c in enumerate((r, g, b)):
            pixel[i] = round((c * cov * 255 + pixel[i] * pixel[3] * (1 - cov)) / out_a)
        pixel[3] = round(out_a)


# The icon, drawn on a 32-unit grid and scaled to each size.
def draw_icon(size):
    canvas = Canvas(size, size, (0, 0, 0, 0))
    s = size / 32
    canvas.paint(rounded_box(4, 1.5, 25, 30.5, 1.5), (255, 255, 255), (96, 96, 112), 1.2, s)
    for row in range(4):
        for col in range(2):
            x0 = 7 + col * 8.5
            y0 = 4.5 + row * 6.3
            canvas.paint(rounded_box(x0, y0, x0 + 7, y0 + 4.6, 1.4), (120, 170, 230), (60, 110, 190), 0.8, s)
    canvas.paint(circle(23, 23, 8), (40, 160, 60), (20, 100, 35), 1.2, s)
    canvas.paint(rounded_box(18.5, 21.6, 27.5, 24.4, 0.6), (255, 255, 255), scale=s)
    canvas.paint(rounded_box(21.6, 18.5, 24.4, 27.5, 0.6), (255, 255, 255), scale=s)
    return canvas


# The hand: a cuff at the left, the palm, three curled fingers, the thumb on
# top and the index finger pointing right. The dialog shows the bitmap
# centred in a smaller frame, so the hand is drawn at 0.65 of its design size
# in the middle of the canvas.
HAND_SCALE = 0.65
HAND_CENTRE = (17.5, 22.0)      # of the design
CANVAS_CENTRE = (17.5, 24.0)


def placed(sdf):
    s = HAND_SCALE
    ox = CANVAS_CENTRE[0] - s * HAND_CENTRE[0]
    oy = CANVAS_CENTRE[1] - s * HAND_CENTRE[1]
    return lambda x, y: sdf((x - ox) / s, (y - oy) / s) * s


def draw_hand():
    grey = (192, 192, 192, 255)
    canvas = Canvas(35, 48, grey)
    black, glove = (0, 0, 0), (255, 255, 255)
    canvas.paint(placed(rounded_box(1, 15, 8, 34, 1.5)), (70, 110, 200), black, 1.0)
    canvas.paint(placed(rounded_box(6, 14, 21, 34, 4)), glove, black, 1.0)
    for i in range(3):
        y0 = 20 + i * 5
        canvas.paint(placed(rounded_box(13, y0, 25, y0 + 6, 2.8)), glove, black, 1.0)
    canvas.paint(placed(rounded_box(10, 9, 22, 16, 3.2)), glove, black, 1.0)
    canvas.paint(placed(rounded_box(14, 14, 34, 21, 3.4)), glove, black, 1.0)
    return canvas


def bmp_bytes(canvas):
    """A 24-bit bottom-up BMP file; rows padded to four bytes."""
    row_size = (canvas.width * 3 + 3) & ~3
    data = bytearray()
    for y in reversed(range(canvas.height)):
        row = bytearray()
        for x in range(canvas.width):
            r, g, b, _ = canvas.pixels[y * canvas.width + x]
            row += bytes((b, g, r))
        row += bytes(row_size - len(row))
        data += row
    info = struct.pack('<IiiHHIIiiII', 40, canvas.width, canvas.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(data), 0, 0, 14 + len(info))
    return header + info + data


def icon_image(canvas):
    """One icon image: BITMAPINFOHEADER (double height), BGRA rows, AND mask."""
    w, h = canvas.width, canvas.height
    xor = bytearray()
    for y in reversed(range(h)):
        for x in range(w):
            r, g, b, a = canvas.pixels[y * w + x]
            xor += bytes((b, g, r, a))
    mask_row = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(h)):
        row = bytearray(mask_row)
        for x in range(w):
            if canvas.pixels[y * w + x][3] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    info = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + xor + mask


def ico_bytes(canvases):
    images = [icon_image(c) for c in canvases]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for canvas, image in zip(canvases, images):
        out += struct.pack('<BBBBHHII', canvas.width % 256, canvas.height % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    return bytes(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else '.'
    with open(os.path.join(folder, 'paperhelper.ico'), 'wb') as f:
        f.write(ico_bytes([draw_icon(16), draw_icon(32), draw_icon(48)]))
    with open(os.path.join(folder, 'pointing_hand.bmp'), 'wb') as f:
        f.write(bmp_bytes(draw_hand()))


if __name__ == '__main__':
    main()
