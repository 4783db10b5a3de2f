"""Pixels: decode_surface against the audit library's own images, arrays that own the
decoded buffer, texture_to_rgba with every kind of palette lookup, and measure/classify
against the audit, bit for bit."""

from __future__ import annotations

import struct
import subprocess
import sys
import threading
from typing import Any

import numpy
import pytest

import quillfen
from conftest import Programs, World
from test_records import BROKEN_TEXTURE


def digest(pixels: numpy.ndarray[Any, Any]) -> int:
    """The position-weighted sum surface_digests prints (see its source), mod 2^64."""
    flat = pixels.reshape(-1).astype(numpy.uint64)
    index = numpy.arange(flat.size, dtype=numpy.uint64)
    weights = index * numpy.uint64(0x9E3779B97F4A7C15) + numpy.uint64(0x632BE59BD9B4E019)
    return int(((flat + numpy.uint64(1)) * weights).sum(dtype=numpy.uint64))


@pytest.fixture(scope="module")
def cpp_images(programs: Programs, world: World) -> dict[int, tuple[str, ...]]:
    """Every surface as the C++ library decodes it: (width, height, digest) or ("error", reason)."""
    out = subprocess.run([str(programs.surface_digests), world.portal_path], capture_output=True, text=True,
                         check=True).stdout
    images = {}
    for line in out.splitlines():
        surface_id, rest = line.split(" ", 1)
        images[int(surface_id, 16)] = tuple(rest.split(" ", 2)) if not rest.startswith("error ") else (
            "error", rest[len("error "):])
    return images


def test_every_surface_decodes_to_the_libraries_image(portal: quillfen.Dat,
                                                     cpp_images: dict[int, tuple[str, ...]]) -> None:
    surface_ids = portal.ids(quillfen.RecordKind.Surface)
    assert sorted(cpp_images) == surface_ids
    decoded = 0
    for surface_id in surface_ids:
        expected = cpp_images[surface_id]
        if expected[0] == "error":
            with pytest.raises(quillfen.SurfaceError) as raised:
                quillfen.decode_surface(portal, surface_id)
            assert (str(raised.value), raised.value.surface_id) == (expected[1], surface_id)
            continue
        rgba = quillfen.decode_surface(portal, surface_id)
        assert rgba.dtype == numpy.uint8 and rgba.shape == (int(expected[1]), int(expected[0]), 4)
        assert digest(rgba) == int(expected[2]), f"0x{surface_id:08X}"
        decoded += 1
    assert decoded > 200


def test_the_array_owns_the_decoded_buffer(portal: quillfen.Dat) -> None:
    rgba = quillfen.decode_surface(portal, 0x08000100)
    # Not a copy that numpy made: the memory belongs to the decoded image, held by the base.
    assert not rgba.flags.owndata and type(rgba.base).__name__ == "PyCapsule"
    assert rgba.flags.c_contiguous and rgba.strides == (128 * 4, 4, 1)
    view = memoryview(rgba)
    assert view.obj is rgba and view.nbytes == 128 * 128 * 4
    row = rgba[5]
    del rgba
    assert row.shape == (128, 4) and int(row.sum()) > 0  # a view keeps the buffer alive


def test_a_failing_surface_raises_the_world_audits_reason(portal: quillfen.Dat,
                                                          world_audit: quillfen.WorldAudit) -> None:
    assert world_audit.warnings
    for warning in world_audit.warnings:
        with pytest.raises(quillfen.SurfaceError) as raised:
            quillfen.decode_surface(portal, warning.id)
        assert str(raised.value) == warning.reason
    with pytest.raises(quillfen.SurfaceError, match="^Surface 0x08FFFFFF: File ID 08FFFFFF not found in provider$"):
        quillfen.decode_surface(portal, 0x08FFFFFF)


def test_statistics_and_categories_are_the_audits(portal: quillfen.Dat, world_audit: quillfen.WorldAudit) -> None:
    for surface in world_audit.surfaces:
        stats = quillfen.measure(quillfen.decode_surface(portal, surface.id))
        assert stats == surface.stats, f"0x{surface.id:08X}"
        assert stats.mean_rgb == surface.mean_rgb and stats.variance == surface.variance
        assert quillfen.classify(stats, surface.surface_type) is surface.category


def test_measure_takes_rgba_arrays_only() -> None:
    grey = numpy.full((2, 3, 4), 128, dtype=numpy.uint8)
    stats = quillfen.measure(grey)
    assert stats.mean_rgb == pytest.approx((128 / 255,) * 3) and stats.variance == 0.0
    assert quillfen.measure(numpy.asfortranarray(grey)) == stats  # copied into row order first
    assert quillfen.measure(numpy.zeros((0, 0, 4), dtype=numpy.uint8)) == quillfen.Stats()
    for bad in (numpy.zeros((2, 2, 3), dtype=numpy.uint8), numpy.zeros((4, 4), dtype=numpy.uint8)):
        with pytest.raises(ValueError):
            quillfen.measure(bad)
    with pytest.raises(TypeError):
        quillfen.measure(numpy.zeros((2, 2, 4), dtype=numpy.float64))  # type: ignore[arg-type]


