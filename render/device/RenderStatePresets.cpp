/*
 * Holds the fixed pipeline states as constant tables and turns a row into the descriptor from
 * which the device creates its state objects. A preset number is a row's position, so inserting,
 * removing or moving a row changes the meaning of the numbers callers pass. The state getters copy
 * the varying fields from the row and fill in the rest with values shared by the whole table.
 * StencilBitsSetBy and StencilPassesNowhere read the same depth-stencil rows to predict a draw's
 * effect on the stencil without running it. The tables are constant, so the functions can be
 * called in any order.
 */
#include "render/device/RenderStatePresets.h"

#include "core/MathConstants.h"
#include "render/device/TextureFormat.h"

#include <cassert>

using gpu::Comparison;

namespace
{

// --- Depth-stencil presets ---------------------------------------------------
// Both stencil faces alike; fail and depth-fail keep.
struct SDepthStencilRow
{
    bool depth;
    bool write;
    Comparison depthFunc;
    bool stencil;
    uint8_t ref;
    // The read mask is applied to both the reference and the stored value before they are
    // compared; the write mask limits which bits Replace may change.
    uint8_t readMask;
    uint8_t writeMask;
    Comparison stencilFunc;
    gpu::StencilOp pass;
};

constexpr Comparison L = Comparison::Less;
constexpr Comparison LE = Comparison::LessEqual;
constexpr Comparison EQ = Comparison::Equal;
constexpr Comparison NE = Comparison::NotEqual;
constexpr Comparison GE = Comparison::GreaterEqual;
constexpr Comparison A = Comparison::Always;
constexpr gpu::StencilOp KEEP = gpu::StencilOp::Keep;
constexpr gpu::StencilOp REPL = gpu::StencilOp::Replace;

// Row 8 tests for inequality with 3 & 2 = 2, so it passes where bit 1 is clear and then sets bit
// 0. Row 9 passes on the same stencil values but clears bit 0, since its reference is 2. Row 19
// wants 9 & 0x0A = 8, so bit 3 set and bit 1 clear. Row 34 masks everything away, so its equality
// test always passes. Equal rows such as 8 and 17 both have to stay, or later numbers would shift.
constexpr SDepthStencilRow kDepthStencilRows[] = {
    // depth  write  func  stencil ref   read  write func pass
    {true, true, L, false, 0, 0xFF, 0xFF, A, KEEP},       // 0
    {true, true, A, false, 0, 0xFF, 0xFF, A, KEEP},       // 1
    {false, false, A, false, 0, 0xFF, 0xFF, A, KEEP},     // 2
    {true, false, L, false, 0, 0xFF, 0xFF, A, KEEP},      // 3
    {true, false, EQ, false, 0, 0xFF, 0xFF, A, KEEP},     // 4
    {true, false, LE, false, 0, 0xFF, 0xFF, A, KEEP},     // 5
    {false, false, A, true, 255, 0xFF, 0xFF, A, REPL},    // 6
    {true, true, A, true, 255, 0xFF, 0xFF, A, REPL},      // 7
    {true, true, L, true, 3, 0x02, 0x01, NE, REPL},       // 8
    {true, true, L, true, 2, 0x02, 0x01, NE, REPL},       // 9
    {false, false, L, true, 3, 0x00, 0x03, A, REPL},      // 10
    {true, true, L, true, 3, 0x00, 0x03, A, REPL},        // 11
    {true, true, L, true, 2, 0x00, 0x03, A, REPL},        // 12
    {true, true, L, true, 3, 0x02, 0x01, A, REPL},        // 13
    {true, true, L, true, 2, 0x02, 0x01, A, REPL},        // 14
    {true, false, L, true, 3, 0x02, 0x01, NE, REPL},      // 15
    {true, false, L, true, 3, 0x02, 0x03, A, KEEP},       // 16
    {true, true, L, true, 3, 0x02, 0x01, NE, REPL},       // 17
    {true, true, L, true, 2, 0x02, 0x01, NE, REPL},       // 18
    {true, true, L, true, 9, 0x0A, 0x01, EQ, REPL},       // 19
    {true, false, L, true, 8, 0x00, 0x08, A, REPL},       // 20
    {true, false, EQ, true, 0, 0x02, 0x00, EQ, KEEP},     // 21
    {true, false, EQ, true, 4, 0x02, 0x04, EQ, REPL},     // 22
    {true, false, LE, true, 0, 0x02, 0x00, EQ, KEEP},     // 23
    {true, false, EQ, true, 8, 0x0A, 0x00, EQ, KEEP},     // 24
    {true, false, LE, true, 0, 0x02, 0x00, EQ, KEEP},     // 25
    {false, false, A, true, 1, 0x01, 0x00, EQ, KEEP},     // 26
    {false, false, A, true, 1, 0x03, 0x00, EQ, KEEP},     // 27
    {true, false, LE, true, 1, 0x01, 0x00, EQ, KEEP},     // 28
    {true, false, LE, true, 1, 0x01, 0x00, EQ, KEEP},     // 29
    {true, false, GE, true, 1, 0x01, 0x00, EQ, KEEP},     // 30
    {true, false, L, true, 0, 0x02, 0x00, EQ, KEEP},      // 31
    {false, false, A, true, 0, 0x02, 0x00, EQ, KEEP},     // 32
    {false, false, A, false, 0, 0x02, 0x00, EQ, KEEP},    // 33
    {true, false, L, true, 0, 0x00, 0x00, EQ, KEEP},      // 34
    {false, false, A, true, 0, 0x02, 0x00, EQ, KEEP},     // 35
    {true, false, L, true, 4, 0x02, 0x04, EQ, REPL},      // 36
    {true, false, GE, true, 0, 0x06, 0x00, EQ, KEEP},     // 37
    {false, false, A, true, 2, 0x02, 0x00, NE, KEEP},     // 38
};
static_assert(sizeof(kDepthStencilRows) / sizeof(kDepthStencilRows[0]) == kDepthStencilStateCount);

// --- Blend presets -----------------------------------------------------------
using gpu::BlendFactor;
using gpu::BlendOp;

// A row computes source * source factor op destination * destination factor, once for colour and
// once for alpha. With enable off the source is written as it is, and only the mask still matters.
struct SBlendRow
{
    bool enable;
    BlendFactor source;
    BlendFactor destination;
    BlendOp op;
    BlendFactor sourceAlpha;
    BlendFactor destinationAlpha;
    BlendOp opAlpha;
    uint8_t mask;
};

constexpr BlendFactor ONE = BlendFactor::One;
constexpr BlendFactor ZERO = BlendFactor::Zero;
constexpr BlendFactor SA = BlendFactor::SourceAlpha;
constexpr BlendFactor ISA = BlendFactor::InverseSourceAlpha;
constexpr BlendFactor DC = BlendFactor::DestinationColour;
constexpr BlendFactor DA = BlendFactor::DestinationAlpha;
constexpr BlendFactor IDA = BlendFactor::InverseDestinationAlpha;
constexpr BlendOp ADD = BlendOp::Add;
constexpr BlendOp MAX = BlendOp::Max;
// Sum of the channel bits 1 red, 2 green, 4 blue and 8 alpha; RGB leaves the target's alpha
// untouched.
constexpr uint8_t RGBA = 15;
constexpr uint8_t RGB = 7;

// Row 7 draws a source of 0.8 with alpha 0.25 over 0.4 as 0.8 * 0.25 + 0.4 * 0.75 = 0.5; row 14
// suits a source colour already multiplied by its alpha. Rows 11 to 13 keep the larger value of
// one channel, as Max ignores the factors. Rows 16 and 17 multiply the target by the source and
// use DA for alpha, where Direct3D accepts no colour factor. Row 20 scales target alpha by one
// minus source alpha: two layers of 0.5 take 1 to 0.25.
constexpr SBlendRow kBlendRows[] = {
    {false, ONE, ZERO, ADD, ONE, ZERO, ADD, 0},       // 0 no colour writes
    {false, ONE, ZERO, ADD, ONE, ZERO, ADD, RGBA},    // 1
    {false, ONE, ZERO, ADD, ONE, ZERO, ADD, RGB},     // 2
    {false, ONE, ZERO, ADD, ONE, ZERO, ADD, 1},       // 3 R
    {false, ONE, ZERO, ADD, ONE, ZERO, ADD, 2},       // 4 G
    {false, ONE, ZERO, ADD, ONE, ZERO, ADD, 4},       // 5 B
    {false, ONE, ZERO, ADD, ONE, ZERO, ADD, 8},       // 6 A
    {true, SA, ISA, ADD, SA, ISA, ADD, RGBA},         // 7
    {true, SA, ISA, ADD, SA, ISA, ADD, RGB},          // 8
    {true, ONE, ONE, ADD, ONE, ONE, ADD, RGBA},       // 9
    {true, ONE, ONE, ADD, ONE, ONE, ADD, RGB},        // 10
    {true, ONE, ONE, MAX, ONE, ONE, ADD, 1},          // 11
    {true, ONE, ONE, MAX, ONE, ONE, ADD, 2},          // 12
    {true, ONE, ONE, MAX, ONE, ONE, ADD, 4},          // 13
    {true, ONE, ISA, ADD, ONE, ISA, ADD, RGBA},       // 14
    {true, ONE, ISA, ADD, ONE, ISA, ADD, RGB},        // 15
    {true, DC, ZERO, ADD, DA, ZERO, ADD, RGBA},       // 16
    {true, DC, ZERO, ADD, DA, ZERO, ADD, RGB},        // 17
    {true, IDA, DA, ADD, IDA, DA, ADD, RGBA},         // 18
    {true, IDA, DA, ADD, IDA, DA, ADD, RGB},          // 19
    {true, SA, ISA, ADD, ZERO, ISA, ADD, RGBA},       // 20
    {true, ONE, ISA, ADD, ZERO, ISA, ADD, RGBA},      // 21
};
static_assert(sizeof(kBlendRows) / sizeof(kBlendRows[0]) == kBlendStateCount);

// --- Rasterizer presets ------------------------------------------------------
struct SRasterizerRow
{
    gpu::FillMode fill;
    gpu::CullMode cull;
    bool scissor;
};

// Rows 4 to 7 repeat rows 0 to 3 in wireframe, so n + 4 is the wireframe form of solid preset n.
constexpr SRasterizerRow kRasterizerRows[] = {
    {gpu::FillMode::Solid, gpu::CullMode::Back, false},       // 0
    {gpu::FillMode::Solid, gpu::CullMode::Front, false},      // 1
    {gpu::FillMode::Solid, gpu::CullMode::None, false},       // 2
    {gpu::FillMode::Solid, gpu::CullMode::None, true},        // 3
    {gpu::FillMode::Wireframe, gpu::CullMode::Back, false},   // 4
    {gpu::FillMode::Wireframe, gpu::CullMode::Front, false},  // 5
    {gpu::FillMode::Wireframe, gpu::CullMode::None, false},   // 6
    {gpu::FillMode::Wireframe, gpu::CullMode::None, true},    // 7
};
static_assert(sizeof(kRasterizerRows) / sizeof(kRasterizerRows[0]) == kRasterizerStateCount);

// --- Sampler presets ---------------------------------------------------------
struct SSamplerRow
{
    gpu::Filter filter;
    gpu::AddressMode address;
    // Matters only to comparison filters, which here means row 9; the other rows carry Never as a
    // filler.
    Comparison comparison;
};

constexpr SSamplerRow kSamplerRows[] = {
    {gpu::Filter::Anisotropic, gpu::AddressMode::Wrap, Comparison::Never},                      // 0
    {gpu::Filter::Anisotropic, gpu::AddressMode::Clamp, Comparison::Never},                     // 1
    {gpu::Filter::Linear, gpu::AddressMode::Wrap, Comparison::Never},                           // 2
    {gpu::Filter::Linear, gpu::AddressMode::Clamp, Comparison::Never},                          // 3
    {gpu::Filter::LinearMinMagPointMip, gpu::AddressMode::Wrap, Comparison::Never},             // 4
    {gpu::Filter::LinearMinMagPointMip, gpu::AddressMode::Clamp, Comparison::Never},            // 5
    {gpu::Filter::LinearMinMagPointMip, gpu::AddressMode::Mirror, Comparison::Never},           // 6
    {gpu::Filter::Point, gpu::AddressMode::Wrap, Comparison::Never},                            // 7
    {gpu::Filter::Point, gpu::AddressMode::Clamp, Comparison::Never},                           // 8
    {gpu::Filter::ComparisonLinearMinMagPointMip, gpu::AddressMode::Wrap, Comparison::Less},    // 9
};
static_assert(sizeof(kSamplerRows) / sizeof(kSamplerRows[0]) == kSamplerStateCount);

// --- Topology codes ------------------------------------------------------------
constexpr gpu::Topology kTopologies[] = {
    gpu::Topology::Undefined,     gpu::Topology::PointList,     gpu::Topology::LineList,
    gpu::Topology::TriangleList,  gpu::Topology::TriangleStrip, gpu::Topology::Undefined,
    gpu::Topology::PatchList3,
};
// Codes 3 and 4 must stay the triangle list and strip, because the header names them as constants;
// this check covers the length only.
static_assert(sizeof(kTopologies) / sizeof(kTopologies[0]) == kTopologyCodeCount);

// --- Input layouts -------------------------------------------------------------
using namespace ETextureFormat;

// Element order sets the byte offsets: position 0, tangent 12, colour 16, normal 20, texture
// coordinates 24 and 28, 32 bytes in all. Reordering elements keeps the stride, so the checks
// below would not notice it.
constexpr SInputLayoutElement kMesh[] = {
    {"POSITION", 0, R32G32B32_FLOAT}, {"TANGENT", 0, R10G10B10A2_UNORM}, {"COLOR", 0, R8G8B8A8_UNORM},
    {"NORMAL", 0, R10G10B10A2_UNORM}, {"TEXCOORD", 0, R16G16_FLOAT},     {"TEXCOORD", 1, R16G16_SNORM},
};
constexpr SInputLayoutElement kWater[] = {
    {"POSITION", 0, R32G32B32_FLOAT}, {"TEXCOORD", 0, R16G16_FLOAT}, {"TEXCOORD", 1, R16G16_FLOAT},
    {"TEXCOORD", 2, R32_FLOAT},       {"TEXCOORD", 3, R32_FLOAT},
};
// Half-float positions take 8 bytes instead of 12, so with weights and indices the vertex is again
// 32 bytes. Weights reach the shader as 0 to 1, indices as integers.
constexpr SInputLayoutElement kSkinned[] = {
    {"POSITION", 0, R16G16B16A16_FLOAT}, {"TANGENT", 0, R10G10B10A2_UNORM}, {"COLOR", 0, R8G8B8A8_UNORM},
    {"NORMAL", 0, R10G10B10A2_UNORM},    {"TEXCOORD", 0, R16G16_FLOAT},     {"BLENDWEIGHT", 0, R8G8B8A8_UNORM},
    {"BLENDINDICES", 0, R8G8B8A8_UINT},
};
constexpr SInputLayoutElement kUtil[] = {
    {"POSITION", 0, R32G32B32_FLOAT}, {"COLOR", 0, B8G8R8A8_UNORM}, {"TEXCOORD", 0, R32G32_FLOAT},
};
constexpr SInputLayoutElement kPosHDRColUV2[] = {
    {"POSITION", 0, R32G32B32A32_FLOAT}, {"COLOR", 0, R32G32B32A32_FLOAT},
    {"TEXCOORD", 0, R32G32_FLOAT},       {"TEXCOORD", 1, R32G32_FLOAT},
};
constexpr SInputLayoutElement kParticleLight[] = {
    {"POSITION", 0, R32G32B32A32_FLOAT}, {"TEXCOORD", 0, R32G32B32A32_FLOAT}, {"TEXCOORD", 1, R32G32B32_FLOAT},
};
constexpr SInputLayoutElement kSimplePos4[] = {
    {"POSITION", 0, R32G32B32A32_FLOAT},
};
constexpr SInputLayoutElement kParticle[] = {
    {"POSITION", 0, R32G32B32_FLOAT}, {"COLOR", 0, B8G8R8A8_UNORM},
    {"TEXCOORD", 0, R32G32B32_FLOAT}, {"BINORMAL", 0, R8G8B8A8_UNORM},
};
// The indices start at 2 because kMesh, declared together with it, already has TEXCOORD 0 and 1,
// and the combined layout needs distinct semantics. Four vectors of 16 bytes make a stride of 64.
constexpr SInputLayoutElement kInstance[] = {
    {"TEXCOORD", 2, R32G32B32A32_FLOAT}, {"TEXCOORD", 3, R32G32B32A32_FLOAT},
    {"TEXCOORD", 4, R32G32B32A32_FLOAT}, {"TEXCOORD", 5, R32G32B32A32_FLOAT},
};
constexpr SInputLayoutElement kFlare[] = {
    {"POSITION", 0, R32G32B32_FLOAT}, {"COLOR", 0, B8G8R8A8_UNORM}, {"TEXCOORD", 0, R32G32B32_FLOAT},
};
constexpr SInputLayoutElement kLensFlare[] = {
    {"POSITION", 0, R32G32B32_FLOAT}, {"TEXCOORD", 0, R32G32B32A32_FLOAT}, {"TEXCOORD", 1, R32G32B32A32_FLOAT},
};
constexpr SInputLayoutElement kLightning[] = {
    {"POSITION", 0, R32G32B32_FLOAT},
    {"COLOR", 0, B8G8R8A8_UNORM},
    {"TEXCOORD", 0, R32G32B32A32_FLOAT},
    {"TEXCOORD", 1, R32G32B32A32_FLOAT},
};

// Ordered by vertex format: entry n has to match kVertexFormatStrides[n], and CreateInputLayouts
// stores its layout at index n. An empty instance span marks a format with vertex data alone. The
// spans point at the static arrays above, so copying a declaration copies no elements.
const SInputLayoutDeclaration kInputLayouts[] = {
    {"decl\\DECL_NAME=Mesh", kMesh, {}},
    {"decl\\DECL_NAME=Water", kWater, {}},
    {"decl\\DECL_NAME=Mesh\\SKINNED", kSkinned, {}},
    {"decl\\DECL_NAME=Util", kUtil, {}},
    {"decl\\DECL_NAME=PosHDRColUV2", kPosHDRColUV2, {}},
    {"decl\\DECL_NAME=ParticleLight", kParticleLight, {}},
    {"decl\\DECL_NAME=SimplePos4", kSimplePos4, {}},
    {"decl\\DECL_NAME=Particle", kParticle, {}},
    {"decl\\DECL_NAME=Mesh\\INSTANCING", kMesh, kInstance},
    {"decl\\DECL_NAME=Flare", kFlare, {}},
    {"decl\\DECL_NAME=LensFlare", kLensFlare, {}},
    {"decl\\DECL_NAME=Lightning", kLightning, {}},
};
static_assert(sizeof(kInputLayouts) / sizeof(kInputLayouts[0]) == kInputLayoutCount);

// Adds up element sizes at compile time, which ties the declarations to the published strides. For
// kWater that is 12 + 4 + 4 + 4 + 4 = 28.
template <size_t N>
constexpr uint32_t Stride(const SInputLayoutElement (&elements)[N])
{
    uint32_t stride = 0;
    for (const SInputLayoutElement& element : elements)
        stride += ETextureFormat::kBytesPerTexel[element.format];
    return stride;
}
// The stride of a vertex format is that of its buffer's elements: the
// instance stream's for the instancing format.
static_assert(Stride(kMesh) == kVertexFormatStrides[0] && Stride(kWater) == kVertexFormatStrides[1] &&
              Stride(kSkinned) == kVertexFormatStrides[2] && Stride(kUtil) == kVertexFormatStrides[3] &&
              Stride(kPosHDRColUV2) == kVertexFormatStrides[4] && Stride(kParticleLight) == kVertexFormatStrides[5] &&
              Stride(kSimplePos4) == kVertexFormatStrides[6] && Stride(kParticle) == kVertexFormatStrides[7] &&
              Stride(kInstance) == kVertexFormatStrides[8] && Stride(kFlare) == kVertexFormatStrides[9] &&
              Stride(kLensFlare) == kVertexFormatStrides[10] && Stride(kLightning) == kVertexFormatStrides[11]);
static_assert(Stride(kSkinned) == kSkinnedVertexStride);

} // namespace

