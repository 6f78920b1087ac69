#pragma once

// The OpenGL 4.5 core back-end of the device layer, through SDL2: on a
// desktop, or without one on SDL's "offscreen" driver and Mesa's llvmpipe.
// Every difference between the Direct3D-shaped device layer and OpenGL
// stays inside it:
// - clip control (upper-left origin, depth 0..1), so viewports, scissors,
//   texture coordinates, top-down rows and the winding of front faces
//   carry over;
// - the swap chain's back buffer is an RGBA8 texture, but while it is drawn
//   alone (no depth, no other target) its draws and clears land in the
//   window's framebuffer itself, so that Present only swaps. There rows run
//   bottom-up: the clip origin is lower-left (the winding of front faces,
//   judged as on the screen, stays), viewports and scissors are flipped,
//   and pixel programs that read window rows run a twin that counts them
//   from the top. What reads the back buffer (a shader view, a copy, a map)
//   or draws it with a depth target gets its image copied flipped into the
//   texture first, and only then; a Present of an image in the texture
//   blits it flipped to the window (GlBackend_window.cpp);
// - immutable texture storage, shader views are texture views, target views
//   are framebuffer attachments (framebuffers cached per combination);
// - clears ignore write masks and the scissor, as Direct3D's do;
// - programs are GLSL sources with a small header (GlProgram.h); the header
//   names each texture unit's sampler slot, bound at draw time. Creation
//   checks the header only; the source compiles at the program's first
//   draw, where a compile error is reported and the draw skipped (the
//   shader cache's tool has compiled every source it holds before);
// - the feature level is 10.1: a texture bound as depth target is never
//   sampled (the engine samples its depth copy).
//
// Threads: the GL context is current on at most one thread. A creation call
// from any other thread (main, loading, "AsyncIO") records what it needs and
// returns its object at once; the context's thread realises the queue before
// any other call. Context, device and swap-chain calls take the context
// when no thread holds it; AcquireContext/ReleaseContext move it between
// threads (the render job holds it for its frame). The device layer makes one
// call at a time, so the back-end needs no lock of its own.

#include "platform/gpu/Backend.h"
#include "platform/gpu/gl/GlApi.h"
#include "platform/gpu/gl/GlEnumeration.h"
#include "platform/gpu/gl/GlObjects.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct SDL_Window;

namespace gpu
{

struct SGlSettings
{
    // Window size added as a mode when the desktop is too narrow for the
    // renderer's mode filter.
    uint32_t fallbackWidth = 1280;
    uint32_t fallbackHeight = 720;
    // The SDL window behind a swap chain's window handle (the window layer's
    // native window); without one the handle is taken as the SDL window.
    std::function<SDL_Window*(WindowId)> resolveWindow;
};

class CGlBackend : public IBackend
{
public:
    static constexpr uint32_t kConstantBindings = 14;
    static constexpr uint32_t kPixelResourceSlots = 17;

    explicit CGlBackend(SGlSettings settings = {});
    ~CGlBackend() override;
    CGlBackend(const CGlBackend&) = delete;
    CGlBackend& operator=(const CGlBackend&) = delete;

    // Starts SDL's video part if nobody did, makes a hidden window with a GL
    // 4.5 core context (current on the calling thread) and checks what the
    // back-end needs of it. False with the reason; everything then fails
    // softly. Safe to call again once open.
    bool Open(std::string& reason);
    bool IsOpen() const { return m_context != nullptr; }
    // GL's renderer string ("llvmpipe (LLVM 15.0.6, 256 bits)").
    const std::string& GetRendererName() const { return m_rendererName; }

    // For tests: keep the window's image at each Present (read back before
    // the swap, RGBA8, top row first).
    void SetKeepPresentedImage(bool keep) { m_keepPresented = keep; }
    const std::vector<uint8_t>& GetPresentedImage() const { return m_presented; }
    uint32_t GetPresentedWidth() const { return m_presentedWidth; }
    uint32_t GetPresentedHeight() const { return m_presentedHeight; }
    uint32_t GetLastSyncInterval() const { return m_syncInterval; }
    // Copies of the back buffer's whole image between its texture and the
    // window (a present's blit among them).
    uint64_t GetBackBufferCopies() const { return m_backBufferCopies; }
    uint32_t GetMaximumFrameLatency() const { return m_frameLatency; }
    // Objects whose creation waits for the context's thread.
    size_t GetPendingCount() const { return m_pending.size(); }

