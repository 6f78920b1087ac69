#pragma once

// Constants and records of the device layer: what the engine describes when
// it creates objects and sets state. Values are ours (never a platform
// header's); each back-end maps them onto its API.

#include "platform/gpu/GpuFormat.h"
#include "platform/gpu/GpuHandles.h"

#include <cstdint>
#include <string>

namespace gpu
{

// Outcome of a call that can fail in an expected way.
enum class Result : uint8_t
{
    Ok,
    Failed,     // refused or not possible
    NotFound,   // enumeration past the last adapter or output
    Occluded,   // the swap chain's window cannot be shown now
    NotReady,   // a query's data has not arrived yet
    Busy,       // a do-not-wait map of a resource the GPU still uses
};

// Direct3D-style capability levels; a back-end reports the highest it meets.
enum class FeatureLevel : uint16_t
{
    None = 0,
    Level_10_0 = 0xA000,
    Level_10_1 = 0xA100,
    Level_11_0 = 0xB000,
    Level_11_1 = 0xB100,
};
const char* GetFeatureLevelName(FeatureLevel level);   // "11.0"

enum class Usage : uint8_t
{
    Default,     // GPU reads and writes
    Immutable,   // initial data only
    Dynamic,     // CPU writes through Map (discard / no-overwrite)
    Staging,     // CPU copies in and out through Map
};

enum BindFlags : uint32_t
{
    BIND_VERTEX_BUFFER = 0x01,
    BIND_INDEX_BUFFER = 0x02,
    BIND_CONSTANT_BUFFER = 0x04,
    BIND_SHADER_RESOURCE = 0x08,
    BIND_RENDER_TARGET = 0x20,
    BIND_DEPTH_STENCIL = 0x40,
};

enum CpuAccessFlags : uint32_t
{
    CPU_ACCESS_WRITE = 0x1,
    CPU_ACCESS_READ = 0x2,
};

enum class MapMode : uint8_t
{
    Read,
    Write,
    ReadWrite,
    WriteDiscard,       // the previous contents are gone
    WriteNoOverwrite,   // the caller promises not to touch bytes the GPU may use; the rest stays
    // A staging write of the whole subresource that answers Busy instead of
    // waiting for the GPU. The caller rewrites every byte, so the previous
    // contents are not kept for it (no back-end fetches them).
    WriteDoNotWait,
};

enum ClearFlags : uint32_t
{
    CLEAR_DEPTH = 0x1,
    CLEAR_STENCIL = 0x2,
};

enum class Topology : uint8_t
{
    Undefined,
    PointList,
    LineList,
    TriangleList,
    TriangleStrip,
    PatchList3,   // three control points per patch
};

enum class Comparison : uint8_t
{
    Never,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always,
};

enum class StencilOp : uint8_t
{
    Keep,
    Zero,
    Replace,
    IncrementClamp,
    DecrementClamp,
    Invert,
    Increment,
    Decrement,
};

enum class BlendFactor : uint8_t
{
    Zero,
    One,
    SourceColour,
    InverseSourceColour,
    SourceAlpha,
    InverseSourceAlpha,
    DestinationAlpha,
    InverseDestinationAlpha,
    DestinationColour,
    InverseDestinationColour,
};

enum class BlendOp : uint8_t
{
    Add,
    Subtract,
    ReverseSubtract,
    Min,
    Max,
};

enum ColourWriteMask : uint8_t
{
    COLOUR_WRITE_RED = 1,
    COLOUR_WRITE_GREEN = 2,
    COLOUR_WRITE_BLUE = 4,
    COLOUR_WRITE_ALPHA = 8,
    COLOUR_WRITE_ALL = 15,
};

enum class FillMode : uint8_t
{
    Solid,
    Wireframe,
};

enum class CullMode : uint8_t
{
    None,
    Front,
    Back,
};

enum class Filter : uint8_t
{
    Point,                        // point min, mag and mip
    LinearMinMagPointMip,
    Linear,                       // linear min, mag and mip
    Anisotropic,
    ComparisonLinearMinMagPointMip,
};

enum class AddressMode : uint8_t
{
    Wrap,
    Mirror,
    Clamp,
    Border,
};

enum class QueryKind : uint8_t
{
    Occlusion,   // 64-bit count of samples that passed depth and stencil
};

enum class ViewDimension : uint8_t
{
    Texture2D,
    TextureCube,
};

// MakeWindowAssociation: the swap chain neither changes the window nor
// reacts to Alt+Enter.
enum WindowAssociationFlags : uint32_t
{
    WINDOW_ASSOCIATION_NO_WINDOW_CHANGES = 0x1,
    WINDOW_ASSOCIATION_NO_ALT_ENTER = 0x2,
};

// A native window as the window layer knows it (opaque here).
using WindowId = const void*;

struct BufferDesc
{
    uint32_t byteWidth = 0;
    Usage usage = Usage::Default;
    uint32_t bindFlags = 0;
    uint32_t cpuAccess = 0;
};

// A 2D texture or, with cube set and arraySize 6, a cube map. mipLevels 0
// asks for the full chain down to 1 x 1.
struct TextureDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 1;
    uint32_t arraySize = 1;
    Format format = Format::UNKNOWN;
    Usage usage = Usage::Default;
    uint32_t bindFlags = 0;
    uint32_t cpuAccess = 0;
    bool cube = false;
};

