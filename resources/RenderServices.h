#pragma once

// What resources ask of the renderer. Every GPU object is named by a 16-bit
// handle, 0 meaning none. The renderer takes a resource's handle again when
// its record is free, else a free or new record, and stores the handle in the
// resource. The program installs its renderer (or CNullRenderServices until
// one exists); tests install a recording fake.
//
// Threads: the implementation must accept calls from any thread that takes or
// drops resource references (main, "Init", loading).

#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>

class CRenderingRes;

// Compiled code of one program pair; the pointers stay owned by the caller.
struct SShaderProgramCode
{
    uint32_t vertexSize = 0;
    uint32_t pixelSize = 0;
    const uint8_t* vertexCode = nullptr;
    const uint8_t* pixelCode = nullptr;
};

// The renderer's record of a texture handle.
struct STextureRecordInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t kind = 0;         // 3: cube map
    uint8_t formatClass = 0;
};

// One texture binding of a shader record.
struct SShaderTextureBinding
{
    bool used = false;
    String key;
    String defaultTexture;
};

// The renderer's record of a shader handle, read by the chunk materials.
struct SShaderRecord
{
    static constexpr uint32_t kPixelSlots = 11;
    uint32_t constantSize = 0;
    TDynArray<uint8_t> parameters;          // per-object parameter indices read
    TDynArray<uint16_t> parameterOffsets;   // byte offset of each parameter
    SShaderTextureBinding vertexSlot;
    SShaderTextureBinding pixelSlots[kPixelSlots];
    bool extraPass = false;
};

// Command ids of the render command stream that resources write.
enum ERenderCommand : uint32_t
{
    RENDER_COMMAND_TEXTURE_REMAP = 16,    // {u16 animated texture, u16 frame texture}
    RENDER_COMMAND_CONSTANT_DATA = 17,    // {u16 constant buffer, u32 n, n bytes}
};

// Load source of PrepareTexture meaning "read the texture's file".
constexpr uint64_t kTextureLoadFromFile = ~uint64_t(0);

// Fixed tables of the renderer that resources address by number.
constexpr uint32_t kVertexFormatCount = 12;
constexpr uint32_t kVertexFormatStrides[] = {32, 28, 32, 24, 48, 44, 16, 32, 64, 28, 44, 48};
static_assert(sizeof(kVertexFormatStrides) / sizeof(kVertexFormatStrides[0]) == kVertexFormatCount);
constexpr uint32_t kSkinnedVertexStride = 32;
constexpr uint32_t kBlendStateCount = 22;
constexpr uint32_t kRasterizerStateCount = 8;
constexpr uint32_t kDepthStencilStateCount = 39;

// The blend preset of a material blend mode; keepAlpha: the material leaves
// alpha unwritten. Unknown modes give preset 1 (opaque).
constexpr uint32_t BlendPresetForMode(uint32_t mode, bool keepAlpha)
{
    // {all channels, alpha left unwritten} per blend mode 0..4.
    constexpr uint32_t kByMode[][2] = {{7, 8}, {9, 10}, {14, 15}, {16, 17}, {18, 19}};
    return mode < sizeof(kByMode) / sizeof(kByMode[0]) ? kByMode[mode][keepAlpha ? 1 : 0] : 1;
}
// The rasterizer preset of a material cull mode: mode 0 gives preset 2 (no
// culling), mode 2 preset 1 (front faces culled), any other preset 0 (back
// faces culled).
constexpr uint32_t RasterizerPresetForCull(uint32_t cull)
{
    return cull == 0 ? 2 : cull == 2 ? 1 : 0;
}

constexpr uint32_t kFirstRenderList = 1;   // render-list numbers 1..46; 0 means none
constexpr uint32_t kLastRenderList = 46;

class IRenderServices
{
public:
    virtual ~IRenderServices() = default;

    // --- Shader programs -----------------------------------------------------
    // Takes the resource's program record and creates both programs from the
    // code; returns the handle, also stored in the resource.
    virtual uint16_t CreateShaderProgram(CRenderingRes& shader, const SShaderProgramCode& code) = 0;
    // Queues the release of both programs (release stream).
    virtual void ReleaseShaderProgram(uint16_t handle) = 0;
    // Releases both programs at once and frees the record (device idle).
    virtual void DestroyShaderProgram(uint16_t handle) = 0;
    // Marks the record's vertex and pixel texture slots unused (a program
    // record is made empty when it is taken).
    virtual void ClearTextureSlots(uint16_t handle) = 0;
    // Reads one stage's reflection block (stage 0 vertex, 1 pixel) into the
    // record. A block shorter than its counts need is read up to its end.
    virtual void LoadReflection(uint16_t handle, const uint8_t* block, uint32_t size, uint32_t stage) = 0;
    // The record of a handle; null for none or an unknown handle.
    virtual const SShaderRecord* GetShaderRecord(uint16_t handle) = 0;

