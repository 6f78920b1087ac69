// The keys of the line drawer's and the decal renderer's shader tables.
#include "resources/PassShaderKeys.h"

#include "resources/RendererResourceNames.h"
#include <string>

namespace
{
// Appends the keywords in array order, so the same set in another order gives a different key. A
// count of 0 gives the base name alone.
String JoinKey(const char* base, const char* const* keywords, uint32_t count)
{
    std::string key(base);
    for (uint32_t i = 0; i < count; ++i)
        key.append("//").append(keywords[i]);
    return String(key.c_str());
}

// The twelve keyword runs of a decal set, by entry.
const char* const kDecalKeywords[kDecalShaderCount] = {
    "//ONLY_NORMALS//USE_ALPHA_TEST",
    "//ONLY_NORMALS//USE_ALPHA_TEST",
    "//ONLY_NORMALS//USE_ALPHA_TEST//UV_SCROLL",
    "//ONLY_NORMALS//USE_ALPHA_TEST//USE_DISPLACEMENT_MAP",
    "//ONLY_NORMALS//USE_ALPHA_TEST//USE_DISPLACEMENT_MAP",
    "//ONLY_NORMALS//USE_ALPHA_TEST//USE_DISPLACEMENT_MAP//UV_SCROLL",
    "",
    "//USE_ALPHA_TEST",
    "//UV_SCROLL",
    "//USE_DISPLACEMENT_MAP",
    "//USE_DISPLACEMENT_MAP//USE_ALPHA_TEST",
    "//USE_DISPLACEMENT_MAP//UV_SCROLL",
};
} // namespace

// Decodes the index bit by bit: 5 is 4 + 1, so world space is on, the vertices give the colour and
// the pass is full, which makes "lineOpaque//WORLD_SPACE//VERTEX_COLOR".
String GetLineOpaqueShaderKey(uint32_t index)
{
    if (index >= kLineOpaqueShaderCount)
        return String();
    // Room for the longest key: world space, one colour source and normals only.
    const char* keywords[3];
    uint32_t count = 0;
    if (index & 4)
        keywords[count++] = LineRendererNames.GetText(ELineRendererName::WorldSpace);
    keywords[count++] = (index & 2) ? LineRendererNames.GetText(ELineRendererName::TextureColor) : LineRendererNames.GetText(ELineRendererName::VertexColor);
    // This bit works the other way round: the keyword is added when it is clear.
    if ((index & 1) == 0)
        keywords[count++] = LineRendererNames.GetText(ELineRendererName::OnlyNormals);
    return JoinKey(LineRendererNames.GetText(ELineRendererName::LineOpaque), keywords, count);
}

// Entry 23 gives flags 7 and soft 2, so all five keywords follow the base name: WORLD_SPACE,
// TEXTURE_COLOR, HDR, SOFT, BLEND_MODE_ADD.
String GetLineTranslucentShaderKey(uint32_t index)
{
    if (index >= kLineTranslucentShaderCount)
        return String();
    const uint32_t flags = index / 3;
    const uint32_t soft = index % 3;
    const char* keywords[5];
    uint32_t count = 0;
    if (flags & 4)
        keywords[count++] = LineRendererNames.GetText(ELineRendererName::WorldSpace);
    keywords[count++] = (flags & 2) ? LineRendererNames.GetText(ELineRendererName::TextureColor) : LineRendererNames.GetText(ELineRendererName::VertexColor);
    if (flags & 1)
        keywords[count++] = LineRendererNames.GetText(ELineRendererName::Hdr);
    // Soft value 2 passes this test and the next, so BLEND_MODE_ADD never appears without SOFT.
    if (soft >= 1)
        keywords[count++] = LineRendererNames.GetText(ELineRendererName::Soft);
    if (soft == 2)
        keywords[count++] = LineRendererNames.GetText(ELineRendererName::BlendModeAdd);
    return JoinKey(LineRendererNames.GetText(ELineRendererName::LineTranslucent), keywords, count);
}

// The table's runs already begin with "//", so they are appended as they stand; entry 6 has an
// empty run and leaves just the base.
String GetDecalShaderKey(bool skinned, uint32_t index)
{
    if (index >= kDecalShaderCount)
        return String();
    return String((std::string(skinned ? "decal//SKINNED" : "decal") + kDecalKeywords[index]).c_str());
}

// Appends 8 + 24 + 12 + 12 = 56 keys to what the array holds. Some repeat, since decal entries 0
// and 1, and 3 and 4, share their text.
void ListPassShaderKeys(TDynArray<String>& keys)
{
    for (uint32_t i = 0; i < kLineOpaqueShaderCount; ++i)
        keys.PushBack(GetLineOpaqueShaderKey(i));
    for (uint32_t i = 0; i < kLineTranslucentShaderCount; ++i)
        keys.PushBack(GetLineTranslucentShaderKey(i));
    for (uint32_t i = 0; i < kDecalShaderCount; ++i)
        keys.PushBack(GetDecalShaderKey(false, i));
    for (uint32_t i = 0; i < kDecalShaderCount; ++i)
        keys.PushBack(GetDecalShaderKey(true, i));
}

// Comparing with zero first keeps each flag to one bit: flags 2, 0, 1 give 4 + 0 + 1 = 5.
uint32_t LineOpaqueShaderIndex(uint8_t worldSpace, uint8_t textured, uint8_t full)
{
    return 4u * (worldSpace != 0) + 2u * (textured != 0) + (full != 0);
}

uint32_t LineTranslucentShaderIndex(uint8_t worldSpace, uint8_t textured, uint8_t hdr, uint8_t blendPreset,
                                    float softness)
{
    // Written so that a NaN softness fails the test and gives the hard form.
    const uint32_t soft = !(softness > 0.0001f) ? 0u : blendPreset == 7 ? 1u : 2u;
    // The inverse of the split in GetLineTranslucentShaderKey: world space, vertex colour, HDR,
    // preset 7 and softness 0.5 give 5 x 3 + 1 = 16.
    return (4u * (worldSpace != 0) + 2u * (textured != 0) + (hdr != 0)) * 3u + soft;
}
