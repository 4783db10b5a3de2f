"""Damaged and hostile DATs through the Python API: the fuzz harnesses' seed corpora, DATs
crafted to cost as much as possible, and randomly damaged copies of the sample world. Each
call ends with a result or one of the module's errors, and nothing takes long."""

from __future__ import annotations

import os
import pathlib
import random
import struct
from collections.abc import Callable
from typing import Any

import pytest

import quillfen
from conftest import World
from dat_builder import DatBuilder, zeros_stream

CORPUS = pathlib.Path(os.environ.get("QUILLFEN_SOURCE_DIR", ".")) / "fuzz" / "corpus"


def corpus(name: str) -> list[pathlib.Path]:
    files = sorted((CORPUS / name).iterdir())
    assert files, f"no seeds in {CORPUS / name}"
    return files


def ends_cleanly(call: Callable[[], Any]) -> Any:
    """The call's result, or None when it raised one of the module's errors."""
    try:
        return call()
    except quillfen.Error:
        return None


def exercise_pair(portal_path: pathlib.Path, cell_path: pathlib.Path, key: int) -> None:
    """Everything that reads files, on a pair of DATs that may be damaged."""
    portal = ends_cleanly(lambda: quillfen.open_dat(portal_path))
    cell = ends_cleanly(lambda: quillfen.open_dat(cell_path))
    if portal is None or cell is None:
        return
    with portal, cell:
        landblock = quillfen.audit_landblock(portal, cell, key)
        assert len(landblock.surfaces) + len(landblock.failures) == len(landblock.surface_ids)
        world = ends_cleanly(lambda: quillfen.audit_world(portal, cell, jobs=2))
        if world is not None:
            assert len(world.surfaces) + len(world.warnings) == world.unique_surfaces
            world.surfaces_json()
        for surface_id in portal.ids(quillfen.RecordKind.Surface)[:64]:
            rgba = ends_cleanly(lambda: quillfen.decode_surface(portal, surface_id))
            if rgba is not None:
                quillfen.measure(rgba)


@pytest.mark.parametrize("seed", corpus("dat_open_fuzz"), ids=lambda p: p.name)
def test_dat_open_seeds(seed: pathlib.Path) -> None:
    dat = ends_cleanly(lambda: quillfen.open_dat(seed))
    if dat is None:
        return
    with dat:
        for file_id in dat:
            entry = dat.entry(file_id)
            data = ends_cleanly(lambda: dat.get(file_id))
            if data is not None and not entry.compressed:
                assert len(data) == entry.size


# records_fuzz's first byte picks the decoder (its switch, modulo 14); 11 is the smart
# vector, which the module does not expose.
RECORD_DECODERS: dict[int, Callable[[bytes], Any]] = {
    0: quillfen.Surface.unpack, 1: quillfen.SurfaceTexture.unpack, 2: quillfen.Texture.unpack,
    3: quillfen.Palette.unpack, 4: quillfen.LandblockInfo.unpack, 5: quillfen.EnvCell.unpack,
    6: quillfen.GfxObj.unpack, 7: quillfen.SetupModel.unpack,
    8: lambda b: quillfen.BspNode.unpack(b, quillfen.BspTreeKind.Drawing),
    9: lambda b: quillfen.BspNode.unpack(b, quillfen.BspTreeKind.Physics),
    10: lambda b: quillfen.BspNode.unpack(b, quillfen.BspTreeKind.Cell),
    12: lambda b: quillfen.PlacementType.unpack(b[1:], b[0] % 8) if b else None,
    13: quillfen.CVertexArray.unpack,
}


def pack(record: Any, selector: int) -> bytes:
    if selector in (8, 9, 10):
        return bytes(record.pack(quillfen.BspTreeKind(selector - 8)))
    return bytes(record.pack())


@pytest.mark.parametrize("seed", corpus("records_fuzz"), ids=lambda p: p.name)
def test_records_seeds(seed: pathlib.Path) -> None:
    data = seed.read_bytes()
    if not data or data[0] % 14 not in RECORD_DECODERS:
        return
    selector = data[0] % 14
    decode = RECORD_DECODERS[selector]
    record = ends_cleanly(lambda: decode(data[1:]))
    if record is None:
        return
    # What decodes writes back, and reads back as the same bytes (the harness's check).
    first = pack(record, selector)
    prefix = data[1:2] if selector == 12 else b""
    again = decode(prefix + first)
    assert pack(again, selector) == first


@pytest.mark.parametrize("seed", corpus("texture_fuzz"), ids=lambda p: p.name)
def test_texture_seeds(seed: pathlib.Path) -> None:
    data = seed.read_bytes()
    if len(data) < 3:
        return
    rest = data[3:]
    palette_bytes = (data[1] | data[2] << 8) % (len(rest) + 1)
    record, palette_data = rest[:len(rest) - palette_bytes], rest[len(rest) - palette_bytes:]
    texture = ends_cleanly(lambda: quillfen.Texture.unpack(record))
    if texture is None:
        return
    colours = len(palette_data) // 4
    palette = quillfen.Palette.unpack(struct.pack("<Ii", 0x04000000, colours) + palette_data[:colours * 4])
    rgba = ends_cleanly(lambda: quillfen.texture_to_rgba(texture, lambda _: palette))
    if rgba is not None:
        assert rgba.shape == (texture.height, texture.width, 4)
        quillfen.classify(quillfen.measure(rgba), texture.id)


