"""diff_worlds gives what `quillfen diff` gives on the sample world and its patched copy:
diff.json and diff.md byte for byte, entries whose attributes are the document's; a world
against itself lists nothing; bad arguments raise."""

from __future__ import annotations

import json
import pathlib
import subprocess
from collections.abc import Iterator
from typing import Any, Optional, Union

import pytest

import quillfen
from conftest import Programs, World


@pytest.fixture(scope="module")
def patched_dats(patched_world: World) -> Iterator[tuple[quillfen.Dat, quillfen.Dat]]:
    with quillfen.open_dat(patched_world.portal_path) as portal, quillfen.open_dat(patched_world.cell_path) as cell:
        yield portal, cell


@pytest.fixture(scope="module")
def diff(portal: quillfen.Dat, cell: quillfen.Dat,
         patched_dats: tuple[quillfen.Dat, quillfen.Dat]) -> quillfen.WorldDiff:
    return quillfen.diff_worlds(portal, cell, *patched_dats, jobs=2)


def command_outputs(programs: Programs, old: World, new: World, out: pathlib.Path,
                    landblocks: Optional[str]) -> tuple[bytes, bytes]:
    args = [str(programs.command), "diff", "--old-portal", old.portal_path, "--old-cell", old.cell_path,
            "--new-portal", new.portal_path, "--new-cell", new.cell_path, "--out-dir", str(out), "--jobs", "2",
            "--quiet"]
    if landblocks is not None:
        args += ["--landblocks", landblocks]
    finished = subprocess.run(args, capture_output=True)
    assert finished.returncode == 1, finished.stderr  # the patch changes something
    return (out / "diff.json").read_bytes(), (out / "diff.md").read_bytes()


@pytest.mark.parametrize(("keys", "option"), [(None, None), ([0xA9B4], "A9B4")])
def test_the_documents_are_the_commands(portal: quillfen.Dat, cell: quillfen.Dat,
                                        patched_dats: tuple[quillfen.Dat, quillfen.Dat], programs: Programs,
                                        world: World, patched_world: World, tmp_path: pathlib.Path,
                                        keys: Optional[list[int]], option: Optional[str]) -> None:
    result = quillfen.diff_worlds(portal, cell, *patched_dats, landblocks=keys, jobs=2)
    diff_json, diff_md = command_outputs(programs, world, patched_world, tmp_path, option)
    assert result.to_json().encode() == diff_json
    assert result.patch_notes().encode() == diff_md
    assert result.any_listed()


def hex_id(value: int) -> str:
    return f"0x{value:08X}"


def assert_side_is(side: Union[quillfen.SurfaceAudit, quillfen.SurfaceFailure, None],
                   member: Optional[dict[str, Any]]) -> None:
    if side is None or isinstance(side, quillfen.SurfaceFailure):
        assert member == (side and {"reason": side.reason})
        return
    assert member is not None
    assert (hex_id(side.id), side.category.value, side.width, side.height, side.solid) == (
        member["did"], member["category"], member["width"], member["height"], member["solid"])


def test_the_entries_are_the_documents(diff: quillfen.WorldDiff) -> None:
    document = json.loads(diff.to_json())
    counts = document["counts"]
    assert {c.value: n for c, n in diff.surface_counts.items()} == counts["surfaces"]
    assert {c.value: n for c, n in diff.landblock_counts.items()} == counts["landblocks"]
    for files in (diff.portal_files, diff.cell_files):
        assert {c.value: n for c, n in files.counts.items()} == counts["files"][files.dat]
        listed = document["files"][files.dat]
        for change in quillfen.ChangeClass:
            if change is quillfen.ChangeClass.Unchanged:
                continue
            entries = [f for f in files.changes if f.change is change]
            assert [(hex_id(f.id), f.type) for f in entries] == [(e["id"], e["type"]) for e in listed[change.value]]
        changed = [f for f in files.changes if f.change is quillfen.ChangeClass.Changed]
        assert [(f.old_size, f.new_size) for f in changed] == [(e["old_size"], e["new_size"])
                                                               for e in listed["changed"]]
        assert {t: (total.size_change, {c.value: n for c, n in total.counts.items()})
                for t, total in files.by_type.items()} == {
            t: (v["size_change"], {c: v[c] for c in ("added", "removed", "changed", "unchanged")})
            for t, v in listed["by_type"].items()}
    assert len(diff.surfaces) == len(document["surfaces"]) > 0
    for surface, member in zip(diff.surfaces, document["surfaces"]):
        assert (hex_id(surface.id), surface.change.value) == (member["did"], member["class"])
        assert_side_is(surface.old, member["old"])
        assert_side_is(surface.new, member["new"])
        assert (surface.psnr is None) == (member["psnr"] is None)
        if surface.psnr is not None:
            assert surface.psnr == pytest.approx(member["psnr"], rel=1e-6)
    assert len(diff.landblocks) == len(document["landblocks"]) > 0
    for landblock, member in zip(diff.landblocks, document["landblocks"]):
        assert (landblock.landblock, landblock.change.value) == (member["landblock"], member["class"])
        assert [hex_id(i) for i in landblock.gained] == member["gained"]
        assert [hex_id(i) for i in landblock.lost] == member["lost"]
        assert {c.value: [hex_id(i) for i in ids] for c, ids in landblock.surfaces.items()} == member["surfaces"]
        dominant = member["dominant_category"]
        assert (landblock.old_dominant and landblock.old_dominant.value) == dominant["old"]
        assert (landblock.new_dominant and landblock.new_dominant.value) == dominant["new"]
    assert diff.budget_refusal is None


