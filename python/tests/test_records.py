"""The record classes: fields under the format's names, read-only, views that keep their
record alive, to_dict, repr, the decoders' errors, and round trips through the write side
for every record of the sample world."""

from __future__ import annotations

import gc
import struct
from typing import Any

import pytest

import quillfen

# Each record's fields in reading order, as the format names them.
FIELDS: dict[type, list[str]] = {
    quillfen.Surface: ["surface_type", "texture_refs", "color_value", "translucency", "luminosity", "diffuse"],
    quillfen.TextureRefs: ["orig_texture_id", "orig_palette_id"],
    quillfen.SurfaceTexture: ["id", "unknown_int", "unknown_byte", "textures"],
    quillfen.Texture: ["id", "_unknown", "width", "height", "format_raw", "length", "source_data",
                       "default_palette_id"],
    quillfen.Palette: ["id", "colors"],
    quillfen.LandblockInfo: ["id", "num_cells", "num_objects", "objects", "num_buildings", "pack_mask", "buildings",
                             "restriction_tables"],
    quillfen.Stab: ["id", "frame"],
    quillfen.BuildInfo: ["model_id", "frame", "num_leaves", "num_portals", "portals"],
    quillfen.PortalInternal: ["flags", "other_cell_id", "other_portal_id", "num_stabs", "stab_list"],
    quillfen.EnvCell: ["id", "flags", "unknown_int", "num_surfaces", "num_portals", "num_cell_refs", "surfaces",
                       "unknown_short_1", "unknown_short_2", "position", "portals", "cell_refs", "objects",
                       "trailing_id"],
    quillfen.CellPortal: ["flags", "polygon_id", "other_cell_id", "other_portal_id"],
    quillfen.EnvCellStab: ["stab_id", "position"],
    quillfen.GfxObj: ["id", "flags", "surfaces", "vertex_array", "physics_polygons", "physics_bsp", "sort_center",
                      "drawing_polygons", "drawing_bsp", "degrade_id"],
    quillfen.CVertexArray: ["vertex_type", "vertices"],
    quillfen.SWVertex: ["num_uvs", "origin", "normal", "uvs"],
    quillfen.Polygon: ["num_points", "stippling", "sides_type", "pos_surface", "neg_surface", "vertex_ids",
                       "pos_uv_indices", "neg_uv_indices"],
    quillfen.SetupModel: ["id", "flags", "parts", "parent_indices", "default_scales", "location_table_1",
                          "location_table_2", "placements", "cyl_spheres", "spheres", "scalar_values", "sphere_1",
                          "sphere_2", "lights", "linked_ids"],
    quillfen.PlacementType: ["frames", "hooks"],
    quillfen.Frame: ["origin", "orientation"],
    quillfen.Vector3: ["x", "y", "z"],
    quillfen.Quaternion: ["w", "x", "y", "z"],
}

# Where each record type lives: the portal DAT by top byte, the cell DAT by cell number.
PORTAL_RECORDS = [(quillfen.GfxObj, quillfen.RecordKind.GfxObj), (quillfen.SetupModel, quillfen.RecordKind.SetupModel),
                  (quillfen.Palette, quillfen.RecordKind.Palette),
                  (quillfen.SurfaceTexture, quillfen.RecordKind.SurfaceTexture),
                  (quillfen.Texture, quillfen.RecordKind.Texture), (quillfen.Surface, quillfen.RecordKind.Surface)]
# The texture the sample world cuts short on purpose.
BROKEN_TEXTURE = 0x0600060C
CELL_RECORDS = [(quillfen.LandblockInfo, quillfen.RecordKind.LandblockInfo),
                (quillfen.EnvCell, quillfen.RecordKind.EnvCell)]


def first_record(dat: quillfen.Dat, cls: Any, kind: quillfen.RecordKind, want: Any = bool) -> Any:
    """The first record of `kind` for which want(record) holds."""
    for file_id in dat.ids(kind):
        record = cls.unpack(dat.get(file_id))
        if want(record):
            return record
    raise AssertionError(f"no {kind} in the sample world fits")


