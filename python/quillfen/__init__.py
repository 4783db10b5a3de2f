"""Quillfen from Python: read the two DAT databases of a landblock-based game world, decode
their records, turn surfaces into RGBA numpy arrays, and audit landblocks and whole worlds
with the same results as the programs.

    import quillfen
    portal = quillfen.open_dat("sample-world/client_portal.dat")
    cell = quillfen.open_dat("sample-world/client_cell_1.dat")
    print(quillfen.audit_landblock(portal, cell, 0xA9B4).category_counts)

See docs/PYTHON.md for a tour and the whole API.
"""

from ._enums import BspTreeKind, Category, RecordKind, TextureFormat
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
    CVertexArray,
    CylSphere,
    Dat,
    DatFileEntry,
    DatHeader,
    EnvCell,
    EnvCellStab,
    Frame,
    GfxObj,
    InternalNode,
    LandblockAudit,
    LandblockInfo,
    LandblockRow,
    LightInfo,
    LocationType,
    Palette,
    PlacementType,
    Plane,
    Polygon,
    PortalInternal,
    PortalPoly,
    Quaternion,
    RestrictionTable,
    SetupModel,
    Sphere,
    Stab,
    Stats,
    Surface,
    SurfaceAudit,
    SurfaceFailure,
    SurfaceTexture,
    SurfaceWarning,
    SWVertex,
    Texture,
    TextureRefs,
    Vec2Duv,
    Vector3,
    WorldAudit,
    WorldSurface,
    __version__,
    audit_landblock,
    audit_world,
    classify,
    decode_surface,
    measure,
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
    # Enumerations
    "Category", "TextureFormat", "RecordKind", "BspTreeKind",
    # Errors
    "Error", "DatError", "IoError", "BinReadError", "NotFoundError", "DuplicateIdError", "CorruptionError",
    "DecompressionFailedError", "PathError", "OtherError", "RecordError", "SurfaceError", "TextureError",
    "AuditError",
    "__version__",
]
