#!/usr/bin/env python3
"""Draws public/corvanite.png: a dark disc with a teal "C" ring. Run once; the PNG is committed."""
import math
import struct
import sys
import zlib

SIZE = 256


def pixel(x: float, y: float) -> tuple[int, int, int, int]:
    cx = cy = SIZE / 2
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    if r > SIZE * 0.48:
        return (0, 0, 0, 0)
    angle = math.degrees(math.atan2(dy, dx))
    # The "C": a ring open towards the right.
    if SIZE * 0.24 < r < SIZE * 0.36 and not (-40 < angle < 40):
        t = (y / SIZE)
        return (int(40 + 40 * t), int(200 - 40 * t), int(190 + 30 * t), 255)
    shade = int(30 + 25 * (1 - r / (SIZE * 0.48)))
    return (shade, shade + 8, shade + 20, 255)


def sample(x: int, y: int) -> tuple[int, int, int, int]:
    # 4x4 supersampling keeps the edges smooth.
    acc = [0, 0, 0, 0]
    for i in range(4):
        for j in range(4):
            p = pixel(x + (i + 0.5) / 4, y + (j + 0.5) / 4)
            for k in range(4):
                acc[k] += p[k]
    return tuple(v // 16 for v in acc)


def chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def main(path: str) -> None:
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows.extend(sample(x, y))
    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(rows), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'public/corvanite.png')