def test_classify_by_hand() -> None:
    lava = quillfen.Stats(mean_rgb=(0.8, 0.2, 0.1), luminance=0.4, variance=0.01, dominant_hue=5.0, saturation=0.9)
    assert quillfen.classify(lava, 0x40) is quillfen.Category.Lava
    assert quillfen.classify(lava, 0x00) is not quillfen.Category.Lava
    assert quillfen.Category.Lava.value == "Lava" and str(quillfen.Category.Lava) == "Lava"


def paletted_texture(palette_id: int = 0x04000001) -> quillfen.Texture:
    """A 2 x 1 P8 texture with pixel indices 0 and 1."""
    return quillfen.Texture.unpack(struct.pack("<IIiiIi2sI", 0x06000001, 0, 2, 1, 41, 2, b"\x00\x01", palette_id))


def test_texture_to_rgba_with_each_palette_lookup(portal: quillfen.Dat) -> None:
    palette = quillfen.Palette.unpack(struct.pack("<Ii2I", 0x04000001, 2, 0xFF102030, 0x80405060))
    asked: list[int] = []

    def lookup(palette_id: int) -> quillfen.Palette:
        asked.append(palette_id)
        return palette

    rgba = quillfen.texture_to_rgba(paletted_texture(), lookup)
    assert asked == [0x04000001]
    assert rgba.tolist() == [[[0x10, 0x20, 0x30, 0xFF], [0x40, 0x50, 0x60, 0x80]]]

    with pytest.raises(quillfen.TextureError) as raised:
        quillfen.texture_to_rgba(paletted_texture())
    assert raised.value.kind == "PaletteLookup" and "no palette lookup was given" in str(raised.value)

    # The portal DAT as the lookup: the audit's own, with its texts.
    with pytest.raises(quillfen.TextureError, match="File ID 04FFFFFE not found in provider"):
        quillfen.texture_to_rgba(paletted_texture(0x04FFFFFE), portal)
    palette_id = portal.ids(quillfen.RecordKind.Palette)[0]
    real = quillfen.Palette.unpack(portal.get(palette_id))
    assert quillfen.texture_to_rgba(paletted_texture(palette_id), portal).tolist() == \
        quillfen.texture_to_rgba(paletted_texture(palette_id), lambda _: real).tolist()


def test_a_lookup_that_raises_raises_through(portal: quillfen.Dat) -> None:
    def failing(palette_id: int) -> quillfen.Palette:
        raise KeyError(palette_id)

    with pytest.raises(KeyError):
        quillfen.texture_to_rgba(paletted_texture(), failing)
    with pytest.raises(TypeError, match="not a Palette"):
        quillfen.texture_to_rgba(paletted_texture(), lambda _: b"palette")  # type: ignore[arg-type,return-value]
    with pytest.raises(TypeError):
        quillfen.texture_to_rgba(paletted_texture(), 42)  # type: ignore[arg-type]


def test_every_texture_of_the_sample_world_converts_as_its_surface(portal: quillfen.Dat) -> None:
    for surface_id in portal.ids(quillfen.RecordKind.Surface):
        surface = quillfen.Surface.unpack(portal.get(surface_id))
        if surface.texture_refs is None:
            continue
        textures = quillfen.SurfaceTexture.unpack(portal.get(surface.texture_refs.orig_texture_id)).textures
        if not textures or textures[-1] not in portal:
            continue
        if textures[-1] == BROKEN_TEXTURE:
            continue
        texture = quillfen.Texture.unpack(portal.get(textures[-1]))
        try:
            rgba = quillfen.texture_to_rgba(texture, portal)
        except quillfen.TextureError:
            with pytest.raises(quillfen.SurfaceError):
                quillfen.decode_surface(portal, surface_id)
            continue
        assert numpy.array_equal(rgba, quillfen.decode_surface(portal, surface_id))


def test_the_audit_releases_the_gil(portal: quillfen.Dat, cell: quillfen.Dat) -> None:
    # With a switch interval far longer than the test, a thread hands the GIL over only when
    # it blocks or releases it. The main thread waits for the audit to begin: it runs again
    # while the audit is still going only if the audit released the GIL.
    started = threading.Event()
    done = threading.Event()

    def audit() -> None:
        started.set()
        quillfen.audit_world(portal, cell, jobs=1)
        done.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        thread = threading.Thread(target=audit)
        thread.start()
        started.wait()
        ran_during_the_audit = not done.is_set()
        thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert done.is_set()
    assert ran_during_the_audit, "Python did not run again until the audit had finished"
