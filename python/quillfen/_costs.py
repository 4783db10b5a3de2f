"""landblock_costs: what each landblock costs, as `quillfen size` measures it."""

from __future__ import annotations

import importlib as _importlib
from typing import TYPE_CHECKING as _TYPE_CHECKING

from ._quillfen import _landblock_costs

if _TYPE_CHECKING:
    from typing import Any as _Any
    from typing import Iterable as _Iterable
    from typing import Optional as _Optional
    from typing import Union as _Union

    from ._quillfen import Dat as _Dat
    from ._quillfen import _LandblockCostRow


def landblock_costs(
    portal: _Dat,
    cell: _Dat,
    landblocks: _Optional[_Iterable[int]] = None,
    jobs: _Optional[int] = None,
) -> _Union[list[_LandblockCostRow], _Any]:
    """The costs of `landblocks` (default: every landblock the cell DAT holds) on `jobs`
    threads (default: the number of cores), one row per landblock, ascending, with the
    members of `quillfen size`'s document: landblock, cell_files, cell_bytes, portal_files,
    portal_bytes, texture_memory, exclusive_texture_memory, models, placements, triangles
    and failed_textures (a list of {"id", "reason"}). Sizes are exact bytes.

    When pandas is installed the rows come as a pandas.DataFrame, one column per member;
    otherwise as a list of dicts."""
    rows = _landblock_costs(portal, cell, landblocks, jobs)
    try:
        pandas = _importlib.import_module("pandas")
    except ImportError:
        return rows
    return pandas.DataFrame(rows)