@pytest.mark.parametrize("seed", corpus("audit_fuzz"), ids=lambda p: p.name)
def test_audit_seeds(seed: pathlib.Path, tmp_path: pathlib.Path) -> None:
    data = seed.read_bytes()
    key = data[0] | data[1] << 8
    rest = data[2:]
    at = struct.unpack("<I", rest[:4])[0] % (len(rest) - 4 + 1)
    (tmp_path / "portal.dat").write_bytes(rest[4:4 + at])
    (tmp_path / "cell.dat").write_bytes(rest[4 + at:])
    exercise_pair(tmp_path / "portal.dat", tmp_path / "cell.dat", key)


def copy_portal(portal: quillfen.Dat, builder: DatBuilder, leave_out: int) -> None:
    """Every file of the sample portal DAT but those of type byte `leave_out`."""
    for file_id in portal:
        if file_id >> 24 != leave_out:
            builder.add_file(file_id, portal.get(file_id))


def test_surfaces_sharing_one_expanding_chain(portal: quillfen.Dat, cell: quillfen.Dat,
                                              tmp_path: pathlib.Path) -> None:
    # Every Surface points at one compressed chain that expands to 8 MiB of zeros: the work
    # budget (here 32 MiB a call), not the number of surfaces, bounds what a call does.
    builder = DatBuilder()
    copy_portal(portal, builder, leave_out=0x08)
    stream = zeros_stream(8 << 20)
    chain = builder.add_chain(stream)
    for surface_id in portal.ids(quillfen.RecordKind.Surface):
        builder.add_entry(surface_id, chain, len(stream), compressed=True)
    builder.write(tmp_path / "portal.dat")
    with quillfen.open_dat(tmp_path / "portal.dat", work_budget=32 << 20) as crafted:
        town = quillfen.audit_landblock(crafted, cell, 0xA9B4)
        assert 0 < len(town.surfaces) < 4 and len(town.failures) == 71 - len(town.surfaces)
        assert all("Other error: work budget spent" in failure.reason for failure in town.failures)
        whole = quillfen.audit_world(crafted, cell, landblocks=[0xA9B4, 0xA9B5], jobs=2)
        assert whole.budget_refusal is not None and "work budget" in whole.budget_refusal
        assert whole.decoded == len(town.surfaces)  # redone on one thread: what a single run refuses
        # Each call has the whole budget again: one surface alone decodes (zeros: a black solid colour).
        assert quillfen.decode_surface(crafted, 0x08000100).tolist() == [[[0, 0, 0, 0]]]


def test_chains_that_loop_through_empty_blocks(portal: quillfen.Dat, cell: quillfen.Dat,
                                               tmp_path: pathlib.Path) -> None:
    # Four-byte blocks carry no data: a chain that loops between two of them gives nothing
    # however long it is followed. The file is stretched, sparsely, to 1 GiB.
    builder = DatBuilder(block_size=4)
    copy_portal(portal, builder, leave_out=0x08)
    loop = builder.reserve(8)
    builder.put_u32(loop, loop + 4)
    builder.put_u32(loop + 4, loop)
    for surface_id in portal.ids(quillfen.RecordKind.Surface):
        builder.add_entry(surface_id, loop, 64)
    builder.write(tmp_path / "portal.dat", length=1 << 30)
    with quillfen.open_dat(tmp_path / "portal.dat") as crafted:
        with pytest.raises(quillfen.DatError):
            crafted.get(0x08000100)
        town = quillfen.audit_landblock(crafted, cell, 0xA9B4)
        assert not town.surfaces and len(town.failures) == 71


def damaged_copy(dat: quillfen.Dat, rng: random.Random, path: pathlib.Path) -> None:
    """The DAT's files, one in ten with a few bits flipped or its tail cut off, in a DAT
    whose directory is sound: the record decoders and the audit meet the damage."""
    builder = DatBuilder()
    for file_id in dat:
        data = bytearray(dat.get(file_id))
        if data and rng.random() < 0.1:
            if rng.random() < 0.5:
                del data[rng.randrange(len(data)):]
            else:
                for _ in range(4):
                    position = rng.randrange(len(data))
                    data[position] ^= 1 << rng.randrange(8)
        builder.add_file(file_id, bytes(data))
    builder.write(path)


@pytest.mark.parametrize("seed", range(3))
def test_damaged_records_of_the_sample_world(portal: quillfen.Dat, cell: quillfen.Dat, tmp_path: pathlib.Path,
                                            seed: int) -> None:
    rng = random.Random(seed)
    damaged_copy(portal, rng, tmp_path / "portal.dat")
    damaged_copy(cell, rng, tmp_path / "cell.dat")
    exercise_pair(tmp_path / "portal.dat", tmp_path / "cell.dat", 0xA9B4)


@pytest.mark.parametrize("seed", range(3))
def test_damaged_bytes_of_the_sample_world(world: World, tmp_path: pathlib.Path, seed: int) -> None:
    # Anywhere in the files, the directory included; the last one is cut short as well.
    rng = random.Random(seed)
    paths = []
    for name in ("client_portal.dat", "client_cell_1.dat"):
        data = bytearray((world.directory / name).read_bytes())
        for _ in range(64):
            position = rng.randrange(len(data))
            data[position] ^= 1 << rng.randrange(8)
        if seed == 2:
            del data[len(data) * 2 // 3:]
        (tmp_path / name).write_bytes(data)
        paths.append(tmp_path / name)
    exercise_pair(paths[0], paths[1], 0xA9B4)
