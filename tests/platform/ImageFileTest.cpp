// The texture-image layer: DDS files of every format the engine uses, with
// cubes, mip chains and skipped top levels; damaged headers refused whole
// (every prefix of a valid file too); the codecs and their order of
// attempts; the writers read back.
#include "platform/image/DdsFile.h"
#include "platform/image/DdsFormat.h"
#include "platform/image/ImageFile.h"
#include "platform/image/StbCodecs.h"
#include "ImageBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
// The files compiled after this one in the same unit must not get the
// writer's code a second time.
#undef STB_IMAGE_WRITE_IMPLEMENTATION
#undef STB_IMAGE_WRITE_STATIC
#undef STBI_WRITE_NO_STDIO

using image::SImage;

namespace
{

// An image with a full or given mip chain whose bytes count up, so that a
// misplaced level shows.
SImage MakeImage(gpu::Format format, uint32_t width, uint32_t height, uint32_t mips, bool cube,
                 std::vector<uint8_t>& storage)
{
    // Subresources are listed slice by slice, and within a slice from the largest level down,
    // packed without gaps. The index of a level is therefore slice * mips + mip, which the level
    // comparisons below rely on.
    SImage made;
    made.format = format;
    made.width = width;
    made.height = height;
    made.mipCount = mips;
    made.cube = cube;
    made.arraySize = cube ? 6 : 1;
    uint32_t offset = 0;
    for (uint32_t slice = 0; slice < made.arraySize; ++slice)
        for (uint32_t mip = 0; mip < mips; ++mip)
        {
            image::SSubresource sub;
            sub.offset = offset;
            sub.width = gpu::MipSize(width, mip);
            sub.height = gpu::MipSize(height, mip);
            sub.rowPitch = gpu::RowBytes(format, sub.width);
            sub.size = sub.rowPitch * gpu::RowCount(format, sub.height);
            made.subresources.push_back(sub);
            offset += sub.size;
        }
    // The storage belongs to the caller and must outlive the image that points into it. It gets
    // its final size before its address is handed over, because a later resize could move the
    // bytes.
    storage.resize(offset);
    // The factor 31 alone would repeat every 256 bytes, so two levels 256 bytes apart would look
    // alike. Adding i / 251 shifts the pattern by one or two over that distance.
    for (uint32_t i = 0; i < offset; ++i)
        storage[i] = uint8_t(i * 31 + i / 251);
    made.SetExternal(storage.data(), offset);
    return made;
}

uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    // Copying avoids an unaligned read through a pointer. The offset is not checked, so the caller
    // must know that four bytes follow it.
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// With the default limits the reader refuses sides above 16384, as the tests below show. A test
// passes its own limits to lower that bound.
bool Read(const std::vector<uint8_t>& bytes, uint32_t skip, SImage& read, std::string& reason,
          image::SImageLimits limits = {})
{
    return image::ReadDds(bytes.data(), uint32_t(bytes.size()), skip, limits, read, reason);
}

// The stb writers may deliver a file in several pieces, so each call appends to the vector given
// as context. That vector has to start empty to hold exactly one file.
void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Colour bytes are the byte index times 13, wrapped to eight bits: the second texel is 52, 65, 78,
// 255. Alpha stays opaque, so a format that stores none loses nothing by dropping it.
std::vector<uint8_t> Rgba(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i % 4 == 3 ? 255 : i * 13);
    return pixels;
}

std::vector<uint8_t> Tga(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out;
    const std::vector<uint8_t> pixels = Rgba(width, height);
    stbi_write_tga_to_func(&AppendBytes, &out, int(width), int(height), 4, pixels.data());
    return out;
}

// This goes through the engine's own encoder with a tight pitch, unlike the stb-written pictures,
// so the tests that decode its result exercise writer and reader together.
std::vector<uint8_t> Png(uint32_t width, uint32_t height)
{
    const std::vector<uint8_t> pixels = Rgba(width, height);
    return image::EncodePng(width, height, pixels.data(), width * 4);
}

} // namespace

class DdsFormats : public ::testing::TestWithParam<gpu::Format>
{
};

