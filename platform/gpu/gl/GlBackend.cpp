// The GL back-end's context and threads, enumeration, device and swap
// chain.
#include "platform/gpu/gl/GlBackend.h"

#include "core/MessageSink.h"
#include "platform/win/TerminationRequests.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#ifndef GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX
// Used when the GL header does not define the name; ReadMemory makes the query only after finding
// the extension.
#define GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX 0x9047
#endif
#ifndef GL_TEXTURE_FREE_MEMORY_ATI
#define GL_TEXTURE_FREE_MEMORY_ATI 0x87FC
#endif

namespace gpu
{

namespace
{
// The fragment stage needs a unit for each of the class's 17 pixel resource slots
// (kPixelResourceSlots), and all stages together one more. CheckFeatures spells both numbers out
// in its message, so change them together.
constexpr uint32_t kRequiredFragmentUnits = 17;
constexpr uint32_t kRequiredCombinedUnits = 18;

SDL_GLContext Context(void* context)
{
    return static_cast<SDL_GLContext>(context);
}

#ifndef NDEBUG
// CreateDevice installs this in builds without NDEBUG. It does not switch on synchronous output,
// so GL lets the driver call this from another thread and after the call concerned has returned:
// touch no back-end state here. The group and marker types dropped below are what BeginEvent,
// EndEvent and SetMarker produce themselves.
void APIENTRY LogDebugOutput(GLenum source, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                               const void*)
{
    // Portability notes are about other APIs (Mesa compares pipelines with
    // OpenGL ES rules): the program targets desktop OpenGL 4.5 only. A
    // failed compile is already said once, with the program's key, at its
    // first draw.
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION || type == GL_DEBUG_TYPE_PUSH_GROUP ||
        type == GL_DEBUG_TYPE_POP_GROUP || type == GL_DEBUG_TYPE_MARKER || type == GL_DEBUG_TYPE_PORTABILITY ||
        source == GL_DEBUG_SOURCE_SHADER_COMPILER)
        return;
    ReportMessage("gpu: GL debug output: %s", message);
}
#endif
} // namespace

CGlBackend::CGlBackend(SGlSettings settings) : m_settings(std::move(settings))
{
}

