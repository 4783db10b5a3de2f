"""DAT files assembled by hand for the hostile-input tests: chains and a directory tree,
as the format lays them out. Every chain (and every directory node) is stored
as one last block (link 0, then all its bytes), which reads the same whatever the block
size, so the block size and the chains' links can be chosen freely around it."""

from __future__ import annotations

import math
import pathlib
import struct
from typing import Optional

HEADER_OFFSET = 0x140
NODE_SIZE = 0x6B4
BRANCH_SLOTS = 62
NODE_ENTRIES = 61
COMPRESSED = 0x1


class DatBuilder:
    def __init__(self, block_size: int = 1024) -> None:
        self.block_size = block_size
        self.data = bytearray(1024)  # the header lives at 0x140
        self.entries: list[tuple[int, int, int, int]] = []  # (bit_flags, id, offset, size)

    def add_chain(self, payload: bytes) -> int:
        """Stores `payload` as one chain at the end; returns its first block."""
        offset = len(self.data)
        self.data += struct.pack("<I", 0) + payload
        return offset

    def reserve(self, size: int) -> int:
        """Room for hand-made blocks; returns its offset."""
        offset = len(self.data)
        self.data += bytes(size)
        return offset

    def put_u32(self, offset: int, value: int) -> None:
        self.data[offset:offset + 4] = struct.pack("<I", value)

    def add_entry(self, file_id: int, offset: int, size: int, compressed: bool = False) -> None:
        self.entries.append((COMPRESSED if compressed else 0, file_id, offset, size))

    def add_file(self, file_id: int, payload: bytes, compressed: bool = False) -> None:
        self.add_entry(file_id, self.add_chain(payload), len(payload), compressed)

    def write(self, path: pathlib.Path, length: Optional[int] = None) -> None:
        """Writes the data with its directory; a longer `length` stretches the file sparsely."""
        root = self._tree(self.entries)
        file_size = max(len(self.data), length or 0)
        header = struct.pack("<15I16sI", 0, self.block_size, file_size & 0xFFFFFFFF, 0, 0, 0, 0, 0, root,
                             0, 0, 0, 0, 0, 0, bytes(16), 0)
        self.data[HEADER_OFFSET:HEADER_OFFSET + len(header)] = header
        with open(path, "wb") as out:
            out.write(self.data)
            if length is not None and length > len(self.data):
                out.truncate(length)

    def _tree(self, entries: list[tuple[int, int, int, int]]) -> int:
        """A node holding the first entries, its children the rest; returns its offset. A
        node with c entries visits at most c + 1 children (and 62 slots)."""
        own, rest = entries[:NODE_ENTRIES], entries[NODE_ENTRIES:]
        children = min(BRANCH_SLOTS, len(own) + 1) if rest else 0
        per_child = math.ceil(len(rest) / children) if children else 0
        branches = [self._tree(rest[i:i + per_child]) for i in range(0, len(rest), per_child or 1)]
        return self.add_chain(_node(own, branches))


def _node(entries: list[tuple[int, int, int, int]], branches: list[int]) -> bytes:
    node = struct.pack(f"<{BRANCH_SLOTS}I", *(branches + [0] * (BRANCH_SLOTS - len(branches))))
    node += struct.pack("<I", len(entries))
    for bit_flags, file_id, offset, size in entries:
        node += struct.pack("<6I", bit_flags, file_id, offset, size, 0, 0)
    return node + bytes(NODE_SIZE - len(node))


def zeros_stream(size: int) -> bytes:
    """An LRS stream that expands to `size` zero bytes from about size / 8 bytes: one
    literal, then back-references of 17 bytes at distance 1."""
    out = bytearray(struct.pack("<I", size))
    out += bytes([0x7F, 0x00]) + b"\x01\x0F" * 7  # flags: a literal, then seven references
    produced = 1 + 7 * 17
    groups = max(0, math.ceil((size - produced) / (8 * 17)))
    out += (b"\xFF" + b"\x01\x0F" * 8) * groups
    return bytes(out)
