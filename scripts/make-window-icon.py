#!/usr/bin/env python3
"""Draws the editor's window icon: a 256 x 256 RGBA PNG of a gold knob on the
navy rounded square of the editor's palette.

Standard library only (zlib, struct, math), so the picture can be rebuilt
anywhere with the exact same bytes:

    python3 scripts/make-window-icon.py editor/resources/WindowIcon.png
"""

import math
import struct
import sys
import zlib

SIZE = 256
SUPERSAMPLES = 4  # per axis, for smooth edges

BACKGROUND = (0x04, 0x12, 0x1F)
ACCENT = (0xBD, 0xB1, 0x33)
ACCENT_BRIGHT = (0xE0, 0xD4, 0x62)
ENGINE_A = (0xE6, 0xD7, 0x4A)
ENGINE_B = (0x5D, 0xC3, 0xD1)
KNOB_TRACK = (0x1A, 0x27, 0x38)
BODY_LIGHT = (0x34, 0x40, 0x4D)
BODY_DARK = (0x0D, 0x15, 0x1F)

CENTRE = SIZE / 2.0
CORNER = 52.0
ARC_RADIUS = 82.0
ARC_THICKNESS = 15.0
BODY_RADIUS = 60.0
# Clock angles in radians, clockwise from twelve o'clock, as the knobs use them.
ARC_START = 1.25 * math.pi
ARC_END = 2.75 * math.pi
ARC_VALUE = ARC_START + 0.68 * (ARC_END - ARC_START)


def over(dst, src, alpha):
    """Source-over blend of an opaque-or-translucent colour onto an RGBA pixel."""
    r, g, b, a = dst
    out_a = alpha + a * (1.0 - alpha)
    if out_a <= 0.0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = lambda s, d: (s * alpha + d * a * (1.0 - alpha)) / out_a
    return (mix(src[0], r), mix(src[1], g), mix(src[2], b), out_a)


def lerp(c0, c1, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(c0[i] + (c1[i] - c0[i]) * t for i in range(3))


def inside_rounded_square(x, y, inset):
    lo, hi = inset, SIZE - inset
    if x < lo or x >= hi or y < lo or y >= hi:
        return False
    r = CORNER - inset
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def clock_angle(dx, dy):
    """Angle of (dx, dy) clockwise from twelve o'clock, in [ARC_START, ARC_START + 2 pi)."""
    a = math.atan2(dx, -dy)
    while a < ARC_START:
        a += 2.0 * math.pi
    return a


def on_arc(dx, dy, radius, thickness, start, end):
    d = math.hypot(dx, dy)
    if abs(d - radius) > thickness * 0.5:
        # Round end caps.
        pass
    else:
        a = clock_angle(dx, dy)
        if start <= a <= end:
            return True
    for angle in (start, end):
        ex, ey = math.sin(angle) * radius, -math.cos(angle) * radius
        if (dx - ex) ** 2 + (dy - ey) ** 2 <= (thickness * 0.5) ** 2:
            return True
    return False


def on_segment(px, py, ax, ay, bx, by, half_width):
    vx, vy = bx - ax, by - ay
    t = ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)
    t = min(max(t, 0.0), 1.0)
    qx, qy = ax + t * vx, ay + t * vy
    return (px - qx) ** 2 + (py - qy) ** 2 <= half_width * half_width


def sample(x, y):
    """Colour (r, g, b, a) with components 0..255 / 0..1 at one sub-pixel point."""
    pixel = (0.0, 0.0, 0.0, 0.0)
    if not inside_rounded_square(x, y, 2.0):
        return pixel

    # Card with a soft gold glow from the top, like the editor's background.
    pixel = over(pixel, BACKGROUND, 1.0)
    glow = max(0.0, 1.0 - math.hypot(x - CENTRE, y) / (SIZE * 0.75))
    pixel = over(pixel, ACCENT, 0.16 * glow)
    if not inside_rounded_square(x, y, 5.0):
        pixel = over(pixel, ACCENT, 0.55)

    dx, dy = x - CENTRE, y - CENTRE + 6.0
    if on_arc(dx, dy, ARC_RADIUS, ARC_THICKNESS + 10.0, ARC_START, ARC_VALUE):
        pixel = over(pixel, ENGINE_A, 0.22)
    if on_arc(dx, dy, ARC_RADIUS, ARC_THICKNESS, ARC_START, ARC_END):
        pixel = over(pixel, KNOB_TRACK, 1.0)
    if on_arc(dx, dy, ARC_RADIUS, ARC_THICKNESS, ARC_START, ARC_VALUE):
        pixel = over(pixel, ENGINE_A, 1.0)

    d = math.hypot(dx, dy)
    if d <= BODY_RADIUS + 1.5:
        if d > BODY_RADIUS - 1.0:
            pixel = over(pixel, (0, 0, 0), 1.0)
        else:
            lx, ly = -0.25 * BODY_RADIUS, -0.4 * BODY_RADIUS
            t = math.hypot(dx - lx, dy - ly) / (BODY_RADIUS * 1.75)
            pixel = over(pixel, lerp(BODY_LIGHT, BODY_DARK, t), 1.0)

    s, c = math.sin(ARC_VALUE), -math.cos(ARC_VALUE)
    if on_segment(dx, dy, s * 22.0, c * 22.0, s * (BODY_RADIUS - 12.0), c * (BODY_RADIUS - 12.0), 4.5):
        pixel = over(pixel, ACCENT_BRIGHT, 1.0)

    # A small cyan light for the second engine, under the knob.
    ldx, ldy = x - CENTRE, y - (CENTRE + 96.0)
    ld = math.hypot(ldx, ldy)
    if ld <= 13.0:
        pixel = over(pixel, ENGINE_B, 0.35 * (1.0 - ld / 13.0) + 0.1)
    if ld <= 6.0:
        pixel = over(pixel, ENGINE_B, 1.0)
    return pixel


def render():
    rows = []
    step = 1.0 / SUPERSAMPLES
    offsets = [(i + 0.5) * step for i in range(SUPERSAMPLES)]
    count = float(SUPERSAMPLES * SUPERSAMPLES)
    for py in range(SIZE):
        row = bytearray([0])  # PNG filter type 0 (none)
        for px in range(SIZE):
            r = g = b = a = 0.0
            for oy in offsets:
                for ox in offsets:
                    sr, sg, sb, sa = sample(px + ox, py + oy)
                    r += sr * sa
                    g += sg * sa
                    b += sb * sa
                    a += sa
            if a > 0.0:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255.0 * a / count)))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return b"".join(rows)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-window-icon.py OUTPUT.png")
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = (b"\x89PNG\r\n\x1a\n"
           + png_chunk(b"IHDR", header)
           + png_chunk(b"IDAT", zlib.compress(render(), 9))
           + png_chunk(b"IEND", b""))
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
