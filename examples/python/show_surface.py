#!/usr/bin/python3
"""Decodes one surface of a portal DAT, prints its statistics and category, and saves it as
a PNG file written with the standard library alone (zlib and struct). With --show it is
also shown with matplotlib, where that is installed.

    show_surface.py PORTAL_DAT SURFACE_ID OUT_PNG [--show]      (SURFACE_ID e.g. 0x08000100)
"""

from __future__ import annotations

import argparse
import struct
import sys
import zlib

import numpy
import numpy.typing

import quillfen


def png_bytes(rgba: numpy.typing.NDArray[numpy.uint8]) -> bytes:
    """An RGBA image of shape (height, width, 4) as a PNG file: 8 bits a channel, every
    row with filter 0 (none), the whole in one IDAT chunk."""
    height, width = int(rgba.shape[0]), int(rgba.shape[1])

    def chunk(kind: bytes, body: bytes) -> bytes:
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    rows = numpy.zeros((height, 1 + width * 4), dtype=numpy.uint8)  # a filter byte, then the row
    rows[:, 1:] = rgba.reshape(height, width * 4)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows.tobytes(), 6))
            + chunk(b"IEND", b""))


def show(rgba: numpy.typing.NDArray[numpy.uint8], title: str) -> None:
    try:
        import matplotlib.pyplot as plt  # type: ignore[import]
    except ImportError:
        print("show_surface: matplotlib is not installed; the PNG file is all there is", file=sys.stderr)
        return
    plt.imshow(rgba, interpolation="nearest")
    plt.title(title)
    plt.show()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("portal_dat")
    parser.add_argument("surface_id", type=lambda text: int(text, 0))
    parser.add_argument("out_png")
    parser.add_argument("--show", action="store_true", help="also show it with matplotlib")
    args = parser.parse_args()

    try:
        portal = quillfen.open_dat(args.portal_dat)
        rgba = quillfen.decode_surface(portal, args.surface_id)
        surface = quillfen.Surface.unpack(portal.get(args.surface_id))
    except quillfen.Error as error:
        print(f"show_surface: {error}", file=sys.stderr)
        return 1

    stats = quillfen.measure(rgba)
    category = quillfen.classify(stats, surface.surface_type)
    print(f"surface 0x{args.surface_id:08X}: {rgba.shape[1]} x {rgba.shape[0]}, flags 0x{surface.surface_type:X}")
    print(f"  category   {category.value}")
    print(f"  mean rgb   {' '.join(f'{v:.4f}' for v in stats.mean_rgb)}")
    print(f"  luminance  {stats.luminance:.4f} (variance {stats.variance:.5f})")
    print(f"  hue        {stats.dominant_hue:.1f} degrees, saturation {stats.saturation:.3f}")
    with open(args.out_png, "wb") as out:
        out.write(png_bytes(rgba))
    print(f"Wrote {args.out_png}")
    if args.show:
        show(rgba, f"0x{args.surface_id:08X} ({category.value})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