// Every format of the list, through the DX10 header and (where one exists)
// the legacy header: 8 x 8 with its four levels.
TEST_P(DdsFormats, WriteAndReadBackEveryLevel)
{
    const gpu::Format format = GetParam();
    for (bool dx10 : {true, false})
    {
        // Some formats can be expressed only through the DX10 header. For those the second pass
        // has nothing to write and is skipped, which does not count as a failure.
        if (!dx10 && image::FindLegacyFormat(format) == nullptr)
            continue;
        std::vector<uint8_t> storage;
        const SImage written = MakeImage(format, 8, 8, 4, false, storage);
        const std::vector<uint8_t> file = image::WriteDds(written, dx10);
        ASSERT_FALSE(file.empty());
        // The header form: FourCC "DX10" and the number, or the legacy one.
        EXPECT_EQ(U32(file, 84) == image::MakeFourCC('D', 'X', '1', '0'), dx10);
        if (dx10)
        {
            // The magic takes 4 bytes and the main header 124, so the DX10 block starts at byte
            // 128 with the format number. A legacy file has texel data there, hence the condition.
            EXPECT_EQ(U32(file, 128), image::GetDx10Number(format));
        }
        SImage read;
        std::string reason;
        ASSERT_TRUE(Read(file, 0, read, reason)) << reason;
        EXPECT_EQ(read.format, format);
        EXPECT_EQ(read.width, 8u);
        EXPECT_EQ(read.mipCount, 4u);
        // This has to stop the test on failure, as does the read above it, because the comparison
        // below takes its length from the source storage.
        ASSERT_EQ(read.subresources.size(), 4u);
        EXPECT_EQ(read.ByteSize(), storage.size());
        // One comparison covers the four levels, since the image read back is expected to be
        // packed in the same order and without gaps, like the source.
        EXPECT_EQ(0, std::memcmp(read.Data(), storage.data(), storage.size()));
    }
}

// The list macro is expanded with a helper that keeps the name and drops the number. A format
// added to that list is thus tested without any change here.
constexpr gpu::Format kDdsFormats[] = {
#define DDS_FORMAT_PARAM(name, number) gpu::Format::name,
    DDS_DX10_FORMATS(DDS_FORMAT_PARAM)
#undef DDS_FORMAT_PARAM
};
INSTANTIATE_TEST_SUITE_P(AllEngineFormats, DdsFormats, ::testing::ValuesIn(kDdsFormats));

TEST(DdsFile, TheLegacyHeadersTheProgramsOwnDefaultsUse)
{
    // The shape of data/black.dds: RGB with alpha, BGRA masks, one texel.
    std::vector<uint8_t> file(132, 0);
    // The 132 bytes are the magic, the 124-byte header and one four-byte texel. Fields not set
    // here stay zero.
    Put32(file, 0, image::kDdsMagic);
    Put32(file, 4, 124);
    Put32(file, 8, 0x100F);
    Put32(file, 12, 1);
    Put32(file, 16, 1);
    Put32(file, 76, 32);
    Put32(file, 80, 0x41);
    Put32(file, 88, 32);
    Put32(file, 92, 0x00FF0000);
    Put32(file, 96, 0x0000FF00);
    Put32(file, 100, 0x000000FF);
    Put32(file, 104, 0xFF000000);
    Put32(file, 128, 0xFF000000);
    // Green is missing from the table because its mask is the same in both channel orders. UNKNOWN
    // as the expected format means that the file must be refused: in the last case alpha and blue
    // share one mask.
    struct
    {
        uint32_t flags;
        uint32_t red, blue, alpha;
        gpu::Format expected;
    } cases[] = {
        {0x41, 0x00FF0000, 0x000000FF, 0xFF000000, gpu::Format::B8G8R8A8_UNORM},
        {0x40, 0x00FF0000, 0x000000FF, 0xFF000000, gpu::Format::B8G8R8X8_UNORM},   // no alpha flag: X
        {0x41, 0x000000FF, 0x00FF0000, 0xFF000000, gpu::Format::R8G8B8A8_UNORM},
        {0x41, 0x000000FF, 0x00FF0000, 0x00FF0000, gpu::Format::UNKNOWN},
    };
    for (const auto& c : cases)
    {
        // The same buffer serves each case, so the four fields that vary are rewritten every time
        // and nothing carries over from the case before.
        Put32(file, 80, c.flags);
        Put32(file, 92, c.red);
        Put32(file, 100, c.blue);
        Put32(file, 104, c.alpha);
        SImage read;
        std::string reason;
        EXPECT_EQ(Read(file, 0, read, reason), c.expected != gpu::Format::UNKNOWN) << reason;
        EXPECT_EQ(read.format, c.expected);
    }
}

