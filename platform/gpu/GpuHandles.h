#pragma once

// Typed 16-bit handles to the device layer's objects. A handle is an index
// into its kind's table plus a generation in the bits above it; 0 is "none"
// (index 0 is never handed out). The generation changes each time a slot is
// freed and free slots are reused oldest first, so a handle kept past its
// object's release is refused (and logged) instead of reaching another
// object. The index widths follow the most objects of each kind the renderer
// keeps alive at once.

#include <cstdint>

namespace gpu
{

// X(kind, index bits)
#define GPU_OBJECT_KINDS(X)      \
    X(Adapter, 6)                \
    X(Buffer, 14)                \
    X(Texture, 15)               \
    X(ShaderResourceView, 15)    \
    X(RenderTargetView, 10)      \
    X(DepthStencilView, 10)      \
    X(VertexShader, 15)          \
    X(PixelShader, 15)           \
    X(InputLayout, 8)            \
    X(BlendState, 8)             \
    X(DepthStencilState, 8)      \
    X(RasterizerState, 8)        \
    X(SamplerState, 8)           \
    X(Query, 10)

enum class ObjectKind : uint8_t
{
#define GPU_KIND_ENUM(kind, bits) kind,
    GPU_OBJECT_KINDS(GPU_KIND_ENUM)
#undef GPU_KIND_ENUM
    Count
};

// The kind's name as the logs print it ("Texture").
const char* GetKindName(ObjectKind kind);
uint32_t GetKindIndexBits(ObjectKind kind);

template <ObjectKind K>
struct THandle
{
    static constexpr ObjectKind kKind = K;

    uint16_t value = 0;

    constexpr bool IsValid() const { return value != 0; }
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(THandle a, THandle b) { return a.value == b.value; }
    friend constexpr bool operator!=(THandle a, THandle b) { return a.value != b.value; }
};

#define GPU_KIND_HANDLE(kind, bits) using kind##Handle = THandle<ObjectKind::kind>;
GPU_OBJECT_KINDS(GPU_KIND_HANDLE)
#undef GPU_KIND_HANDLE

} // namespace gpu
