#pragma once

// The device layer the engine talks to: a Direct3D 11-shaped factory,
// device, immediate context and swap chain behind one object, on top of one
// back-end (Backend.h). It owns every object through typed 16-bit handles
// (GpuHandles.h) with reference counts, keeps each object's description and
// checks every call before the back-end sees it.
//
// Refusals: a stale or foreign handle (never issued here, or its object
// released), a description that cannot be honoured (zero size, too many mip
// levels, initial data shorter than described, unknown format, a view that
// does not fit its texture, a map the usage does not allow ...) or a call
// made without a device is refused: the call does nothing and returns its
// failure value (none handle, Failed). Each distinct refusal (operation and
// reason) is reported once through the message hook; all are counted.
//
// Lifetimes follow Direct3D: creation gives one reference; AddRef/Release
// add and drop them; a view holds a reference to its texture. ReleaseDevice
// destroys whatever is still alive and makes its handles stale. Adapters
// belong to the factory side and survive the device.
//
// Threads: creation, AddRef/Release and the descriptor queries may come from
// any thread (main, loading, "AsyncIO"). Factory, device, context and
// swap-chain calls come from the thread that owns the device at that moment.
// An object must not be released while another thread still uses it. One
// lock serialises every call; a CCallBatch holds it across a run of calls.

