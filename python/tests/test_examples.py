"""The Python examples run on the sample world and give what the module gives."""

from __future__ import annotations

import csv
import pathlib
import struct
import subprocess
import sys
import zlib

import numpy

import quillfen
from conftest import Programs, World


def run_example(programs: Programs, name: str, *args: str) -> str:
    script = programs.source_dir / "examples" / "python" / name
    return subprocess.run([sys.executable, str(script), *args], check=True, capture_output=True, text=True).stdout


def test_world_summary_writes_a_row_per_landblock(programs: Programs, world: World, tmp_path: pathlib.Path,
                                                  world_audit: quillfen.WorldAudit) -> None:
    out = run_example(programs, "world_summary.py", world.portal_path, world.cell_path, str(tmp_path / "world.csv"),
                      "--jobs", "2")
    assert "121 landblocks, 248 unique surfaces: 244 decoded, 4 failed" in out
    with open(tmp_path / "world.csv", newline="", encoding="utf-8") as rows:
        table = list(csv.DictReader(rows))
    assert len(table) == 121
    town = next(row for row in table if row["landblock"] == "0xA9B4")
    expected = world_audit.landblock(0xA9B4)
    assert (int(town["surfaces"]), int(town["decoded"]), int(town["failed"])) == (71, 67, 4)
    assert expected.dominant is not None and town["dominant_category"] == expected.dominant.value


def read_png(data: bytes) -> numpy.ndarray:  # type: ignore[type-arg]
    """The pixels of the example's PNG: one IDAT, filter 0 on every row."""
    assert data.startswith(b"\x89PNG\r\n\x1a\n")
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    assert (depth, colour) == (8, 6)
    idat_length = struct.unpack(">I", data[33:37])[0]
    assert data[37:41] == b"IDAT"
    rows = numpy.frombuffer(zlib.decompress(data[41:41 + idat_length]), dtype=numpy.uint8)
    rows = rows.reshape(height, 1 + width * 4)
    assert not rows[:, 0].any()
    return rows[:, 1:].reshape(height, width, 4)


def test_show_surface_saves_the_surface_as_png(programs: Programs, world: World, tmp_path: pathlib.Path,
                                               portal: quillfen.Dat) -> None:
    out = run_example(programs, "show_surface.py", world.portal_path, "0x08000100", str(tmp_path / "stone.png"))
    assert "surface 0x08000100: 128 x 128, flags 0x2" in out and "category   Stone" in out
    pixels = read_png((tmp_path / "stone.png").read_bytes())
    assert numpy.array_equal(pixels, quillfen.decode_surface(portal, 0x08000100))


def test_show_surface_reports_a_surface_that_fails(programs: Programs, world: World, tmp_path: pathlib.Path) -> None:
    script = programs.source_dir / "examples" / "python" / "show_surface.py"
    run = subprocess.run([sys.executable, str(script), world.portal_path, "0x08000180", str(tmp_path / "x.png")],
                         capture_output=True, text=True, check=False)
    assert run.returncode == 1
    assert run.stderr == "show_surface: Texture 0x06000600: unsupported texture format R5G6B5 (code 23)\n"
    assert not (tmp_path / "x.png").exists()