// Undoes Open in reverse: GL objects while the context is current, then the context, its hidden
// window, and SDL's video if Open started it.
CGlBackend::~CGlBackend()
{
    if (m_context != nullptr)
    {
        // The context may have been left current on another thread that is
        // gone; take it here to delete what it holds.
        if (!OnContextThread())
            SDL_GL_MakeCurrent(m_holder, Context(m_context));
        // Claimed by hand, because ReleaseDevice goes through EnsureContext, which refuses while
        // another thread's id is recorded.
        m_contextThread = std::this_thread::get_id();
        // Runs queued destructions while there is still a context to delete from.
        RealisePending();
        if (m_device)
            ReleaseDevice();
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(Context(m_context));
        m_context = nullptr;
    }
    if (m_holder != nullptr)
        SDL_DestroyWindow(m_holder);
    if (m_startedVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void CGlBackend::Fail(const std::string& text)
{
    // insert tells whether the text is new, so a failure that repeats each frame is printed once.
    // Texts are kept for the back-end's lifetime.
    if (m_reported.insert(text).second)
        ReportMessage("gpu: %s", text.c_str());
}

// A failure after the hidden window is made undoes the window and the context and nulls their
// members, so IsOpen stays false and a later call starts afresh. Video started here stays up until
// the destructor.
bool CGlBackend::Open(std::string& reason)
{
    if (m_context != nullptr)
        return true;
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        win::InstallTerminationHandlers();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            reason = std::string("SDL's video could not start: ") + SDL_GetError();
            return false;
        }
        m_startedVideo = true;
    }
    // SDL has no current driver before its video is up, so this comes after the step above.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "dummy") == 0)
    {
        reason = "SDL's dummy video driver has no OpenGL";
        return false;
    }
    // The attributes also choose the pixel format of windows made later
    // (the game window): colour only, since depth lives in textures, with
    // alpha so that the back buffer can be drawn in the window.
    SDL_GL_ResetAttributes();
    // SDL reads the attributes when it creates a window or a context, so they must all be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
#ifndef NDEBUG
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
    // A context can be made current only on a window made for OpenGL; this one serves whenever
    // there is no swap chain window.
    m_holder = SDL_CreateWindow("gpu", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (m_holder == nullptr)
    {
        reason = std::string("no window with OpenGL: ") + SDL_GetError();
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(m_holder);
    if (context == nullptr)
    {
        reason = std::string("no OpenGL 4.5 core context: ") + SDL_GetError();
        SDL_DestroyWindow(m_holder);
        m_holder = nullptr;
        return false;
    }
    m_context = context;
    // SDL leaves a new context current on the thread that created it, so the thread is recorded
    // without a call to make it current.
    m_contextThread = std::this_thread::get_id();
    const char* missing = nullptr;
    if (!m_gl.Load(missing))
        reason = std::string("the context lacks ") + missing;
    // The load result is tested first, since CheckFeatures calls through the table and must not
    // run with null pointers in it.
    if (missing != nullptr || !CheckFeatures(reason))
    {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(context);
        m_context = nullptr;
        m_contextThread = std::thread::id();
        SDL_DestroyWindow(m_holder);
        m_holder = nullptr;
        return false;
    }
    const GLubyte* renderer = m_gl.GetString(GL_RENDERER);
    // Copied, because the string GL returns belongs to the context.
    m_rendererName = renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "OpenGL";
    return true;
}

bool CGlBackend::CheckFeatures(std::string& reason)
{
    GLint major = 0;
    GLint minor = 0;
    m_gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    m_gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    // The minor number counts only when the major is 4: 4.4 and 3.3 are refused, 4.6 and 5.0 would
    // pass.
    if (major < 4 || (major == 4 && minor < 5))
    {
        reason = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " is older than 4.5";
        return false;
    }
    std::set<std::string> extensions;
    GLint count = 0;
    m_gl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    // A core context no longer offers the extensions as one string; they are fetched by index.
    for (GLint i = 0; i < count; ++i)
        if (const GLubyte* name = m_gl.GetStringi(GL_EXTENSIONS, GLuint(i)))
            extensions.insert(reinterpret_cast<const char*>(name));
    // S3TC is not part of core OpenGL, so the version alone does not promise it.
    if (!extensions.count("GL_EXT_texture_compression_s3tc"))
    {
        reason = "no S3TC texture compression";
        return false;
    }
    // Either name will do: both extensions use the same parameter for the anisotropy.
    if (!extensions.count("GL_ARB_texture_filter_anisotropic") &&
        !extensions.count("GL_EXT_texture_filter_anisotropic"))
    {
        reason = "no anisotropic filtering";
        return false;
    }
    // GL limits the units of one stage and those of all stages together separately, so both are
    // asked.
    GLint fragmentUnits = 0;
    GLint combinedUnits = 0;
    m_gl.GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &fragmentUnits);
    m_gl.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combinedUnits);
    if (fragmentUnits < GLint(kRequiredFragmentUnits) || combinedUnits < GLint(kRequiredCombinedUnits))
    {
        reason = "fewer than 17 fragment or 18 texture units";
        return false;
    }
    ReadMemory(extensions);
    return true;
}

void CGlBackend::ReadMemory(const std::set<std::string>& extensions)
{
    // Dedicated memory as a memory-information extension reports it (ATI's
    // gives the free texture memory, the nearest it has); none on llvmpipe.
    GLint kilobytes[4] = {};
    // The ATI query writes four integers and the NVX one a single integer, so the array must keep
    // four elements; the first is used in both cases.
    if (extensions.count("GL_NVX_gpu_memory_info"))
        m_gl.GetIntegerv(GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX, kilobytes);
    else if (extensions.count("GL_ATI_meminfo"))
        m_gl.GetIntegerv(GL_TEXTURE_FREE_MEMORY_ATI, kilobytes);
    // Widened before the multiplication: 8388608 kilobytes are 8589934592 bytes, which 32 bits
    // cannot hold. Zero stands for an unknown size.
    m_dedicatedMemory = kilobytes[0] > 0 ? uint64_t(kilobytes[0]) * 1024 : 0;
}

