"""The enumerations of the quillfen module."""

from __future__ import annotations

import enum

__all__ = ["Category", "TextureFormat", "RecordKind", "BspTreeKind", "Severity", "CheckRule", "ChangeClass",
           "SurfaceClass"]


class Category(enum.Enum):
    """A surface's material category; each value is its display name, as the audit
    documents and the histogram write it."""

    Stone = "Stone"
    Wood = "Wood"
    Metal = "Metal"
    Sand = "Sand"
    Lava = "Lava"
    Water = "Water"
    Foliage = "Foliage"
    Cloth = "Cloth"
    Dirt = "Dirt"
    Snow = "Snow"
    Brick = "Brick"
    Tile = "Tile"
    Generic = "Generic"

    def __str__(self) -> str:
        return self.value


class TextureFormat(enum.IntEnum):
    """The pixel-format codes a Texture's ``format_raw`` may hold; any other code is an
    unknown format."""

    Unknown = 0
    R8G8B8 = 20
    A8R8G8B8 = 21
    R5G6B5 = 23
    A4R4G4B4 = 26
    A8 = 28
    P8 = 41
    Index16 = 101
    CustomRgb = 243
    CustomLuminance = 244
    Dxt1 = 0x31545844
    Dxt3 = 0x33545844
    Dxt5 = 0x35545844


class RecordKind(enum.Enum):
    """Which record a file id names by the id conventions: in the portal DAT its top byte,
    in the cell DAT its cell number. Each value is the record type's name."""

    GfxObj = "GfxObj"
    SetupModel = "SetupModel"
    Palette = "Palette"
    SurfaceTexture = "SurfaceTexture"
    Texture = "Texture"
    Surface = "Surface"
    LandblockInfo = "LandblockInfo"
    EnvCell = "EnvCell"


class BspTreeKind(enum.IntEnum):
    """The kind of a BSP tree, which decides what its nodes carry."""

    Drawing = 0
    Physics = 1
    Cell = 2


class Severity(enum.Enum):
    """How much a check's finding matters; each value is the name the check's document and
    ``--fail-on`` use."""

    Info = "info"
    Warning = "warning"
    Error = "error"


class CheckRule(enum.Enum):
    """The rule a check's finding was made by; each value is its name in the check's
    document. Listed in byte order of the names, as the document orders its findings."""

    DuplicateFile = "duplicate-file"
    DuplicateImage = "duplicate-image"
    EmptyTextureList = "empty-texture-list"
    MissingReference = "missing-reference"
    UnconvertibleTexture = "unconvertible-texture"
    Unreached = "unreached"
    UnreadableRecord = "unreadable-record"
    WrongTypeReference = "wrong-type-reference"


class ChangeClass(enum.Enum):
    """What a diff makes of a file or a landblock; each value is its name in diff.json."""

    Added = "added"
    Removed = "removed"
    Changed = "changed"
    Unchanged = "unchanged"


class SurfaceClass(enum.Enum):
    """What a diff makes of a surface; each value is its name in diff.json. ``Repacked``: a
    file of its decode chain changed, its audit record and image did not."""

    Added = "added"
    Removed = "removed"
    Changed = "changed"
    Repacked = "repacked"
    NowFailing = "now-failing"
    Fixed = "fixed"
    Unchanged = "unchanged"
