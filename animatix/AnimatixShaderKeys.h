#pragma once

// The Animatix shader variants: the keywords of the sprite shader
// "animatix" and of the composite "ppAnimatix", each one list in bit order,
// and the keys built from them. Variant i carries the keyword of every set
// bit of i. Header only: the shader-cache tool lists the same keys without
// linking the 2D animation library.

#include <cstdint>
#include <iterator>
#include <string>

#include "core/DynArray.h"
#include "core/String.h"

inline constexpr const char* kAnimatixKeywords[] = {"HDR",        "TEXTURE_BLEND", "RENDER_TO_TEXTURE",
                                                     "TEXTURE_NO_RGB", "REFRACTION", "FOG",
                                                     "SPECULAR",   "ALPHA_TEST",    "OUTLINE"};
inline constexpr const char* kPPAnimatixKeywords[] = {"CHROMATIC_ABERRATION", "DISTORTION", "DESATURATION",
                                                       "USE_MESHVERTEX",       "HUD",        "FOG"};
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
String AnimatixKeyOf(const char* base, const char* const (&keywords)[N], uint32_t index)
{
    std::string key = base;
    for (size_t bit = 0; bit < N; ++bit)
        if ((index & (1u << bit)) != 0)
            key += std::string("//") + keywords[bit];
    return String(key.c_str());
}

inline String GetAnimatixShaderKey(uint32_t index)
{
    return AnimatixKeyOf("animatix", kAnimatixKeywords, index);
}

inline String GetPPAnimatixShaderKey(uint32_t index)
{
    return AnimatixKeyOf("ppAnimatix", kPPAnimatixKeywords, index);
}

// All 576 keys.
inline void ListAnimatixShaderKeys(TDynArray<String>& names)
{
    for (uint32_t i = 0; i < kAnimatixShaderCount; ++i)
        names.PushBack(GetAnimatixShaderKey(i));
    for (uint32_t i = 0; i < kPPAnimatixShaderCount; ++i)
        names.PushBack(GetPPAnimatixShaderKey(i));
}
