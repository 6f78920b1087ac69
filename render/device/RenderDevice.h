#pragma once

// The render device: the one owner of the GPU device (platform/gpu), its
// immediate context, the factory and the swap chain. It lists the machine's
// adapters, outputs and display modes, creates the device on the adapter the
// window code chose, creates or resizes the swap chain, presents, limits how
// far the processor may run ahead of the GPU and reads the SLI state of the
// NVIDIA driver library. It also owns the fixed state presets
// (RenderStatePresets.h), the bound-state cache through which every pass
// sets pipeline state (a request equal to what is bound never reaches the
// context) and the pool of dynamic constant buffers.
//
// Calling order: EnumerateDisplayModes, CreateDevice (same lists, the chosen
// output), CreateSwapChain; a device re-creation is Release(false),
// CreateDevice with the same list and index, CreateSwapChain; shutdown is
// Release(true) then ClearDisplayModes. Per frame: BeginFrame,
// BindFrameSamplers, the passes, Present.
//
// Fatal paths: a factory that cannot be created shows its message box and
// ends the process with status 1; a device that cannot be created with
// either level list ends it with status 1 silently (SetExitHook replaces the
// ending, for hosts that must clean up first; the hook must not return).
//
// Threads: no lock. The thread that owns the device at the moment calls
// everything: the main thread during start-up, shutdown, device re-creation
// and mode changes (between frames), the render job during a frame. Other
// threads create objects through GetGpu() only.

#include "core/DynArray.h"
#include "core/UniString.h"
#include "platform/gpu/Device.h"
#include "render/device/ConstantBufferPool.h"
#include "render/device/RenderStatePresets.h"
#include "render/device/RenderTarget.h"

#include <cstdint>

class CNvApiLibrary;
class CShaderCache;
class String;

struct SRefreshRate
{
    uint32_t numerator = 0;
    uint32_t denominator = 0;
    bool operator==(const SRefreshRate& other) const = default;
};

// One output of one adapter, in adapter order and output order.
struct SDisplayOutput
{
    UniString name;                   // "<adapter description> <output name>"
    uint32_t maxWidth = 0;            // largest accepted mode; 0 x 0 when none
    uint32_t maxHeight = 0;
    int32_t desktopRect[4] = {};      // left, top, right, bottom
    uint32_t videoMemoryMB = 0;
    uint32_t systemMemoryMB = 0;
    uint32_t sharedMemoryMB = 0;
    bool usable = false;              // a device of level 10.0 or above can be made
    gpu::AdapterHandle adapter;       // one reference for all outputs of the adapter
};

// One distinct size of an output with its accepted refresh rates, in the
// order the system reported them.
struct SDisplayMode
{
    uint32_t output = 0;              // index in the output list
    uint32_t width = 0;
    uint32_t height = 0;
    TDynArray<SRefreshRate> refreshRates;
};

using TDisplayOutputs = TDynArray<SDisplayOutput>;
using TDisplayModes = TDynArray<SDisplayMode>;

// A vertex stream as the renderer's buffer records describe it.
struct SVertexStream
{
    gpu::BufferHandle buffer;   // the ring's current buffer
    uint32_t stride = 0;
    uint8_t inputLayout = 0;    // 0..11
};

// What GetTargetState saves and SetTargetState restores.
struct STargetState
{
    const CRenderTarget* colourTarget0 = nullptr;
    const CRenderTarget* colourTarget1 = nullptr;
    const CRenderTarget* depthTarget = nullptr;
    int32_t viewportRect[4] = {};
    bool depthWritable = false;
};

// Writes a captured render-target image to a file; the texture-image layer
// provides it. format 0 DDS, 1 PNG. Errors are not reported.
class ITargetImageWriter
{
public:
    virtual ~ITargetImageWriter() = default;
    virtual void WriteImage(const String& path, uint32_t format, uint32_t width, uint32_t height,
                            gpu::Format pixelFormat, const uint8_t* rows, uint32_t rowPitch) = 0;
};

class CRenderDevice
{
public:
    static constexpr uint32_t kPixelResourceSlots = 17;
    static constexpr uint32_t kConstantSlots = 4;
    static constexpr uint32_t kSyncTextureCount = 3;
    using ExitHook = void (*)(int status);

    // gpu: the device layer (not owned; outlives this object). nvapi: the
    // driver library, or null for none.
    explicit CRenderDevice(gpu::CDevice& gpu, CNvApiLibrary* nvapi = nullptr);
    ~CRenderDevice();
    CRenderDevice(const CRenderDevice&) = delete;
    CRenderDevice& operator=(const CRenderDevice&) = delete;