    // --- Textures ------------------------------------------------------------
    // Takes the resource's texture record and requests its content: from the
    // file when loadSource is kTextureLoadFromFile, else the profile picture
    // of that id; remapMark 1 gives an empty slot whose content render
    // command 16 selects. Returns the handle, also stored in the resource.
    virtual uint16_t PrepareTexture(CRenderingRes& texture, const String& fileName, uint64_t loadSource,
                                    uint8_t remapMark, const String& thumbnailKey) = 0;
    virtual void QueueTextureRelease(uint16_t handle) = 0;
    virtual bool IsTextureLoaded(const CRenderingRes& texture) = 0;
    virtual STextureRecordInfo GetTextureRecord(uint16_t handle) = 0;

    // --- Command stream ------------------------------------------------------
    // BeginCommand takes the command lock and opens a chunk of size payload
    // bytes, which the caller writes with WriteCommandData before EndCommand
    // releases the lock.
    virtual void BeginCommand(uint32_t id, uint32_t size) = 0;
    virtual void WriteCommandData(const void* bytes, uint32_t size) = 0;
    virtual void EndCommand() = 0;
    void SendCommand(uint32_t id, const void* payload, uint32_t size)
    {
        BeginCommand(id, size);
        WriteCommandData(payload, size);
        EndCommand();
    }

    // --- Constant buffers ----------------------------------------------------
    virtual uint16_t CreateConstantBuffer(uint32_t size) = 0;
    virtual void ReleaseConstantBuffer(uint16_t handle) = 0;

    // --- Streamed geometry ---------------------------------------------------
    // Takes the resource's geometry record and queues the streaming of the
    // file's vertex and index bytes; returns the handle, also stored.
    virtual uint16_t PrepareStreamedGeometry(CRenderingRes& mesh, const String& fileName, uint32_t vertexFormat,
                                             uint32_t vertexCount, uint32_t indexCount) = 0;
    virtual uint16_t PrepareStreamedSkinnedGeometry(CRenderingRes& mesh, const String& fileName,
                                                    uint32_t vertexCount, uint32_t indexCount) = 0;
    virtual void ReleaseGeometryBuffer(uint16_t handle) = 0;
    virtual uint32_t GetGeometryState(uint16_t handle) = 0;
};

// The stand-in until the renderer exists: hands out no handles (0), keeps
// nothing and reports nothing loaded.
class CNullRenderServices : public IRenderServices
{
public:
    uint16_t CreateShaderProgram(CRenderingRes&, const SShaderProgramCode&) override { return 0; }
    void ReleaseShaderProgram(uint16_t) override {}
    void DestroyShaderProgram(uint16_t) override {}
    void ClearTextureSlots(uint16_t) override {}
    void LoadReflection(uint16_t, const uint8_t*, uint32_t, uint32_t) override {}
    const SShaderRecord* GetShaderRecord(uint16_t) override { return nullptr; }
    uint16_t PrepareTexture(CRenderingRes&, const String&, uint64_t, uint8_t, const String&) override { return 0; }
    void QueueTextureRelease(uint16_t) override {}
    bool IsTextureLoaded(const CRenderingRes&) override { return false; }
    STextureRecordInfo GetTextureRecord(uint16_t) override { return {}; }
    void BeginCommand(uint32_t, uint32_t) override {}
    void WriteCommandData(const void*, uint32_t) override {}
    void EndCommand() override {}
    uint16_t CreateConstantBuffer(uint32_t) override { return 0; }
    void ReleaseConstantBuffer(uint16_t) override {}
    uint16_t PrepareStreamedGeometry(CRenderingRes&, const String&, uint32_t, uint32_t, uint32_t) override { return 0; }
    uint16_t PrepareStreamedSkinnedGeometry(CRenderingRes&, const String&, uint32_t, uint32_t) override { return 0; }
    void ReleaseGeometryBuffer(uint16_t) override {}
    uint32_t GetGeometryState(uint16_t) override { return 0; }
};
