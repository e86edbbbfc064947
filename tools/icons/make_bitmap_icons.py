#!/usr/bin/python3
"""Draws the bitmap icons of the built-in components and writes each as a
C++ source file that returns an SVG document embedding the PNG.

    tools/icons/make_bitmap_icons.py sdk/src/tavin/cmp/msg/icons

Only the standard library: shapes are tested per sub-pixel (4 x 4 samples
per pixel) and composited back to front; the PNG is written with zlib.
"""

import base64
import math
import os
import struct
import sys
import zlib

SAMPLES = 4


def hex_rgba(text, alpha=1.0):
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255.0, int(text[2:4], 16) / 255.0, int(text[4:6], 16) / 255.0, alpha)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))


# Shapes: functions (x, y) -> bool, with a bounding box for speed.

class Shape:
    def __init__(self, inside, box):
        self.inside = inside
        self.box = box  # x0, y0, x1, y1


def circle(cx, cy, r):
    return Shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r))


def ring(cx, cy, r_out, r_in):
    return Shape(lambda x, y: r_in * r_in < (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out,
                 (cx - r_out, cy - r_out, cx + r_out, cy + r_out))


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        dx = max(x0 + r - x, 0.0, x - (x1 - r))
        dy = max(y0 + r - y, 0.0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return Shape(inside, (x0, y0, x1, y1))


def rect(x0, y0, x1, y1):
    return rounded_rect(x0, y0, x1, y1, 0.0)


def segment(ax, ay, bx, by, width, round_caps=True):
    """A thick line from a to b."""
    vx, vy = bx - ax, by - ay
    length2 = vx * vx + vy * vy
    half = width / 2.0

    def inside(x, y):
        t = ((x - ax) * vx + (y - ay) * vy) / length2
        if not round_caps and (t < 0.0 or t > 1.0):
            return False
        t = max(0.0, min(1.0, t))
        px, py = ax + t * vx - x, ay + t * vy - y
        return px * px + py * py <= half * half
    return Shape(inside, (min(ax, bx) - half, min(ay, by) - half, max(ax, bx) + half, max(ay, by) + half))


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return Shape(inside, (min(xs), min(ys), max(xs), max(ys)))


def sector(cx, cy, r, start_deg, end_deg, r_in=0.0):
    """Clockwise from start to end, 0 degrees pointing up."""
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if d2 > r * r or d2 < r_in * r_in:
            return False
        angle = math.degrees(math.atan2(x - cx, -(y - cy))) % 360.0
        return (angle - start_deg) % 360.0 <= (end_deg - start_deg) % 360.0
    return Shape(inside, (cx - r, cy - r, cx + r, cy + r))


def star(cx, cy, r):
    """A four-pointed sparkle."""
    k = r * 0.22
    return polygon([(cx, cy - r), (cx + k, cy - k), (cx + r, cy), (cx + k, cy + k),
                    (cx, cy + r), (cx - k, cy + k), (cx - r, cy), (cx - k, cy - k)])


def vertical(top, bottom, y0, y1):
    return lambda x, y: mix(top, bottom, (y - y0) / (y1 - y0))


def radial(inner, outer, cx, cy, r):
    return lambda x, y: mix(inner, outer, math.hypot(x - cx, y - cy) / r)


def render(width, height, layers):
    """layers: (shape, colour or colour function). Returns RGBA rows."""
    rows = []
    step = 1.0 / SAMPLES
    offsets = [(i + 0.5) * step for i in range(SAMPLES)]
    for py in range(height):
        row = bytearray()
        active_row = [layer for layer in layers if layer[0].box[1] - 1 <= py <= layer[0].box[3] + 1]
        for px in range(width):
            active = [layer for layer in active_row if layer[0].box[0] - 1 <= px <= layer[0].box[2] + 1]
            acc = [0.0, 0.0, 0.0, 0.0]
            if active:
                for oy in offsets:
                    for ox in offsets:
                        x, y = px + ox, py + oy
                        r = g = b = a = 0.0  # premultiplied
                        for shape, paint in active:
                            if not shape.inside(x, y):
                                continue
                            c = paint(x, y) if callable(paint) else paint
                            ca = c[3]
                            r = c[0] * ca + r * (1 - ca)
                            g = c[1] * ca + g * (1 - ca)
                            b = c[2] * ca + b * (1 - ca)
                            a = ca + a * (1 - ca)
                        acc[0] += r
                        acc[1] += g
                        acc[2] += b
                        acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                pixel = [acc[i] / n / alpha for i in range(3)] + [alpha]
            else:
                pixel = [0.0, 0.0, 0.0, 0.0]
            row.extend(int(round(max(0.0, min(1.0, v)) * 255)) for v in pixel)
        rows.append(bytes(row))
    return rows


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# The pictures.

def timer_layers():
    cx, cy = 95.0, 152.0
    dark = hex_rgba("#37474f")
    layers = [
        (rounded_rect(78, 6, 112, 26, 5), vertical(hex_rgba("#b0bec5"), hex_rgba("#607d8b"), 6, 26)),
        (rect(87, 24, 103, 66), vertical(hex_rgba("#90a4ae"), hex_rgba("#546e7a"), 24, 66)),
        (segment(150, 72, 162, 60, 14), hex_rgba("#78909c")),
        (circle(cx, cy, 92), dark),
        (circle(cx, cy, 84), vertical(hex_rgba("#eceff1"), hex_rgba("#90a4ae"), cy - 84, cy + 84)),
        (circle(cx, cy, 74), radial(hex_rgba("#ffffff"), hex_rgba("#e3e8eb"), cx, cy, 74)),
        (sector(cx, cy, 58, 0, 100), hex_rgba("#1cb8e8", 0.35)),
    ]
    for i in range(60):
        angle = math.radians(i * 6)
        major = i % 5 == 0
        r0 = 60 if major else 66
        sx, sy = math.sin(angle), -math.cos(angle)
        layers.append((segment(cx + sx * r0, cy + sy * r0, cx + sx * 70, cy + sy * 70, 4.0 if major else 1.6,
                               round_caps=False), dark))
    minute = math.radians(-60)
    second = math.radians(100)
    layers += [
        (segment(cx, cy, cx + math.sin(minute) * 50, cy - math.cos(minute) * 50, 6), dark),
        (segment(cx - math.sin(second) * 14, cy + math.cos(second) * 14,
                 cx + math.sin(second) * 64, cy - math.cos(second) * 64, 2.6), hex_rgba("#e53935")),
        (circle(cx, cy, 7), dark),
        (circle(cx, cy, 3), hex_rgba("#e53935")),
    ]
    return layers


def disk_cleaner_layers():
    pcx, pcy = 105.0, 112.0
    layers = [
        (rounded_rect(8, 20, 202, 212, 16), vertical(hex_rgba("#546070"), hex_rgba("#2c333c"), 20, 212)),
        (rounded_rect(14, 26, 196, 206, 12), hex_rgba("#3d4652")),
    ]
    for sx, sy in ((24, 36), (186, 36), (24, 196), (186, 196)):
        layers.append((circle(sx, sy, 5), hex_rgba("#9aa4ae")))
    layers += [
        (circle(pcx, pcy, 80), radial(hex_rgba("#f4f6f8"), hex_rgba("#98a2ad"), pcx, pcy, 80)),
        (ring(pcx, pcy, 62, 61), hex_rgba("#7d8792", 0.6)),
        (ring(pcx, pcy, 44, 43), hex_rgba("#7d8792", 0.6)),
        (sector(pcx, pcy, 78, 300, 340, 20), hex_rgba("#ffffff", 0.35)),
        (circle(pcx, pcy, 16), hex_rgba("#3b4048")),
        (circle(pcx, pcy, 6), hex_rgba("#c9ced4")),
        (segment(172, 186, 128, 132, 10), hex_rgba("#c9ced4")),
        (circle(172, 186, 13), hex_rgba("#6b7480")),
        (circle(172, 186, 5), hex_rgba("#c9ced4")),
        (segment(252, 14, 190, 150, 10), vertical(hex_rgba("#a1887f"), hex_rgba("#6d4c41"), 14, 150)),
        (polygon([(176, 142), (206, 156), (214, 216), (148, 186)]),
         vertical(hex_rgba("#ffd54f"), hex_rgba("#f0a500"), 142, 216)),
        (segment(178, 146, 206, 158, 9, round_caps=False), hex_rgba("#8d6e63")),
    ]
    for t in (0.2, 0.4, 0.6, 0.8):
        bx, by = 206 + (148 - 206) * t, 160 + (186 - 160) * t
        layers.append((segment(bx, by, bx + (214 - 206) * 0.9 + (1 - t) * 4, by + 40 - t * 12, 1.4),
                       hex_rgba("#b07a00", 0.8)))
    for sx, sy, r in ((232, 196, 12), (246, 164, 8), (222, 222, 6)):
        layers.append((star(sx, sy, r), hex_rgba("#1cb8e8")))
    return layers


def system_status_layers():
    layers = [
        (rounded_rect(3, 3, 148, 93, 8), vertical(hex_rgba("#546e7a"), hex_rgba("#37474f"), 3, 93)),
        (rounded_rect(10, 10, 141, 85, 3), hex_rgba("#102027")),
        (rect(66, 92, 85, 105), hex_rgba("#546e7a")),
        (rounded_rect(42, 103, 109, 113, 4), vertical(hex_rgba("#607d8b"), hex_rgba("#37474f"), 103, 113)),
    ]
    for y in (30, 46, 62):
        layers.append((rect(16, y, 92, y + 0.8), hex_rgba("#ffffff", 0.12)))
    bars = ((18, 34, "#43a047"), (32, 52, "#43a047"), (46, 24, "#43a047"), (60, 60, "#ffb300"), (74, 40, "#43a047"))
    for x, h, colour in bars:
        layers.append((rect(x, 78 - h, x + 11, 78), vertical(hex_rgba(colour), mix(hex_rgba(colour), hex_rgba("#000000"), 0.35), 78 - h, 78)))
    layers += [
        (rect(16, 78, 92, 79.2), hex_rgba("#cfd8dc")),
        (sector(117, 47, 19, 0, 360, 12), hex_rgba("#37474f")),
        (sector(117, 47, 19, 0, 250, 12), hex_rgba("#1cb8e8")),
        (rect(108, 70, 127, 72), hex_rgba("#1cb8e8", 0.8)),
        (rect(108, 75, 122, 77), hex_rgba("#cfd8dc", 0.6)),
    ]
    return layers


ICONS = [
    # name, function, pixel size, svg size, transform, title, layers
    ("timer", "make_timer_icon", (190, 247), ("35.5725", "35.5725"), "translate(4 0) scale(0.144)", "timer",
     timer_layers),
    ("disk_cleaner", "make_disk_cleaner_icon", (259, 228), ("37.1157", "32.6733"), "scale(0.1433)",
     "disk_cleaner", disk_cleaner_layers),
    ("system_status", "make_system_status_icon", (151, 116), ("36.24", "27.84"), "scale(0.24)", "system_status",
     system_status_layers),
]

SOURCE = """// Generated by tools/icons/make_bitmap_icons.py; edit the script, not this file.
#include "tavin/cmp/msg/icons/component_icons.h"

namespace tavin::cmp::msg::icons {{

std::string {function}() {{
    return "<?xml version=\\"1.0\\" encoding=\\"utf-8\\"?>\\n"
           "<svg version=\\"1.1\\" xmlns=\\"http://www.w3.org/2000/svg\\" "
           "xmlns:xlink=\\"http://www.w3.org/1999/xlink\\" x=\\"0px\\" y=\\"0px\\" "
           "width=\\"{w}\\" height=\\"{h}\\" viewBox=\\"0 0 {w} {h}\\">\\n"
           "<title>{title}</title>\\n"
           "<image width=\\"{pw}\\" height=\\"{ph}\\" transform=\\"{transform}\\" xlink:href=\\"data:image/png;base64,"
{data}
           "\\"/>\\n"
           "</svg>\\n";
}}

}} // namespace tavin::cmp::msg::icons
"""


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, function, (pw, ph), (w, h), transform, title, layers in ICONS:
        encoded = base64.b64encode(png(pw, ph, render(pw, ph, layers()))).decode("ascii")
        lines = "\n".join('           "%s"' % encoded[i:i + 100] for i in range(0, len(encoded), 100))
        path = os.path.join(out_dir, name + "_icon.cpp")
        with open(path, "w") as out:
            out.write(SOURCE.format(function=function, w=w, h=h, title=title, pw=pw, ph=ph, transform=transform,
                                    data=lines))
        print("%s: %d base64 characters" % (path, len(encoded)))


if __name__ == "__main__":
    main()
