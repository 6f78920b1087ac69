#!/usr/bin/python3
"""Writes the renderer's default textures and the sample sun flare's
layout texture into data/.

Run by hand after changing them, from anywhere:

    /usr/bin/python3 tools/textures/make_default_textures.py

Needs nothing beyond Python 3. The build never runs this script; its output
is committed.

  black.dds       one opaque black texel, 32-bit uncompressed (B8G8R8A8)
  black_cube.dds  the same as a cube map: one opaque black texel per face
  blank_d.dds     one opaque white texel: the ambient occlusion the
                  compose reads while ambient occlusion is off
  flare_sun.dds   the sun flare's layout: four 16 x 16 images in a row
                  (a soft glow, a ring, a disc, a four-pointed star), white
                  with the shape in alpha, 32-bit uncompressed
  dn_icon.dds     the busy indicator drawn over a held frame: a 32 x 32
                  open ring, three quarters of a circle, that turns as it
                  is drawn rotated; white with the shape in alpha
  hud_restarting_video.dds
                  the picture shown while the display is rebuilt: 64 x 64,
                  a monitor outline with two arrows chasing each other
  console.dds     the console's background: 128 x 64, dark blue-grey,
                  mostly opaque, lighter toward its lower edge
  lightning_bolt.dds
                  the sample lightning's texture: 64 x 64 in three row
                  bands (a soft glow for the background strip, four beam
                  tiles in a 2 x 2 grid, five arm strokes in a row), white
                  with the shape in alpha
  flare_glow.dds  the sample flare's sprite: 32 x 32, a soft round glow
  flare_beam.dds  the sample flare's beam: 16 x 32, soft across its width,
                  fading toward its far end (v = 1)

The renderer finds them by name ("black", "black_cube") in the texture file
index and shows them wherever a texture has no image of its own. They lie
at the top of data/ because the program folder's data/ links each top-level
entry, and the file index does not walk into linked folders.
"""

import os
import struct

DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PITCH, DDSD_PIXELFORMAT = 0x1, 0x2, 0x4, 0x8, 0x1000
DDPF_ALPHAPIXELS, DDPF_RGB = 0x1, 0x40
DDSCAPS_COMPLEX, DDSCAPS_TEXTURE = 0x8, 0x1000
DDSCAPS2_CUBEMAP, DDSCAPS2_ALL_FACES = 0x200, 0xFC00