    // --- IBackend ----------------------------------------------------------------
    const char* GetName() const override { return "opengl"; }
    uint64_t GetFramesPresented() const override { return m_framesPresented; }
    void AcquireContext() override;
    void ReleaseContext() override;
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
    std::unique_ptr<SObject> CreateTexture2D(const TextureDesc& desc,
                                             std::span<const SubresourceData> initial) override;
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
    // What the engine has bound; applied to GL at the next draw.
    struct SBound
    {
        Topology topology = Topology::Undefined;
        SGlInputLayout* layout = nullptr;
        SGlBuffer* vertexBuffers[2] = {};
        uint32_t strides[2] = {};
        uint32_t offsets[2] = {};
        SGlBuffer* indexBuffer = nullptr;
        uint32_t indexOffset = 0;
        SGlShader* shaders[2] = {};   // vertex, pixel
        SGlBuffer* constants[2][kConstantBindings] = {};
        SGlView* resources[2][kPixelResourceSlots] = {};
        SGlSampler* samplers[2][kGlSamplerSlots] = {};
        SGlView* colour[8] = {};
        uint32_t colourCount = 0;
        SGlView* depth = nullptr;
        SGlBlendState* blend = nullptr;
        float blendFactor[4] = {1, 1, 1, 1};
        SGlDepthStencilState* depthStencil = nullptr;
        uint32_t stencilRef = 0;
        SGlRasterizerState* rasterizer = nullptr;
        Viewport viewport;
        Rect scissor;
    };
    enum Dirty : uint32_t
    {
        DIRTY_FRAMEBUFFER = 0x01,
        DIRTY_SHADERS = 0x02,
        DIRTY_VERTICES = 0x04,
        DIRTY_BLEND = 0x08,
        DIRTY_DEPTH_STENCIL = 0x10,
        DIRTY_RASTERIZER = 0x20,
        DIRTY_VIEWPORT = 0x40,
        DIRTY_SCISSOR = 0x80,
        DIRTY_ALL = 0xFF,
    };
    // The GL state the clears change and restore.
    struct SMasks
    {
        uint8_t colour = COLOUR_WRITE_ALL;
        bool depthWrite = true;
        uint8_t stencilWrite = 0xFF;
        bool scissorTest = false;
    };
    struct SFramebufferKey
    {
        uint32_t colour[8] = {};
        uint32_t colourMips[8] = {};
        uint32_t depth = 0;
        bool depthStencil = false;
        auto operator<=>(const SFramebufferKey&) const = default;
    };
    // A creation made away from the context, or a destruction of an object
    // that may still wait in the queue.
    struct SPending
    {
        SGlObject* create = nullptr;
        std::unique_ptr<SObject> destroy;
    };

    // --- Context and threads (GlBackend.cpp) ---
    // True when the calling thread holds the context, taking it when free
    // and realising the queue; false (reported once) when another holds it.
    bool EnsureContext(const char* operation);
    bool OnContextThread() const { return m_contextThread == std::this_thread::get_id(); }
    // The swap chain's window while it lives, else the holder.
    SDL_Window* CurrentWindow();
    void RealisePending();
    void Fail(const std::string& text);   // one message per distinct text
    bool CheckFeatures(std::string& reason);
    void ReadMemory(const std::set<std::string>& extensions);
    void ResetState();

    // --- Creation (GlBackend_create.cpp) ---
    // Realises now on the context's thread, else queues.
    template <typename T>
    std::unique_ptr<SObject> Made(std::unique_ptr<T> object);
    void Realise(SGlObject& object);
    void RealiseBuffer(SGlBuffer& buffer);
    void RealiseTexture(SGlTexture& texture);
    void RealiseView(SGlView& view);
    void RealiseInputLayout(SGlInputLayout& layout);
    void RealiseSampler(SGlSampler& sampler);
    // One GL sampler object of the description, with this anisotropy.
    uint32_t MakeGlSampler(const SamplerDesc& desc, float maxAnisotropy);
    void UploadImage(SGlTexture& texture, uint32_t subresource, const uint8_t* bytes);
    void DestroyNow(SObject& object);
    void ForgetBound(const SObject* object);
    std::unique_ptr<SObject> CreateShader(GlStage stage, const uint8_t* code, size_t size);
    // Compiles the program on its first call (context thread; a failure is
    // reported once with the compiler's log); true when it has a GL program.
    bool CompileShader(SGlShader& shader);
    // The GL program of the source, or 0 after saying why once.
    uint32_t CompileProgram(GlStage stage, const std::string& source, const std::string& key);
    // The pixel program a draw uses: the window twin while drawing into the
    // window (compiled at its first such draw); 0 when it does not compile.
    uint32_t DrawnPixelProgram(SGlShader& shader);