SDepthStencilPreset GetDepthStencilPreset(uint32_t n)
{
    assert(n < kDepthStencilStateCount);
    const SDepthStencilRow& row = kDepthStencilRows[n];
    SDepthStencilPreset preset;
    gpu::DepthStencilDesc& desc = preset.desc;
    desc.depthEnable = row.depth;
    desc.depthWrite = row.write;
    desc.depthFunc = row.depthFunc;
    desc.stencilEnable = row.stencil;
    desc.stencilReadMask = row.readMask;
    desc.stencilWriteMask = row.writeMask;
    desc.front.failOp = gpu::StencilOp::Keep;
    desc.front.depthFailOp = gpu::StencilOp::Keep;
    desc.front.passOp = row.pass;
    desc.front.func = row.stencilFunc;
    // Has to come after the front face is complete, as it copies the finished values.
    desc.back = desc.front;
    preset.stencilRef = row.ref;
    return preset;
}

uint8_t StencilBitsSetBy(uint32_t n)
{
    if (n >= kDepthStencilStateCount)
        return 0xFF;
    const SDepthStencilRow& row = kDepthStencilRows[n];
    // The depth and stencil tests are ignored, so the result is an upper bound. Preset 8 gives 3 &
    // 1 = 1 and preset 20 gives 8 & 8 = 8; preset 9 gives 2 & 1 = 0 although it replaces, since it
    // can only clear the bit.
    return row.stencil && row.pass == gpu::StencilOp::Replace ? uint8_t(row.ref & row.writeMask) : 0;
}

