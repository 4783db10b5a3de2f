"""check_world gives what `quillfen check` gives: the same document byte for byte, from every
landblock or from a few; findings whose attributes are the document's; bad arguments raise."""

from __future__ import annotations

import json
import pathlib
import subprocess
from typing import Optional

import numpy
import pytest

import quillfen
from conftest import Programs, World


def command_document(programs: Programs, world: World, out: pathlib.Path, landblocks: Optional[str]) -> bytes:
    args = [str(programs.command), "check", "--portal-dat", world.portal_path, "--cell-dat", world.cell_path,
            "--out", str(out), "--jobs", "2", "--quiet"]
    if landblocks is not None:
        args += ["--landblocks", landblocks]
    finished = subprocess.run(args, capture_output=True)
    assert finished.returncode == 1, finished.stderr  # the sample world has errors
    return out.read_bytes()


@pytest.fixture(scope="module")
def check(portal: quillfen.Dat, cell: quillfen.Dat) -> quillfen.CheckReport:
    return quillfen.check_world(portal, cell, jobs=2)


@pytest.mark.parametrize(("keys", "option"), [(None, None), ([0xA9B4], "A9B4"), ([0xA9B5, 0xA9B4, 0xA9B5], "A9B4-A9B5")])
def test_the_document_is_the_commands(portal: quillfen.Dat, cell: quillfen.Dat, programs: Programs, world: World,
                                      tmp_path: pathlib.Path, keys: Optional[list[int]],
                                      option: Optional[str]) -> None:
    report = quillfen.check_world(portal, cell, landblocks=keys, jobs=2)
    assert report.to_json().encode() == command_document(programs, world, tmp_path / "check.json", option)


def test_the_findings_are_the_documents(check: quillfen.CheckReport) -> None:
    document = json.loads(check.to_json())
    # The town's five broken records, the images stored under several Texture ids, and the
    # palette stored twice (the copy, reached by nothing, is also unreached).
    assert len(check.findings) == len(document["findings"]) == 5 + 41 + 1 + 1
    for finding, member in zip(check.findings, document["findings"]):
        assert finding.rule.value == member["rule"] and finding.severity.value == member["severity"]
        assert (f"0x{finding.id:08X}", finding.type) == (member["id"], member["type"])
        assert finding.message == member.get("message", "")
        assert finding.field == member.get("field")
        assert (None if finding.target is None else f"0x{finding.target:08X}") == member.get("target")
        assert [f"0x{key:04X}" for key in finding.landblocks] == member["landblocks"]
        assert [f"0x{i:08X}" for i in finding.ids] == member.get("ids", [])
        assert finding.wasted_bytes == member.get("wasted_bytes")
        assert finding.dat == "portal" and f"0x{finding.id:08X}" in finding.description
    assert {rule.value: count for rule, count in check.counts.items()} == document["counts"]
    assert list(check.counts) == list(quillfen.CheckRule)
    assert {kind.value: count for kind, count in check.records_checked.items()} == document["records_checked"]
    assert check.records_total == sum(document["records_checked"].values())
    assert len(check.landblocks) == document["landblock_count"] == 121
    assert check.severity_counts == {quillfen.Severity.Error: 3, quillfen.Severity.Warning: 2 + 41,
                                     quillfen.Severity.Info: 2}
    assert (check.portal_dat, check.cell_dat) == (document["portal_dat"], document["cell_dat"])
    assert check.budget_refusal is None and check.unreached_surfaces == []