    // --- Drawing (GlBackend_context.cpp) ---
    bool ApplyDrawState(const char* operation);
    void ApplyBlend();
    void ApplyDepthStencil();
    void ApplyRasterizer();
    void ApplyTextures();
    uint32_t Framebuffer(const SFramebufferKey& key);
    // Binds the framebuffer of the bound views when they changed.
    void ApplyFramebuffer();
    // The framebuffer a clear of `texture` (at `mip`) goes through: the
    // bound one when the texture is attached to it and every attachment has
    // its size (a clear then covers the whole view, and a software
    // rasteriser folds it into the work it has queued for that framebuffer
    // instead of finishing that work and clearing in a pass of its own);
    // else `own`, a framebuffer of the texture alone. `drawBuffer` is the
    // colour attachment's index in the chosen framebuffer.
    uint32_t ClearFramebuffer(const SGlTexture& texture, uint32_t mip, bool depth, const SFramebufferKey& own,
                              GLint& drawBuffer);
    void ForgetFramebuffers(uint32_t texture);
    uint32_t Pipeline(uint32_t vertexProgram, uint32_t pixelProgram);
    void ForgetPipelines(uint32_t program);
    // Opens the masks and the scissor for a clear; RestoreMasks puts back
    // what the mirror says.
    void OpenMasks(bool colour, bool depth, bool stencil);
    void RestoreMasks();
    void ReadImage(SGlTexture& texture, uint32_t subresource, std::vector<uint8_t>& bytes);

    // --- The back buffer in the window (GlBackend_window.cpp) ---
    // Whether the texture is the swap chain's back buffer and the window
    // can hold its image: shown, of its size, with 8-bit RGBA.
    bool ShowsInWindow(const SGlTexture& texture) const;
    // Reads the window's size and state (at the swap chain's creation and
    // each present).
    void LookAtWindow();
    // Makes the window's framebuffer (or the texture's) hold the back
    // buffer's image: a waiting clear lands there, or the image is copied
    // flipped from the other.
    void PlaceImage(SGlTexture& backBuffer, bool inWindow);
    // After a write of the whole image or a draw into one of the two.
    static void ImageWritten(SGlTexture& backBuffer, bool inWindow);
    // A copy into the back buffer while its image is in the window goes
    // there (flipped) when a blit copies it exactly: a 2D colour source of
    // the back buffer's storage format. False when it does not apply.
    bool CopyIntoWindow(SGlTexture& to, uint32_t x, uint32_t y, const SGlTexture& from, uint32_t sourceSubresource,
                        const Box& region);
    // Switches the clip origin and what depends on it for drawing into the
    // window or into textures.
    void SetWindowOrigin(bool inWindow);
    // Clears a colour view through the bound framebuffer where it can.
    void ClearColour(const SGlTexture& texture, uint32_t mip, Format format, const float colour[4]);

    SGlSettings m_settings;
    SGlApi m_gl;
    bool m_startedVideo = false;
    SDL_Window* m_holder = nullptr;   // hidden window the context lives on without a swap chain
    void* m_context = nullptr;        // SDL_GLContext
    std::thread::id m_contextThread;  // the thread the context is current on; none when free
    std::string m_rendererName;
    uint64_t m_dedicatedMemory = 0;
    bool m_factory = false;
    std::vector<SGlDisplay> m_displays;
    bool m_device = false;
    std::vector<SPending> m_pending;
    std::set<std::string> m_reported;

    SBound m_bound;
    uint32_t m_dirty = DIRTY_ALL;
    SMasks m_masks;
    uint32_t m_glTextures[kGlTextureUnits] = {};
    uint32_t m_glSamplers[kGlTextureUnits] = {};
    uint32_t m_glUniforms[kConstantBindings] = {};
    uint32_t m_emptyVertexArray = 0;
    uint32_t m_boundVertexArray = 0;
    uint32_t m_boundPipeline = 0;
    std::map<SFramebufferKey, uint32_t> m_framebuffers;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_pipelines;
    uint32_t m_presentFramebuffer = 0;
    uint32_t m_eventDepth = 0;
    uint32_t m_boundFramebuffer = 0;  // GL name; current unless DIRTY_FRAMEBUFFER is set
    bool m_queryActive = false;

    SDL_Window* m_window = nullptr;   // the swap chain's window
    uint32_t m_windowId = 0;
    SwapChainDesc m_swapDesc;
    uint32_t m_syncInterval = ~0u;
    uint32_t m_frameLatency = 3;
    uint64_t m_framesPresented = 0;
    bool m_keepPresented = false;
    std::vector<uint8_t> m_presented;
    uint32_t m_presentedWidth = 0;
    uint32_t m_presentedHeight = 0;

    SGlTexture* m_windowBackBuffer = nullptr;   // the swap chain's; the one whose image may be in the window
    SGlTexture* m_drawnBackBuffer = nullptr;    // a back buffer among the bound targets
    bool m_drawsInWindow = false;               // the bound framebuffer is the window's (lower-left clip origin)
    bool m_drawnWithOthers = false;             // the bound back buffer has a depth target or others beside it
    uint64_t m_backBufferCopies = 0;
    bool m_windowShows = false;                 // the window is shown and its framebuffer 8-bit RGBA
    uint32_t m_windowWidth = 0;                 // its drawable when last looked at
    uint32_t m_windowHeight = 0;
};

} // namespace gpu