    // The cache whose "decl" entries the input layouts are checked against;
    // without one (or without an entry) that layout stays none.
    void SetShaderCache(const CShaderCache* shaders) { m_shaders = shaders; }
    void SetImageWriter(ITargetImageWriter* writer) { m_imageWriter = writer; }
    void SetExitHook(ExitHook hook) { m_exitHook = hook; }
    // The fatal end of graphics failures: the hook, then the process ends
    // with status (the renderer's "device not found" ends here too).
    [[noreturn]] void Exit(int status);

    // --- Display modes (the lists belong to the caller) ---------------------
    // (Re)creates the factory and appends to both lists (clear them first
    // with ClearDisplayModes).
    void EnumerateDisplayModes(TDisplayOutputs& outputs, TDisplayModes& modes);
    // Releases each adapter once, drops names and rates, empties both lists.
    void ClearDisplayModes(TDisplayOutputs& outputs, TDisplayModes& modes);

    // --- Device ---------------------------------------------------------------
    // Creates the device on the adapter of outputs[index] and every preset.
    void CreateDevice(const TDisplayOutputs& outputs, uint32_t index);
    // Releases everything, the factory only when asked; may run twice.
    void Release(bool releaseFactory);
    // window: the window layer's handle. False, with no back buffer, when
    // the swap chain cannot be made or the window is occluded.
    bool CreateSwapChain(uint32_t width, uint32_t height, SRefreshRate refreshRate, bool fullScreen,
                         bool tripleBuffering, gpu::WindowId window);
    void LeaveFullScreen();
    // Frame latency, then invalidation and ClearState.
    void BeginFrame();
    // Binds sampler preset i to vertex and pixel slot i (0..9).
    void BindFrameSamplers();
    // Shows the back buffer (the texture sync first, when on); always true.
    bool Present();
    // Always true; spare is always false. Without the driver library: index
    // 0, one group, SLI off.
    bool QuerySLIState(bool& sliActive, bool& spare, uint32_t& currentAFRIndex, uint32_t& numAFRGroups);
    // The driver library's stereo state: false (enabled false) without the
    // library or when it fails.
    bool QueryStereoEnabled(bool& enabled);
    // Switches stereo on or off for the device behind the driver's stereo
    // handle; false without the library, for a null handle or when the
    // driver refuses.
    bool SwitchStereo(void* stereoHandle, bool on);
    // Captures the target's texture and hands it to the image writer; does
    // nothing for a target without texture, another format than 0 and 1, or
    // without a writer.
    void SaveTargetToFile(const CRenderTarget& target, const String& path, uint32_t format);

    gpu::CDevice& GetGpu() { return m_gpu; }
    bool HasDevice() const { return m_device; }
    gpu::FeatureLevel GetFeatureLevel() const { return m_featureLevel; }
    int32_t GetFrameLatency() const { return m_frameLatency; }
    bool IsNvApiReady() const { return m_nvapiReady; }
    bool HasSwapChain() const { return m_gpu.HasSwapChain(); }
    const gpu::SwapChainDesc& GetSwapChainDesc() const { return m_swapChainDesc; }
    gpu::TextureHandle GetBackBuffer() const { return m_backBuffer; }
    gpu::RenderTargetViewHandle GetBackBufferView() const { return m_backBufferView; }
    uint32_t GetSyncIndex() const { return m_syncIndex; }
    gpu::TextureHandle GetSyncTexture(uint32_t index) const { return m_syncTextures[index]; }

    // --- State presets and the bound-state cache ------------------------------
    void SetTopology(int32_t code);
    void SetBlendPreset(uint32_t n);
    void SetDepthStencilPreset(uint32_t n);
    void SetRasterizerPreset(uint32_t n);
    // Preset n with the scissor test on (the rectangle of SetScissorRect),
    // whether or not n tests it.
    void SetScissoredRasterizerPreset(uint32_t n);
    void SetScissorRect(const int32_t rect[4]);
    void SetShaders(gpu::VertexShaderHandle vertexShader, gpu::PixelShaderHandle pixelShader);
    // stream1 null: no instance stream.
    void SetGeometry(const SVertexStream& stream0, const SVertexStream* stream1);
    void SetIndexBuffer(gpu::BufferHandle buffer);
    void SetVertexSampler(uint32_t slot, uint32_t n);
    void SetPixelSampler(uint32_t slot, uint32_t n);
    void SetVertexResource(uint32_t slot, gpu::ShaderResourceViewHandle view);
    void SetPixelResource(uint32_t slot, gpu::ShaderResourceViewHandle view);
    void ClearPixelResource(uint32_t slot);
    // Nothing for size 0 or a block that has no pool buffer (see
    // CConstantBufferPool::Upload); else fills and binds it to both stages.
    void SetConstants(uint32_t slot, const void* data, uint32_t size);
    void SetConstantBuffer(uint32_t slot, gpu::BufferHandle buffer);
    // Targets are compared by identity; they must live while bound.
    void SetRenderTargets(const CRenderTarget* colour0, const CRenderTarget* colour1, const CRenderTarget* depth,
                          bool depthWritable);
    void SetViewportRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    STargetState GetTargetState() const;
    void SetTargetState(const STargetState& state);
    // flags bit 0: colour targets; bits 1 and 2: depth and stencil.
    void ClearTargets(uint32_t flags, const float colour[4], float depth, uint8_t stencil);
    void Draw(uint32_t vertexCount, uint32_t startVertex);
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
    void DrawIndexedInstanced(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex, uint32_t startInstance,
                              uint32_t instanceCount);
    void UpdateTargetCopy(const CRenderTarget& target);
    // Named debug markers around a pass: nothing is drawn or changed by
    // them; the device layer records them (a capture tool or the null
    // back-end's call log shows the passes).
    void BeginMarker(const char* name) { m_gpu.BeginEvent(name); }
    void EndMarker() { m_gpu.EndEvent(); }
    void InvalidateStateCache();
    // Makes the sampler presets again with the current "r_anisotropy".
    void RecreateSamplers();