def test_the_patch_shows_every_kind_of_surface_change(diff: quillfen.WorldDiff) -> None:
    classes = {surface.change for surface in diff.surfaces}
    assert {quillfen.SurfaceClass.Changed, quillfen.SurfaceClass.Repacked, quillfen.SurfaceClass.NowFailing,
            quillfen.SurfaceClass.Removed} <= classes
    for surface in diff.surfaces:
        if surface.change is quillfen.SurfaceClass.NowFailing:
            assert isinstance(surface.old, quillfen.SurfaceAudit) and isinstance(surface.new, quillfen.SurfaceFailure)
        if surface.change is quillfen.SurfaceClass.Repacked:
            assert surface.psnr is None and surface.old == surface.new
        if surface.change is quillfen.SurfaceClass.Removed:
            assert surface.new is None
    kinds = {landblock.change for landblock in diff.landblocks}
    assert kinds == {quillfen.ChangeClass.Added, quillfen.ChangeClass.Removed, quillfen.ChangeClass.Changed}


def test_a_world_against_itself_lists_nothing(portal: quillfen.Dat, cell: quillfen.Dat) -> None:
    same = quillfen.diff_worlds(portal, cell, portal, cell, jobs=2)
    assert not same.any_listed()
    assert (same.surfaces, same.landblocks, same.portal_files.changes, same.cell_files.changes) == ([], [], [], [])
    assert same.portal_files.counts[quillfen.ChangeClass.Unchanged] == len(portal)
    assert same.surface_counts[quillfen.SurfaceClass.Unchanged] == sum(same.surface_counts.values()) == 248
    assert same.landblock_counts[quillfen.ChangeClass.Unchanged] == 121
    assert same.old_portal_dat == same.new_portal_dat == portal.path


@pytest.mark.parametrize(("arguments", "error"), [
    ({"jobs": 0}, ValueError),
    ({"jobs": 1.5}, TypeError),
    ({"landblocks": [0x10000]}, ValueError),
    ({"landblocks": None, "jobs": None, "old_cell": "client_cell_1.dat"}, TypeError),
])
def test_bad_arguments_raise(portal: quillfen.Dat, cell: quillfen.Dat, arguments: dict[str, object],
                             error: type[Exception]) -> None:
    worlds: dict[str, object] = {"old_portal": portal, "old_cell": cell, "new_portal": portal, "new_cell": cell}
    with pytest.raises(error):
        quillfen.diff_worlds(**(worlds | arguments))  # type: ignore[arg-type]


def test_a_budget_given_to_open_dat_is_kept(world: World, portal: quillfen.Dat, cell: quillfen.Dat,
                                            patched_dats: tuple[quillfen.Dat, quillfen.Dat]) -> None:
    # The diff gives a DAT opened without a budget its own, larger one for the call only.
    own = portal.work_budget
    assert quillfen.diff_worlds(portal, cell, *patched_dats, landblocks=[0xA9B4]).budget_refusal is None
    assert portal.work_budget == own
    # One whose budget was given keeps it: 1 MiB does not read the 3.7 MB portal DAT once.
    with quillfen.open_dat(world.portal_path, work_budget=1 << 20) as small:
        refused = quillfen.diff_worlds(small, cell, *patched_dats, landblocks=[0xA9B4], jobs=2)
        assert refused.budget_refusal is not None and "portal" in refused.budget_refusal
        assert small.work_budget == 1 << 20