// The bits in possible can be collected by combining the stencil clear value with StencilBitsSetBy
// of each later draw. A bit missed there could make a visible draw look empty.
bool StencilPassesNowhere(uint32_t n, uint8_t possible)
{
    if (n >= kDepthStencilStateCount)
        return false;
    const SDepthStencilRow& row = kDepthStencilRows[n];
    // Preset 24 asks for 8 & 0x0A = 8: with possible 0x01 that bit cannot be set and the result is
    // true, with 0x08 it is false. A masked reference of 0, as in preset 21, never gives true.
    // Other comparisons answer false, which means not proven, not that some pixel passes.
    return row.stencil && row.stencilFunc == Comparison::Equal && (row.ref & row.readMask & ~possible) != 0;
}

gpu::BlendDesc GetBlendPreset(uint32_t n)
{
    assert(n < kBlendStateCount);
    const SBlendRow& row = kBlendRows[n];
    gpu::BlendDesc desc;
    desc.enable = row.enable;
    desc.source = row.source;
    desc.destination = row.destination;
    desc.op = row.op;
    desc.sourceAlpha = row.sourceAlpha;
    desc.destinationAlpha = row.destinationAlpha;
    desc.opAlpha = row.opAlpha;
    desc.writeMask = row.mask;
    return desc;
}