@pytest.fixture(scope="module")
def samples(portal: quillfen.Dat, cell: quillfen.Dat) -> dict[type, Any]:
    """A record of every type in FIELDS, taken from the sample world."""
    info = first_record(cell, quillfen.LandblockInfo, quillfen.RecordKind.LandblockInfo,
                        lambda r: r.buildings and r.objects)
    env_cell = first_record(cell, quillfen.EnvCell, quillfen.RecordKind.EnvCell, lambda r: r.objects and r.portals)
    gfx = first_record(portal, quillfen.GfxObj, quillfen.RecordKind.GfxObj, lambda r: r.drawing_polygons)
    setup = first_record(portal, quillfen.SetupModel, quillfen.RecordKind.SetupModel, lambda r: r.placements)
    surface = first_record(portal, quillfen.Surface, quillfen.RecordKind.Surface, lambda r: r.texture_refs)
    building = info.buildings[0]
    return {
        quillfen.Surface: surface, quillfen.TextureRefs: surface.texture_refs,
        quillfen.SurfaceTexture: first_record(portal, quillfen.SurfaceTexture, quillfen.RecordKind.SurfaceTexture),
        quillfen.Texture: first_record(portal, quillfen.Texture, quillfen.RecordKind.Texture),
        quillfen.Palette: first_record(portal, quillfen.Palette, quillfen.RecordKind.Palette),
        quillfen.LandblockInfo: info, quillfen.Stab: info.objects[0],
        quillfen.BuildInfo: building, quillfen.PortalInternal: building.portals[0],
        quillfen.EnvCell: env_cell, quillfen.CellPortal: env_cell.portals[0], quillfen.EnvCellStab: env_cell.objects[0],
        quillfen.GfxObj: gfx, quillfen.CVertexArray: gfx.vertex_array,
        quillfen.SWVertex: next(iter(gfx.vertex_array.vertices.values())),
        quillfen.Polygon: next(iter(gfx.drawing_polygons.values())),
        quillfen.SetupModel: setup, quillfen.PlacementType: next(iter(setup.placements.values())),
        quillfen.Frame: building.frame, quillfen.Vector3: building.frame.origin,
        quillfen.Quaternion: building.frame.orientation,
    }


@pytest.mark.parametrize("cls", list(FIELDS), ids=lambda cls: cls.__name__)
def test_fields_have_the_formats_names(samples: dict[type, Any], cls: type) -> None:
    record = samples[cls]
    assert record is not None, f"the sample world has no {cls.__name__}"
    assert list(record.to_dict()) == FIELDS[cls]
    for name in FIELDS[cls]:
        getattr(record, name)
        with pytest.raises(AttributeError):
            setattr(record, name, 0)


def test_counts_are_the_lengths_of_their_lists(samples: dict[type, Any]) -> None:
    info, env_cell = samples[quillfen.LandblockInfo], samples[quillfen.EnvCell]
    assert (info.num_objects, info.num_buildings) == (len(info.objects), len(info.buildings))
    assert (env_cell.num_surfaces, env_cell.num_portals, env_cell.num_cell_refs) == (
        len(env_cell.surfaces), len(env_cell.portals), len(env_cell.cell_refs))
    texture = samples[quillfen.Texture]
    assert texture.length == len(texture.source_data) and isinstance(texture.source_data, bytes)
    polygon = samples[quillfen.Polygon]
    assert polygon.num_points == len(polygon.vertex_ids)


def test_to_dict_is_plain_data(samples: dict[type, Any]) -> None:
    gfx = samples[quillfen.GfxObj].to_dict()
    assert isinstance(gfx["id"], int) and gfx["id"] >> 24 == 0x01
    assert isinstance(gfx["vertex_array"], dict) and isinstance(gfx["sort_center"], dict)
    polygons = gfx["drawing_polygons"]
    assert isinstance(polygons, dict) and all(isinstance(key, int) for key in polygons)
    assert gfx["drawing_bsp"]["type"] in ("Leaf", "Portal", "Internal")
    surface = samples[quillfen.Surface].to_dict()
    assert surface["texture_refs"] == {"orig_texture_id": samples[quillfen.TextureRefs].orig_texture_id,
                                       "orig_palette_id": samples[quillfen.TextureRefs].orig_palette_id}


def test_repr_shows_fields_and_ids_in_hex(samples: dict[type, Any]) -> None:
    surface = samples[quillfen.Surface]
    text = repr(surface)
    assert text.startswith("Surface(surface_type=0x")
    assert f"orig_texture_id=0x{surface.texture_refs.orig_texture_id:08X}" in text
    assert "<" in repr(samples[quillfen.Texture])  # its pixels show only their size
    assert len(repr(samples[quillfen.GfxObj])) < 2000


