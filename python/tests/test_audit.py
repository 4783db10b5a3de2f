"""audit_landblock and audit_world give what the programs give: the single tool's document
for every landblock, the world audit's documents, on any number of threads; the progress
callback on the calling thread; typed rows and pandas-ready records."""

from __future__ import annotations

import concurrent.futures
import pathlib
import subprocess
import threading

import pytest

import quillfen
from conftest import Programs, World


def tool_document(programs: Programs, world: World, key: int, out: pathlib.Path) -> bytes:
    subprocess.run([str(programs.audit_tool), "--portal-dat", world.portal_path, "--cell-dat", world.cell_path,
                    "--landblock", f"0x{key:04X}", "--out", str(out)], check=True, capture_output=True)
    return out.read_bytes()


def test_every_landblocks_document_is_the_tools(portal: quillfen.Dat, cell: quillfen.Dat, programs: Programs,
                                               world: World, tmp_path: pathlib.Path) -> None:
    keys = [file_id >> 16 for file_id in cell.ids(quillfen.RecordKind.LandblockInfo)]
    assert len(keys) == 121
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        documents = dict(zip(keys, pool.map(lambda key: tool_document(programs, world, key, tmp_path / f"{key:04X}.json"),
                                            keys)))
    for key in keys:
        audit = quillfen.audit_landblock(portal, cell, key)
        assert audit.to_json().encode() == documents[key], f"landblock 0x{key:04X}"


def test_the_town(portal: quillfen.Dat, cell: quillfen.Dat, world: World) -> None:
    town = quillfen.audit_landblock(portal, cell, 0xA9B4)
    assert (town.key, town.landblock, town.portal_dat, town.cell_dat) == (0xA9B4, "0xA9B4", world.portal_path,
                                                                         world.cell_path)
    assert (len(town.surface_ids), town.total_surfaces, len(town.failures)) == (71, 67, 4)
    assert sum(town.category_counts.values()) == 67
    assert list(town.category_counts) == sorted(town.category_counts, key=lambda c: c.value)
    assert [s.id for s in town.surfaces] == sorted(set(town.surface_ids) - {f.id for f in town.failures})
    first = town.surfaces[0]
    assert isinstance(first.category, quillfen.Category) and first.to_dict()["category"] == first.category.value
    assert first.to_dict()["id"] == first.id == 0x08000100
    assert "R5G6B5" in town.failures[0].reason


def test_a_landblock_without_records_is_empty(portal: quillfen.Dat, cell: quillfen.Dat) -> None:
    empty = quillfen.audit_landblock(portal, cell, 0x0000)
    assert (empty.surface_ids, empty.surfaces, empty.failures, empty.category_counts) == ([], [], [], {})
    for bad in (-1, 0x10000):
        with pytest.raises(ValueError):
            quillfen.audit_landblock(portal, cell, bad)


@pytest.fixture(scope="module")
def program_documents(programs: Programs, world: World, tmp_path_factory: pytest.TempPathFactory) -> pathlib.Path:
    out = tmp_path_factory.mktemp("world-audit")
    subprocess.run([str(programs.world_audit_tool), "--portal-dat", world.portal_path, "--cell-dat", world.cell_path,
                    "--out-dir", str(out), "--per-landblock", "--quiet", "--jobs", "2"], check=True)
    return out


def test_the_world_documents_are_the_programs(world_audit: quillfen.WorldAudit,
                                              program_documents: pathlib.Path) -> None:
    assert world_audit.world_json().encode() == (program_documents / "world.json").read_bytes()
    assert world_audit.surfaces_json().encode() == (program_documents / "surfaces.json").read_bytes()
    assert world_audit.warnings_json().encode() == (program_documents / "warnings.json").read_bytes()
    for row in world_audit.landblocks:
        expected = (program_documents / "landblocks" / f"{row.key:04X}.json").read_bytes()
        assert world_audit.landblock_json(row.key).encode() == expected


def test_the_result_does_not_depend_on_the_threads(portal: quillfen.Dat, cell: quillfen.Dat,
                                                   world_audit: quillfen.WorldAudit) -> None:
    one = quillfen.audit_world(portal, cell, jobs=1)
    assert one.world_json() == world_audit.world_json()
    assert one.surfaces_json() == world_audit.surfaces_json()


