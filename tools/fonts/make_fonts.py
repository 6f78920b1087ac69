#!/usr/bin/python3
"""Renders the program's bitmap fonts from Debian's free DejaVu fonts.

Run by hand after changing the font list below, from anywhere:

    /usr/bin/python3 tools/fonts/make_fonts.py

Needs the Debian packages python3-pil (the imaging library, for the system's
Python 3) and fonts-dejavu-core (the source fonts); `scripts/setup fonts`
installs them. The build never runs this
script; its output is committed.

For every font it writes into data/fonts_unicode/:
  <name>.fnt      a bitmap font in the binary BMFont layout, version 3
                  (blocks: info, common, pages, chars, kerning pairs)
  <name>_0.png    its one page: white glyphs, coverage in the alpha channel;
                  a PNG text chunk names this tool and the source font
The program looks fonts up by file name; "generic" is the default font and
"tobrin_<size>" are the sized fonts of the UI font family (UI_SIZES).

The glyph set is printable Latin-1 (U+0020..U+007E, U+00A0..U+00FF) and
U+25AF, the box drawn for characters a font lacks. Kerning pairs come from the
source font's kerning, for printable ASCII pairs.
"""

import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont, PngImagePlugin

SOURCE_FOLDER = "/usr/share/fonts/truetype/dejavu"
# (file name, source font, pixel size)
# The UI family's sizes are those the menu skin asks for at window heights of
# 180, 720 and 1080 lines (ui_font_size_min 15 to ui_font_size_max 59): the
# sizes its font search measures on the way, the sizes it picks and the
# sizes it starts from. A size left out draws with the default font.
UI_SIZES = list(range(15, 26)) + [27, 28, 30, 32, 34, 36]
FONTS = [("generic", "DejaVuSans.ttf", 16)] + [
    ("tobrin_%d" % size, "DejaVuSansCondensed.ttf", size) for size in UI_SIZES]
CODES = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) + [0x25AF]
PADDING = 1
TOOL = "tools/fonts/make_fonts.py"


def render_glyphs(font):
    glyphs = []
    for code in CODES:
        ch = chr(code)
        left, top, right, bottom = font.getbbox(ch, anchor="la")
        width, height = max(0, right - left), max(0, bottom - top)
        image = None
        if width and height:
            image = Image.new("L", (width, height), 0)
            ImageDraw.Draw(image).text((-left, -top), ch, font=font, fill=255, anchor="la")
        glyphs.append({
            "code": code, "image": image, "width": width, "height": height,
            "xoffset": left, "yoffset": top, "xadvance": int(round(font.getlength(ch))),
        })
    return glyphs


def pack(glyphs):
    """Shelf-packs the glyphs into the smallest square-ish power-of-two page."""
    for size in [(128, 128), (256, 128), (256, 256), (512, 256), (512, 512), (1024, 512), (1024, 1024)]:
        x = y = shelf = 0
        placed = True
        for g in sorted(glyphs, key=lambda g: -g["height"]):
            w, h = g["width"] + 2 * PADDING, g["height"] + 2 * PADDING
            if x + w > size[0]:
                x, y, shelf = 0, y + shelf, 0
            if y + h > size[1]:
                placed = False
                break
            g["x"], g["y"] = x + PADDING, y + PADDING
            x += w
            shelf = max(shelf, h)
        if placed:
            return size
    sys.exit("make_fonts: glyphs do not fit one page")


def kerning_pairs(font):
    ascii_codes = range(0x21, 0x7F)
    lengths = {c: font.getlength(chr(c)) for c in ascii_codes}
    pairs = []
    for first in ascii_codes:
        for second in ascii_codes:
            amount = int(round(font.getlength(chr(first) + chr(second)) - lengths[first] - lengths[second]))
            if amount:
                pairs.append((first, second, amount))
    return pairs


def block(kind, body):
    return struct.pack("<BI", kind, len(body)) + body


def write_font(folder, name, source, size):
    font = ImageFont.truetype(os.path.join(SOURCE_FOLDER, source), size)
    glyphs = render_glyphs(font)
    page_w, page_h = pack(glyphs)
    page = Image.new("RGBA", (page_w, page_h), (255, 255, 255, 0))
    for g in glyphs:
        if g["image"] is not None:
            page.paste(Image.new("RGBA", g["image"].size, (255, 255, 255, 255)), (g["x"], g["y"]), g["image"])
    page_name = "%s_0.png" % name
    note = PngImagePlugin.PngInfo()
    note.add_text("Software", TOOL)
    note.add_text("Comment", "Page 0 of font %s, rendered by %s from %s at %d px" % (name, TOOL, source, size))
    page.save(os.path.join(folder, page_name), optimize=True, pnginfo=note)

    ascent, descent = font.getmetrics()
    face = " ".join(font.getname()).encode("latin-1")
    # size, flags (smooth, unicode), charset, stretch, antialiasing, padding x4, spacing x2, outline
    info = struct.pack("<hBBHB4B2BB", size, 0x03, 0, 100, 1, 0, 0, 0, 0, 1, 1, 0) + face + b"\0"
    # line height, base, page size, page count, flags, channels: glyph in alpha, colour one
    common = struct.pack("<HHHHHB4B", ascent + descent, ascent, page_w, page_h, 1, 0, 0, 4, 4, 4)
    pages = page_name.encode("ascii") + b"\0"
    chars = b"".join(
        struct.pack("<IHHHHhhhBB", g["code"], g.get("x", 0) if g["image"] else 0, g.get("y", 0) if g["image"] else 0,
                    g["width"], g["height"], g["xoffset"], g["yoffset"], g["xadvance"], 0, 15)
        for g in glyphs)
    kerning = b"".join(struct.pack("<IIh", *pair) for pair in kerning_pairs(font))
    data = b"BMF\x03" + block(1, info) + block(2, common) + block(3, pages) + block(4, chars)
    if kerning:
        data += block(5, kerning)
    with open(os.path.join(folder, name + ".fnt"), "wb") as out:
        out.write(data)
    print("%s: %d glyphs, %d kerning pairs, page %dx%d" % (name, len(glyphs), len(kerning) // 10, page_w, page_h))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    folder = os.path.join(root, "data", "fonts_unicode")
    os.makedirs(folder, exist_ok=True)
    for name, source, size in FONTS:
        write_font(folder, name, source, size)


if __name__ == "__main__":
    main()
