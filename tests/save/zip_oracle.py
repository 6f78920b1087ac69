#!/usr/bin/env python3
"""A ZIP reader and writer we did not write, for the save system's tests.

check FILE TIME NAME...
                    checks a container of ours: the entries are NAME... in
                    that order, each deflated (method 8) with flags 0, the
                    DOS time and date TIME (Y-M-D-h-m-s, local time; "file":
                    within 4 seconds of the file's modification time), no
                    extra field or comment, and every CRC and size holds
                    (testzip). Exit 1 with the reasons otherwise.
make FOLDER         writes four containers into FOLDER (stored, deflated,
                    with an archive comment, with data descriptors), each
                    holding the entries "one", "two" and "three", and beside
                    them NAME.expected with each entry's bytes.
"""
import io
import os
import sys
import time
import zipfile


def check(path, when, names):
    if when == "file":
        written = os.path.getmtime(path)
        expected = None
    else:
        expected = tuple(int(part) for part in when.split('-'))
    problems = []
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        found = [info.filename for info in infos]
        if found != names:
            problems.append(f"entries {found}, expected {names}")
        for info in infos:
            if info.compress_type != zipfile.ZIP_DEFLATED:
                problems.append(f"{info.filename}: method {info.compress_type}")
            if info.flag_bits != 0:
                problems.append(f"{info.filename}: flags {info.flag_bits:#x}")
            if expected is None:
                stamp = time.mktime(info.date_time + (0, 0, -1))
                if abs(stamp - written) > 4:
                    problems.append(f"{info.filename}: time {info.date_time}, the file's is "
                                    f"{time.localtime(written)[:6]}")
            elif info.date_time != expected:
                problems.append(f"{info.filename}: time {info.date_time}")
            if info.extra or info.comment:
                problems.append(f"{info.filename}: extra field or comment")
            if len(archive.read(info)) != info.file_size:
                problems.append(f"{info.filename}: size")
        bad = archive.testzip()
        if bad is not None:
            problems.append(f"testzip: {bad} is damaged")
        if archive.comment:
            problems.append("archive comment")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


class Unseekable(io.RawIOBase):
    """A write-only stream: zipfile then writes data descriptors."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += b
        return len(b)


def contents():
    return {
        "one": b"one" * 1000 + b"1",
        "two": bytes(range(256)) * 40 + b"2",
        "three": b"",
    }


def fill(archive, method):
    for name, data in contents().items():
        archive.writestr(zipfile.ZipInfo(name, (2020, 5, 17, 12, 30, 0)), data, compress_type=method)


def make(folder):
    with zipfile.ZipFile(f"{folder}/stored.zip", "w") as archive:
        fill(archive, zipfile.ZIP_STORED)
    with zipfile.ZipFile(f"{folder}/deflated.zip", "w") as archive:
        fill(archive, zipfile.ZIP_DEFLATED)
    with zipfile.ZipFile(f"{folder}/comment.zip", "w") as archive:
        fill(archive, zipfile.ZIP_DEFLATED)
        archive.comment = b"a comment at the end of the container"
    stream = Unseekable()
    with zipfile.ZipFile(stream, "w") as archive:
        fill(archive, zipfile.ZIP_DEFLATED)
    with open(f"{folder}/descriptors.zip", "wb") as out:
        out.write(stream.data)
    with zipfile.ZipFile(f"{folder}/descriptors.zip") as archive:
        if not all(info.flag_bits & 0x08 for info in archive.infolist()):
            print("descriptors.zip has no data descriptors")
            return 1
    for name, data in contents().items():
        with open(f"{folder}/{name}.expected", "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2], sys.argv[3], sys.argv[4:]))
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        sys.exit(make(sys.argv[2]))
    print(__doc__)
    sys.exit(2)
