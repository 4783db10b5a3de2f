"""model_mesh and landblock_scene: the arrays' types and shapes, the mesh against its
GfxObj record, the scene's placed triangles against its placements and meshes placed by
hand, its areas against the audit's categories, and the warnings of a hostile world."""

from __future__ import annotations

import pathlib
import struct

import numpy
import pytest

import quillfen
from conftest import Programs

TOWN = 0xA9B4


def rotate(quaternion: tuple[float, float, float, float], points: numpy.ndarray) -> numpy.ndarray:
    """Points rotated by a unit quaternion (x, y, z, w), in double."""
    x, y, z, w = quaternion
    matrix = numpy.array([
        [1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
        [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
        [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)],
    ])
    return points.astype(numpy.float64) @ matrix.T


@pytest.fixture(scope="module")
def town(portal: quillfen.Dat, cell: quillfen.Dat) -> quillfen.LandblockScene:
    return quillfen.landblock_scene(portal, cell, TOWN)


def test_a_mesh_has_its_records_drawing_polygons(portal: quillfen.Dat, town: quillfen.LandblockScene) -> None:
    assert town.meshes, "the town places GfxObjs"
    for gfx_obj_id in town.meshes:
        mesh = quillfen.model_mesh(portal, gfx_obj_id)
        record = quillfen.GfxObj.unpack(portal.get(gfx_obj_id))
        n = len(mesh.positions)
        assert mesh.positions.dtype == numpy.float32 and mesh.positions.shape == (n, 3)
        assert mesh.normals.dtype == numpy.float32 and mesh.normals.shape == (n, 3)
        assert mesh.uvs.dtype == numpy.float32 and mesh.uvs.shape == (n, 2)
        assert mesh.triangles.dtype == numpy.uint32 and mesh.triangles.shape[1] == 3
        assert mesh.surface.dtype == numpy.uint32 and mesh.surface.shape == (len(mesh.triangles),)
        # n - 2 triangles a drawn side; sides_type 1 and 2 draw both.
        expected = sum((len(p.vertex_ids) - 2) * (2 if p.sides_type in (1, 2) else 1)
                       for p in record.drawing_polygons.values())
        assert len(mesh.triangles) == expected
        assert set(mesh.surface.tolist()) <= set(record.surfaces)
        stored = {(v.origin.x, v.origin.y, v.origin.z) for v in record.vertex_array.vertices.values()}
        assert {tuple(p) for p in mesh.positions.tolist()} <= stored
        assert numpy.allclose(numpy.linalg.norm(mesh.normals, axis=1), 1.0, atol=1e-5)
        assert [p.surface_id for p in mesh.primitives] == sorted({p.surface_id for p in mesh.primitives})
        assert mesh.warnings == []
        assert int(mesh.triangles.max()) < n


def test_the_scenes_triangles_are_its_meshes_placed(town: quillfen.LandblockScene) -> None:
    """Every placed mesh, carried by hand by its placement's frame (and its part's frame and
    scale), gives the scene's arrays in order."""
    positions = []
    triangles = []
    placement_of = []
    base = 0
    for index, placement in enumerate(town.placements):
        placed = []
        if placement.has_mesh:
            placed.append((town.meshes[placement.model_id], None))
        placed += [(town.meshes[part.gfx_obj_id], part) for part in placement.parts if part.has_mesh]
        for mesh, part in placed:
            points = mesh.positions.astype(numpy.float64)
            if part is not None:
                if part.scale is not None:
                    points = points * numpy.array(part.scale)
                points = rotate(part.rotation, points) + numpy.array(part.translation)
            points = rotate(placement.rotation, points) + numpy.array(placement.translation)
            positions.append(points)
            triangles.append(mesh.triangles.astype(numpy.int64) + base)
            placement_of += [index] * len(mesh.triangles)
            base += len(points)
    assert numpy.allclose(numpy.concatenate(positions), town.positions, atol=1e-3)
    assert numpy.array_equal(numpy.concatenate(triangles), town.triangles)
    assert town.placement.tolist() == placement_of
    assert numpy.allclose(numpy.linalg.norm(town.normals, axis=1), 1.0, atol=1e-5)
    assert any(p.parts for p in town.placements), "the town places SetupModels"


def test_the_placements_follow_the_records(cell: quillfen.Dat, town: quillfen.LandblockScene) -> None:
    info = quillfen.LandblockInfo.unpack(cell.get(0xA9B4FFFE))
    expected = [("object", 0, o.id) for o in info.objects] + [("building", 0, b.model_id) for b in info.buildings]
    for cell_id in (i for i in cell.ids() if i >> 16 == TOWN and 0 < (i & 0xFFFF) < 0xFFFE):
        expected += [("cell_object", cell_id, o.stab_id) for o in quillfen.EnvCell.unpack(cell.get(cell_id)).objects]
    assert [(p.kind, p.cell_id, p.model_id) for p in town.placements] == expected
    first = town.placements[0]
    assert first.name == f"object 0 0x{first.model_id:08X}"
    origin = info.objects[0].frame.origin
    assert first.translation == pytest.approx((origin.x, origin.y, origin.z))
    assert town.key == TOWN and town.landblock == "0xA9B4" and town.warnings == []


def test_areas_are_the_placed_triangles_by_the_audits_categories(portal: quillfen.Dat, cell: quillfen.Dat,
                                                                 town: quillfen.LandblockScene) -> None:
    audit = quillfen.audit_landblock(portal, cell, TOWN)
    names = {s.id: s.category.value for s in audit.surfaces}
    corners = town.positions.astype(numpy.float64)[town.triangles.astype(numpy.int64)]
    areas = 0.5 * numpy.linalg.norm(numpy.cross(corners[:, 1] - corners[:, 0], corners[:, 2] - corners[:, 0]), axis=1)
    expected: dict[str, float] = {}
    for surface, area in zip(town.surface.tolist(), areas.tolist()):
        name = names.get(surface, "failed")
        expected[name] = expected.get(name, 0.0) + area
    got = town.area_by_category()
    assert got.keys() == expected.keys() and "failed" in got
    for name, area in expected.items():
        assert got[name] == pytest.approx(area, rel=1e-4), name
    mesh = next(iter(town.meshes.values()))
    assert sum(mesh.area_by_category().values()) > 0


def test_arrays_are_read_only_views_that_keep_their_object(portal: quillfen.Dat, cell: quillfen.Dat) -> None:
    scene = quillfen.landblock_scene(portal, cell, TOWN)
    positions = scene.positions
    del scene
    assert positions.shape[0] > 0 and numpy.isfinite(positions).all()
    with pytest.raises(ValueError):
        positions[0, 0] = 1.0


def test_bad_arguments_raise(portal: quillfen.Dat, cell: quillfen.Dat) -> None:
    with pytest.raises(quillfen.NotFoundError):
        quillfen.model_mesh(portal, 0x01FFFFFF)
    with pytest.raises(ValueError):
        quillfen.landblock_scene(portal, cell, 0x10000)
    empty = quillfen.landblock_scene(portal, cell, 0x0000)
    assert empty.placements == [] and empty.positions.shape == (0, 3) and empty.triangles.shape == (0, 3)
    assert empty.area_by_category() == {}


def test_a_hostile_world_gives_warnings(programs: Programs, tmp_path: pathlib.Path) -> None:
    """The scene fuzz harness's seed world: every polygon that is left out or mended, a
    SetupModel with a bad part, placements of each model type, a cell that does not decode."""
    data = (programs.source_dir / "fuzz" / "corpus" / "scene_fuzz" / "scene_world").read_bytes()
    key, split = struct.unpack_from("<HI", data)
    dats = data[6:]
    (tmp_path / "portal.dat").write_bytes(dats[:split])
    (tmp_path / "cell.dat").write_bytes(dats[split:])
    with quillfen.open_dat(tmp_path / "portal.dat") as portal, quillfen.open_dat(tmp_path / "cell.dat") as cell:
        scene = quillfen.landblock_scene(portal, cell, key)
        mesh = quillfen.model_mesh(portal, 0x01000001)
    messages = [(w.record_id, w.message) for w in scene.warnings]
    assert (0x01000001, "polygon 4: left out: it has 2 points, fewer than 3") in messages
    assert (0x02000001, "part 1 scale (0, 1, 1) has a zero or non-finite component: set to (1, 1, 1)") in messages
    assert any(record == 0xA9B40102 and text.startswith("EnvCell 0xA9B40102: ") for record, text in messages)
    assert [w.message for w in mesh.warnings] == [m for r, m in messages if r == 0x01000001]
    assert len(messages) == len(set(messages)), "each thing warned once"
    assert numpy.isfinite(scene.positions).all() and numpy.isfinite(scene.uvs).all()
    kinds = [p.kind for p in scene.placements]
    assert kinds == ["object"] * 4 + ["building"] + ["cell_object"] * 3
    assert [p.has_mesh for p in scene.placements[0].parts] == [True, True, False]
