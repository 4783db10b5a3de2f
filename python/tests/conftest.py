"""Fixtures of the Python tests. ctest runs them (Python.pytest) with the paths of the
sample world and its patched copy, the programs and the C++ digest helper in the
environment; see python/CMakeLists.txt."""

from __future__ import annotations

import os
import pathlib
from collections.abc import Iterator
from dataclasses import dataclass

import pytest

import quillfen


def _required(name: str) -> pathlib.Path:
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set: run the Python tests through ctest (ctest -R Python)")
    return pathlib.Path(value)


@dataclass(frozen=True)
class World:
    """The small sample world (seed 1) that the build writes for the tests."""

    directory: pathlib.Path

    @property
    def portal_path(self) -> str:
        return str(self.directory / "client_portal.dat")

    @property
    def cell_path(self) -> str:
        return str(self.directory / "client_cell_1.dat")


@dataclass(frozen=True)
class Programs:
    audit_tool: pathlib.Path
    world_audit_tool: pathlib.Path
    surface_digests: pathlib.Path
    source_dir: pathlib.Path
    command: pathlib.Path  # `quillfen`


@pytest.fixture(scope="session")
def world() -> World:
    return World(_required("QUILLFEN_SAMPLE_WORLD_DIR"))


@pytest.fixture(scope="session")
def programs() -> Programs:
    return Programs(_required("QUILLFEN_AUDIT_TOOL"), _required("QUILLFEN_WORLD_AUDIT_TOOL"),
                    _required("QUILLFEN_SURFACE_DIGESTS"), _required("QUILLFEN_SOURCE_DIR"),
                    _required("QUILLFEN_COMMAND"))


@pytest.fixture(scope="session")
def patched_world() -> World:
    """The same world written with `quillfen-sample-world --patch`: a fixed set of edits."""
    return World(_required("QUILLFEN_PATCHED_WORLD_DIR"))


@pytest.fixture(scope="session")
def portal(world: World) -> Iterator[quillfen.Dat]:
    with quillfen.open_dat(world.portal_path) as dat:
        yield dat


@pytest.fixture(scope="session")
def cell(world: World) -> Iterator[quillfen.Dat]:
    with quillfen.open_dat(world.cell_path) as dat:
        yield dat


@pytest.fixture(scope="session")
def world_audit(portal: quillfen.Dat, cell: quillfen.Dat) -> quillfen.WorldAudit:
    return quillfen.audit_world(portal, cell, jobs=2)
