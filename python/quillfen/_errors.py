"""The exceptions of the quillfen module.

Every error the module raises is a ``quillfen.Error``. Errors of the DAT library are
``DatError``s, one subclass per kind, whose message is the library's display text; a record
that cannot be decoded (or written) raises ``RecordError``; a surface that cannot be turned
into pixels raises ``SurfaceError`` with the world audit's reason text.
"""

from __future__ import annotations

from typing import ClassVar, Optional, Union

# What the list arguments take: the C++ side passes lists, callers may pass tuples.
_Strings = Union[list[str], tuple[str, ...]]

__all__ = [
    "Error",
    "DatError",
    "IoError",
    "BinReadError",
    "NotFoundError",
    "DuplicateIdError",
    "CorruptionError",
    "DecompressionFailedError",
    "PathError",
    "OtherError",
    "RecordError",
    "SurfaceError",
    "TextureError",
    "AuditError",
]


class Error(Exception):
    """The base of every exception the quillfen module raises."""


class DatError(Error):
    """An error of the DAT library. ``str(error)`` is its display text; ``causes`` lists the
    underlying causes, outermost first (an I/O error's text, a record read error)."""

    kind: ClassVar[str] = ""

    def __init__(self, message: str, *, causes: _Strings = ()) -> None:
        super().__init__(message)
        self.causes: list[str] = list(causes)


class IoError(DatError):
    """Reading the DAT file failed, or a read ran past its end."""

    kind = "Io"


class BinReadError(DatError):
    """The header or the directory of a DAT could not be decoded."""

    kind = "BinRead"


class NotFoundError(DatError, LookupError):
    """The directory has no file of that id (``id``)."""

    kind = "NotFound"
    id: int


class DuplicateIdError(DatError):
    """A file id occurs twice where it must not (``id``)."""

    kind = "DuplicateId"
    id: int


class CorruptionError(DatError):
    """The DAT file contradicts itself."""

    kind = "Corruption"


class DecompressionFailedError(DatError):
    """The expansion of a compressed file (``id``) could not be held."""

    kind = "DecompressionFailed"
    id: int


class PathError(DatError):
    """A DAT file could not be opened (``path``, as given)."""

    kind = "PathError"
    path: str


class OtherError(DatError):
    """Any other failure of the DAT library, such as a lookup its work budget refused."""

    kind = "Other"


class RecordError(Error):
    """A record could not be decoded, or written back. ``cause`` is the innermost cause,
    ``frames`` the "While parsing field ..." frames, innermost first, and ``position`` the
    byte a decoder named when it rejected a value (None for a lack of bytes)."""

    def __init__(self, message: str, *, cause: str = "", frames: _Strings = (),
                 position: Optional[int] = None) -> None:
        super().__init__(message)
        self.cause = cause or message
        self.frames: list[str] = list(frames)
        self.position = position


class SurfaceError(Error):
    """A surface could not be decoded. The message is the reason the world audit gives,
    e.g. "Texture 0x06000600: unsupported texture format R5G6B5 (code 23)"."""

    def __init__(self, message: str, *, surface_id: int = 0, over_budget: bool = False) -> None:
        super().__init__(message)
        self.surface_id = surface_id
        self.over_budget = over_budget


class TextureError(Error):
    """A Texture could not be converted to RGBA; ``kind`` names why (``UnsupportedFormat``,
    ``InsufficientData``, ``DimensionOverflow``, ``MissingPalette``,
    ``PaletteIndexOutOfRange`` or ``PaletteLookup``)."""

    def __init__(self, message: str, *, kind: str = "") -> None:
        super().__init__(message)
        self.kind = kind


class AuditError(Error):
    """A world audit, check or diff reaches more than its limits allow; ``kind`` is
    ``TooManySteps``, ``TooManyPairs`` or, for a check, ``TooManyFindings``. Audit, check
    or compare fewer landblocks at a time."""

    def __init__(self, message: str, *, kind: str = "") -> None:
        super().__init__(message)
        self.kind = kind