def dds(faces, width=1, height=1, texels=bytes([0, 0, 0, 255])):
    """A DDS file of width x height texels (B, G, R, A bytes, row by row) per
    face; 6 faces make a cube map."""
    cube = faces == 6
    pixel_format = struct.pack("<8I", 32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32,
                               0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    caps = DDSCAPS_TEXTURE | (DDSCAPS_COMPLEX if cube else 0)
    caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_ALL_FACES if cube else 0
    header = struct.pack("<7I", 124, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT,
                         height, width, width * 4, 0, 1)
    header += b"\0" * 44 + pixel_format + struct.pack("<5I", caps, caps2, 0, 0, 0)
    assert len(header) == 124
    return b"DDS " + header + texels * faces


def flare_layout():
    """The four 16 x 16 flare images side by side, as B, G, R, A bytes."""
    import math

    def alpha(image, x, y):
        dx, dy = (x + 0.5 - 8) / 8, (y + 0.5 - 8) / 8
        r = math.hypot(dx, dy)
        if image == 0:    # soft glow
            a = max(0.0, 1 - r) ** 2
        elif image == 1:  # ring
            a = max(0.0, 1 - abs(r - 0.75) * 6)
        elif image == 2:  # disc with a soft edge
            a = min(1.0, max(0.0, (0.9 - r) * 5))
        else:             # four-pointed star
            a = max(0.0, 1 - r) * max(0.0, 1 - min(abs(dx), abs(dy)) * 6)
        return int(round(255 * min(1.0, a)))

    texels = bytearray()
    for y in range(16):
        for x in range(64):
            texels += bytes([255, 255, 255, alpha(x // 16, x % 16, y)])
    return bytes(texels)


def busy_icon():
    """A 32 x 32 ring missing its top-right quarter, as B, G, R, A bytes."""
    import math

    texels = bytearray()
    for y in range(32):
        for x in range(32):
            dx, dy = (x + 0.5 - 16) / 16, (16 - y - 0.5) / 16
            r = math.hypot(dx, dy)
            a = max(0.0, 1 - abs(r - 0.7) * 8)
            if dx > 0 and dy > 0:
                a = 0.0
            texels += bytes([255, 255, 255, int(round(255 * min(1.0, a)))])
    return bytes(texels)


def restarting_video():
    """A 64 x 64 opaque picture: a grey monitor frame on black with a ring
    of two arrows in its screen, as B, G, R, A bytes."""
    import math

    texels = bytearray()
    for y in range(64):
        for x in range(64):
            colour = (0, 0, 0)
            frame = 6 <= x < 58 and 8 <= y < 46 and not (10 <= x < 54 and 12 <= y < 42)
            stand = (28 <= x < 36 and 46 <= y < 52) or (20 <= x < 44 and 52 <= y < 55)
            if frame or stand:
                colour = (160, 160, 160)
            dx, dy = (x + 0.5 - 32) / 10, (y + 0.5 - 27) / 10
            r = math.hypot(dx, dy)
            angle = math.atan2(dy, dx) % math.pi
            if abs(r - 1) < 0.2 and angle < math.pi * 0.8:
                colour = (80, 200, 255)
            texels += bytes([colour[2], colour[1], colour[0], 255])
    return bytes(texels)


def console_background():
    """A 128 x 64 dark panel, lighter toward the bottom row, as B, G, R, A
    bytes; the console stretches it across the screen's width."""
    texels = bytearray()
    for y in range(64):
        shade = 18 + y * 22 // 63
        for x in range(128):
            texels += bytes([shade + 10, shade + 4, shade, 224])
    return bytes(texels)


def lightning_bolt():
    """The lightning's 64 x 64 texture as B, G, R, A bytes: rows 0-12 a
    glow across the strip, rows 13-38 four jagged beam tiles (2 x 2), rows
    39-63 five arm strokes side by side."""
    import math

    texels = bytearray()
    for y in range(64):
        for x in range(64):
            v = (y + 0.5) / 64
            a = 0.0
            if v < 0.2:
                across = abs(v / 0.2 - 0.5) * 2
                a = max(0.0, 1 - across) ** 2 * 0.6
            elif v < 0.6:
                tile_v = ((v - 0.2) / 0.2) % 1.0
                tile_u = (x % 32) / 32
                centre = 0.5 + 0.18 * math.sin(tile_u * 6.283 * (2 + (x // 32)) + (y // 26))
                a = max(0.0, 1 - abs(tile_v - centre) * 6) ** 1.5
            else:
                stroke_u = (x % 13) / 13
                stroke_v = (v - 0.6) / 0.4
                a = max(0.0, 1 - abs(stroke_u - 0.5) * 4) * max(0.0, 1 - stroke_v)
            texels += bytes([255, 255, 255, int(max(0.0, min(1.0, a)) * 255)])
    return bytes(texels)


def flare_glow():
    """A 32 x 32 soft round glow, white with the shape in alpha."""
    import math

    texels = bytearray()
    for y in range(32):
        for x in range(32):
            r = math.hypot(x + 0.5 - 16, y + 0.5 - 16) / 16
            a = max(0.0, 1 - r) ** 2
            texels += bytes([255, 255, 255, int(a * 255)])
    return bytes(texels)


def flare_beam():
    """A 16 x 32 beam: soft across u, fading along v toward its far end."""
    texels = bytearray()
    for y in range(32):
        for x in range(16):
            across = 1 - abs((x + 0.5) / 16 - 0.5) * 2
            along = 1 - (y + 0.5) / 32
            a = across * along
            texels += bytes([255, 255, 255, int(a * 255)])
    return bytes(texels)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
    os.makedirs(folder, exist_ok=True)
    for name, faces in (("black.dds", 1), ("black_cube.dds", 6)):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(dds(faces))
    with open(os.path.join(folder, "blank_d.dds"), "wb") as out:
        out.write(dds(1, texels=bytes([255, 255, 255, 255])))
    with open(os.path.join(folder, "flare_sun.dds"), "wb") as out:
        out.write(dds(1, 64, 16, flare_layout()))
    with open(os.path.join(folder, "dn_icon.dds"), "wb") as out:
        out.write(dds(1, 32, 32, busy_icon()))
    with open(os.path.join(folder, "hud_restarting_video.dds"), "wb") as out:
        out.write(dds(1, 64, 64, restarting_video()))
    with open(os.path.join(folder, "console.dds"), "wb") as out:
        out.write(dds(1, 128, 64, console_background()))
    with open(os.path.join(folder, "lightning_bolt.dds"), "wb") as out:
        out.write(dds(1, 64, 64, lightning_bolt()))
    with open(os.path.join(folder, "flare_glow.dds"), "wb") as out:
        out.write(dds(1, 32, 32, flare_glow()))
    with open(os.path.join(folder, "flare_beam.dds"), "wb") as out:
        out.write(dds(1, 16, 32, flare_beam()))


if __name__ == "__main__":
    main()
