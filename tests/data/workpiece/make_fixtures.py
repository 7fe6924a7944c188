#!/usr/bin/env python3
"""Writes the small ZOZ fixtures of the workpiece file tests, byte by byte,
independently of the C++ writer. Run from this folder."""
import struct

TAG = b"VELMOR" + b" " * 10
IDENTITY = [1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0]


def zoz(placement, nx, ny, pitch, scale, extra, flat, heights, attributes, lines, floor):
    out = bytearray(TAG)
    out += struct.pack("<12d", *placement)
    out += struct.pack("<3i", nx, ny, 2)
    out += struct.pack("<3d", pitch, pitch, scale)
    out += struct.pack("<2i", extra, flat)
    word = "<i" if scale != 0.0 else "<f"
    for h in heights:
        out += struct.pack(word, h)
    if extra >= 1:
        out += bytes(attributes)
    if extra > 1:
        for n in lines:
            out += struct.pack("<i", n)
    out += struct.pack("<2i", 0, 1)
    out += struct.pack(word, floor)
    return bytes(out)


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


# 3 x 2 general surface, heights coded with scale 0.01, attributes and line numbers.
write("coded_3x2_level3.zoz",
      zoz(IDENTITY + [10.0, 20.0, 0.0], 3, 2, 0.5, 0.01, 5, 0,
          [150, -25, 0, 1000, 999, 1], [0x00, 0x02, 0x31, 0x4E, 0x80, 0x01],
          [0, 7, 8, 9, 0, 123456], -200))

# 4 x 3 flat block, float heights, one attribute byte.
write("flat_float_level2.zoz",
      zoz(IDENTITY + [-5.0, -6.0, 0.0], 4, 3, 2.0, 0.0, 1, 1,
          [12.5], [0x0A], [], -3.0))

# 2 x 2 float surface whose placement is not the identity: the origin is the
# translation column (doubles 3, 7, 11); the rotation part is not applied.
write("placed_float_level1.zoz",
      zoz([0.0, -1.0, 0.0, 100.0, 1.0, 0.0, 0.0, 200.0, 0.0, 0.0, 1.0, 7.0], 2, 2, 1.0, 0.0, 0, 0,
          [1.0, 2.0, 3.0, 4.0], [], [], -1.0))