// --- Context and threads ------------------------------------------------------

SDL_Window* CGlBackend::CurrentWindow()
{
    // The swap chain's window may be destroyed before the swap chain is
    // released (at shutdown): the context then lives on the holder again.
    if (m_window != nullptr && SDL_GetWindowFromID(m_windowId) != m_window)
        m_window = nullptr;
    // The window is looked up by its id, which never dereferences a destroyed window. Callers
    // compare the result with m_holder to learn that no swap chain window is alive.
    return m_window != nullptr ? m_window : m_holder;
}

// Decides by the recorded thread: this one, none, or another. A context taken here stays with the
// calling thread until ReleaseContext, and other threads' calls are refused meanwhile. Before Open
// has succeeded it returns false without a message.
bool CGlBackend::EnsureContext(const char* operation)
{
    if (m_context == nullptr)
        return false;
    if (OnContextThread())
    {
        // A window that held the context may have been destroyed under it
        // (SDL then releases the context); fall back to the holder.
        if (SDL_GL_GetCurrentContext() != Context(m_context))
            SDL_GL_MakeCurrent(CurrentWindow(), Context(m_context));
    }
    else if (m_contextThread == std::thread::id())
    {
        if (SDL_GL_MakeCurrent(CurrentWindow(), Context(m_context)) != 0)
        {
            Fail(std::string("the context cannot be made current: ") + SDL_GetError());
            return false;
        }
        // Recorded only after SDL has succeeded; after a failure the context still counts as free
        // and the next call tries again.
        m_contextThread = std::this_thread::get_id();
    }
    else
    {
        // The operation is part of the text, so Fail reports each refused operation once.
        Fail(std::string(operation) + " skipped: another thread holds the context");
        return false;
    }
    // Objects made on other threads must have their GL side before the caller uses them.
    if (!m_pending.empty())
        RealisePending();
    return true;
}

void CGlBackend::AcquireContext()
{
    EnsureContext("AcquireContext");
}

void CGlBackend::ReleaseContext()
{
    // Only the thread that holds the context can let it go; from elsewhere the call does nothing.
    if (m_context == nullptr || !OnContextThread())
        return;
    // Done before the flush, so that the commands of these entries are flushed too.
    RealisePending();
    // The next thread sees every command of this one.
    m_gl.Flush();
    SDL_GL_MakeCurrent(CurrentWindow(), nullptr);
    // A default-constructed id names no thread: the state in which EnsureContext lets the next
    // caller take the context.
    m_contextThread = std::thread::id();
}

void CGlBackend::RealisePending()
{
    // Realising never queues more, but a destruction may free an object a
    // later entry names; entries run in the order they were made.
    std::vector<SPending> pending;
    // Emptied before the loop, so that a nested EnsureContext would find nothing waiting and not
    // run the same entries twice.
    pending.swap(m_pending);
    for (SPending& entry : pending)
    {
        // The pointer does not own its object, which must live until this entry has run. A queued
        // destruction does own its object, so one created and destroyed away from the context is
        // first realised by its earlier entry and then deleted by the later one.
        if (entry.create != nullptr)
            Realise(*entry.create);
        if (entry.destroy)
            DestroyNow(*entry.destroy);
    }
}

// --- Factory and enumeration --------------------------------------------------

Result CGlBackend::CreateFactory()
{
    std::string reason;
    if (!Open(reason))
    {
        Fail("OpenGL unavailable: " + reason);
        return Result::Failed;
    }
    // A snapshot: a display connected later appears only after the next CreateFactory.
    m_displays = QuerySdlDisplays();
    m_factory = true;
    return Result::Ok;
}