#include "platform/gpu/Backend.h"
#include "platform/gpu/GpuTypes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace gpu
{

class CDevice
{
public:
    // Holds the layer's lock from construction to destruction, so that the
    // calls the constructing thread makes meanwhile take it once between
    // them instead of once each; calls from other threads wait until the
    // batch ends. Batches of one device nest (an inner one does nothing); a
    // thread holds one device's batch at a time. While one is held the
    // thread must not wait for another thread that calls the layer. Meant
    // for the owner's short runs of context calls (one draw's binds).
    class CCallBatch
    {
    public:
        explicit CCallBatch(CDevice& device);
        ~CCallBatch();
        CCallBatch(const CCallBatch&) = delete;
        CCallBatch& operator=(const CCallBatch&) = delete;

    private:
        CDevice* m_device;   // null for a nested batch
    };

    // Receives each refusal's text once ("gpu: Map refused: ...").
    using MessageHook = std::function<void(const std::string& text)>;

    // backend: not owned, must outlive the device layer. Messages go to
    // standard error until SetMessageHook.
    explicit CDevice(IBackend& backend);
    ~CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice&) = delete;

    void SetMessageHook(MessageHook hook);
    IBackend& GetBackend() { return m_backend; }
    // Refusals since construction (each counted, reported or not).
    uint32_t GetRefusalCount() const;
    // Live objects of one kind / of every kind but adapters.
    uint32_t GetLiveCount(ObjectKind kind) const;
    uint32_t GetLiveObjectCount() const;

    // --- Factory and enumeration ---------------------------------------------
    Result CreateFactory();
    // Adapters already handed out stay valid.
    void ReleaseFactory();
    bool HasFactory() const { return m_factory; }
    // A new reference to adapter index; NotFound past the last.
    Result EnumAdapters(uint32_t index, AdapterHandle& adapter);
    bool GetAdapterDesc(AdapterHandle adapter, AdapterDesc& desc);
    Result EnumOutputs(AdapterHandle adapter, uint32_t index, OutputDesc& desc);
    // Replaces modes with the output's modes of the format.
    bool GetDisplayModeList(AdapterHandle adapter, uint32_t output, Format format, std::vector<ModeDesc>& modes);
    bool CanCreateDevice(AdapterHandle adapter, std::span<const FeatureLevel> levels);

    // --- Device ---------------------------------------------------------------
    // Failed when a device exists, the adapter is stale or no level fits.
    Result CreateDevice(AdapterHandle adapter, std::span<const FeatureLevel> levels, FeatureLevel* obtained);
    // Releases the swap chain and every object of the device; safe without one.
    void ReleaseDevice();
    bool HasDevice() const { return m_device; }
    FeatureLevel GetFeatureLevel() const { return m_level; }
    bool SetMaximumFrameLatency(uint32_t frames);

    // --- Creation (any thread); a none handle on refusal or failure ----------
    // initialData: at least dataSize >= byteWidth bytes, or null.
    BufferHandle CreateBuffer(const BufferDesc& desc, const void* initialData = nullptr, size_t dataSize = 0);
    // initial: empty or one entry per subresource (slice-major, mip-minor).
    TextureHandle CreateTexture2D(const TextureDesc& desc, std::span<const SubresourceData> initial = {});
    // desc null: the texture's own format, every level.
    ShaderResourceViewHandle CreateShaderResourceView(TextureHandle texture,
                                                      const ShaderResourceViewDesc* desc = nullptr);
    RenderTargetViewHandle CreateRenderTargetView(TextureHandle texture, const RenderTargetViewDesc* desc = nullptr);
    DepthStencilViewHandle CreateDepthStencilView(TextureHandle texture, const DepthStencilViewDesc* desc = nullptr);
    VertexShaderHandle CreateVertexShader(const void* code, size_t size);
    PixelShaderHandle CreatePixelShader(const void* code, size_t size);
    InputLayoutHandle CreateInputLayout(std::span<const InputElement> elements, const void* signature, size_t size);
    BlendStateHandle CreateBlendState(const BlendDesc& desc);
    DepthStencilStateHandle CreateDepthStencilState(const DepthStencilDesc& desc);
    RasterizerStateHandle CreateRasterizerState(const RasterizerDesc& desc);
    SamplerStateHandle CreateSamplerState(const SamplerDesc& desc);
    QueryHandle CreateQuery(QueryKind kind);

    // References. AddRef returns false (refused) for a stale handle; Release
    // returns the references left (0 when the object is gone or the handle
    // refused). None handles are ignored.
    template <ObjectKind K>
    bool AddRef(THandle<K> handle) { return AddRefValue(K, handle.value); }
    template <ObjectKind K>
    uint32_t Release(THandle<K> handle) { return ReleaseValue(K, handle.value); }
    // Release and set to none.
    template <ObjectKind K>
    void ReleaseAndClear(THandle<K>& handle)
    {
        ReleaseValue(K, handle.value);
        handle = THandle<K>();
    }
    template <ObjectKind K>
    bool IsLive(THandle<K> handle) const { return IsLiveValue(K, handle.value); }

    bool GetDesc(BufferHandle buffer, BufferDesc& desc) const;
    bool GetDesc(TextureHandle texture, TextureDesc& desc) const;
    // The texture a view looks at (no new reference); none when stale.
    TextureHandle GetViewTexture(ShaderResourceViewHandle view) const;
    TextureHandle GetViewTexture(RenderTargetViewHandle view) const;
    TextureHandle GetViewTexture(DepthStencilViewHandle view) const;
    // The back-end's record, for back-end inspection in tests; null when stale.
    template <ObjectKind K>
    SObject* GetObject(THandle<K> handle) const { return GetObjectValue(K, handle.value); }

    // --- Immediate context (device owner's thread); none handles unbind -----
    void IASetPrimitiveTopology(Topology topology);
    void IASetInputLayout(InputLayoutHandle layout);
    void IASetVertexBuffers(uint32_t slot, BufferHandle buffer, uint32_t stride, uint32_t offset);
    void IASetIndexBuffer(BufferHandle buffer, Format format, uint32_t offset);
    void VSSetShader(VertexShaderHandle shader);
    void PSSetShader(PixelShaderHandle shader);
    void VSSetConstantBuffers(uint32_t slot, BufferHandle buffer);
    void PSSetConstantBuffers(uint32_t slot, BufferHandle buffer);
    void VSSetShaderResources(uint32_t slot, ShaderResourceViewHandle view);
    void PSSetShaderResources(uint32_t slot, ShaderResourceViewHandle view);
    void VSSetSamplers(uint32_t slot, SamplerStateHandle sampler);
    void PSSetSamplers(uint32_t slot, SamplerStateHandle sampler);
    // count: 0..kMaxColourTargets colour views (each may be none).
    void OMSetRenderTargets(uint32_t count, const RenderTargetViewHandle* colour, DepthStencilViewHandle depth);
    // factor null: all ones.
    void OMSetBlendState(BlendStateHandle state, const float factor[4], uint32_t sampleMask);
    void OMSetDepthStencilState(DepthStencilStateHandle state, uint32_t stencilRef);
    void RSSetState(RasterizerStateHandle state);
    void RSSetViewports(const Viewport& viewport);
    void RSSetScissorRects(const Rect& rect);
    void ClearRenderTargetView(RenderTargetViewHandle view, const float colour[4]);
    // flags: CLEAR_DEPTH | CLEAR_STENCIL.
    void ClearDepthStencilView(DepthStencilViewHandle view, uint32_t flags, float depth, uint8_t stencil);
    void Draw(uint32_t vertexCount, uint32_t startVertex);
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
    void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t startIndex, int32_t baseVertex,
                              uint32_t startInstance);
    // Failed (nothing mapped) when refused or when the back-end cannot map.
    Result Map(BufferHandle buffer, MapMode mode, MappedSubresource& mapped);
    void Unmap(BufferHandle buffer);
    Result Map(TextureHandle texture, uint32_t subresource, MapMode mode, MappedSubresource& mapped);
    void Unmap(TextureHandle texture, uint32_t subresource);
    void CopyResource(BufferHandle destination, BufferHandle source);
    void CopyResource(TextureHandle destination, TextureHandle source);
    // region null: the whole source subresource.
    void CopySubresourceRegion(TextureHandle destination, uint32_t destinationSubresource, uint32_t x, uint32_t y,
                               TextureHandle source, uint32_t sourceSubresource, const Box* region);
    void Begin(QueryHandle query);
    void End(QueryHandle query);
    // Ok with data; NotReady before the query ended or while its data is on
    // its way; Failed when refused.
    Result GetData(QueryHandle query, uint64_t& data, bool doNotFlush);
    void ClearState();
    void Flush();
    void BeginEvent(const char* name);
    void EndEvent();
    void SetMarker(const char* name);

    // The calling thread takes the immediate context until ReleaseContext
    // (the render job holds it for its frame; the thread that made the
    // device holds it until it gives it up). See IBackend.
    void AcquireContext();
    void ReleaseContext();

    // --- Swap chain (one at most) -----------------------------------------------
    // Failed when one exists already, without a device or when the back-end
    // fails; Occluded when the window cannot be shown. Both leave none.
    Result CreateSwapChain(const SwapChainDesc& desc);
    void ReleaseSwapChain();
    bool HasSwapChain() const { return m_swapChain; }
    const SwapChainDesc& GetSwapChainDesc() const { return m_swapDesc; }
    // Failed while a reference to the back buffer is held outside the chain.
    Result ResizeBuffers(uint32_t bufferCount, uint32_t width, uint32_t height, Format format);
    // A new reference to buffer 0; none for another index or without a chain.
    TextureHandle GetBuffer(uint32_t index);
    Result SetFullscreenState(bool fullScreen);
    bool GetFullscreenState() const { return m_fullScreen; }
    void MakeWindowAssociation(WindowId window, uint32_t flags);
    Result Present(uint32_t syncInterval);

    static constexpr uint32_t kMaxColourTargets = 8;
    static constexpr uint32_t kMaxSlots = 32;