def test_the_duplicates_come_through(portal: quillfen.Dat, check: quillfen.CheckReport) -> None:
    files = [f for f in check.findings if f.rule is quillfen.CheckRule.DuplicateFile]
    assert [(f.severity, f.type, f.ids) for f in files] == [(quillfen.Severity.Info, "Palette",
                                                            [files[0].id, 0x04FFFFFD])]
    assert files[0].wasted_bytes == portal.entry(0x04FFFFFD).size
    assert portal.get(files[0].id) == portal.get(0x04FFFFFD)
    images = [f for f in check.findings if f.rule is quillfen.CheckRule.DuplicateImage]
    assert len(images) == 41 and all(f.severity is quillfen.Severity.Warning for f in images)
    for finding in images:
        assert finding.id == finding.ids[0] and finding.ids == sorted(set(finding.ids)) and len(finding.ids) >= 2
        assert finding.wasted_bytes == sum(portal.entry(i).size for i in finding.ids[1:])
        first = quillfen.texture_to_rgba(quillfen.Texture.unpack(portal.get(finding.ids[0])), portal)
        assert all(numpy.array_equal(quillfen.texture_to_rgba(quillfen.Texture.unpack(portal.get(i)), portal), first)
                   for i in finding.ids[1:])


def test_one_finding_says_why(check: quillfen.CheckReport) -> None:
    palette = next(f for f in check.findings if f.field == "default_palette_id")
    assert (palette.rule, palette.severity, palette.type) == (quillfen.CheckRule.MissingReference,
                                                              quillfen.Severity.Error, "Texture")
    assert (palette.id, palette.target, palette.landblocks) == (0x06000608, 0x04FFFFFE, [0xA9B4])
    assert palette.description == ("Texture 0x06000608 default_palette_id names 0x04FFFFFE, "
                                   "which the portal DAT does not hold")
    assert palette.surfaces == [0x08000182]


def test_reach_from_one_landblock_leaves_the_rest_unreached(portal: quillfen.Dat, cell: quillfen.Dat,
                                                            check: quillfen.CheckReport) -> None:
    town = quillfen.check_world(portal, cell, landblocks=[0xA9B4], jobs=1)
    unreached = [f for f in town.findings if f.rule is quillfen.CheckRule.Unreached]
    assert unreached and all(f.severity is quillfen.Severity.Info and f.landblocks == [] for f in unreached)
    assert town.counts[quillfen.CheckRule.Unreached] == len(unreached)
    assert set(town.unreached_surfaces) == {f.id for f in unreached if f.type == "Surface"}
    # Every record is checked whatever the landblocks: the broken ones are the same.
    broken = [(f.rule, f.id, f.field, f.target) for f in check.findings if f.rule is not quillfen.CheckRule.Unreached]
    assert [(f.rule, f.id, f.field, f.target) for f in town.findings if f.rule is not quillfen.CheckRule.Unreached] \
        == broken
    assert town.records_checked == check.records_checked


def test_thresholds_and_records(check: quillfen.CheckReport) -> None:
    for severity, expected in [(quillfen.Severity.Error, True), ("warning", True), ("info", True)]:
        assert check.any_at_or_above(severity) is expected
    with pytest.raises(ValueError):
        check.any_at_or_above("fatal")  # type: ignore[arg-type]
    rows = check.to_records()
    assert [row["id"] for row in rows] == [f.id for f in check.findings]
    assert all(row.keys() == rows[0].keys() for row in rows)
    assert all(not isinstance(v, (list, dict, tuple)) for row in rows for v in row.values())


@pytest.mark.parametrize(("arguments", "error"), [
    ({"jobs": 0}, ValueError),
    ({"jobs": -2}, ValueError),
    ({"jobs": "2"}, TypeError),
    ({"landblocks": [0x10000]}, ValueError),
    ({"landblocks": [1 << 70]}, ValueError),
    ({"landblocks": [-1]}, ValueError),
    ({"landblocks": 0xA9B4}, TypeError),
    ({"landblocks": ["A9B4"]}, TypeError),
])
def test_bad_arguments_raise(portal: quillfen.Dat, cell: quillfen.Dat, arguments: dict[str, object],
                             error: type[Exception]) -> None:
    with pytest.raises(error):
        quillfen.check_world(portal, cell, **arguments)  # type: ignore[arg-type]


def test_a_closed_dat_raises(world: World) -> None:
    portal = quillfen.open_dat(world.portal_path)
    with quillfen.open_dat(world.cell_path) as cell:
        portal.close()
        with pytest.raises(quillfen.Error):
            quillfen.check_world(portal, cell)
