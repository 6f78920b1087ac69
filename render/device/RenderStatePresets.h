#pragma once

// The renderer's fixed pipeline states, selected by small preset numbers:
// depth-stencil (39, each with its stencil reference), blend (22),
// rasterizer (8), sampler (10), the engine topology codes (7) and the input
// layouts (12, one per vertex format). Each table is one data list in
// RenderStatePresets.cpp with a compile-time length check; the counts and
// vertex strides are the ones resources/RenderServices.h gives resources.

#include "platform/gpu/GpuTypes.h"
#include "resources/RenderServices.h"

#include <cstdint>
#include <span>

constexpr uint32_t kSamplerStateCount = 10;
constexpr uint32_t kInputLayoutCount = kVertexFormatCount;
constexpr uint32_t kTopologyCodeCount = 7;

struct SDepthStencilPreset
{
    gpu::DepthStencilDesc desc;
    uint8_t stencilRef = 0;
};

// n must be below the table's count.
SDepthStencilPreset GetDepthStencilPreset(uint32_t n);
// The stencil bits a draw with depth-stencil preset n can set: its passing
// pixels replace the bits of its write mask with its reference's. 0 for a
// preset without a stencil test or one that keeps the stencil; every bit
// for a number outside the table (nothing known of it).
uint8_t StencilBitsSetBy(uint32_t n);
// Whether a draw with depth-stencil preset n passes its stencil test on no
// pixel of a target whose stencil can hold set only the bits of possible:
// an equality test whose reference, under the read mask, asks for a bit
// that nothing set. False for a number outside the table.
bool StencilPassesNowhere(uint32_t n, uint8_t possible);
gpu::BlendDesc GetBlendPreset(uint32_t n);
gpu::RasterizerDesc GetRasterizerPreset(uint32_t n);
gpu::SamplerDesc GetSamplerPreset(uint32_t n, uint32_t maxAnisotropy);
// Codes outside 0..6 give Undefined.
gpu::Topology GetTopologyForCode(int32_t code);
// The codes the renderer's own passes draw with.
constexpr int32_t kTopologyTriangleList = 3;
constexpr int32_t kTopologyTriangleStrip = 4;

// Maximum anisotropy for an "r_anisotropy" value: 1 at 0 or below, else
// 2 to the power of min(value, 4).
uint32_t AnisotropyFromSetting(int32_t value);

// The material selections (BlendPresetForMode, RasterizerPresetForCull) are
// in resources/RenderServices.h, where the material code reads them.

// One element of an input-layout declaration; offsets follow from the
// element sizes of the formats (ETextureFormat codes).
struct SInputLayoutElement
{
    const char* semantic;
    uint8_t semanticIndex;
    uint8_t format;
};

struct SInputLayoutDeclaration
{
    const char* signatureKey;   // the shader cache's "decl" entry
    std::span<const SInputLayoutElement> vertex;
    std::span<const SInputLayoutElement> instance;
};

const SInputLayoutDeclaration& GetInputLayoutDeclaration(uint32_t n);
// The signature keys of every input layout (the shader cache tool's list).
void ListInputLayoutKeys(TDynArray<String>& keys);
