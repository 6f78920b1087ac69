#include "platform/image/StbCodecs.h"

#include "platform/image/ImageRefusal.h"
#include "platform/image/StbLoader.h"

#include <cstring>
#include <limits>
#include <utility>

// The three signed formats the program reads (TGA has its own build,
// StbTga.cpp); nothing from files, no HDR.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace image
{
namespace
{

const stb::SLoader& CodecLoader()
{
    // stb's own functions have exactly the loader's signatures.
    static const stb::SLoader loader = {&stbi_info_from_memory, &stbi_load_from_memory, &stbi_failure_reason,
                                        &stbi_image_free};
    return loader;
}

std::string FailureText(const stb::SLoader& stb)
{
    const char* text = stb.failure();
    return text != nullptr ? text : "unknown";
}

// The pixels of a picture stb recognised, after the limits are checked.
// unrecognised: the reason when stb does not see the codec at all (null:
// a damaged picture of the codec).
bool LoadPicture(const stb::SLoader& stb, const uint8_t* bytes, uint32_t size, const SImageLimits& limits,
                 const char* codec, SImage& image, std::string& reason, const char* unrecognised = nullptr)
{
    if (size > uint32_t(std::numeric_limits<int>::max()))
        return Refuse(image, reason, std::string(codec) + " file too large");
    int width = 0, height = 0, channels = 0;
    if (!stb.info(bytes, int(size), &width, &height, &channels) && unrecognised != nullptr)
        return Refuse(image, reason, unrecognised);
    if (width == 0 && height == 0)
        return Refuse(image, reason, std::string("damaged ") + codec + " picture (" + FailureText(stb) + ")");
    if (width <= 0 || height <= 0 || uint32_t(width) > limits.maxDimension || uint32_t(height) > limits.maxDimension)
        return Refuse(image, reason,
                      std::to_string(width) + " x " + std::to_string(height) + " is larger than " +
                          std::to_string(limits.maxDimension));
    uint8_t* pixels = stb.load(bytes, int(size), &width, &height, &channels, 4);
    if (pixels == nullptr)
        return Refuse(image, reason, std::string("damaged ") + codec + " picture (" + FailureText(stb) + ")");
    const size_t byteCount = size_t(width) * size_t(height) * 4;
    std::vector<uint8_t> owned(pixels, pixels + byteCount);
    stb.release(pixels);

    image.Clear();
    image.format = gpu::Format::R8G8B8A8_UNORM;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.mipCount = 1;
    image.arraySize = 1;
    SSubresource sub;
    sub.width = image.width;
    sub.height = image.height;
    sub.rowPitch = image.width * 4;
    sub.size = uint32_t(byteCount);
    image.subresources.push_back(sub);
    image.SetOwned(std::move(owned));
    return true;
}

// Checks a PNG's chunk structure before stb reads it, which sizes its
// buffers by the chunks' length fields before it knows whether the bytes
// are there: every chunk up to IEND must lie inside the file. Empty
// image-data chunks add nothing to the image but make stb copy zero bytes
// into a buffer it has not allocated yet, so they are left out of a copy.
// On success png and size are the bytes to decode (the input itself, or
// copy); false, with reason set, when a chunk runs past the end.
bool PreparePng(const uint8_t*& png, uint32_t& size, std::vector<uint8_t>& copy, std::string& reason)
{
    constexpr uint32_t kSignature = 8;
    constexpr uint32_t kChunkFrame = 12;   // length, type, CRC
    std::vector<std::pair<uint32_t, uint32_t>> kept;   // {offset, bytes}
    uint32_t offset = kSignature;
    uint32_t start = 0;
    bool ended = false;
    while (!ended && offset < size)
    {
        const uint8_t* chunk = png + offset;
        if (size - offset < kChunkFrame)
            break;
        const uint32_t length = uint32_t(chunk[0]) << 24 | uint32_t(chunk[1]) << 16 | uint32_t(chunk[2]) << 8 | chunk[3];
        if (length > size - offset - kChunkFrame)
            break;
        ended = std::memcmp(chunk + 4, "IEND", 4) == 0;
        if (length == 0 && std::memcmp(chunk + 4, "IDAT", 4) == 0)
        {
            kept.push_back({start, offset - start});
            start = offset + kChunkFrame;
        }
        offset += kChunkFrame + length;
    }
    if (!ended)
    {
        reason = "damaged PNG picture (a chunk runs past the end of the file)";
        return false;
    }
    if (kept.empty())
        return true;
    kept.push_back({start, size - start});
    copy.clear();
    for (const auto& [from, count] : kept)
        copy.insert(copy.end(), png + from, png + from + count);
    png = copy.data();
    size = uint32_t(copy.size());
    return true;
}

// Checks a JPEG's Huffman tables before stb builds them: this stb builds a
// table's code lengths into room for 256 symbols without comparing the
// counts the file gives, so a table of more symbols would overrun it. The
// walk follows the markers the way stb reads them: segments by their
// length, padding between them and entropy-coded data after each scan
// header skipped up to the next marker. Anything else it leaves to stb.
bool CheckJpegTables(const uint8_t* bytes, uint32_t size, std::string& reason)
{
    auto at = [&](size_t i) -> uint32_t { return i < size ? bytes[i] : 0u; };
    size_t i = 2;
    bool inScan = false;
    while (i + 1 < size)
    {
        if (inScan)
        {
            const uint32_t next = at(i + 1);
            if (at(i) != 0xFF || next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7))
            {
                i += at(i) == 0xFF && next != 0xFF ? 2 : 1;
                continue;
            }
            inScan = false;
        }
        // stb scans over padding between segments to the next marker.
        if (at(i) != 0xFF)
        {
            ++i;
            continue;
        }
        const uint32_t marker = at(i + 1);
        if (marker == 0xFF)
        {
            ++i;
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
        {
            i += 2;
            continue;
        }
        const uint32_t length = at(i + 2) << 8 | at(i + 3);
        if (length < 2)
            return true;
        if (marker == 0xC4)
        {
            // As stb reads it: tables while the segment has bytes left,
            // missing bytes read as 0.
            int64_t left = int64_t(length) - 2;
            size_t table = i + 4;
            while (left > 0)
            {
                uint32_t symbols = 0;
                for (size_t k = 1; k <= 16; ++k)
                    symbols += at(table + k);
                if (symbols > 256)
                {
                    reason = "damaged JPEG picture (a Huffman table of " + std::to_string(symbols) + " symbols)";
                    return false;
                }
                left -= 17 + int64_t(symbols);
                table += 17 + symbols;
            }
        }
        inScan = marker == 0xDA;
        i += 2 + length;
    }
    return true;
}

void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

ECodec DetectCodec(const uint8_t* bytes, uint32_t size)
{
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(bytes, png, 8) == 0)
        return ECodec::Png;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ECodec::Jpeg;
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return ECodec::Bmp;
    return ECodec::None;
}

bool DecodeCodecImage(const uint8_t* bytes, uint32_t size, const SImageLimits& limits, SImage& image,
                      std::string& reason)
{
    switch (DetectCodec(bytes, size))
    {
    case ECodec::Png:
    {
        std::vector<uint8_t> copy;
        const uint8_t* png = bytes;
        if (!PreparePng(png, size, copy, reason))
            return Refuse(image, reason, reason);
        return LoadPicture(CodecLoader(), png, size, limits, "PNG", image, reason);
    }
    case ECodec::Jpeg:
        if (!CheckJpegTables(bytes, size, reason))
            return Refuse(image, reason, reason);
        return LoadPicture(CodecLoader(), bytes, size, limits, "JPEG", image, reason);
    case ECodec::Bmp:
        return LoadPicture(CodecLoader(), bytes, size, limits, "BMP", image, reason);
    case ECodec::None:
        break;
    }
    return Refuse(image, reason, "not a PNG, JPEG or BMP picture");
}

bool DecodeTga(const uint8_t* bytes, uint32_t size, const SImageLimits& limits, SImage& image, std::string& reason)
{
    // A picture with another codec's signature is never taken as TGA; the
    // TGA build of stb knows no other format.
    if (DetectCodec(bytes, size) != ECodec::None)
        return Refuse(image, reason, "not a TGA picture");
    return LoadPicture(stb::TgaLoader(), bytes, size, limits, "TGA", image, reason,
                       "not a DDS, PNG, JPEG, BMP or TGA picture");
}

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const uint8_t* rgba, uint32_t rowPitch)
{
    std::vector<uint8_t> out;
    if (width == 0 || height == 0 || width > gpu::kMaxTextureSize || height > gpu::kMaxTextureSize ||
        rowPitch < width * 4 || rgba == nullptr)
        return out;
    if (!stbi_write_png_to_func(&AppendBytes, &out, int(width), int(height), 4, rgba, int(rowPitch)))
        out.clear();
    return out;
}

std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, const uint8_t* rgba, uint32_t rowPitch,
                                int32_t quality)
{
    std::vector<uint8_t> out;
    if (width == 0 || height == 0 || width > gpu::kMaxTextureSize || height > gpu::kMaxTextureSize ||
        rowPitch < width * 4 || rgba == nullptr)
        return out;
    // The writer takes packed rows only.
    std::vector<uint8_t> packed(size_t(width) * 4 * height);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(&packed[size_t(y) * width * 4], rgba + size_t(y) * rowPitch, size_t(width) * 4);
    const int clamped = quality < 1 ? 1 : quality > 100 ? 100 : int(quality);
    if (!stbi_write_jpg_to_func(&AppendBytes, &out, int(width), int(height), 4, packed.data(), clamped))
        out.clear();
    return out;
}

} // namespace image