gpu::RasterizerDesc GetRasterizerPreset(uint32_t n)
{
    assert(n < kRasterizerStateCount);
    gpu::RasterizerDesc desc;
    desc.fill = kRasterizerRows[n].fill;
    desc.cull = kRasterizerRows[n].cull;
    // CreatePresets turns this on in its own copy for the scissored twin; for rows 3 and 7 both
    // states come out the same.
    desc.scissor = kRasterizerRows[n].scissor;
    // Counter-clockwise triangles face front, so CullMode::Back drops the clockwise ones.
    desc.frontCounterClockwise = true;
    desc.depthBias = 0;
    desc.depthBiasClamp = 0.0f;
    desc.slopeScaledDepthBias = 0.0f;
    desc.depthClip = true;
    desc.multisample = false;
    desc.antialiasedLines = false;
    return desc;
}

gpu::SamplerDesc GetSamplerPreset(uint32_t n, uint32_t maxAnisotropy)
{
    assert(n < kSamplerStateCount);
    gpu::SamplerDesc desc;
    desc.filter = kSamplerRows[n].filter;
    desc.addressU = desc.addressV = desc.addressW = kSamplerRows[n].address;
    desc.comparison = kSamplerRows[n].comparison;
    desc.mipLodBias = 0.0f;
    desc.maxAnisotropy = maxAnisotropy;
    // No row uses border addressing, so the white border has no effect until one does.
    for (float& channel : desc.borderColour)
        channel = 1.0f;
    desc.minLod = -kFloatLargest;
    desc.maxLod = kFloatLargest;
    return desc;
}

gpu::Topology GetTopologyForCode(int32_t code)
{
    return code >= 0 && code < int32_t(kTopologyCodeCount) ? kTopologies[code] : gpu::Topology::Undefined;
}

uint32_t AnisotropyFromSetting(int32_t value)
{
    if (value <= 0)
        return 1;
    // Settings 1, 2 and 3 give 2, 4 and 8; from 4 up the result stays at 16, the largest
    // anisotropy Direct3D 11 accepts. The cap also keeps the shift count valid for large settings.
    return 1u << (value < 4 ? value : 4);
}

const SInputLayoutDeclaration& GetInputLayoutDeclaration(uint32_t n)
{
    assert(n < kInputLayoutCount);
    return kInputLayouts[n];
}

// Appends in format order without clearing keys first. These are the strings CreateInputLayouts
// looks up, so a shader cache lacking one of them leaves that layout null.
void ListInputLayoutKeys(TDynArray<String>& keys)
{
    for (const SInputLayoutDeclaration& declaration : kInputLayouts)
        keys.PushBack(String(declaration.signatureKey));
}