    gpu::InputLayoutHandle GetInputLayout(uint32_t n) const { return m_inputLayouts[n]; }
    gpu::BlendStateHandle GetBlendState(uint32_t n) const { return m_blendStates[n]; }
    gpu::DepthStencilStateHandle GetDepthStencilState(uint32_t n) const { return m_depthStencilStates[n]; }
    gpu::RasterizerStateHandle GetRasterizerState(uint32_t n) const { return m_rasterizerStates[n]; }
    gpu::SamplerStateHandle GetSamplerState(uint32_t n) const { return m_samplerStates[n]; }
    const CConstantBufferPool& GetConstantBufferPool() const { return m_constants; }

private:
    struct SBoundState
    {
        int32_t topology = 0;
        uint8_t blendPreset = kBlendStateCount;
        uint8_t depthStencilPreset = kDepthStencilStateCount;
        uint8_t rasterizerPreset = kRasterizerStateCount;
        int32_t scissorRect[4] = {};
        gpu::VertexShaderHandle vertexShader;
        gpu::PixelShaderHandle pixelShader;
        uint8_t vertexSamplers[kSamplerStateCount];
        uint8_t pixelSamplers[kSamplerStateCount];
        gpu::ShaderResourceViewHandle vertexResource;
        gpu::ShaderResourceViewHandle pixelResources[kPixelResourceSlots];
        uint8_t inputLayout = kInputLayoutCount;
        gpu::BufferHandle vertexStream0;
        gpu::BufferHandle vertexStream1;
        gpu::BufferHandle indexBuffer;
        gpu::BufferHandle constantBuffers[kConstantSlots];
        STargetState targets;

        SBoundState();
    };

    void CreatePresets();
    void CreateInputLayouts();
    void CreateSamplers();
    void ReleasePresets();
    uint32_t WantedFrameLatency() const;
    void TextureSync(uint32_t latency);
    void ReleaseBackBuffer();

    gpu::CDevice& m_gpu;
    CNvApiLibrary* m_nvapi = nullptr;
    const CShaderCache* m_shaders = nullptr;
    ITargetImageWriter* m_imageWriter = nullptr;
    ExitHook m_exitHook = nullptr;
    bool m_device = false;
    gpu::SwapChainDesc m_swapChainDesc;
    gpu::FeatureLevel m_featureLevel = gpu::FeatureLevel::None;
    int32_t m_frameLatency = -1;
    SBoundState m_cache;
    gpu::InputLayoutHandle m_inputLayouts[kInputLayoutCount];
    gpu::DepthStencilStateHandle m_depthStencilStates[kDepthStencilStateCount];
    uint8_t m_stencilRefs[kDepthStencilStateCount] = {};
    gpu::BlendStateHandle m_blendStates[kBlendStateCount];
    gpu::RasterizerStateHandle m_rasterizerStates[kRasterizerStateCount];
    gpu::RasterizerStateHandle m_scissoredRasterizerStates[kRasterizerStateCount];
    gpu::SamplerStateHandle m_samplerStates[kSamplerStateCount];
    CConstantBufferPool m_constants;
    gpu::TextureHandle m_backBuffer;
    gpu::RenderTargetViewHandle m_backBufferView;
    gpu::TextureHandle m_syncTextures[kSyncTextureCount];
    uint32_t m_syncIndex = 0;
    bool m_nvapiReady = false;
    bool m_sliActive = false;
};

// A debug marker around a scope.
class CRenderMarker
{
public:
    CRenderMarker(CRenderDevice& device, const char* name) : m_device(device) { m_device.BeginMarker(name); }
    ~CRenderMarker() { m_device.EndMarker(); }
    CRenderMarker(const CRenderMarker&) = delete;
    CRenderMarker& operator=(const CRenderMarker&) = delete;

private:
    CRenderDevice& m_device;
};