private:
    struct SRecord
    {
        uint16_t generation = 0;
        uint32_t references = 0;   // 0: free
        std::unique_ptr<SObject> object;
        BufferDesc buffer;
        TextureDesc texture;
        uint16_t parent = 0;       // views: their texture's handle value
        uint32_t adapter = 0;      // adapters: the back-end's index
        std::vector<uint8_t> mapped;   // per subresource, for maps
        bool begun = false;        // queries between Begin and End
        bool ended = false;        // queries after End
    };
    struct STable
    {
        std::deque<SRecord> records;   // slot 0 unused
        std::deque<uint32_t> freeSlots;
    };

    bool AddRefValue(ObjectKind kind, uint16_t value);
    uint32_t ReleaseValue(ObjectKind kind, uint16_t value);
    bool IsLiveValue(ObjectKind kind, uint16_t value) const;
    SObject* GetObjectValue(ObjectKind kind, uint16_t value) const;

    // The following need m_lock held.
    void Refuse(const char* operation, const char* reason);
    SRecord* Find(ObjectKind kind, uint16_t value);
    const SRecord* Find(ObjectKind kind, uint16_t value) const;
    // Find for a call: none gives null quietly; a stale handle is refused and
    // sets ok false.
    SRecord* Resolve(ObjectKind kind, uint16_t value, const char* operation, bool& ok);
    // Both records of a copy; false (refused or none) when either is missing.
    bool ResolveCopy(ObjectKind kind, uint16_t destination, uint16_t source, const char* operation, SRecord*& to,
                     SRecord*& from);
    uint16_t Register(ObjectKind kind, std::unique_ptr<SObject> object, const char* operation, SRecord** out);
    uint32_t DropReference(ObjectKind kind, uint16_t value);
    void Destroy(ObjectKind kind, uint32_t index);
    bool NeedDevice(const char* operation);
    STextureRef TextureRef(SRecord& record) { return {record.object.get(), &record.texture}; }
    bool CheckTexture(const TextureDesc& desc, std::span<const SubresourceData> initial, const char*& reason) const;
    SRecord* ResolveView(ObjectKind kind, TextureHandle texture, const char* operation, SRecord*& textureRecord);
    template <ObjectKind K, typename Make>
    THandle<K> CreateObject(const char* operation, Make make);
    SObject* ContextObject(ObjectKind kind, uint16_t value, const char* operation, bool& ok);
    // Context calls under the lock when a device exists; ForwardWith also
    // resolves one object (none passes null; a stale handle refuses).
    template <typename Call>
    void Forward(const char* operation, Call call);
    template <typename Call>
    void ForwardWith(const char* operation, ObjectKind kind, uint16_t value, Call call);
    // The per-stage binds (constant buffers, resources, samplers); requiredBind
    // is the buffer binding the object needs, 0 for none.
    using StageBinder = void (IBackend::*)(uint32_t stage, uint32_t slot, SObject* object);
    void BindToStage(const char* operation, uint32_t stage, uint32_t slot, ObjectKind kind, uint16_t value,
                     uint32_t requiredBind, StageBinder bind);

    // Every entry point holds one of these: it takes m_lock unless the
    // calling thread's batch holds it already.
    class CCallLock
    {
    public:
        explicit CCallLock(const CDevice& device)
            : m_mutex(t_batched == &device ? nullptr : &device.m_lock)
        {
            if (m_mutex != nullptr)
                m_mutex->lock();
        }
        ~CCallLock()
        {
            if (m_mutex != nullptr)
                m_mutex->unlock();
        }
        CCallLock(const CCallLock&) = delete;
        CCallLock& operator=(const CCallLock&) = delete;

    private:
        std::mutex* m_mutex;
    };

    // The device whose lock the calling thread's batch holds (only that
    // thread reads or writes its own copy).
    static inline thread_local const CDevice* t_batched = nullptr;

    IBackend& m_backend;
    mutable std::mutex m_lock;
    STable m_tables[size_t(ObjectKind::Count)];
    MessageHook m_messageHook;
    std::set<std::string> m_reported;
    uint32_t m_refusals = 0;
    bool m_factory = false;
    bool m_device = false;
    FeatureLevel m_level = FeatureLevel::None;
    bool m_swapChain = false;
    SwapChainDesc m_swapDesc;
    TextureHandle m_backBuffer;
    bool m_fullScreen = false;
};

} // namespace gpu
