#pragma once

// The null/recording back-end: a device without a GPU for headless runs and
// tests. Objects keep their descriptions; buffers and textures own real
// bytes, so maps, copies and clears (the value encoded in the target's
// format, depth and stencil parts as the flags say) change bytes that tests
// can read; draws are only recorded. Bytes that stay uniform (new objects,
// cleared targets) are kept as their pattern until something reads them, and
// copies share bytes until one side is written (NullBytes.h), so the
// program's frames do no per-texel work. A do-not-wait map hands out bytes
// for the caller to rewrite, their earlier contents not made. Present counts
// frames and keeps a copy of the back buffer. Enumeration reports a
// fixture (NullFixture.h); SNullFailures makes chosen calls fail. Queries
// report their samples only once a test supplied them.
//
// Threads: the device layer makes one call at a time; the inspection calls
// here are for tests, between device calls.

#include "platform/gpu/Backend.h"
#include "platform/gpu/null/NullBytes.h"
#include "platform/gpu/null/NullCallLog.h"
#include "platform/gpu/null/NullFixture.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gpu
{

struct SNullBuffer : SObject
{
    BufferDesc desc;
    CNullBytes data;

    std::span<uint8_t> Bytes() { return data.Bytes(); }
    std::span<const uint8_t> Bytes() const { return data.Bytes(); }
};

// Subresources slice-major, mip-minor; rows tightly packed, top row first.
struct SNullTexture : SObject
{
    TextureDesc desc;
    std::vector<CNullBytes> subresources;
    bool backBuffer = false;
    // Subresources mapped now. A copy to or from a mapped texture copies its
    // bytes instead of sharing them: the map's pointer keeps pointing at the
    // texture's own bytes.
    uint32_t mapped = 0;

    std::span<uint8_t> Bytes(uint32_t subresource) { return subresources[subresource].Bytes(); }
    std::span<const uint8_t> Bytes(uint32_t subresource) const { return subresources[subresource].Bytes(); }

    uint32_t MipOf(uint32_t subresource) const { return subresource % desc.mipLevels; }
    uint32_t Width(uint32_t mip) const { return desc.width >> mip ? desc.width >> mip : 1; }
    uint32_t Height(uint32_t mip) const { return desc.height >> mip ? desc.height >> mip : 1; }
    uint32_t RowPitch(uint32_t mip) const { return RowBytes(desc.format, Width(mip)); }
};

struct SNullView : SObject
{
    SNullTexture* texture = nullptr;   // kept alive by the device layer
    Format format = Format::UNKNOWN;
    uint32_t mip = 0;
    uint32_t mipLevels = 1;
    ViewDimension dimension = ViewDimension::Texture2D;
    bool readOnlyDepth = false;
    bool readOnlyStencil = false;
};

// Shader code is read by nothing after creation (the call log keeps its
// bytes when logging): only its size is kept, not a copy of every program.
struct SNullShader : SObject
{
    size_t codeSize = 0;
};

struct SNullInputLayout : SObject
{
    std::vector<InputElement> elements;   // semantic names point into names
    std::vector<std::string> names;
    std::vector<uint8_t> signature;
};

template <typename Desc>
struct SNullState : SObject
{
    Desc desc;
};
using SNullBlendState = SNullState<BlendDesc>;
using SNullDepthStencilState = SNullState<DepthStencilDesc>;
using SNullRasterizerState = SNullState<RasterizerDesc>;
using SNullSamplerState = SNullState<SamplerDesc>;

struct SNullQuery : SObject
{
    bool ended = false;
    std::optional<uint64_t> samples;   // supplied by a test
};

// What the context has bound (null: nothing), for tests.
struct SNullBoundState
{
    Topology topology = Topology::Undefined;
    SObject* inputLayout = nullptr;
    SObject* vertexBuffers[2] = {};
    uint32_t vertexStrides[2] = {};
    SObject* indexBuffer = nullptr;
    SObject* vertexShader = nullptr;
    SObject* pixelShader = nullptr;
    SObject* constantBuffers[2][32] = {};
    SObject* resources[2][32] = {};
    SObject* samplers[2][32] = {};
    SObject* colourTargets[8] = {};
    SObject* depthTarget = nullptr;
    SObject* blendState = nullptr;
    uint32_t sampleMask = 0xFFFFFFFF;
    SObject* depthStencilState = nullptr;
    uint32_t stencilRef = 0;
    SObject* rasterizerState = nullptr;
    Viewport viewport;
    Rect scissor;
};

class CNullBackend : public IBackend
{
public:
    explicit CNullBackend(SNullFixture fixture = SNullFixture::Default());

    // --- For tests and reports -----------------------------------------------
    SNullFixture& Fixture() { return m_fixture; }
    SNullFailures& Failures() { return m_failures; }
    CNullCallLog& Log() { return m_log; }
    const CNullCallLog& Log() const { return m_log; }
    const SNullBoundState& Bound() const { return m_bound; }
    uint64_t GetFramesPresented() const override { return m_framesPresented; }
    uint64_t GetDrawCount() const { return m_draws; }
    uint32_t GetLastSyncInterval() const { return m_lastSyncInterval; }
    uint32_t GetMaximumFrameLatency() const { return m_frameLatency; }
    bool HasDevice() const { return m_device; }
    bool HasSwapChain() const { return m_swapChain; }
    const SwapChainDesc& GetSwapChainDesc() const { return m_swapDesc; }
    uint32_t GetWindowAssociationFlags() const { return m_associationFlags; }
    // The back buffer's bytes at the last Present (R8G8B8A8, top row first).
    std::span<const uint8_t> GetPresentedImage() const { return m_presented.Bytes(); }
    // The samples an ended query reports (kept until supplied again).
    static void SupplyQueryResult(SObject* query, uint64_t samples);

    // --- IBackend ----------------------------------------------------------------
    const char* GetName() const override { return "null"; }
    Result CreateFactory() override;
    void ReleaseFactory() override;
    Result GetAdapter(uint32_t adapter, AdapterDesc& desc) override;
    Result GetOutput(uint32_t adapter, uint32_t output, OutputDesc& desc) override;
    void GetDisplayModes(uint32_t adapter, uint32_t output, Format format, std::vector<ModeDesc>& modes) override;
    bool CanCreateDevice(uint32_t adapter, std::span<const FeatureLevel> levels) override;
    Result CreateDevice(uint32_t adapter, std::span<const FeatureLevel> levels, FeatureLevel& obtained) override;
    void ReleaseDevice() override;
    void SetMaximumFrameLatency(uint32_t frames) override;

    std::unique_ptr<SObject> CreateBuffer(const BufferDesc& desc, const void* initialData) override;
    std::unique_ptr<SObject> CreateTexture2D(const TextureDesc& desc, std::span<const SubresourceData> initial) override;
    std::unique_ptr<SObject> CreateShaderResourceView(const STextureRef& texture,
                                                      const ShaderResourceViewDesc& desc) override;
    std::unique_ptr<SObject> CreateRenderTargetView(const STextureRef& texture,
                                                    const RenderTargetViewDesc& desc) override;
    std::unique_ptr<SObject> CreateDepthStencilView(const STextureRef& texture,
                                                    const DepthStencilViewDesc& desc) override;
    std::unique_ptr<SObject> CreateVertexShader(const uint8_t* code, size_t size) override;
    std::unique_ptr<SObject> CreatePixelShader(const uint8_t* code, size_t size) override;
    std::unique_ptr<SObject> CreateInputLayout(std::span<const InputElement> elements, const uint8_t* signature,
                                               size_t size) override;
    std::unique_ptr<SObject> CreateBlendState(const BlendDesc& desc) override;
    std::unique_ptr<SObject> CreateDepthStencilState(const DepthStencilDesc& desc) override;
    std::unique_ptr<SObject> CreateRasterizerState(const RasterizerDesc& desc) override;
    std::unique_ptr<SObject> CreateSamplerState(const SamplerDesc& desc) override;
    std::unique_ptr<SObject> CreateQuery(QueryKind kind) override;
    void Destroy(std::unique_ptr<SObject> object) override;

    void SetTopology(Topology topology) override;
    void SetInputLayout(SObject* layout) override;
    void SetVertexBuffer(uint32_t slot, SObject* buffer, uint32_t stride, uint32_t offset) override;
    void SetIndexBuffer(SObject* buffer, Format format, uint32_t offset) override;
    void SetVertexShader(SObject* shader) override;
    void SetPixelShader(SObject* shader) override;
    void SetConstantBuffer(uint32_t stage, uint32_t slot, SObject* buffer) override;
    void SetShaderResource(uint32_t stage, uint32_t slot, SObject* view) override;
    void SetSampler(uint32_t stage, uint32_t slot, SObject* sampler) override;
    void SetRenderTargets(uint32_t count, SObject* const* colour, SObject* depth) override;
    void SetBlendState(SObject* state, const float factor[4], uint32_t sampleMask) override;
    void SetDepthStencilState(SObject* state, uint32_t stencilRef) override;
    void SetRasterizerState(SObject* state) override;
    void SetViewport(const Viewport& viewport) override;
    void SetScissorRect(const Rect& rect) override;
    void ClearRenderTargetView(SObject* view, const float colour[4]) override;
    void ClearDepthStencilView(SObject* view, uint32_t flags, float depth, uint8_t stencil) override;
    void Draw(uint32_t vertexCount, uint32_t startVertex) override;
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) override;
    void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex, int32_t baseVertex,
                              uint32_t startInstance) override;
    Result MapBuffer(SObject* buffer, const BufferDesc& desc, MapMode mode, MappedSubresource& mapped) override;
    void UnmapBuffer(SObject* buffer, const BufferDesc& desc) override;
    Result MapTexture(const STextureRef& texture, uint32_t subresource, MapMode mode,
                      MappedSubresource& mapped) override;
    void UnmapTexture(const STextureRef& texture, uint32_t subresource) override;
    void CopyBuffer(SObject* destination, SObject* source) override;
    void CopyTexture(const STextureRef& destination, const STextureRef& source) override;
    void CopyTextureRegion(const STextureRef& destination, uint32_t destinationSubresource, uint32_t x, uint32_t y,
                           const STextureRef& source, uint32_t sourceSubresource, const Box& region) override;
    void BeginQuery(SObject* query) override;
    void EndQuery(SObject* query) override;
    Result GetQueryData(SObject* query, uint64_t& data, bool doNotFlush) override;
    void ClearState() override;
    void Flush() override;
    void BeginEvent(const char* name) override;
    void EndEvent() override;
    void SetMarker(const char* name) override;

    Result CreateSwapChain(const SwapChainDesc& desc) override;
    void ReleaseSwapChain() override;
    std::unique_ptr<SObject> CreateBackBuffer(const TextureDesc& desc) override;
    Result ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format) override;
    Result SetFullscreenState(bool fullScreen) override;
    void MakeWindowAssociation(WindowId window, uint32_t flags) override;
    Result Present(const STextureRef& backBuffer, uint32_t syncInterval) override;

private:
    // Counts one injected failure down; true when it fires.
    static bool Fire(uint32_t& count);
    bool LevelListRefused(uint32_t adapter, std::span<const FeatureLevel> levels, FeatureLevel* obtained);
    void Log(const char* operation, std::string arguments, std::span<const uint8_t> bytes = {});
    bool Logging() const { return m_log.IsEnabled(); }
    std::unique_ptr<SNullTexture> MakeTexture(const TextureDesc& desc);

    SNullFixture m_fixture;
    SNullFailures m_failures;
    CNullCallLog m_log;
    SNullBoundState m_bound;
    bool m_factory = false;
    bool m_device = false;
    bool m_swapChain = false;
    SwapChainDesc m_swapDesc;
    uint32_t m_associationFlags = 0;
    uint32_t m_frameLatency = 3;
    uint32_t m_lastSyncInterval = 0;
    uint64_t m_framesPresented = 0;
    uint64_t m_draws = 0;
    CNullBytes m_presented;
};

// "Kind#handle" for an object, "none" for null.
std::string DescribeObject(const SObject* object);

} // namespace gpu
