// Texture file data to device textures on the null GPU: codec pictures,
// DDS with skipped top levels, the raw 512 x 256 picture at its size and
// one byte beside it, and the size limit.
#include "platform/image/DdsFile.h"
#include "platform/image/StbCodecs.h"
#include "render/device/TextureImageDecoder.h"
#include "support/GpuFixtures.h"

#include <gtest/gtest.h>

namespace
{

// Each test gets a fresh null device and a decoder with default limits. The decoder is declared
// after the device, so it is destroyed first.
class TextureDecoding : public ::testing::Test
{
protected:
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and does not
    // compile in a constructor. A failed device is reported, but the test body still runs.
    TextureDecoding() { EXPECT_TRUE(gpu.CreateDevice()); }

    // Reads the description back from the device, so the tests compare what was really created and
    // not what the decoder reports. It also checks that the view came with the texture.
    gpu::TextureDesc Made(const STextureImage& image)
    {
        gpu::TextureDesc desc;
        EXPECT_TRUE(gpu.device.GetDesc(image.texture, desc));
        EXPECT_TRUE(image.view);
        return desc;
    }

    gpu_test::SNullGpu gpu;
    CTextureImageDecoder decoder;
};

std::vector<uint8_t> Png(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 0x7F);
    return image::EncodePng(width, height, rgba.data(), width * 4);
}

// Lays the levels out back to back, largest first. BC1 stores each 4 x 4 block in 8 bytes, so side
// 16 with 5 levels takes 128 + 32 + 8 + 8 + 8 = 184 bytes; levels smaller than a block still fill
// one.
std::vector<uint8_t> Bc1Dds(uint32_t side, uint32_t mips, std::vector<uint8_t>& storage)
{
    image::SImage made;
    made.format = gpu::Format::BC1_UNORM;
    made.width = made.height = side;
    made.mipCount = mips;
    made.arraySize = 1;
    uint32_t offset = 0;
    for (uint32_t mip = 0; mip < mips; ++mip)
    {
        image::SSubresource sub;
        sub.offset = offset;
        sub.width = sub.height = gpu::MipSize(side, mip);
        sub.rowPitch = gpu::RowBytes(made.format, sub.width);
        sub.size = sub.rowPitch * gpu::RowCount(made.format, sub.height);
        made.subresources.push_back(sub);
        offset += sub.size;
    }
    storage.assign(offset, 0x11);
    made.SetExternal(storage.data(), offset);
    return image::WriteDds(made);
}

} // namespace

TEST_F(TextureDecoding, PicturesAndDdsBecomeTexturesWithTheirLevels)
{
    STextureImage image;
    std::string reason;
    const std::vector<uint8_t> png = Png(3, 2);
    ASSERT_TRUE(decoder.Decode(gpu.device, png.data(), uint32_t(png.size()), 0, image, reason)) << reason;
    gpu::TextureDesc desc = Made(image);
    EXPECT_EQ(desc.width, 3u);
    EXPECT_EQ(desc.height, 2u);
    EXPECT_EQ(desc.mipLevels, 1u);
    EXPECT_EQ(desc.format, gpu::Format::R8G8B8A8_UNORM);
    // 3 x 2 texels at 4 bytes each.
    EXPECT_EQ(image.byteSize, 24u);

    std::vector<uint8_t> storage;
    const std::vector<uint8_t> dds = Bc1Dds(16, 5, storage);
    STextureImage compressed;
    // The 1 skips one top level, so the 16-texel picture starts at its 8-texel level.
    ASSERT_TRUE(decoder.Decode(gpu.device, dds.data(), uint32_t(dds.size()), 1, compressed, reason)) << reason;
    desc = Made(compressed);
    EXPECT_EQ(desc.width, 8u);
    EXPECT_EQ(desc.format, gpu::Format::BC1_UNORM) << "block-compressed data stays compressed";
    EXPECT_GE(desc.mipLevels, 2u);
    // The test releases what each decode created, every view before its texture.
    gpu.device.Release(image.view);
    gpu.device.Release(image.texture);
    gpu.device.Release(compressed.view);
    gpu.device.Release(compressed.texture);
}

TEST_F(TextureDecoding, TheRawPictureAtItsSizeOnlyAndTheSizeLimit)
{
    std::vector<uint8_t> raw(gpu_records::kRawImageBytes, 0x40);
    STextureImage image;
    std::string reason;
    ASSERT_TRUE(gpu_records::CreateTextureFromFileData(gpu.device, decoder, image, raw.data(), uint32_t(raw.size()), 0,
                                                       reason));
    const gpu::TextureDesc desc = Made(image);
    EXPECT_EQ(desc.width, 512u);
    EXPECT_EQ(desc.height, 256u);
    gpu.device.Release(image.view);
    gpu.device.Release(image.texture);

    // One byte too many must fail, leaving no texture and giving a reason.
    raw.push_back(0x40);
    STextureImage beside;
    EXPECT_FALSE(gpu_records::CreateTextureFromFileData(gpu.device, decoder, beside, raw.data(), uint32_t(raw.size()),
                                                        0, reason));
    EXPECT_FALSE(beside.texture);
    EXPECT_FALSE(reason.empty());

    // With a limit of 8, the 16 x 4 picture is refused although its height alone would fit.
    CTextureImageDecoder small(image::SImageLimits{8});
    const std::vector<uint8_t> png = Png(16, 4);
    STextureImage refused;
    // Emptied so that the text checked below can only come from this decode.
    reason.clear();
    EXPECT_FALSE(small.Decode(gpu.device, png.data(), uint32_t(png.size()), 0, refused, reason));
    EXPECT_FALSE(refused.texture);
    EXPECT_FALSE(reason.empty());
}
