/*
 * Reads DDS bytes into an image description and writes an image back out as a DDS file. Reading
 * checks the magic and header sizes, lets ReadFormat choose between DX10 and legacy naming, then
 * checks the dimensions and the total of all levels against the file's size before it builds a
 * subresource table over the caller's bytes. Writing fills a zeroed header and appends the rows
 * without their padding. Both sides rely on the same order of data: slice by slice, and within a
 * slice from the largest level down.
 */
#include "platform/image/DdsFile.h"

#include "platform/image/DdsFormat.h"
#include "platform/image/ImageRefusal.h"

#include <algorithm>
#include <cstring>

namespace image
{
namespace
{

// Header fields (offsets from the file's start, past the magic's 4 bytes).
constexpr uint32_t kHeaderSize = 4;
constexpr uint32_t kFlags = 8;
constexpr uint32_t kHeight = 12;
constexpr uint32_t kWidth = 16;
constexpr uint32_t kPitch = 20;
constexpr uint32_t kDepth = 24;
constexpr uint32_t kMipCount = 28;
constexpr uint32_t kPixelFormatSize = 76;
constexpr uint32_t kPixelFormatFlags = 80;
constexpr uint32_t kFourCC = 84;
constexpr uint32_t kBitCount = 88;
constexpr uint32_t kRedMask = 92;
constexpr uint32_t kGreenMask = 96;
constexpr uint32_t kBlueMask = 100;
constexpr uint32_t kAlphaMask = 104;
constexpr uint32_t kCaps = 108;
constexpr uint32_t kCaps2 = 112;
// DX10 header, right after the legacy one.
constexpr uint32_t kDxgiFormat = 128;
constexpr uint32_t kDimension = 132;
constexpr uint32_t kMiscFlag = 136;
constexpr uint32_t kArraySize = 140;

constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                   DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000,
                   DDSD_DEPTH = 0x800000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_ALL_FACES = 0xFC00, DDSCAPS2_VOLUME = 0x200000;
constexpr uint32_t kDimensionTexture2D = 3;
constexpr uint32_t kMiscTextureCube = 0x4;

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. The value
// comes out in the machine's byte order, which must be little-endian to match the file. The caller
// makes sure that offset + 4 lies within the bytes.
uint32_t ReadU32(const uint8_t* bytes, uint32_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

// Overwrites four bytes already in the vector and does not grow it, so the header must have its
// full size before the first call.
void WriteU32(std::vector<uint8_t>& out, uint32_t offset, uint32_t value)
{
    std::memcpy(out.data() + offset, &value, 4);
}

// Widened to 64 bits before the multiplication: 16384 rows of 262144 bytes are 2^32 bytes, which
// 32 bits would hold as 0.
uint64_t LevelBytes(gpu::Format format, uint32_t width, uint32_t height)
{
    return uint64_t(gpu::RowBytes(format, width)) * gpu::RowCount(format, height);
}

// The format named by the header; UNKNOWN with reason set when refused.
gpu::Format ReadFormat(const uint8_t* bytes, uint32_t size, bool& dx10, bool& cube, std::string& reason)
{
    const uint32_t pfFlags = ReadU32(bytes, kPixelFormatFlags);
    const uint32_t fourCC = ReadU32(bytes, kFourCC);
    const uint32_t caps2 = ReadU32(bytes, kCaps2);
    dx10 = (pfFlags & DDPF_FOURCC) != 0 && fourCC == MakeFourCC('D', 'X', '1', '0');
    if (dx10)
    {
        // The caller has checked the first 128 bytes only; with the DX10 header the file must hold
        // at least 148.
        if (size < kDdsHeaderBytes + kDdsDx10HeaderBytes)
        {
            reason = "shorter than the DX10 header";
            return gpu::Format::UNKNOWN;
        }
        const uint32_t number = ReadU32(bytes, kDxgiFormat);
        const gpu::Format format = FromDx10Number(number);
        if (format == gpu::Format::UNKNOWN)
            reason = "DX10 format " + std::to_string(number) + " is not one this program uses";
        else if (ReadU32(bytes, kDimension) != kDimensionTexture2D)
            reason = "only 2D images and cubes are read";
        else if (ReadU32(bytes, kArraySize) != 1)
            reason = "texture arrays are not read";
        else
        {
            cube = (ReadU32(bytes, kMiscFlag) & kMiscTextureCube) != 0;
            return format;
        }
        return gpu::Format::UNKNOWN;
    }
    // Only legacy headers get here. A DX10 file has returned above with the cube mark from its own
    // flag, so caps2 has no say in it.
    if ((caps2 & DDSCAPS2_VOLUME) != 0)
    {
        reason = "volume textures are not read";
        return gpu::Format::UNKNOWN;
    }
    if ((caps2 & DDSCAPS2_CUBEMAP) != 0)
    {
        // The mask has one bit for each of the six faces, so the masked value must equal all of
        // it: 0x7C00 has five and is refused.
        if ((caps2 & DDSCAPS2_ALL_FACES) != DDSCAPS2_ALL_FACES)
        {
            reason = "a cube without all six faces";
            return gpu::Format::UNKNOWN;
        }
        cube = true;
    }
    gpu::Format format = gpu::Format::UNKNOWN;
    if ((pfFlags & DDPF_FOURCC) != 0)
    {
        format = FromLegacy(fourCC, 0, 0, 0, 0);
        if (format == gpu::Format::UNKNOWN)
        {
            char text[5] = {};
            // The first character is in the lowest byte, so shifts of 0, 8, 16 and 24 give reading
            // order. Bytes outside printable ASCII become '?', and the fifth element stays 0 to
            // end the string.
            for (int i = 0; i < 4; ++i)
            {
                const char c = char((fourCC >> (8 * i)) & 0xFF);
                text[i] = c >= 0x20 && c < 0x7F ? c : '?';
            }
            reason = std::string("FourCC \"") + text + "\" is not one this program reads";
        }
        return format;
    }
    if ((pfFlags & DDPF_RGB) != 0 && ReadU32(bytes, kBitCount) == 32)
    {
        // The alpha mask counts only when the flags announce alpha. Passing 0 otherwise is what
        // tells B8G8R8X8 from B8G8R8A8, whose colour masks are the same.
        const uint32_t alpha = (pfFlags & DDPF_ALPHAPIXELS) != 0 ? ReadU32(bytes, kAlphaMask) : 0;
        format = FromLegacy(0, ReadU32(bytes, kRedMask), ReadU32(bytes, kGreenMask), ReadU32(bytes, kBlueMask), alpha);
    }
    if (format == gpu::Format::UNKNOWN)
        reason = "a legacy pixel format this program does not read";
    return format;
}

} // namespace

bool IsDdsFile(const uint8_t* bytes, uint32_t size)
{
    return size >= 4 && ReadU32(bytes, 0) == kDdsMagic;
}

bool ReadDds(const uint8_t* bytes, uint32_t size, uint32_t skipMips, const SImageLimits& limits, SImage& image,
             std::string& reason)
{
    image.Clear();
    if (!IsDdsFile(bytes, size))
        return Refuse(image, reason, "not a DDS file");
    // Past this check the legacy fields can be read without another one; the last of them ends at
    // byte 116.
    if (size < kDdsHeaderBytes)
        return Refuse(image, reason, "shorter than the DDS header");
    if (ReadU32(bytes, kHeaderSize) != 124 || ReadU32(bytes, kPixelFormatSize) != 32)
        return Refuse(image, reason, "header sizes are not 124 and 32");

    bool dx10 = false;
    bool cube = false;
    const gpu::Format format = ReadFormat(bytes, size, dx10, cube, reason);
    if (format == gpu::Format::UNKNOWN)
        return Refuse(image, reason, reason);

    const uint32_t width = ReadU32(bytes, kWidth);
    const uint32_t height = ReadU32(bytes, kHeight);
    const uint32_t depth = ReadU32(bytes, kDepth);
    const uint32_t mipCount = std::max(1u, ReadU32(bytes, kMipCount));
    if (width == 0 || height == 0)
        return Refuse(image, reason, "zero width or height");
    if (width > limits.maxDimension || height > limits.maxDimension)
        return Refuse(image, reason,
                      std::to_string(width) + " x " + std::to_string(height) + " is larger than " +
                          std::to_string(limits.maxDimension));
    if ((ReadU32(bytes, kFlags) & DDSD_DEPTH) != 0 && depth > 1)
        return Refuse(image, reason, "volume textures are not read");
    if (cube && width != height)
        return Refuse(image, reason, "cube faces are not square");
    // Refused before the loops below run, so a huge count in the file cannot drive them.
    if (mipCount > gpu::FullMipCount(width, height))
        return Refuse(image, reason, std::to_string(mipCount) + " mip levels for " + std::to_string(width) + " x " +
                                         std::to_string(height));

    const uint32_t arraySize = cube ? 6 : 1;
    const uint32_t dataOffset = kDdsHeaderBytes + (dx10 ? kDdsDx10HeaderBytes : 0);
    // An 8 x 8 BC1 image with 4 levels needs 32 + 8 + 8 + 8 = 56 bytes a slice, because levels
    // under 4 x 4 still take a whole block; as a cube it needs 336.
    uint64_t sliceBytes = 0;
    for (uint32_t mip = 0; mip < mipCount; ++mip)
        sliceBytes += LevelBytes(format, gpu::MipSize(width, mip), gpu::MipSize(height, mip));
    const uint64_t needed = sliceBytes * arraySize;
    // size is at least dataOffset here, by the checks above and in ReadFormat, so the subtraction
    // cannot wrap. Passing also means that needed fits in 32 bits, which the casts below count on.
    // Extra bytes after the chain are accepted.
    if (needed > uint64_t(size) - dataOffset)
        return Refuse(image, reason, "its mip chain needs " + std::to_string(needed) + " bytes, the file holds " +
                                         std::to_string(size - dataOffset));

    // The smallest level is kept whatever is asked: with 5 levels, a skipMips of 9 becomes 4.
    uint32_t skip = std::min(skipMips, mipCount - 1);
    // Steps back towards larger levels until both sides are multiples of 4. For 512 x 512 with 10
    // levels, a skip of 9 (1 x 1) goes to 8 (2 x 2) and stops at 7 (4 x 4).
    if (gpu::IsBlockFormat(format))
    {
        // The first level of a block-compressed texture is whole blocks.
        while (skip > 0 && (gpu::MipSize(width, skip) % 4 != 0 || gpu::MipSize(height, skip) % 4 != 0))
            --skip;
        // Still true only when skip has come down to 0, so the full-size level itself does not
        // fit: 6 x 6 is refused even when no skip was asked for.
        if (gpu::MipSize(width, skip) % 4 != 0 || gpu::MipSize(height, skip) % 4 != 0)
            return Refuse(image, reason, "block-compressed sizes are not multiples of 4");
    }

    image.format = format;
    image.width = gpu::MipSize(width, skip);
    image.height = gpu::MipSize(height, skip);
    image.mipCount = mipCount - skip;
    image.arraySize = arraySize;
    image.cube = cube;
    image.subresources.reserve(size_t(arraySize) * image.mipCount);
    // Counted from the first byte after the headers, the base given to SetExternal. Skipped levels
    // still advance it, so the kept ones point to their place in the full chain.
    uint64_t offset = 0;
    for (uint32_t slice = 0; slice < arraySize; ++slice)
        for (uint32_t mip = 0; mip < mipCount; ++mip)
        {
            const uint32_t w = gpu::MipSize(width, mip);
            const uint32_t h = gpu::MipSize(height, mip);
            const uint64_t levelBytes = LevelBytes(format, w, h);
            if (mip >= skip)
            {
                SSubresource sub;
                sub.offset = uint32_t(offset);
                sub.width = w;
                sub.height = h;
                sub.rowPitch = gpu::RowBytes(format, w);
                sub.size = uint32_t(levelBytes);
                image.subresources.push_back(sub);
            }
            offset += levelBytes;
        }
    image.SetExternal(bytes + dataOffset, uint32_t(needed));
    return true;
}

std::vector<uint8_t> WriteDds(const SImage& image, bool forceDx10)
{
    // The slice count comes from cube, not from image.arraySize, and the table must hold exactly
    // that many chains.
    const uint32_t arraySize = image.cube ? 6 : 1;
    const uint32_t number = GetDx10Number(image.format);
    if (number == 0 || image.width == 0 || image.height == 0 || image.mipCount == 0 ||
        image.subresources.size() != size_t(arraySize) * image.mipCount)
        return {};
    // A null pointer means the DX10 header from here on, both for the header's size and for the
    // fields written.
    const SLegacyPixelFormat* legacy = forceDx10 ? nullptr : FindLegacyFormat(image.format);
    const uint32_t headerBytes = kDdsHeaderBytes + (legacy != nullptr ? 0 : kDdsDx10HeaderBytes);
    // Counts packed rows, as they are written below, not the source's pitch. The limit matches the
    // 32-bit size that ReadDds takes.
    uint64_t total = headerBytes;
    for (const SSubresource& sub : image.subresources)
        total += LevelBytes(image.format, sub.width, sub.height);
    if (total > UINT32_MAX)
        return {};

    // Zeros stand for the fields not written, such as the depth. The pixel data is only reserved,
    // not sized, so that the inserts below append right behind the header.
    std::vector<uint8_t> out(headerBytes, 0);
    out.reserve(size_t(total));
    WriteU32(out, 0, kDdsMagic);
    WriteU32(out, kHeaderSize, 124);
    const bool block = gpu::IsBlockFormat(image.format);
    uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | (block ? DDSD_LINEARSIZE : DDSD_PITCH);
    if (image.mipCount > 1)
        flags |= DDSD_MIPMAPCOUNT;
    WriteU32(out, kFlags, flags);
    WriteU32(out, kHeight, image.height);
    WriteU32(out, kWidth, image.width);
    // Holds the whole first level for block formats, one row for others, as the flag set above
    // says: 256 x 256 gives 32768 in BC1 and 1024 in R8G8B8A8.
    WriteU32(out, kPitch, block ? uint32_t(LevelBytes(image.format, image.width, image.height))
                                : gpu::RowBytes(image.format, image.width));
    WriteU32(out, kMipCount, image.mipCount);
    WriteU32(out, kPixelFormatSize, 32);
    if (legacy != nullptr && legacy->fourCC != 0)
    {
        WriteU32(out, kPixelFormatFlags, DDPF_FOURCC);
        WriteU32(out, kFourCC, legacy->fourCC);
    }
    else if (legacy != nullptr)
    {
        WriteU32(out, kPixelFormatFlags, DDPF_RGB | (legacy->alphaMask != 0 ? DDPF_ALPHAPIXELS : 0));
        WriteU32(out, kBitCount, 32);
        WriteU32(out, kRedMask, legacy->redMask);
        WriteU32(out, kGreenMask, legacy->greenMask);
        WriteU32(out, kBlueMask, legacy->blueMask);
        WriteU32(out, kAlphaMask, legacy->alphaMask);
    }
    else
    {
        WriteU32(out, kPixelFormatFlags, DDPF_FOURCC);
        WriteU32(out, kFourCC, MakeFourCC('D', 'X', '1', '0'));
        WriteU32(out, kDxgiFormat, number);
        WriteU32(out, kDimension, kDimensionTexture2D);
        WriteU32(out, kMiscFlag, image.cube ? kMiscTextureCube : 0);
        // Stays 1 for a cube too: the cube flag implies the six faces, and ReadFormat refuses
        // other counts.
        WriteU32(out, kArraySize, 1);
    }
    uint32_t caps = DDSCAPS_TEXTURE;
    if (image.mipCount > 1 || image.cube)
        caps |= DDSCAPS_COMPLEX;
    if (image.mipCount > 1)
        caps |= DDSCAPS_MIPMAP;
    WriteU32(out, kCaps, caps);
    WriteU32(out, kCaps2, image.cube ? DDSCAPS2_CUBEMAP | DDSCAPS2_ALL_FACES : 0);

    const uint8_t* data = image.Data();
    for (size_t i = 0; i < image.subresources.size(); ++i)
    {
        const SSubresource& sub = image.subresources[i];
        // The table runs slice by slice, so the remainder is the level: with 4 levels, entry 6 is
        // level 2 of slice 1.
        const uint32_t mip = uint32_t(i % image.mipCount);
        if (sub.width != gpu::MipSize(image.width, mip) || sub.height != gpu::MipSize(image.height, mip))
            return {};
        const uint32_t rowBytes = gpu::RowBytes(image.format, sub.width);
        const uint32_t rows = gpu::RowCount(image.format, sub.height);
        // The last row needs only its rowBytes, not a full pitch: 4 rows of 200 bytes at a pitch
        // of 256 end 968 bytes after the offset, not 1024.
        if (sub.rowPitch < rowBytes ||
            uint64_t(sub.offset) + uint64_t(sub.rowPitch) * (rows - 1) + rowBytes > image.DataBytes())
            return {};
        for (uint32_t row = 0; row < rows; ++row)
        {
            const uint8_t* from = data + sub.offset + size_t(row) * sub.rowPitch;
            out.insert(out.end(), from, from + rowBytes);
        }
    }
    return out;
}

} // namespace image
