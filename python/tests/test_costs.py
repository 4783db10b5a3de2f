"""landblock_costs gives the rows of `quillfen size`'s document, exact bytes and all, from
every landblock or from a few, on any number of threads; bad arguments raise."""

from __future__ import annotations

import json
import subprocess
from typing import Any, Optional

import pytest

import quillfen
from conftest import Programs, World


def command_rows(programs: Programs, world: World, landblocks: Optional[str]) -> list[dict[str, Any]]:
    args = [str(programs.command), "size", "--portal-dat", world.portal_path, "--cell-dat", world.cell_path,
            "--json", "--jobs", "2"]
    if landblocks is not None:
        args += ["--landblocks", landblocks]
    finished = subprocess.run(args, capture_output=True, check=True)
    rows: list[dict[str, Any]] = json.loads(finished.stdout)["landblocks"]
    return rows


def as_document(rows: Any) -> list[dict[str, Any]]:
    """The rows as the document writes them: keys and ids in hexadecimal."""
    records = rows.to_dict("records") if hasattr(rows, "to_dict") else rows
    return [{**row, "landblock": f"0x{row['landblock']:04X}",
             "failed_textures": [{"id": f"0x{t['id']:08X}", "reason": t["reason"]} for t in row["failed_textures"]]}
            for row in records]


@pytest.mark.parametrize(("keys", "option", "jobs"), [(None, None, 1), ([0xA9B5, 0xA9B4], "A9B4-A9B5", 2)])
def test_the_rows_are_the_commands(portal: quillfen.Dat, cell: quillfen.Dat, programs: Programs, world: World,
                                   keys: Optional[list[int]], option: Optional[str], jobs: int) -> None:
    rows = quillfen.landblock_costs(portal, cell, landblocks=keys, jobs=jobs)
    assert as_document(rows) == command_rows(programs, world, option)


def test_the_town_has_textures_of_its_own(portal: quillfen.Dat, cell: quillfen.Dat) -> None:
    rows = as_document(quillfen.landblock_costs(portal, cell, landblocks=[0xA9B4]))
    assert len(rows) == 1
    town = rows[0]
    assert 0 < town["exclusive_texture_memory"] <= town["texture_memory"]
    assert [t["id"] for t in town["failed_textures"]] == ["0x06000600", "0x06000608", "0x0600060C"]
    assert town["cell_files"] > 0 and town["placements"] >= town["models"] > 0
    assert town["triangles"] == len(quillfen.landblock_scene(portal, cell, 0xA9B4).triangles) > 0


@pytest.mark.parametrize(("arguments", "error"), [
    ({"jobs": 0}, ValueError),
    ({"landblocks": [0x10000]}, ValueError),
    ({"landblocks": 0xA9B4}, TypeError),
])
def test_bad_arguments_raise(portal: quillfen.Dat, cell: quillfen.Dat, arguments: dict[str, object],
                             error: type[Exception]) -> None:
    with pytest.raises(error):
        quillfen.landblock_costs(portal, cell, **arguments)  # type: ignore[arg-type]
