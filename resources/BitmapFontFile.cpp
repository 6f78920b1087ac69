/*
 * Parses a whole font file already in memory into an SBitmapFontFile in one pass.
 * ReadBitmapFontFile checks the magic, then cuts the bytes into blocks and hands each known one to
 * its helper as a separate bounded reader. The first helper to refuse its block empties the result
 * again, so callers see a full parse or nothing. Blocks may come in any order; a repeated block
 * replaces what the earlier one of its type stored.
 */
#include "resources/BitmapFontFile.h"

#include "resources/ByteSpanReader.h"

#include <string>

namespace
{
enum EBlockType : uint8_t
{
    BLOCK_INFO = 1,
    BLOCK_COMMON = 2,
    BLOCK_PAGES = 3,
    BLOCK_CHARS = 4,
    BLOCK_KERNING = 5,
};

constexpr uint32_t kInfoFixedSize = 14;
constexpr uint32_t kCommonSize = 15;
constexpr uint32_t kCharSize = 20;
// Bytes in the file, not the size of the struct, which may be padded: 4 + 4 + 2 = 10. Reading
// field by field keeps the two apart.
constexpr uint32_t kKerningSize = 10;

// The helpers take the reader by value and so advance a copy; bytes left unread, such as those
// after the font name, are ignored.
bool ReadInfo(CByteSpanReader block, SBitmapFontFile& out)
{
    if (block.Remaining() < kInfoFixedSize)
        return false;
    block.Read(out.infoFixed, kInfoFixedSize);
    const char* name = reinterpret_cast<const char*>(block.Current());
    size_t length = 0;
    // The name may end at the block's end instead of at a zero byte, and the bound keeps the scan
    // inside.
    while (length < block.Remaining() && name[length] != 0)
        ++length;
    out.fontName = String(name, static_cast<int32_t>(length));
    return true;
}

bool ReadCommon(CByteSpanReader block, SBitmapFontFile& out)
{
    if (block.Remaining() < kCommonSize)
        return false;
    block.ReadValue(out.lineHeight);
    block.ReadValue(out.base);
    block.ReadValue(out.scaleW);
    block.ReadValue(out.scaleH);
    block.ReadValue(out.pageCount);
    block.ReadValue(out.commonFlags);
    block.Read(out.channels, 4);
    return true;
}

bool ReadPages(CByteSpanReader block, SBitmapFontFile& out)
{
    out.pageNames.clear();
    while (!block.AtEnd())
    {
        const char* name = reinterpret_cast<const char*>(block.Current());
        size_t length = 0;
        while (length < block.Remaining() && name[length] != 0)
            ++length;
        // Checked before the append, so 256 names pass and a 257th fails.
        if (out.pageNames.size() == SBitmapFontFile::kMaxPages)
            return false;
        out.pageNames.push_back(String(name, static_cast<int32_t>(length)));
        // Steps over the terminator when there is one. At least one byte goes each turn, so the
        // loop ends; two zero bytes in a row yield an empty name.
        block.Skip(length < block.Remaining() ? length + 1 : length);
    }
    return true;
}

bool ReadChars(CByteSpanReader block, SBitmapFontFile& out)
{
    if (block.Remaining() % kCharSize != 0)
        return false;
    // The size is a whole number of records here, so none of the reads below can run short: 60
    // bytes give 3 characters.
    out.chars.resize(block.Remaining() / kCharSize);
    for (SBitmapFontChar& c : out.chars)
    {
        block.ReadValue(c.id);
        block.ReadValue(c.x);
        block.ReadValue(c.y);
        block.ReadValue(c.width);
        block.ReadValue(c.height);
        block.ReadValue(c.xoffset);
        block.ReadValue(c.yoffset);
        block.ReadValue(c.xadvance);
        block.ReadValue(c.page);
        block.ReadValue(c.channel);
    }
    return true;
}

bool ReadKerning(CByteSpanReader block, SBitmapFontFile& out)
{
    if (block.Remaining() % kKerningSize != 0)
        return false;
    out.kerning.resize(block.Remaining() / kKerningSize);
    for (SBitmapFontKerning& k : out.kerning)
    {
        block.ReadValue(k.first);
        block.ReadValue(k.second);
        block.ReadValue(k.amount);
    }
    return true;
}
}

bool ReadBitmapFontFile(const uint8_t* data, size_t size, SBitmapFontFile& out, std::string* why)
{
    out = SBitmapFontFile{};
    auto fail = [&](std::string reason) {
        out = SBitmapFontFile{};
        if (why != nullptr)
            *why = std::move(reason);
        return false;
    };
    CByteSpanReader reader(data, size);
    uint8_t magic[4];
    if (size == 0)
        return fail("the file is empty");
    if (!reader.Read(magic, 4) || magic[0] != 'B' || magic[1] != 'M' || magic[2] != 'F' || magic[3] != 3)
        return fail("no bitmap font of version 3 (it does not start with \"BMF\" 3)");
    while (!reader.AtEnd())
    {
        const size_t at = size - reader.Remaining();
        uint8_t type = 0;
        uint32_t blockSize = 0;
        // The size is compared after the 5 header bytes are consumed, so Remaining counts only
        // what can belong to the block.
        if (!reader.ReadValue(type) || !reader.ReadValue(blockSize) || blockSize > reader.Remaining())
            return fail("the block at byte " + std::to_string(at) + " runs past the end of the file (" +
                        std::to_string(size) + " bytes)");
        CByteSpanReader block(reader.Current(), blockSize);
        // Moves past the whole block however much the helper reads, which is also how unknown
        // types are skipped.
        reader.Skip(blockSize);
        bool ok = true;
        switch (type)
        {
        case BLOCK_INFO: ok = ReadInfo(block, out); break;
        case BLOCK_COMMON: ok = ReadCommon(block, out); break;
        case BLOCK_PAGES: ok = ReadPages(block, out); break;
        case BLOCK_CHARS: ok = ReadChars(block, out); break;
        case BLOCK_KERNING: ok = ReadKerning(block, out); break;
        default: break;
        }
        if (!ok)
            return fail("block " + std::to_string(type) + " at byte " + std::to_string(at) + " is damaged (" +
                        std::to_string(blockSize) + " bytes)");
    }
    return true;
}
