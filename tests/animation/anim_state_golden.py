#!/usr/bin/env python3
"""Expected bytes of saved animation states, written with struct from the
record layout alone: blocks are <I marker 0xFEFEFEFE, <I size (header
included), contents; strings <I count (with the zero) and the bytes.

Prints the empty animation slot's record (AnimNodeStateTest) and the
smallest "bindata" entry (AnimStateStoreTest), then reads both back with a
struct reader that checks every block's size. Run it and copy the printed
bytes into the tests when the layout changes.
"""
import struct

from node_hashes import murmur2

MARKER = 0xFEFEFEFE


def block(content: bytes) -> bytes:
    return struct.pack("<II", MARKER, 8 + len(content)) + content


def text(value: bytes) -> bytes:
    return struct.pack("<I", len(value) + 1) + value + b"\0"


def base_record(weight: float, structure_hash: int) -> bytes:
    return block(struct.pack("<fI", weight, structure_hash))


def empty_slot() -> bytes:
    # No control: speed 0, time 0; the hash of those 8 bytes.
    state_hash = murmur2(struct.pack("<ff", 0.0, 0.0), 0x9ABCDEF1)
    animation = block(struct.pack("<ff", 0.0, 0.0) + base_record(1.0, state_hash))
    return block(struct.pack("<B", 0) + text(b"") + animation)


def rotl(value: int, bits: int) -> int:
    return ((value << bits) | (value >> (32 - bits))) & 0xFFFFFFFF


def machine_block(name: bytes, states, current: bytes, running: int) -> bytes:
    structure = murmur2(name, 0xA2C4FE78)
    for state in states:
        structure ^= rotl(murmur2(state, 0xB5A4FE18), 9)
    # Nothing pending: kind 0, value 0, no name.
    return block(struct.pack("<I", structure) + text(current) + struct.pack("<Bii", running, 0, 0) + text(b""))


def smallest_entry() -> bytes:
    return struct.pack("<HHHI", 13, 0, 0, 0) + struct.pack("<I", murmur2(b"", 0xF1C2AE78))


def read_blocks(data: bytes, at: int, end: int, depth: int = 0) -> None:
    """Walks nested blocks, checking each size stays inside its parent."""
    while at + 8 <= end:
        marker, size = struct.unpack_from("<II", data, at)
        if marker != MARKER:
            at += 1
            continue
        assert 8 <= size <= end - at, (at, size)
        read_blocks(data, at + 8, at + size, depth + 1)
        at += size


def hex_list(data: bytes) -> str:
    return ", ".join("0x%02X" % b for b in data)


if __name__ == "__main__":
    slot = empty_slot()
    read_blocks(slot, 0, len(slot))
    print("empty slot (%d bytes): {%s}" % (len(slot), hex_list(slot)))
    machine = machine_block(b"Root", [b"idle", b"walk", b"aim", b"layered", b"CustomNode0", b"CustomNode1"], b"idle", 1)
    read_blocks(machine, 0, len(machine))
    print("machine block: {%s}" % hex_list(machine))
    entry = smallest_entry()
    version, names, entries, length = struct.unpack_from("<HHHI", entry)
    assert (version, names, entries, length) == (13, 0, 0, 0) and len(entry) == 14
    print("smallest entry: {%s}" % hex_list(entry))