TEST(DdsFile, CubesAndChainsWithSkippedTopLevels)
{
    // The second group of sizes is what must remain after skipping. For example, 256 x 128 with
    // nine levels and two skipped leaves 64 x 32 with seven.
    struct
    {
        gpu::Format format;
        uint32_t width, height, mips;
        bool cube;
        uint32_t skip;
        uint32_t width2, height2, mips2;
    } cases[] = {
        {gpu::Format::BC1_UNORM, 256, 128, 9, false, 2, 64, 32, 7},
        {gpu::Format::BC1_UNORM, 256, 128, 9, false, 0, 256, 128, 9},
        {gpu::Format::BC3_UNORM, 64, 64, 7, true, 1, 32, 32, 6},
        {gpu::Format::R8G8B8A8_UNORM, 16, 4, 5, false, 99, 1, 1, 1},     // at most all but one level
        {gpu::Format::R8G8B8A8_UNORM, 16, 16, 1, false, 3, 16, 16, 1},   // a single level stays
        {gpu::Format::BC1_UNORM, 16, 16, 5, false, 3, 4, 4, 3},          // blocks stop at 4 x 4
        {gpu::Format::R16G16B16A16_FLOAT, 8, 8, 4, true, 2, 2, 2, 2},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> storage;
        const SImage written = MakeImage(c.format, c.width, c.height, c.mips, c.cube, storage);
        const std::vector<uint8_t> file = image::WriteDds(written);
        SImage read;
        std::string reason;
        ASSERT_TRUE(Read(file, c.skip, read, reason)) << reason;
        EXPECT_EQ(read.width, c.width2);
        EXPECT_EQ(read.height, c.height2);
        EXPECT_EQ(read.mipCount, c.mips2);
        EXPECT_EQ(read.cube, c.cube);
        // Cubes keep six full chains, so the 64 x 64 cube with one of its seven levels skipped
        // must list 6 * 6 = 36 subresources.
        ASSERT_EQ(read.subresources.size(), size_t(c.mips2) * (c.cube ? 6 : 1));
        // Each kept level is the written one, face by face.
        const uint32_t skipped = c.mips - c.mips2;
        // The number skipped is taken from the expected result and not from the request, because
        // the reader may skip fewer: a request for 99 drops four of five levels, and BC1 at 16 x
        // 16 drops two when asked for three.
        uint32_t bytes = 0;
        for (size_t i = 0; i < read.subresources.size(); ++i)
        {
            // Both lists run face by face, but with chains of different length. In the BC3 cube,
            // entry 8 of 6-level chains is face 1, level 2, which is level 3 of the source and
            // entry 1 * 7 + 3 = 10 there.
            const size_t face = i / c.mips2, mip = i % c.mips2 + skipped;
            const image::SSubresource& from = written.subresources[face * c.mips + mip];
            const image::SSubresource& got = read.subresources[i];
            EXPECT_EQ(got.width, from.width);
            ASSERT_EQ(got.size, from.size);
            EXPECT_EQ(0, std::memcmp(read.Data() + got.offset, storage.data() + from.offset, got.size));
            bytes += got.size;
        }
        // The total must equal the sum of the kept levels, so bytes of skipped levels may not be
        // counted in the image's size.
        EXPECT_EQ(read.ByteSize(), bytes);
    }
}

TEST(DdsFile, EveryPrefixOfAValidFileIsRefused)
{
    // A small cube with two levels and the DX10 header makes the cuts fall in the magic, in both
    // headers and in the data of each face. The data is 6 * (32 + 8) = 240 bytes.
    std::vector<uint8_t> storage;
    const std::vector<uint8_t> whole =
        image::WriteDds(MakeImage(gpu::Format::BC1_UNORM, 8, 8, 2, true, storage), true);
    // The loop starts with an empty file and ends one byte short of the whole one. A refusal must
    // also leave the image without subresources and give a reason.
    for (size_t n = 0; n < whole.size(); ++n)
    {
        // A copy of exactly n bytes, so the sanitizer sees any read past it.
        const std::vector<uint8_t> prefix(whole.begin(), whole.begin() + long(n));
        SImage read;
        std::string reason;
        EXPECT_FALSE(Read(prefix, 0, read, reason)) << n;
        EXPECT_TRUE(read.subresources.empty());
        EXPECT_FALSE(reason.empty());
    }
}

