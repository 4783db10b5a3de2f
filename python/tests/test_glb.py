"""to_glb(): the bytes of a scene's and a mesh's GLB are those of the files `quillfen
export` writes for them, in both paints."""

from __future__ import annotations

import pathlib
import subprocess

import pytest

import quillfen
from conftest import Programs, World

TOWN = 0xA9B4


def export(programs: Programs, world: World, out: pathlib.Path, *options: str) -> pathlib.Path:
    subprocess.run([str(programs.command), "export", "--portal-dat", world.portal_path, "--cell-dat",
                    world.cell_path, "--out-dir", str(out), "--quiet", *options], check=True)
    return out


@pytest.mark.parametrize("paint", ["texture", "category"])
def test_to_glb_is_the_commands_file(programs: Programs, world: World, portal: quillfen.Dat, cell: quillfen.Dat,
                                     tmp_path: pathlib.Path, paint: str) -> None:
    town = quillfen.landblock_scene(portal, cell, TOWN)
    gfx_obj = min(town.meshes)
    out = export(programs, world, tmp_path, "--scenes", "--landblocks", "A9B4", "--models", f"{gfx_obj:08X}",
                 "--paint", paint)
    glb = town.to_glb(paint=paint)
    assert glb[:4] == b"glTF"
    assert glb == (out / "scenes" / "A9B4.glb").read_bytes()
    mesh = quillfen.model_mesh(portal, gfx_obj)
    assert mesh.to_glb(paint) == (out / "models" / f"0x{gfx_obj:08X}.glb").read_bytes()


def test_to_glb_refuses_an_unknown_paint(portal: quillfen.Dat, cell: quillfen.Dat) -> None:
    with pytest.raises(ValueError, match="paint must be 'texture' or 'category'"):
        quillfen.landblock_scene(portal, cell, TOWN).to_glb(paint="wood")
