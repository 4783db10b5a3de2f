"""open_dat and Dat: the directory as a container of ids, entries, files, the header, and
the errors of opening and lookup."""

from __future__ import annotations

import os
import pathlib
import threading

import pytest

import quillfen
from conftest import World


def test_a_dat_is_a_container_of_its_ids(portal: quillfen.Dat) -> None:
    ids = portal.ids()
    assert len(portal) == len(ids) == 1076  # the portal files the sample world's README counts
    assert ids == sorted(set(ids))
    assert list(portal) == ids
    assert ids[0] in portal and 0x08000100 in portal
    assert 0x7FFFFFFF not in portal and -1 not in portal and "0x08000100" not in portal


@pytest.mark.parametrize(("kind", "top_byte"), [
    (quillfen.RecordKind.GfxObj, 0x01), (quillfen.RecordKind.SetupModel, 0x02), (quillfen.RecordKind.Palette, 0x04),
    (quillfen.RecordKind.SurfaceTexture, 0x05), (quillfen.RecordKind.Texture, 0x06),
    (quillfen.RecordKind.Surface, 0x08)])
def test_portal_ids_by_record_type(portal: quillfen.Dat, kind: quillfen.RecordKind, top_byte: int) -> None:
    expected = [i for i in portal.ids() if i >> 24 == top_byte]
    assert expected
    assert portal.ids(kind) == portal.ids(kind.value) == portal.ids(top_byte) == expected


def test_cell_ids_by_record_type(cell: quillfen.Dat) -> None:
    infos = cell.ids(quillfen.RecordKind.LandblockInfo)
    cells = cell.ids("EnvCell")
    assert len(infos) == 121 and all(i & 0xFFFF == 0xFFFE for i in infos)
    assert cells and all(0x0001 <= i & 0xFFFF <= 0xFFFD for i in cells)
    assert sorted(infos + cells) == [i for i in cell.ids() if i & 0xFFFF != 0xFFFF]


@pytest.mark.parametrize("bad", ["Unicorn", 256, -1])
def test_an_unknown_record_type_is_refused(portal: quillfen.Dat, bad: object) -> None:
    with pytest.raises(ValueError):
        portal.ids(bad)  # type: ignore[arg-type]


def test_entries_and_files(portal: quillfen.Dat) -> None:
    entry = portal.entry(0x08000100)
    assert (entry.id, entry.compressed) == (0x08000100, False)
    data = portal.get(0x08000100)
    assert isinstance(data, bytes) and len(data) == entry.size == 24  # a textured Surface
    assert entry.to_dict().keys() == {"bit_flags", "id", "offset", "size", "timestamp", "version", "compressed"}


def test_the_header(portal: quillfen.Dat, world: World) -> None:
    header = portal.header
    assert header.block_size == 1024
    assert header.file_size == portal.file_length == os.path.getsize(world.portal_path)
    assert isinstance(header.version_string, bytes) and len(header.version_string) == 16
    assert quillfen.DatHeader.unpack(header.pack()) == header


def test_a_missing_file_is_not_found(portal: quillfen.Dat) -> None:
    for lookup in (portal.get, portal.entry):
        with pytest.raises(quillfen.NotFoundError) as raised:
            lookup(0x2F)
        assert str(raised.value) == "File ID 0000002F not found in provider"
        assert raised.value.id == 0x2F and raised.value.kind == "NotFound"
        assert isinstance(raised.value, quillfen.DatError) and isinstance(raised.value, LookupError)


def test_a_missing_path_is_a_path_error(tmp_path: pathlib.Path) -> None:
    missing = tmp_path / "missing.dat"
    with pytest.raises(quillfen.PathError) as raised:
        quillfen.open_dat(missing)
    assert str(raised.value).startswith(f"Failed to open file at {missing}: ")
    assert raised.value.path == str(missing)
    assert len(raised.value.causes) == 1 and str(raised.value).endswith(raised.value.causes[0])


@pytest.mark.parametrize("spelling", ["str", "bytes", "pathlib"])
def test_paths_are_kept_as_given(world: World, spelling: str) -> None:
    given = {"str": world.portal_path, "bytes": os.fsencode(world.portal_path),
             "pathlib": pathlib.Path(world.portal_path)}[spelling]
    with quillfen.open_dat(given) as dat:
        assert dat.path == os.fspath(given)
        assert len(dat) == 1076


def test_a_short_file_is_a_binary_read_error(tmp_path: pathlib.Path) -> None:
    short = tmp_path / "short.dat"
    short.write_bytes(bytes(399))
    with pytest.raises(quillfen.BinReadError) as raised:
        quillfen.open_dat(short)
    assert "While parsing field 'version_minor' in DatHeader" in str(raised.value)


def test_a_closed_dat_refuses_use(world: World) -> None:
    dat = quillfen.open_dat(world.portal_path)
    dat.close()
    assert "closed" in repr(dat)
    with pytest.raises(quillfen.Error, match="closed"):
        len(dat)
    with pytest.raises(quillfen.Error, match="closed"):
        dat.get(0x08000100)


def test_each_call_has_the_whole_work_budget(world: World, portal: quillfen.Dat) -> None:
    texture_id = quillfen.SurfaceTexture.unpack(portal.get(0x05000100)).textures[-1]
    entry = portal.entry(texture_id)
    assert not entry.compressed  # so a read costs exactly its size
    with quillfen.open_dat(world.portal_path, work_budget=entry.size + entry.size // 2) as dat:
        assert dat.work_budget == entry.size + entry.size // 2
        # Three reads cost twice the budget: they fit only because each call starts afresh.
        for _ in range(3):
            assert len(dat.get(texture_id)) == entry.size
    with quillfen.open_dat(world.portal_path, work_budget=entry.size - 1) as tight:
        with pytest.raises(quillfen.OtherError):
            tight.get(texture_id)
        assert len(tight.get(0x08000100)) == 24  # what fits still reads


def test_calls_from_several_threads_take_turns(portal: quillfen.Dat) -> None:
    expected = {i: portal.get(i) for i in portal.ids(quillfen.RecordKind.Surface)}
    results: dict[int, bytes] = {}

    def read(ids: list[int]) -> None:
        for i in ids:
            results[i] = portal.get(i)

    ids = list(expected)
    threads = [threading.Thread(target=read, args=(ids[k::4],)) for k in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == expected