TEST(DdsFile, InconsistentHeadersAreRefusedWithTheirReason)
{
    std::vector<uint8_t> storage;
    const std::vector<uint8_t> valid =
        image::WriteDds(MakeImage(gpu::Format::R8G8B8A8_UNORM, 4, 4, 3, false, storage), true);
    // Each case overwrites one header field, given by its byte offset, and names a part of the
    // message it must cause. Offsets from 128 on lie in the DX10 block. The values mostly sit just
    // past what is valid: 4 x 4 has three levels, so four are refused.
    struct
    {
        size_t at;
        uint32_t value;
        const char* reason;
    } cases[] = {
        {0, 0x20534440, "not a DDS file"},
        {4, 123, "header sizes"},
        {76, 31, "header sizes"},
        {12, 0, "zero width or height"},
        {16, 16385, "larger than 16384"},
        {28, 4, "4 mip levels for 4 x 4"},
        {128, 3, "DX10 format 3"},
        {128, 0, "DX10 format 0"},
        {132, 2, "only 2D images and cubes"},
        {140, 2, "texture arrays"},
        {136, 4, "its mip chain needs"},   // a cube needs six faces of bytes
        {84, image::MakeFourCC('D', 'X', 'T', '2'), "FourCC \"DXT2\""},
    };
    for (const auto& c : cases)
    {
        // Starting from a fresh copy keeps the damage to a single field, so the message can be
        // traced to that field and not to an earlier case.
        std::vector<uint8_t> file = valid;
        Put32(file, c.at, c.value);
        SImage read;
        std::string reason;
        EXPECT_FALSE(Read(file, 0, read, reason)) << c.reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }

    // Legacy: partial cubes, volumes and non-square cube faces.
    std::vector<uint8_t> legacy = image::WriteDds(MakeImage(gpu::Format::BC1_UNORM, 8, 8, 1, true, storage));
    // 0x200 marks a cube and 0x400 is the first of six face bits, so this header claims a cube
    // with one face.
    Put32(legacy, 112, 0x200 | 0x400);
    SImage read;
    std::string reason;
    EXPECT_FALSE(Read(legacy, 0, read, reason));
    EXPECT_EQ(reason, "a cube without all six faces");
    // The edits to this header add up. 0xFC00 sets the six face bits again, so the reader gets
    // past the previous refusal and meets the new width of 16 beside a height of 8.
    Put32(legacy, 112, 0x200 | 0xFC00);
    Put32(legacy, 16, 16);
    EXPECT_FALSE(Read(legacy, 0, read, reason));
    EXPECT_EQ(reason, "cube faces are not square");
    // This replaces the cube bits with the volume bit. The width of 16 from the step before is
    // still there, but without a cube it is no longer an error of its own.
    Put32(legacy, 112, 0x200000);
    EXPECT_FALSE(Read(legacy, 0, read, reason));
    EXPECT_EQ(reason, "volume textures are not read");
    // A smaller limit than the device's.
    const std::vector<uint8_t> big = image::WriteDds(MakeImage(gpu::Format::BC1_UNORM, 64, 4, 1, false, storage));
    // One side beyond the limit is enough for a refusal: the height of 4 would fit, the width of
    // 64 does not.
    EXPECT_FALSE(Read(big, 0, read, reason, image::SImageLimits{32}));
    EXPECT_EQ(reason, "64 x 4 is larger than 32");
}