void CGlBackend::ReleaseFactory()
{
    // The context stays open, and CanCreateDevice asks only for that, not for the factory.
    m_factory = false;
    m_displays.clear();
}

Result CGlBackend::GetAdapter(uint32_t adapter, AdapterDesc& desc)
{
    // There is one adapter, number 0, so a caller counting upwards meets NotFound at 1.
    if (!m_factory || adapter != 0)
        return Result::NotFound;
    desc = MakeGlAdapter(m_rendererName, m_dedicatedMemory, ReadSystemMemory());
    return Result::Ok;
}

Result CGlBackend::GetOutput(uint32_t adapter, uint32_t output, OutputDesc& desc)
{
    if (!m_factory || adapter != 0 || output >= m_displays.size())
        return Result::NotFound;
    desc = MakeGlOutput(m_displays[output], output);
    return Result::Ok;
}

void CGlBackend::GetDisplayModes(uint32_t adapter, uint32_t output, Format format, std::vector<ModeDesc>& modes)
{
    // Cleared first, so that a refused request gives an empty list and not the caller's old modes.
    modes.clear();
    if (!m_factory || adapter != 0 || output >= m_displays.size() || format != Format::R8G8B8A8_UNORM)
        return;
    modes = MakeGlModes(m_displays[output], m_settings.fallbackWidth, m_settings.fallbackHeight);
}

bool CGlBackend::CanCreateDevice(uint32_t adapter, std::span<const FeatureLevel> levels)
{
    if (!IsOpen() || adapter != 0)
        return false;
    // One suitable level anywhere in the list is enough; an empty list gives false.
    return std::any_of(levels.begin(), levels.end(), [](FeatureLevel level) {
        return level == FeatureLevel::Level_10_0 || level == FeatureLevel::Level_10_1;
    });
}

// --- Device -----------------------------------------------------------------------

Result CGlBackend::CreateDevice(uint32_t adapter, std::span<const FeatureLevel> levels, FeatureLevel& obtained)
{
    // CanCreateDevice has established that the list holds 10.0 or 10.1, so the loop below is sure
    // to set the level. EnsureContext comes last because it may take the context.
    if (m_device || !CanCreateDevice(adapter, levels) || !EnsureContext("CreateDevice"))
        return Result::Failed;
    // The first level of the list this device meets: it cannot sample a
    // texture bound as depth target, so 10.1 at most.
    for (FeatureLevel level : levels)
        if (level == FeatureLevel::Level_10_0 || level == FeatureLevel::Level_10_1)
        {
            // The caller's order decides, not the higher level: 10.0 followed by 10.1 gives 10.0.
            obtained = level;
            break;
        }
#ifndef NDEBUG
    m_gl.Enable(GL_DEBUG_OUTPUT);
    m_gl.DebugMessageCallback(LogDebugOutput, nullptr);
#endif
    // With GL's default alignment of 4, a row of five one-byte texels would be read as eight
    // bytes; with 1 it is five.
    m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    m_gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Filters cube maps across the edges of their faces, as Direct3D 10 does; GL leaves this off
    // by default.
    m_gl.Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    m_gl.PatchParameteri(GL_PATCH_VERTICES, 3);
    // Core GL does not draw without a vertex array, so this one without attributes is made before
    // ResetState binds it.
    m_gl.CreateVertexArrays(1, &m_emptyVertexArray);
    m_gl.CreateFramebuffers(1, &m_presentFramebuffer);
    ResetState();
    m_device = true;
    return Result::Ok;
}

