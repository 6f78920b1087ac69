#pragma once

// The Animatix shader variants: the keywords of the sprite shader
// "animatix" and of the composite "ppAnimatix", each in bit order, and the
// keys built from them. Variant i carries the keyword of every set bit of i.
// The names are the renderer's list (render/RendererNames.h). Header only:
// the shader-cache tool lists the same keys without linking the 2D
// animation library.

#include <cstdint>
#include <iterator>
#include <string>

#include "core/DynArray.h"
#include "core/String.h"
#include "render/RendererNames.h"

inline constexpr EAnimatixRendererName kAnimatixKeywords[] = {
    EAnimatixRendererName::Hdr,          EAnimatixRendererName::TextureBlend, EAnimatixRendererName::RenderToTexture,
    EAnimatixRendererName::TextureNoRgb, EAnimatixRendererName::Refraction,   EAnimatixRendererName::Fog,
    EAnimatixRendererName::Specular,     EAnimatixRendererName::AlphaTest,    EAnimatixRendererName::Outline};
inline constexpr EAnimatixRendererName kPPAnimatixKeywords[] = {
    EAnimatixRendererName::ChromaticAberration, EAnimatixRendererName::Distortion, EAnimatixRendererName::Desaturation,
    EAnimatixRendererName::UseMeshVertex,       EAnimatixRendererName::Hud,        EAnimatixRendererName::Fog};
inline constexpr uint32_t kAnimatixShaderCount = 1u << std::size(kAnimatixKeywords);
inline constexpr uint32_t kPPAnimatixShaderCount = 1u << std::size(kPPAnimatixKeywords);
static_assert(kAnimatixShaderCount == 512 && kPPAnimatixShaderCount == 64);

// Keyword bits of the sprite shader.
enum EAnimatixShaderBit : uint32_t
{
    ANIMATIX_HDR = 1u << 0,
    ANIMATIX_TEXTURE_BLEND = 1u << 1,
    ANIMATIX_RENDER_TO_TEXTURE = 1u << 2,
    ANIMATIX_TEXTURE_NO_RGB = 1u << 3,
    ANIMATIX_REFRACTION = 1u << 4,
    ANIMATIX_FOG = 1u << 5,
    ANIMATIX_SPECULAR = 1u << 6,
    ANIMATIX_ALPHA_TEST = 1u << 7,
    ANIMATIX_OUTLINE = 1u << 8,
};

// Keyword bits of the composite.
enum EPPAnimatixShaderBit : uint32_t
{
    PP_ANIMATIX_CHROMATIC_ABERRATION = 1u << 0,
    PP_ANIMATIX_DISTORTION = 1u << 1,
    PP_ANIMATIX_DESATURATION = 1u << 2,
    PP_ANIMATIX_USE_MESHVERTEX = 1u << 3,
    PP_ANIMATIX_HUD = 1u << 4,
    PP_ANIMATIX_FOG = 1u << 5,
};

// The base name, then "//" and the keyword of every set bit in bit order.
template <size_t N>
String AnimatixKeyOf(EAnimatixRendererName base, const EAnimatixRendererName (&keywords)[N], uint32_t index)
{
    std::string key = AnimatixRendererNames.GetText(base);
    for (size_t bit = 0; bit < N; ++bit)
        if ((index & (1u << bit)) != 0)
            key += std::string("//") + AnimatixRendererNames.GetText(keywords[bit]);
    return String(key.c_str());
}

inline String GetAnimatixShaderKey(uint32_t index)
{
    return AnimatixKeyOf(EAnimatixRendererName::Animatix, kAnimatixKeywords, index);
}

inline String GetPPAnimatixShaderKey(uint32_t index)
{
    return AnimatixKeyOf(EAnimatixRendererName::PPAnimatix, kPPAnimatixKeywords, index);
}

// All 576 keys.
inline void ListAnimatixShaderKeys(TDynArray<String>& names)
{
    for (uint32_t i = 0; i < kAnimatixShaderCount; ++i)
        names.PushBack(GetAnimatixShaderKey(i));
    for (uint32_t i = 0; i < kPPAnimatixShaderCount; ++i)
        names.PushBack(GetPPAnimatixShaderKey(i));
}
