// The renderer's name lists, and the input layouts as the device declares
// them: each layout's stride from its element formats is its vertex
// format's table stride, and the instancing layout reuses the mesh list.

#include "support/ConstantListChecks.h"

#include "render/RendererNames.h"
#include "render/device/RenderStatePresets.h"
#include "render/device/TextureFormat.h"

#include <gtest/gtest.h>

namespace
{
// Each entry gives a title, the count, the first and last name and some names between them. Adding
// a name to a list means raising its count here; the command help has a single name, which is
// therefore both first and last.
TEST(RenderNamesTest, EachListHoldsItsNamesOnceInOrder)
{
    ExpectConstantListFacts(RendererCommandHelp, {"command help", 1, "r_dump_buffers", "r_dump_buffers", {}, {}});
    ExpectConstantListFacts(LineRendererNames,
                            {"line renderer", 9, "BLEND_MODE_ADD", "WORLD_SPACE", {"lineOpaque", "lineTranslucent"}, {}});
    ExpectConstantListFacts(AnimatixRendererNames, {"2D animation renderer", 16, "animatix", "USE_MESHVERTEX",
                                                    {"ppAnimatix", "CHROMATIC_ABERRATION", "TEXTURE_NO_RGB"}, {}});
    ExpectConstantListFacts(RenderTargetNames,
                            {"render targets", 2, "#rtanimatixtarget", "#rtanimatixtext", {}, {}});
    ExpectConstantListFacts(LightRendererNames, {"light renderer", 16, "deferredLight", "TUBE",
                                                 {"ANGLETUBE", "SPOTSHADOWS", "SUBTYPE_WRAPAROUND"}, {}});
    ExpectConstantListFacts(ShaderCachePaths, {"shader cache paths", 3, "\\cache", "data\\default_cache.bin.ver",
                                               {"data\\default_cache.bin"}, {}});
    ExpectConstantListFacts(InitialShotPaths, {"initial shots", 2, "data\\initial_shots\\finalshot.png",
                                               "data\\initial_shots\\finalshot_small.png", {}, {}});
    ExpectConstantGroupSharesBodies(LightRendererNames);
}

TEST(RenderNamesTest, EachInputLayoutsStrideIsItsVertexFormatsStride)
{
    // Adds up the element sizes without looking at offsets, so it equals the stride only while the
    // elements are packed without gaps.
    const auto stride = [](std::span<const SInputLayoutElement> elements) {
        uint32_t bytes = 0;
        for (const SInputLayoutElement& element : elements)
            bytes += ETextureFormat::kBytesPerTexel[element.format];
        return bytes;
    };
    // Indexed by layout number and written out by hand, so a change to an element list has to be
    // repeated here. Entry 8 equals entry 0 because the instancing layout takes over the mesh
    // elements.
    const uint32_t vertexBytes[kInputLayoutCount] = {32, 28, 32, 24, 48, 44, 16, 32, 32, 28, 44, 48};
    for (uint32_t n = 0; n < kInputLayoutCount; ++n)
    {
        const SInputLayoutDeclaration& layout = GetInputLayoutDeclaration(n);
        EXPECT_EQ(stride(layout.vertex), vertexBytes[n]) << layout.signatureKey;
        // The table stride is the buffer's: the instance stream's where there
        // is one.
        EXPECT_EQ(layout.instance.empty() ? stride(layout.vertex) : stride(layout.instance), kVertexFormatStrides[n])
            << layout.signatureKey;
        // Layout 8 is the only one with an instance stream. Its table stride is thus 64, not the
        // 32 of its vertices.
        EXPECT_EQ(layout.instance.empty(), n != 8) << layout.signatureKey;
    }
    const SInputLayoutDeclaration& mesh = GetInputLayoutDeclaration(0);
    const SInputLayoutDeclaration& instancing = GetInputLayoutDeclaration(8);
    // Comparing the data pointers demands the very same array. An equal copy would fail, since it
    // could drift away from the mesh list later.
    EXPECT_EQ(instancing.vertex.data(), mesh.vertex.data());
    EXPECT_EQ(instancing.vertex.size(), mesh.vertex.size());
    EXPECT_EQ(instancing.instance.size(), 4u);
    EXPECT_EQ(stride(instancing.instance), 64u);
    // The key is the mesh key with one more segment, so the instanced variant has its own entry in
    // the shader cache.
    EXPECT_STREQ(instancing.signatureKey, "decl\\DECL_NAME=Mesh\\INSTANCING");
}
} // namespace