TEST(ImageFile, CodecPicturesReadBackAsRgba)
{
    const std::vector<uint8_t> pixels = Rgba(5, 3);
    std::vector<uint8_t> bmp, jpg;
    stbi_write_bmp_to_func(&AppendBytes, &bmp, 5, 3, 4, pixels.data());
    // Empty image-data chunks add nothing: one before the first real one.
    std::vector<uint8_t> emptyChunk = Png(5, 3);
    // A PNG chunk is a length, a type, the data and a checksum. With a length of zero that makes 4
    // + 4 + 0 + 4 = 12 bytes, and the checksum covers the type alone.
    const uint8_t empty[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    // The insertion point is byte 33: the 8-byte signature plus the header chunk of 4 + 4 + 13 + 4
    // = 25 bytes.
    emptyChunk.insert(emptyChunk.begin() + 8 + 25, empty, empty + 12);
    stbi_write_jpg_to_func(&AppendBytes, &jpg, 5, 3, 4, pixels.data(), 95);
    // JPEG is lossy, so its case checks kind, format and size but not the texels.
    struct
    {
        std::vector<uint8_t> file;
        image::EImageKind kind;
        bool exact;
    } cases[] = {
        {Png(5, 3), image::EImageKind::Codec, true},
        {emptyChunk, image::EImageKind::Codec, true},
        {bmp, image::EImageKind::Codec, true},
        {jpg, image::EImageKind::Codec, false},
        {Tga(5, 3), image::EImageKind::Tga, true},
    };
    for (const auto& c : cases)
    {
        SImage read;
        std::string reason;
        // Three skipped levels are requested on purpose. These pictures have a single level, so
        // they must still come back as 5 x 3.
        EXPECT_EQ(image::DecodeImageFile(c.file.data(), uint32_t(c.file.size()), 3, {}, read, reason), c.kind)
            << reason;
        EXPECT_EQ(read.format, gpu::Format::R8G8B8A8_UNORM);
        EXPECT_EQ(read.width, 5u);
        EXPECT_EQ(read.height, 3u);
        EXPECT_EQ(read.mipCount, 1u);
        // A wrong size has to end the test here, because the comparison below reads 5 * 3 * 4 = 60
        // bytes from the decoded image.
        ASSERT_EQ(read.ByteSize(), pixels.size());
        if (c.exact)
        {
            EXPECT_EQ(0, std::memcmp(read.Data(), pixels.data(), pixels.size()));
        }
    }
}

TEST(ImageFile, EachFileIsJudgedByTheKindItStartsAs)
{
    std::vector<uint8_t> storage;
    const std::vector<uint8_t> dds = image::WriteDds(MakeImage(gpu::Format::BC1_UNORM, 4, 4, 1, false, storage));
    std::vector<uint8_t> brokenPng = Png(4, 4);
    // Forty bytes keep the signature and the header chunk and cut into the chunk after them. The
    // file is still recognised as PNG, and the error must say so.
    brokenPng.resize(40);
    std::vector<uint8_t> brokenDds = dds;
    // The cut leaves the magic in place but ends inside the 128 bytes of magic and header.
    brokenDds.resize(100);
    // An image-data chunk that claims 2 GiB: refused before anything is
    // allocated for it.
    std::vector<uint8_t> hugeChunk = Png(4, 4);
    // Byte 33 is the first byte of the second chunk's length. PNG stores lengths with the highest
    // byte first, so this one byte is enough to make the length enormous.
    hugeChunk[8 + 25] = 0x7F;
    // A Huffman table of 512 symbols, more than a table holds.
    const std::vector<uint8_t> pixels = Rgba(4, 4);
    std::vector<uint8_t> wideTable;
    stbi_write_jpg_to_func(&AppendBytes, &wideTable, 4, 4, 4, pixels.data(), 90);
    for (size_t i = 0; i + 21 < wideTable.size(); ++i)
        if (wideTable[i] == 0xFF && wideTable[i + 1] == 0xC4)
        {
            // After the two marker bytes come a two-byte length and one byte naming the table, so
            // the 16 symbol counts, one for each code length, start at i + 5. Setting each to 32
            // gives 16 * 32 = 512. The loop bound keeps the filled range inside the file.
            std::fill(wideTable.begin() + long(i) + 5, wideTable.begin() + long(i) + 21, uint8_t(0x20));
            break;
        }
    // A TGA whose first bytes happen to read "BM" is still refused as a
    // damaged BMP: signatures decide.
    std::vector<uint8_t> noise(64, 0x5A);
    struct
    {
        std::vector<uint8_t> file;
        image::EImageKind kind;
        const char* reason;
    } cases[] = {
        {dds, image::EImageKind::Dds, ""},
        {Tga(2, 2), image::EImageKind::Tga, ""},
        {brokenPng, image::EImageKind::None, "damaged PNG picture"},
        {hugeChunk, image::EImageKind::None, "a chunk runs past the end of the file"},
        {wideTable, image::EImageKind::None, "a Huffman table of 512 symbols"},
        {brokenDds, image::EImageKind::None, "shorter than the DDS header"},
        {noise, image::EImageKind::None, "not a DDS, PNG, JPEG, BMP or TGA picture"},
        {{'B', 'M', 0, 0}, image::EImageKind::None, "damaged BMP picture"},
    };
    for (const auto& c : cases)
    {
        SImage read;
        std::string reason;
        EXPECT_EQ(image::DecodeImageFile(c.file.data(), uint32_t(c.file.size()), 0, {}, read, reason), c.kind)
            << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(ImageFile, OversizedPicturesAreRefusedBeforeDecoding)
{
    // Our writer stops at the device's limit; stb's does not.
    std::vector<uint8_t> wide;
    // One texel more than the limit of 16384, in a single row to keep the test small.
    const std::vector<uint8_t> row = Rgba(16385, 1);
    stbi_write_png_to_func(&AppendBytes, &wide, 16385, 1, 4, row.data(), 16385 * 4);
    SImage read;
    std::string reason;
    EXPECT_EQ(image::DecodeImageFile(wide.data(), uint32_t(wide.size()), 0, {}, read, reason), image::EImageKind::None);
    EXPECT_EQ(reason, "16385 x 1 is larger than 16384");
    const std::vector<uint8_t> tga = Tga(40, 2);
    // The same rule must hold for TGA and for a limit set by the caller: 40 is refused against 32.
    EXPECT_EQ(image::DecodeImageFile(tga.data(), uint32_t(tga.size()), 0, {32}, read, reason), image::EImageKind::None);
    EXPECT_EQ(reason, "40 x 2 is larger than 32");
}

TEST(ImageFile, PngWriterKeepsRowsAndPitch)
{
    // Rows 3 texels wide, 16 bytes apart: the padding is not written.
    std::vector<uint8_t> rows(16 * 2, 0xEE);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t i = 0; i < 12; ++i)
            rows[y * 16 + i] = uint8_t(y * 100 + i);
    const std::vector<uint8_t> png = image::EncodePng(3, 2, rows.data(), 16);
    SImage read;
    std::string reason;
    ASSERT_EQ(image::DecodeImageFile(png.data(), uint32_t(png.size()), 0, {}, read, reason), image::EImageKind::Codec);
    // The decoded rows are packed at 3 * 4 = 12 bytes, while the source rows start 16 bytes apart,
    // so they are compared one at a time.
    for (uint32_t y = 0; y < 2; ++y)
        EXPECT_EQ(0, std::memcmp(read.Data() + y * 12, rows.data() + y * 16, 12));
    // A row needs 12 bytes, so a pitch of 11 is the largest that must be refused. The writer
    // reports refusal by returning an empty file, as it does for a width of zero.
    EXPECT_TRUE(image::EncodePng(3, 2, rows.data(), 11).empty()) << "a pitch shorter than a row";
    EXPECT_TRUE(image::EncodePng(0, 2, rows.data(), 16).empty());
}

TEST(ImageFile, JpegWriterKeepsRowsAndPitchWithinItsLoss)
{
    // Two flat halves, 16 x 8 texels, rows padded to 80 bytes: the decoded
    // picture keeps each half's colour (flat blocks lose almost nothing).
    const uint32_t width = 16, height = 8, pitch = 80;
    std::vector<uint8_t> rows(pitch * height, 0xEE);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            uint8_t* texel = &rows[y * pitch + x * 4];
            // The colour edge at x = 8 lies on a border of JPEG's 8 x 8 blocks.
            const bool left = x < 8;
            texel[0] = left ? 200 : 20;
            texel[1] = left ? 40 : 180;
            texel[2] = 90;
            texel[3] = 255;
        }
    const std::vector<uint8_t> jpeg = image::EncodeJpeg(width, height, rows.data(), pitch, 95);
    // The size is asserted first because the next lines index the first two bytes, the marker that
    // begins a JPEG file.
    ASSERT_GT(jpeg.size(), 2u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    SImage read;
    std::string reason;
    ASSERT_EQ(image::DecodeImageFile(jpeg.data(), uint32_t(jpeg.size()), 0, {}, read, reason), image::EImageKind::Codec);
    // Columns 2 and 13 of row 4 lie inside the halves, away from the edge. The decoded picture has
    // no padding, so column 13 is at byte (4 * 16 + 13) * 4 = 308 there and at 4 * 80 + 52 = 372
    // in the source. Each colour may differ by up to 8; alpha is not compared.
    for (const uint32_t x : {2u, 13u})
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(int(read.Data()[(4 * width + x) * 4 + c]), int(rows[4 * pitch + x * 4 + c]), 8) << x << " " << c;
    // Sixteen texels need 64 bytes, so 63 is one byte too few.
    EXPECT_TRUE(image::EncodeJpeg(width, height, rows.data(), 63, 95).empty()) << "a pitch shorter than a row";
    EXPECT_TRUE(image::EncodeJpeg(0, height, rows.data(), pitch, 95).empty());
}