// Resets the engine's bindings, the members that mirror GL's state and GL itself together. A
// mirror changed without its GL call, or the reverse, would mislead the code that relies on it.
void CGlBackend::ResetState()
{
    m_bound = SBound();
    m_dirty = DIRTY_ALL;
    // Direct3D's defaults: everything writable, no scissor.
    m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_gl.DepthMask(GL_TRUE);
    m_gl.StencilMask(0xFF);
    m_gl.Disable(GL_SCISSOR_TEST);
    // The defaults of SMasks say what the calls above have just set; change the two together.
    m_masks = SMasks();
    std::fill(std::begin(m_glTextures), std::end(m_glTextures), 0u);
    std::fill(std::begin(m_glSamplers), std::end(m_glSamplers), 0u);
    std::fill(std::begin(m_glUniforms), std::end(m_glUniforms), 0u);
    for (uint32_t unit = 0; unit < kGlTextureUnits; ++unit)
    {
        m_gl.BindTextureUnit(unit, 0);
        m_gl.BindSampler(unit, 0);
    }
    for (uint32_t binding = 0; binding < kConstantBindings; ++binding)
        m_gl.BindBufferBase(GL_UNIFORM_BUFFER, binding, 0);
    m_gl.BindVertexArray(m_emptyVertexArray);
    m_boundVertexArray = m_emptyVertexArray;
    m_gl.BindProgramPipeline(0);
    m_boundPipeline = 0;
    // DIRTY_ALL includes DIRTY_FRAMEBUFFER, so m_boundFramebuffer is not taken as current and
    // needs no reset.
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Textures' rows run top-down, as Direct3D's do.
    m_gl.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Goes with the upper-left origin just set; drawing into the window uses lower-left.
    m_drawsInWindow = false;
    m_drawnBackBuffer = nullptr;
}

void CGlBackend::ReleaseDevice()
{
    // Call it on the thread that holds the context, or while the context is free: otherwise
    // nothing is released.
    if (!m_device || !EnsureContext("ReleaseDevice"))
        return;
    for (const auto& [key, name] : m_framebuffers)
        m_gl.DeleteFramebuffers(1, &name);
    // GL may hand out deleted names again, so no entry may outlive its object.
    m_framebuffers.clear();
    for (const auto& [key, name] : m_pipelines)
        m_gl.DeleteProgramPipelines(1, &name);
    m_pipelines.clear();
    m_gl.DeleteVertexArrays(1, &m_emptyVertexArray);
    m_gl.DeleteFramebuffers(1, &m_presentFramebuffer);
    m_emptyVertexArray = 0;
    m_presentFramebuffer = 0;
    m_bound = SBound();
    // A late EndEvent then finds no open group and does nothing.
    m_eventDepth = 0;
    m_queryActive = false;
    m_gl.Finish();
    m_device = false;
}

void CGlBackend::SetMaximumFrameLatency(uint32_t frames)
{
    // The driver paces frames itself; the value is only kept.
    m_frameLatency = frames;
}

// --- Markers ---------------------------------------------------------------------

void CGlBackend::BeginEvent(const char* name)
{
    if (!EnsureContext("BeginEvent"))
        return;
    // A length of -1 tells GL that the name ends with a null character.
    m_gl.PushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, name);
    ++m_eventDepth;
}

void CGlBackend::EndEvent()
{
    // Popping a group that was never pushed is a GL error. The count drops such calls, including
    // the EndEvent of a BeginEvent that was refused.
    if (m_eventDepth == 0 || !EnsureContext("EndEvent"))
        return;
    m_gl.PopDebugGroup();
    --m_eventDepth;
}

void CGlBackend::SetMarker(const char* name)
{
    if (!EnsureContext("SetMarker"))
        return;
    m_gl.DebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1,
                            name);
}

// --- Swap chain ----------------------------------------------------------------------

