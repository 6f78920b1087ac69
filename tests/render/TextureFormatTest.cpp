// What the texture-format codes tell the device beyond their table rows.
#include "render/device/TextureFormat.h"

#include <gtest/gtest.h>

TEST(TextureFormat, DepthCodesAndCodesOutsideTheTable)
{
    for (uint32_t code = 0; code < 30; ++code)
    {
        const bool depth = code == 6 || code == 18 || code == 19 || code == 20;
        EXPECT_EQ(ETextureFormat::IsDepth(code), depth) << code;
        EXPECT_EQ(ETextureFormat::HasStencil(code), code == 19 || code == 20) << code;
        // Depth codes are typeless storage, seen as depth and as colour.
        const ETextureFormat::SDXGIFormats formats = ETextureFormat::GetDXGIFormats(code);
        if (depth)
        {
            EXPECT_TRUE(gpu::IsTypeless(formats.resource)) << code;
            EXPECT_TRUE(gpu::IsDepthFormat(formats.depthView)) << code;
            EXPECT_TRUE(gpu::AreViewCompatible(formats.resource, formats.shaderView)) << code;
        }
    }
    EXPECT_EQ(ETextureFormat::GetDXGIFormats(25).resource, gpu::Format::UNKNOWN);
    EXPECT_EQ(ETextureFormat::GetBytesPerTexel(25), 0u);
    EXPECT_EQ(ETextureFormat::GetBytesPerTexel(1), 0u) << "block-compressed";
    // Every sized code agrees with the storage format's texel size.
    for (uint32_t code = 4; code < ETextureFormat::COUNT; ++code)
        EXPECT_EQ(ETextureFormat::GetBytesPerTexel(code),
                  gpu::GetFormatInfo(ETextureFormat::GetDXGIFormats(code).resource).elementBytes)
            << code;
}
