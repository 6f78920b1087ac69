#!/usr/bin/env python3
"""Expected definition hashes of the fixtures of NodeDefinitionTest.cpp.

An independent MurmurHash2 (32-bit, multiplier 0x5BD1E995, shifts 24, 13
and 15) and the definitions' hash rules, over the same fixtures: clips
"data/anims/walk" and "data/anims/idle" (paths as their resources give
them: lower case, joined by "\\"), a rig of three bones. Run it and copy
the printed table into the test when a fixture changes.
"""
import struct

M32 = 0xFFFFFFFF


def murmur2(data: bytes, seed: int) -> int:
    m = 0x5BD1E995
    h = (seed ^ len(data)) & M32
    whole = len(data) // 4 * 4
    for i in range(0, whole, 4):
        k = int.from_bytes(data[i:i + 4], "little")
        k = (k * m) & M32
        k ^= k >> 24
        k = (k * m) & M32
        h = (h * m) & M32
        h ^= k
    tail = data[whole:]
    if len(tail) == 3:
        h ^= tail[2] << 16
    if len(tail) >= 2:
        h ^= tail[1] << 8
    if len(tail) >= 1:
        h ^= tail[0]
        h = (h * m) & M32
    h ^= h >> 13
    h = (h * m) & M32
    h ^= h >> 15
    return h


def rotl(x: int, n: int) -> int:
    return ((x << n) | (x >> (32 - n))) & M32


def f32_bits(value: float) -> int:
    return struct.unpack("<I", struct.pack("<f", value))[0]


def point(value: float) -> int:
    return int(max(-127.0, min(127.0, value))) & 0xFF


def animation(path: str, value: int = f32_bits(1.0), points=(0, 0, 0, 0)) -> int:
    h = 0x9ABCDEF1 ^ rotl(murmur2(path.encode(), 0xA2C4FE78), 10)
    word = points[0] | points[1] << 8 | points[2] << 16 | points[3] << 24
    return h ^ word ^ value


def blend(children) -> int:
    h = 0xB1D341A6
    for child in children:
        h ^= rotl(child, 11)
    return h


def override(base: int, over: int, mask) -> int:
    mask_bytes = b"".join(struct.pack("<f", v) for v in mask)
    return (0xA8B1D1BD ^ rotl(base, 13) ^ rotl(over, 13) ^ rotl(murmur2(mask_bytes, 0xB5A2FAB3), 13)) & M32


walk = animation("data\\anims\\walk")
idle = animation("data\\anims\\idle")
def placed(child: int, position: int) -> int:
    """A select child's word after a reader mixed its position in."""
    return murmur2(struct.pack("<i", position), child)


cases = {
    "walk": walk,
    "walk remapped 1 (0, 10, 20)": animation("data\\anims\\walk", 1, (0, 10, 10, 20)),
    "walk master 2": animation("data\\anims\\walk", 2),
    "blend walk idle": blend([walk, idle]),
    "select walk idle": blend([placed(walk, 0), placed(idle, 1)]),
    "select idle walk": blend([placed(idle, 0), placed(walk, 1)]),
    "override walk idle": override(walk, idle, [0.0, 0.0, 0.0]),
    "override walk idle mask b1": override(walk, idle, [0.0, 1.0, 0.0]),
    "slot": 0x8B12D6AD,
}
for name, value in cases.items():
    print(f'{{"{name}", 0x{value:08X}u}},')