// Initial bytes of one subresource (slice-major, mip-minor order). size must
// cover rowPitch x (rows - 1) plus one tight row.
struct SubresourceData
{
    const void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t size = 0;
};

// Format UNKNOWN takes the texture's format (which must then be typed).
struct ShaderResourceViewDesc
{
    Format format = Format::UNKNOWN;
    ViewDimension dimension = ViewDimension::Texture2D;
    uint32_t mostDetailedMip = 0;
    uint32_t mipLevels = 0;   // 0: all from mostDetailedMip
};

struct RenderTargetViewDesc
{
    Format format = Format::UNKNOWN;
    uint32_t mipSlice = 0;
};

// A read-only part lets the same texture be sampled while it is bound.
struct DepthStencilViewDesc
{
    Format format = Format::UNKNOWN;
    bool readOnlyDepth = false;
    bool readOnlyStencil = false;
};

struct InputElement
{
    const char* semanticName = nullptr;   // copied at creation
    uint32_t semanticIndex = 0;
    Format format = Format::UNKNOWN;
    uint32_t inputSlot = 0;               // 0 or 1
    uint32_t byteOffset = 0;
    bool perInstance = false;
    uint32_t instanceStepRate = 0;
};

struct StencilFace
{
    StencilOp failOp = StencilOp::Keep;
    StencilOp depthFailOp = StencilOp::Keep;
    StencilOp passOp = StencilOp::Keep;
    Comparison func = Comparison::Always;
};

struct DepthStencilDesc
{
    bool depthEnable = true;
    bool depthWrite = true;
    Comparison depthFunc = Comparison::Less;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 0xFF;
    uint8_t stencilWriteMask = 0xFF;
    StencilFace front;
    StencilFace back;
};

// One blend setting for every bound colour target (independent blending and
// alpha-to-coverage are not offered: nothing asks for them).
struct BlendDesc
{
    bool enable = false;
    BlendFactor source = BlendFactor::One;
    BlendFactor destination = BlendFactor::Zero;
    BlendOp op = BlendOp::Add;
    BlendFactor sourceAlpha = BlendFactor::One;
    BlendFactor destinationAlpha = BlendFactor::Zero;
    BlendOp opAlpha = BlendOp::Add;
    uint8_t writeMask = COLOUR_WRITE_ALL;
};

struct RasterizerDesc
{
    FillMode fill = FillMode::Solid;
    CullMode cull = CullMode::Back;
    bool frontCounterClockwise = false;
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool depthClip = true;
    bool scissor = false;
    bool multisample = false;
    bool antialiasedLines = false;
};

struct SamplerDesc
{
    Filter filter = Filter::Linear;
    AddressMode addressU = AddressMode::Clamp;
    AddressMode addressV = AddressMode::Clamp;
    AddressMode addressW = AddressMode::Clamp;
    float mipLodBias = 0.0f;
    uint32_t maxAnisotropy = 1;   // 1..16
    Comparison comparison = Comparison::Never;
    float borderColour[4] = {0, 0, 0, 0};
    float minLod = 0.0f;
    float maxLod = 3.402823466e38f;
};

struct Viewport
{
    float x = 0, y = 0, width = 0, height = 0;
    float minDepth = 0, maxDepth = 1;
};

struct Rect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Box
{
    uint32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 1;
};

// Rows are top-down: row 0 is the top of the image.
struct MappedSubresource
{
    void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t depthPitch = 0;
};

struct Rational
{
    uint32_t numerator = 0;
    uint32_t denominator = 0;
};

struct ModeDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    Rational refreshRate;
    Format format = Format::R8G8B8A8_UNORM;
};

// Memory sizes in bytes.
struct AdapterDesc
{
    std::u16string description;
    uint64_t dedicatedVideoMemory = 0;
    uint64_t dedicatedSystemMemory = 0;
    uint64_t sharedSystemMemory = 0;
};

struct OutputDesc
{
    std::u16string deviceName;   // "\\.\DISPLAY1" style
    Rect desktopRect;
};

// Buffers are always swapped by discarding, single-sampled, with scan-line
// order and scaling left to the system.
struct SwapChainDesc
{
    ModeDesc mode;
    uint32_t bufferCount = 2;
    uint32_t bufferBindFlags = BIND_RENDER_TARGET | BIND_SHADER_RESOURCE;
    WindowId window = nullptr;
    bool windowed = true;
};

} // namespace gpu
