"""Quillfen from Python: read the two DAT databases of a landblock-based game world, decode
their records, turn surfaces into RGBA numpy arrays, and audit landblocks and whole worlds
with the same results as the programs; check a world for broken records and references, and
compare two versions of one; see models and whole landblocks as triangles.

    import quillfen
    portal = quillfen.open_dat("sample-world/client_portal.dat")
    cell = quillfen.open_dat("sample-world/client_cell_1.dat")
    print(quillfen.audit_landblock(portal, cell, 0xA9B4).category_counts)

See docs/PYTHON.md for a tour and the whole API.
"""

from ._costs import landblock_costs
from ._enums import BspTreeKind, Category, ChangeClass, CheckRule, RecordKind, Severity, SurfaceClass, TextureFormat
from ._errors import (
    AuditError,
    BinReadError,
    CorruptionError,
    DatError,
    DecompressionFailedError,
    DuplicateIdError,
    Error,
    IoError,
    NotFoundError,
    OtherError,
    PathError,
    RecordError,
    SurfaceError,
    TextureError,
)
from ._quillfen import (
    AnimationHook,
    AuditProgress,
    BspLeaf,
    BspNode,
    BspPortal,
    BuildInfo,
    CellPortal,
    CheckReport,
    CVertexArray,
    CylSphere,
    Dat,
    DatFileEntry,
    DatHeader,
    EnvCell,
    EnvCellStab,
    FileChange,
    FileDiff,
    FileTypeTotals,
    Finding,
    Frame,
    GfxObj,
    InternalNode,
    LandblockAudit,
    LandblockChange,
    LandblockInfo,
    LandblockRow,
    LandblockScene,
    LightInfo,
    LocationType,
    MeshPrimitive,
    ModelMesh,
    Palette,
    PlacementType,
    Plane,
    Polygon,
    PortalInternal,
    PortalPoly,
    Quaternion,
    RestrictionTable,
    SceneWarning,
    ScenePart,
    ScenePlacement,
    SetupModel,
    Sphere,
    Stab,
    Stats,
    Surface,
    SurfaceAudit,
    SurfaceChange,
    SurfaceFailure,
    SurfaceTexture,
    SurfaceWarning,
    SWVertex,
    Texture,
    TextureRefs,
    Vec2Duv,
    Vector3,
    WorldAudit,
    WorldDiff,
    WorldSurface,
    __version__,
    audit_landblock,
    audit_world,
    check_world,
    classify,
    decode_surface,
    diff_worlds,
    landblock_scene,
    measure,
    model_mesh,
    open_dat,
    texture_to_rgba,
)

__all__ = [
    # Opening DATs
    "open_dat", "Dat", "DatHeader", "DatFileEntry",
    # Records
    "Vector3", "Quaternion", "Plane", "Sphere", "Frame",
    "Surface", "TextureRefs", "SurfaceTexture", "Texture", "Palette",
    "LandblockInfo", "Stab", "BuildInfo", "PortalInternal", "RestrictionTable",
    "EnvCell", "CellPortal", "EnvCellStab",
    "GfxObj", "CVertexArray", "SWVertex", "Vec2Duv", "Polygon",
    "BspNode", "BspLeaf", "BspPortal", "InternalNode", "PortalPoly",
    "SetupModel", "LocationType", "PlacementType", "AnimationHook", "CylSphere", "LightInfo",
    # Pixels and classification
    "decode_surface", "texture_to_rgba", "measure", "classify", "Stats",
    # Audits
    "audit_landblock", "LandblockAudit", "SurfaceAudit", "SurfaceFailure",
    "audit_world", "WorldAudit", "LandblockRow", "WorldSurface", "SurfaceWarning", "AuditProgress",
    # Models and scenes
    "model_mesh", "ModelMesh", "MeshPrimitive", "landblock_scene", "LandblockScene", "ScenePlacement", "ScenePart",
    "SceneWarning",
    # The check and the diff
    "check_world", "CheckReport", "Finding",
    # The costs
    "landblock_costs",
    "diff_worlds", "WorldDiff", "FileDiff", "FileChange", "FileTypeTotals", "SurfaceChange", "LandblockChange",
    # Enumerations
    "Category", "TextureFormat", "RecordKind", "BspTreeKind", "Severity", "CheckRule", "ChangeClass", "SurfaceClass",
    # Errors
    "Error", "DatError", "IoError", "BinReadError", "NotFoundError", "DuplicateIdError", "CorruptionError",
    "DecompressionFailedError", "PathError", "OtherError", "RecordError", "SurfaceError", "TextureError",
    "AuditError",
    "__version__",
]