Result CGlBackend::CreateSwapChain(const SwapChainDesc& desc)
{
    if (!EnsureContext("CreateSwapChain"))
        return Result::Failed;
    // Without a resolver the handle is itself the SDL window; the cast drops const because SDL
    // takes a mutable one.
    SDL_Window* window = m_settings.resolveWindow
                             ? m_settings.resolveWindow(desc.window)
                             : static_cast<SDL_Window*>(const_cast<void*>(desc.window));
    if (window == nullptr || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
    {
        Fail("CreateSwapChain failed: the window was not made for OpenGL");
        return Result::Failed;
    }
    // Nothing has been recorded yet, so the caller can simply try again later.
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)
        return Result::Occluded;
    // The one context moves from its present window to this one; its objects belong to the context
    // and stay valid.
    if (SDL_GL_MakeCurrent(window, Context(m_context)) != 0)
    {
        Fail(std::string("CreateSwapChain failed: ") + SDL_GetError());
        // m_window is not replaced yet, so this returns to the window used before.
        SDL_GL_MakeCurrent(CurrentWindow(), Context(m_context));
        return Result::Failed;
    }
    m_window = window;
    m_windowId = SDL_GetWindowID(window);
    m_swapDesc = desc;
    // Back to the initial value, so that an earlier window's interval is not taken for this one's.
    m_syncInterval = ~0u;
    // Framebuffer 0 now means this window's, so the binding has to be worked out again.
    m_dirty |= DIRTY_FRAMEBUFFER;
    if (!desc.windowed)
    {
        SDL_DisplayMode mode{};
        mode.w = int(desc.mode.width);
        mode.h = int(desc.mode.height);
        // Whole hertz, rounded down: 60000/1001 gives 59. A zero denominator gives 0, which SDL
        // reads as unspecified.
        mode.refresh_rate = desc.mode.refreshRate.denominator != 0
                                ? int(desc.mode.refreshRate.numerator / desc.mode.refreshRate.denominator)
                                : 0;
        // Set before the switch, since SDL uses the window's display mode on entering full screen.
        SDL_SetWindowDisplayMode(window, &mode);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
    }
    // Reads the window's size, so it follows the change to full screen.
    LookAtWindow();
    return Result::Ok;
}

void CGlBackend::ReleaseSwapChain()
{
    // The back buffer may outlive its swap chain: its image goes to its
    // texture while the window still has it.
    if (m_windowBackBuffer != nullptr && CurrentWindow() != m_holder && OnContextThread())
        PlaceImage(*m_windowBackBuffer, false);
    // Only forgotten: the texture belongs to whoever received it from CreateBackBuffer.
    m_windowBackBuffer = nullptr;
    m_windowShows = false;
    m_dirty |= DIRTY_FRAMEBUFFER;
    // The window is gone or there never was one, so no SDL call may touch it.
    if (CurrentWindow() == m_holder)
    {
        m_window = nullptr;
        return;
    }
    if (!m_swapDesc.windowed)
        SDL_SetWindowFullscreen(m_window, 0);
    m_window = nullptr;
    m_swapDesc = SwapChainDesc();
    // Frees the window from the context before its owner destroys it. If no thread holds the
    // context, the next EnsureContext puts it on the holder, as m_window is already null.
    if (OnContextThread())
        SDL_GL_MakeCurrent(m_holder, Context(m_context));
}

Result CGlBackend::ResizeBuffers(uint32_t, uint32_t width, uint32_t height, Format)
{
    // The device layer destroys the old back buffer and asks for a new one.
    m_swapDesc.mode.width = width;
    // Only the recorded size changes; the window itself is not resized here.
    m_swapDesc.mode.height = height;
    if (OnContextThread())
        LookAtWindow();
    return Result::Ok;
}

Result CGlBackend::SetFullscreenState(bool fullScreen)
{
    // Without a living swap chain window there is nothing to switch.
    if (CurrentWindow() == m_holder)
        return Result::Failed;
    if (SDL_SetWindowFullscreen(m_window, fullScreen ? SDL_WINDOW_FULLSCREEN : 0) != 0)
        return Result::Failed;
    // Recorded only when SDL has succeeded, because ReleaseSwapChain reads it to decide whether to
    // leave full screen.
    m_swapDesc.windowed = !fullScreen;
    return Result::Ok;
}

void CGlBackend::MakeWindowAssociation(WindowId, uint32_t)
{
    // SDL never changes the window on its own: nothing to switch off.
}

} // namespace gpu
