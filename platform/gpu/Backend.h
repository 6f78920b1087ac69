#pragma once

// The interface every back-end implements (the null/recording back-end in
// null/, the OpenGL back-end in gl/). The device layer in front of it
// (Device.h) owns the handles, reference counts and descriptors and checks
// every call, so a back-end only ever sees live objects and descriptors it
// can honour; it never validates handles itself.
//
// Threads: the device layer makes one call at a time (it holds its lock
// around each), but creation calls may arrive on any thread (main, loading,
// "AsyncIO") while the context belongs to the device owner's thread. A
// back-end whose API binds objects to a thread (OpenGL contexts) must hand
// such work to the owner or share its objects between contexts.

#include "platform/gpu/GpuTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace gpu
{

// A back-end's own record of one object. The device layer stores it with the
// handle, fills in kind and handle (for logs) and hands it back on every
// call that names the object.
struct SObject
{
    virtual ~SObject() = default;
    ObjectKind kind = ObjectKind::Count;
    uint16_t handle = 0;
};

// What a view or a map names: the texture's back-end object and its
// description, so back-ends need no lookups of their own.
struct STextureRef
{
    SObject* object = nullptr;
    const TextureDesc* desc = nullptr;
};

class IBackend
{
public:
    virtual ~IBackend() = default;

    // Short name for reports ("null", "opengl").
    virtual const char* GetName() const = 0;
    // Presents made since the back-end was built, for reports.
    virtual uint64_t GetFramesPresented() const = 0;

    // --- Context ownership ------------------------------------------------------
    // The calling thread takes the immediate context for a stretch of work
    // (the render job for its frame) and gives it back afterwards, so another
    // thread can take it. Back-ends whose context is not tied to a thread
    // ignore both.
    virtual void AcquireContext() {}
    virtual void ReleaseContext() {}

    // --- Factory and enumeration --------------------------------------------
    virtual Result CreateFactory() = 0;
    virtual void ReleaseFactory() = 0;
    // NotFound past the last adapter / output.
    virtual Result GetAdapter(uint32_t adapter, AdapterDesc& desc) = 0;
    virtual Result GetOutput(uint32_t adapter, uint32_t output, OutputDesc& desc) = 0;
    // The output's modes of one format, in the order the system reports them.
    virtual void GetDisplayModes(uint32_t adapter, uint32_t output, Format format, std::vector<ModeDesc>& modes) = 0;
    // Whether a device could be made on the adapter with one of the levels
    // (tried in order); nothing is kept.
    virtual bool CanCreateDevice(uint32_t adapter, std::span<const FeatureLevel> levels) = 0;

    // --- Device ---------------------------------------------------------------
    // Makes the one device on the adapter with the first level of the list
    // it supports; Failed when it supports none (or the list is refused).
    virtual Result CreateDevice(uint32_t adapter, std::span<const FeatureLevel> levels, FeatureLevel& obtained) = 0;
    // Called after every object of the device was destroyed.
    virtual void ReleaseDevice() = 0;
    virtual void SetMaximumFrameLatency(uint32_t frames) = 0;

    // --- Creation (descriptors already checked; null means failure) -----------
    virtual std::unique_ptr<SObject> CreateBuffer(const BufferDesc& desc, const void* initialData) = 0;
    // initial: one entry per subresource, or empty.
    virtual std::unique_ptr<SObject> CreateTexture2D(const TextureDesc& desc,
                                                     std::span<const SubresourceData> initial) = 0;
    virtual std::unique_ptr<SObject> CreateShaderResourceView(const STextureRef& texture,
                                                              const ShaderResourceViewDesc& desc) = 0;
    virtual std::unique_ptr<SObject> CreateRenderTargetView(const STextureRef& texture,
                                                            const RenderTargetViewDesc& desc) = 0;
    virtual std::unique_ptr<SObject> CreateDepthStencilView(const STextureRef& texture,
                                                            const DepthStencilViewDesc& desc) = 0;
    virtual std::unique_ptr<SObject> CreateVertexShader(const uint8_t* code, size_t size) = 0;
    virtual std::unique_ptr<SObject> CreatePixelShader(const uint8_t* code, size_t size) = 0;
    // signature: the vertex program the layout is checked against.
    virtual std::unique_ptr<SObject> CreateInputLayout(std::span<const InputElement> elements,
                                                       const uint8_t* signature, size_t size) = 0;
    virtual std::unique_ptr<SObject> CreateBlendState(const BlendDesc& desc) = 0;
    virtual std::unique_ptr<SObject> CreateDepthStencilState(const DepthStencilDesc& desc) = 0;
    virtual std::unique_ptr<SObject> CreateRasterizerState(const RasterizerDesc& desc) = 0;
    virtual std::unique_ptr<SObject> CreateSamplerState(const SamplerDesc& desc) = 0;
    virtual std::unique_ptr<SObject> CreateQuery(QueryKind kind) = 0;
    // The last reference went away (a view is destroyed before its texture).
    virtual void Destroy(std::unique_ptr<SObject> object) = 0;

    // --- Immediate context (null objects unbind) ------------------------------
    virtual void SetTopology(Topology topology) = 0;
    virtual void SetInputLayout(SObject* layout) = 0;
    virtual void SetVertexBuffer(uint32_t slot, SObject* buffer, uint32_t stride, uint32_t offset) = 0;
    virtual void SetIndexBuffer(SObject* buffer, Format format, uint32_t offset) = 0;
    virtual void SetVertexShader(SObject* shader) = 0;
    virtual void SetPixelShader(SObject* shader) = 0;
    // stage 0 vertex, 1 pixel
    virtual void SetConstantBuffer(uint32_t stage, uint32_t slot, SObject* buffer) = 0;
    virtual void SetShaderResource(uint32_t stage, uint32_t slot, SObject* view) = 0;
    virtual void SetSampler(uint32_t stage, uint32_t slot, SObject* sampler) = 0;
    // colour: count entries, each may be null.
    virtual void SetRenderTargets(uint32_t count, SObject* const* colour, SObject* depth) = 0;
    virtual void SetBlendState(SObject* state, const float factor[4], uint32_t sampleMask) = 0;
    virtual void SetDepthStencilState(SObject* state, uint32_t stencilRef) = 0;
    virtual void SetRasterizerState(SObject* state) = 0;
    virtual void SetViewport(const Viewport& viewport) = 0;
    virtual void SetScissorRect(const Rect& rect) = 0;
    virtual void ClearRenderTargetView(SObject* view, const float colour[4]) = 0;
    virtual void ClearDepthStencilView(SObject* view, uint32_t flags, float depth, uint8_t stencil) = 0;
    virtual void Draw(uint32_t vertexCount, uint32_t startVertex) = 0;
    virtual void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) = 0;
    virtual void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex,
                                      int32_t baseVertex, uint32_t startInstance) = 0;
    virtual Result MapBuffer(SObject* buffer, const BufferDesc& desc, MapMode mode, MappedSubresource& mapped) = 0;
    virtual void UnmapBuffer(SObject* buffer, const BufferDesc& desc) = 0;
    virtual Result MapTexture(const STextureRef& texture, uint32_t subresource, MapMode mode,
                              MappedSubresource& mapped) = 0;
    virtual void UnmapTexture(const STextureRef& texture, uint32_t subresource) = 0;
    virtual void CopyBuffer(SObject* destination, SObject* source) = 0;
    // Same size, levels and compatible formats (checked).
    virtual void CopyTexture(const STextureRef& destination, const STextureRef& source) = 0;
    // The region lies inside both subresources (checked).
    virtual void CopyTextureRegion(const STextureRef& destination, uint32_t destinationSubresource, uint32_t x,
                                   uint32_t y, const STextureRef& source, uint32_t sourceSubresource,
                                   const Box& region) = 0;
    virtual void BeginQuery(SObject* query) = 0;
    virtual void EndQuery(SObject* query) = 0;
    // Ok with the data, NotReady while it is on its way; never waits when
    // doNotFlush is set.
    virtual Result GetQueryData(SObject* query, uint64_t& data, bool doNotFlush) = 0;
    virtual void ClearState() = 0;
    virtual void Flush() = 0;
    virtual void BeginEvent(const char* name) = 0;
    virtual void EndEvent() = 0;
    virtual void SetMarker(const char* name) = 0;

    // --- Swap chain -------------------------------------------------------------
    // At most one exists; Failed or Occluded leave none.
    virtual Result CreateSwapChain(const SwapChainDesc& desc) = 0;
    virtual void ReleaseSwapChain() = 0;
    // The object behind buffer 0 for the current size (the device layer
    // registers it as a texture of the given description).
    virtual std::unique_ptr<SObject> CreateBackBuffer(const TextureDesc& desc) = 0;
    virtual Result ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format) = 0;
    virtual Result SetFullscreenState(bool fullScreen) = 0;
    virtual void MakeWindowAssociation(WindowId window, uint32_t flags) = 0;
    // Shows backBuffer; syncInterval 0 does not wait for the display.
    virtual Result Present(const STextureRef& backBuffer, uint32_t syncInterval) = 0;
};

} // namespace gpu