def test_nested_records_keep_their_record_alive(portal: quillfen.Dat) -> None:
    gfx = first_record(portal, quillfen.GfxObj, quillfen.RecordKind.GfxObj, lambda r: r.drawing_bsp)
    expected = gfx.drawing_bsp.to_dict()
    origin = gfx.sort_center
    tree = gfx.drawing_bsp
    del gfx
    gc.collect()
    assert tree.to_dict() == expected
    assert isinstance(origin.x, float)


def test_equality(portal: quillfen.Dat) -> None:
    a = quillfen.Surface.unpack(portal.get(0x08000100))
    assert a == quillfen.Surface.unpack(portal.get(0x08000100))
    assert a != quillfen.Surface.unpack(portal.get(0x08000101))
    assert a != "Surface"


def test_bsp_trees_round_trip(portal: quillfen.Dat) -> None:
    gfx = first_record(portal, quillfen.GfxObj, quillfen.RecordKind.GfxObj, lambda r: r.drawing_bsp and r.physics_bsp)
    for tree, kind in ((gfx.drawing_bsp, quillfen.BspTreeKind.Drawing), (gfx.physics_bsp, quillfen.BspTreeKind.Physics)):
        data = tree.pack(kind)
        assert quillfen.BspNode.unpack(data, kind) == tree
        assert isinstance(tree.value, (quillfen.BspLeaf, quillfen.BspPortal, quillfen.InternalNode))
    with pytest.raises(ValueError):
        quillfen.BspNode.unpack(b"", 7)


@pytest.mark.parametrize(("data", "cause", "frames", "position"), [
    # A textured Surface cut short: its last float is missing.
    (struct.pack("<5I", 2, 0x05000100, 0, 0, 0), "failed to fill whole buffer",
     ["While parsing field 'diffuse' in Surface"], None),
    (struct.pack("<3I", 2, 0x05000100, 0)[:10], "failed to fill whole buffer",
     ["While parsing field 'orig_palette_id' in TextureRefs", "While parsing field 'texture_refs' in Surface"], None),
])
def test_a_record_cut_short_names_its_field(data: bytes, cause: str, frames: list[str], position: Any) -> None:
    with pytest.raises(quillfen.RecordError) as raised:
        quillfen.Surface.unpack(data)
    assert (raised.value.cause, raised.value.frames, raised.value.position) == (cause, frames, position)
    assert cause in str(raised.value) and all(frame in str(raised.value) for frame in frames)


def test_a_rejected_value_names_its_position() -> None:
    with pytest.raises(quillfen.RecordError) as raised:
        quillfen.Palette.unpack(struct.pack("<Ii", 0x04000001, -1))
    assert raised.value.cause == "colors count -1 is negative, expected 0 or more"
    assert raised.value.position == 8
    assert raised.value.frames == ["While parsing field 'colors' in Palette"]


def test_any_buffer_decodes(portal: quillfen.Dat) -> None:
    data = portal.get(0x08000100)
    expected = quillfen.Surface.unpack(data)
    assert quillfen.Surface.unpack(bytearray(data)) == expected
    assert quillfen.Surface.unpack(memoryview(data)) == expected
    with pytest.raises(TypeError):
        quillfen.Surface.unpack("not bytes")  # type: ignore[arg-type]


@pytest.mark.parametrize(("cls", "kind"), PORTAL_RECORDS + CELL_RECORDS, ids=lambda x: getattr(x, "__name__", ""))
def test_every_record_of_the_sample_world_round_trips(portal: quillfen.Dat, cell: quillfen.Dat, cls: Any,
                                                      kind: quillfen.RecordKind) -> None:
    dat = cell if (cls, kind) in CELL_RECORDS else portal
    ids = dat.ids(kind)
    assert ids
    broken = []
    for file_id in ids:
        data = dat.get(file_id)
        try:
            record = cls.unpack(data)
        except quillfen.RecordError:
            broken.append(file_id)
            continue
        assert record.pack() == data, f"0x{file_id:08X}"
    # The sample world cuts one texture short on purpose (its surface 0x08000183 fails).
    assert broken == ([BROKEN_TEXTURE] if cls is quillfen.Texture else [])
