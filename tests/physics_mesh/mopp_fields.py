#!/usr/bin/env python3
"""Reads a ".mopp" collision-tree cache with struct alone and prints its
fixed fields, one record a line, so a test can compare them with what the
program wrote. Our blocks after each mesh entry (magic, layout, byte count,
body) are skipped by their byte counts; the source block at the end is
printed by its size field. Exits 1 on anything that does not fit."""

import struct
import sys


def main(path):
    data = open(path, "rb").read()
    at = 0

    def take(fmt):
        nonlocal at
        size = struct.calcsize(fmt)
        if at + size > len(data):
            raise ValueError("cut short at %d" % at)
        values = struct.unpack_from(fmt, data, at)
        at += size
        return values

    version, word = take("<II")
    print("version", version)
    print("word", word)
    (chunks,) = take("<I")
    print("chunks", chunks)
    for _ in range(chunks):
        print("chunk", *take("<5I"))
    (vertices,) = take("<I")
    take("<%df" % (3 * vertices))
    print("vertices", vertices)
    (indices,) = take("<I")
    take("<%dH" % indices)
    print("indices", indices)
    (bits,) = take("<I")
    words = take("<%dI" % ((bits + 31) // 32))
    print("bits", bits, *words)
    (meshes,) = take("<I")
    print("meshes", meshes)
    for _ in range(meshes):
        (length,) = take("<I")
        if length > 1023:
            raise ValueError("name of %d bytes" % length)
        name = data[at:at + length].decode("utf-8")
        at += length
        first, count, children, kind = take("<IIIi")
        print("mesh '%s'" % name, first, count, children, kind)
        for _block in range(2):
            _magic, _layout, size = take("<III")
            at += size
    magic, layout, size = take("<III")
    if magic != 0x53435253 or size != 12:
        raise ValueError("no source block")
    source_size, _time = take("<IQ")
    print("source", source_size)
    if at != len(data):
        raise ValueError("%d bytes after the end" % (len(data) - at))
    print("end")


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except (ValueError, OSError, UnicodeDecodeError) as error:
        print("mopp_fields:", error)
        sys.exit(1)