def test_rows_surfaces_and_warnings(world_audit: quillfen.WorldAudit, portal: quillfen.Dat,
                                    cell: quillfen.Dat) -> None:
    assert (world_audit.unique_surfaces, world_audit.decoded, world_audit.failed) == (248, 244, 4)
    assert len(world_audit.landblocks) == 121 and world_audit.budget_refusal is None
    town = world_audit.landblock(0xA9B4)
    single = quillfen.audit_landblock(portal, cell, 0xA9B4)
    assert (town.found, town.decoded, town.failed) == (71, 67, 4)
    assert town.surface_ids == single.surface_ids and town.category_counts == single.category_counts
    assert town.dominant in town.category_counts and town.mean_rgb is not None
    surfaces = {s.id: s for s in world_audit.surfaces}
    for audited in single.surfaces:
        assert surfaces[audited.id].stats == audited.stats and 0xA9B4 in surfaces[audited.id].landblocks
    assert [w.id for w in world_audit.warnings] == [f.id for f in single.failures]
    assert all(w.landblocks == [0xA9B4] for w in world_audit.warnings)
    stone = surfaces[0x08000100]
    assert stone.texture_format in set(quillfen.TextureFormat) and stone.width == stone.height == 128
    with pytest.raises(KeyError):
        world_audit.landblock(0x0000)


def test_records_are_flat_rows(world_audit: quillfen.WorldAudit) -> None:
    landblocks = world_audit.to_records()
    assert len(landblocks) == 121 and landblocks == world_audit.to_records("landblocks")
    town = next(r for r in landblocks if r["landblock"] == 0xA9B4)
    assert (town["surfaces"], town["decoded"], town["failed"]) == (71, 67, 4)
    assert all(town[c.value] == world_audit.landblock(0xA9B4).category_counts.get(c, 0) for c in quillfen.Category)
    surfaces = world_audit.to_records("surfaces")
    warnings = world_audit.to_records("warnings")
    assert (len(surfaces), len(warnings)) == (244, 4)
    for table in (landblocks, surfaces, warnings):
        assert all(r.keys() == table[0].keys() for r in table)  # the same columns in every row
        assert all(not isinstance(v, (list, dict, tuple)) for r in table for v in r.values())
    with pytest.raises(ValueError):
        world_audit.to_records("cells")  # type: ignore[arg-type]


def test_some_landblocks(portal: quillfen.Dat, cell: quillfen.Dat, world_audit: quillfen.WorldAudit) -> None:
    part = quillfen.audit_world(portal, cell, landblocks=[0xA9B4, 0x0000, 0xA9B4])
    assert [row.key for row in part.landblocks] == [0x0000, 0xA9B4]
    assert part.landblock_json(0xA9B4) == world_audit.landblock_json(0xA9B4)
    for bad_jobs in (0, -3):
        with pytest.raises(ValueError):
            quillfen.audit_world(portal, cell, jobs=bad_jobs)
    with pytest.raises(ValueError):
        quillfen.audit_world(portal, cell, landblocks=[0x10000])


def test_progress_is_reported_on_the_calling_thread(portal: quillfen.Dat, cell: quillfen.Dat) -> None:
    calls: list[tuple[str, int, int, int]] = []
    quillfen.audit_world(portal, cell, jobs=2, progress=lambda p: calls.append(
        (p.phase, p.done, p.total, threading.get_ident())))
    assert calls
    assert {thread for *_, thread in calls} == {threading.get_ident()}
    assert calls[-1][:3] == ("decoding", 248, 248)
    phases = [phase for phase, *_ in calls]
    assert phases == sorted(phases, key=["discovery", "decoding"].index)
    assert all(0 <= done <= total for _, done, total, _ in calls)


def test_a_progress_callback_that_raises_ends_the_call(portal: quillfen.Dat, cell: quillfen.Dat) -> None:
    def stop(progress: quillfen.AuditProgress) -> None:
        raise RuntimeError(f"stopped at {progress.phase}")

    with pytest.raises(RuntimeError, match="stopped at"):
        quillfen.audit_world(portal, cell, progress=stop)
    assert len(portal.get(0x08000100)) == 24  # the Dats are free again


def test_a_progress_callback_cannot_use_the_audits_dats(portal: quillfen.Dat, cell: quillfen.Dat) -> None:
    refused: list[str] = []

    def peek(progress: quillfen.AuditProgress) -> None:
        try:
            portal.get(0x08000100)
        except quillfen.Error as error:
            refused.append(str(error))
        assert len(portal) == 1076  # the index is always readable

    quillfen.audit_world(portal, cell, progress=peek)
    assert refused and all("in use" in text for text in refused)
