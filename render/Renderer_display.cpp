// Display settings, the HUD region, the render targets, the built-in
// resources, display changes and the device reset.
#include "render/Renderer.h"

#include "console/CVar.h"
#include "console/definitions/RendererVars.h"
#include "core/MessageSink.h"
#include "core/QNSys.h"
#include "filesystem/FileSystem.h"
#include "render/RenderCommands.h"
#include "render/device/TextureFormat.h"
#include "render/util/DisplayGroup.h"
#include "core/Memory.h"
#include "resources/ResourceServices.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Which width and height CreateRenderTargets gives a target. The names stand for sizes read when
// the targets are made, so a display change needs no change to the table.
enum ETargetSize : uint8_t
{
    TS_NONE,       // never made
    TS_BACK,       // the swap chain's back buffer, wrapped
    TS_WINDOW,
    TS_RENDER,
    TS_HALF,       // half the render size
    TS_SHADOW,     // the shadow map's square side
    TS_2048x1024,
    TS_512,
};

// One render target's recipe. The format code and the flags go to CRenderTarget::Create as they
// stand; TS_NONE and TS_BACK rows use neither.
struct STargetRow
{
    ETargetSize size;
    uint8_t format;
    uint32_t flags;
};

// X(id, size, format code, create flags)
#define RENDER_TARGETS(X)               \
    X(0, TS_BACK, 13, 0)                \
    X(1, TS_WINDOW, 13, 0)              \
    X(2, TS_RENDER, 13, 0)              \
    X(3, TS_SHADOW, 18, 0)              \
    X(4, TS_RENDER, 19, 2)              \
    X(5, TS_NONE, 0, 0)                 \
    X(6, TS_HALF, 19, 2)                \
    X(7, TS_RENDER, 17, 0)              \
    X(8, TS_NONE, 0, 0)                 \
    X(9, TS_NONE, 0, 0)                 \
    X(10, TS_RENDER, 22, 0)             \
    X(11, TS_NONE, 0, 0)                \
    X(12, TS_HALF, 13, 0)               \
    X(13, TS_RENDER, 17, 0)             \
    X(14, TS_RENDER, 17, 0)             \
    X(15, TS_RENDER, 17, 0)             \
    X(16, TS_RENDER, 13, 0)             \
    X(17, TS_HALF, 7, 0)                \
    X(18, TS_HALF, 7, 0)                \
    X(19, TS_HALF, 17, 0)               \
    X(20, TS_HALF, 17, 0)               \
    X(21, TS_HALF, 17, 0)               \
    X(22, TS_HALF, 17, 0)               \
    X(23, TS_RENDER, 17, 0)             \
    X(24, TS_RENDER, 13, 0)             \
    X(25, TS_WINDOW, 13, 0)             \
    X(26, TS_2048x1024, 13, 0)          \
    X(27, TS_512, 13, 0)                \
    X(28, TS_NONE, 0, 0)                \
    X(29, TS_512, 19, 0)

// The expansion drops the id column, so a row's position is its id: rows have to stay in ascending
// id order without gaps. The assertion below compares the number of rows, not their order.
constexpr STargetRow kTargets[] = {
#define RENDER_TARGET_ROW(id, size, format, flags) {size, format, flags},
    RENDER_TARGETS(RENDER_TARGET_ROW)
#undef RENDER_TARGET_ROW
};
static_assert(sizeof(kTargets) / sizeof(kTargets[0]) == kRenderTargetCount, "one row per render target id");

// Reads "%dx%d" (or "%d/%d") from a text; false when it does not hold two
// numbers.
bool ReadPair(const char* text, const char* format, int& a, int& b)
{
    // A half-matching text such as "1920x" returns false but has already written a, so callers use
    // the pair only on true. An empty text gives EOF, which is not 2 either.
    return std::sscanf(text, format, &a, &b) == 2;
}
} // namespace

// The scale is a percentage and fractions are cut off: an output of 1366x768 at 75 renders at
// 1024x576, the width coming from 1024.5.
void CRenderer::UpdateRenderSize()
{
    const float scale = float(r_resolution_scale.GetInt()) * 0.01f;
    m_renderWidth = uint32_t(float(m_outputWidth) * scale);
    m_renderHeight = uint32_t(float(m_outputHeight) * scale);
}

// Works out the output size and refresh rate from the variables, then what depends on them. With
// quiet set, the full-screen mode text does not replace the window size, but the refresh rate is
// still read.
void CRenderer::ReadDisplaySettings(bool quiet)
{
    m_fullScreen = uint8_t(r_fullscreen.GetInt());
    int width = r_win_width.GetInt();
    int height = r_win_height.GetInt();
    // 60/1 holds for a plain window and whenever the refresh text does not parse.
    m_refresh = SRefreshRate{60, 1};
    if (m_fullScreen != 0 || r_win_fixed_size.GetInt() != 0)
    {
        // An empty mode text is filled in with the desktop's size and kept in the variable. The
        // rectangle holds edges, not a size: left 1920, top 0, right 3840, bottom 1080 becomes
        // "1920x1080".
        if (r_fullscreen_modes.GetString().IsEmpty() && m_output >= 0 && uint32_t(m_output) < m_outputs.Count())
        {
            const int32_t* desktop = m_outputs[m_output].desktopRect;
            char text[32];
            std::snprintf(text, sizeof(text), "%dx%d", desktop[2] - desktop[0], desktop[3] - desktop[1]);
            r_fullscreen_modes.SetString(String(text));
        }
        int modeWidth = 0;
        int modeHeight = 0;
        if (!quiet && ReadPair(r_fullscreen_modes.GetPChar(), "%dx%d", modeWidth, modeHeight))
        {
            width = modeWidth;
            height = modeHeight;
        }
        // The rate is a fraction so that rates such as 60000/1001 (about 59.94 Hz) stay exact.
        int numerator = 0;
        int denominator = 0;
        if (ReadPair(r_fullscreen_refreshes.GetPChar(), "%d/%d", numerator, denominator))
            m_refresh = SRefreshRate{uint32_t(numerator), uint32_t(denominator)};
    }
    // A size below one pixel is no size: the variables' defaults stand in.
    if (width < 1)
        width = std::atoi(r_win_width.GetDefault().GetText());
    // Each side falls back by itself: 0x720 keeps the 720 and takes only the default width.
    if (height < 1)
        height = std::atoi(r_win_height.GetDefault().GetText());
    // The output size is stored first because the render size and the HUD region are both computed
    // from it; the event goes out last, when all three agree.
    m_outputWidth = uint32_t(width);
    m_outputHeight = uint32_t(height);
    UpdateRenderSize();
    UpdateHudRegion();
    m_host.PostViewportResized();
}

// The region is left, top, width and height in output pixels, centred, with fractions cut off. At
// 1920x1080 and a ratio of 0.875 the margin is 0.0625, which gives 120, 67, 1680, 945.
void CRenderer::UpdateHudRegion()
{
    const float ratio = m_host.GetSafeRegionRatio();
    const float margin = (1.0f - ratio) * 0.5f;
    m_hudRegion[0] = int32_t(float(m_outputWidth) * margin);
    m_hudRegion[1] = int32_t(float(m_outputHeight) * margin);
    m_hudRegion[2] = int32_t((1.0f - 2.0f * margin) * float(m_outputWidth));
    m_hudRegion[3] = int32_t((1.0f - 2.0f * margin) * float(m_outputHeight));
    // The one display vendor's grid query (a spanned desktop of three or
    // more side-by-side displays, the HUD on the middle one) has no
    // counterpart here: no driver on this platform reports such a grid, so
    // the step is left out and only the display groups below can move the HUD.
    ApplyDisplayGroup();
}

// Overrides the region UpdateHudRegion has just computed. In a window, without a valid output, or
// without an active group that has a preferred member, that region stays as it is.
void CRenderer::ApplyDisplayGroup()
{
    if (!IsFullScreen() || m_services.displayGroups == nullptr || m_output < 0 ||
        uint32_t(m_output) >= m_outputs.Count())
        return;
    // The group's preferred monitor takes the HUD. The display device is
    // the output's own name, the last word of "<adapter> <output>".
    const std::string name = String(m_outputs[m_output].name).GetText();
    // Takes what follows the last space, so an adapter name may contain spaces itself; a name
    // without a space is used whole.
    const std::string primary = name.substr(name.rfind(' ') == std::string::npos ? 0 : name.rfind(' ') + 1);
    SDisplayGroupInfo info;
    int32_t count = 0;
    SDisplayGroupMember* members = nullptr;
    if (QueryDisplayGroup(*m_services.displayGroups, primary.c_str(), info, count, members, int32_t(m_outputWidth),
                          int32_t(m_outputHeight)) == 1 &&
        info.active != 0)
    {
        for (int32_t i = 0; i < count; ++i)
            if (members[i].preferred != 0)
            {
                // The bytes are copied over all four values, so visible must have the region's
                // layout. The first preferred member wins.
                std::memcpy(m_hudRegion, members[i].visible, sizeof(m_hudRegion));
                break;
            }
    }
    // Reached whether or not the query succeeded, since the member list belongs to this function;
    // the pointer starts as null in case none was made.
    MemFree(members);
}

// A quality of -1 means not chosen yet and is replaced by one derived from video memory: 1500 MB
// or more gives 0, 950 to 1499 gives 1, less gives 2. Without a valid output the memory counts as
// 0, so the result is 2.
void CRenderer::ChooseTextureQuality()
{
    if (r_texture_quality.GetInt() == -1)
    {
        const uint32_t memory =
            m_output >= 0 && uint32_t(m_output) < m_outputs.Count() ? m_outputs[m_output].videoMemoryMB : 0;
        r_texture_quality.SetInt(memory >= 1500 ? 0 : memory >= 950 ? 1 : 2);
    }
    // The value in force becomes the default as well, whether it was derived just now or set
    // before.
    r_texture_quality.SetDefault(r_texture_quality.GetString());
}

// Makes every target at the current output, render and shadow sizes, so those have to be settled
// before the call. Textures that show a target are pointed at the new images afterwards.
void CRenderer::CreateRenderTargets()
{
    // Halving drops the odd pixel, 1025 becoming 512, and the lower bound keeps a one-pixel render
    // size from asking for a target of size 0.
    const uint32_t halfWidth = std::max<uint32_t>(m_renderWidth / 2, 1);
    const uint32_t halfHeight = std::max<uint32_t>(m_renderHeight / 2, 1);
    const uint32_t shadow = ShadowMapSide(r_shadows_res.GetInt());
    for (uint32_t id = 0; id < kRenderTargetCount; ++id)
    {
        const STargetRow& row = kTargets[id];
        CRenderTarget& target = m_targets[id];
        switch (row.size)
        {
        case TS_NONE: break;
        // Without a swap chain there is no back buffer to wrap, and target 0 is left unmade.
        case TS_BACK:
            if (m_device.HasSwapChain())
                target.CreateFromBackBuffer(m_device, m_outputWidth, m_outputHeight);
            break;
        case TS_WINDOW: target.Create(m_device, m_outputWidth, m_outputHeight, row.format, row.flags); break;
        case TS_RENDER: target.Create(m_device, m_renderWidth, m_renderHeight, row.format, row.flags); break;
        case TS_HALF: target.Create(m_device, halfWidth, halfHeight, row.format, row.flags); break;
        case TS_SHADOW: target.Create(m_device, shadow, shadow, row.format, row.flags); break;
        case TS_2048x1024: target.Create(m_device, 2048, 1024, row.format, row.flags); break;
        case TS_512: target.Create(m_device, 512, 512, row.format, row.flags); break;
        }
    }
    // Textures that show a target take its new images.
    const uint32_t count = m_textures.Count();
    // Starts at 1 because record 0 stands for "no texture" and gets its view from
    // CreateBuiltinResources.
    for (uint32_t i = 1; i < count; ++i)
    {
        STexture& texture = m_textures[i];
        // The range test must come before the index is used on m_targets; records that were not
        // requested are passed over too.
        if (texture.renderTarget == kNoRenderTarget || texture.requested.load() == 0 || texture.renderTarget < 0 ||
            texture.renderTarget >= int32_t(kRenderTargetCount))
            continue;
        const CRenderTarget& target = m_targets[texture.renderTarget];
        // The target keeps owning the texture and the view. That is why ReleaseTargetViews and
        // ReleaseDeviceObjects simply empty this image instead of releasing it.
        texture.mainImage = STextureImage{target.texture, target.shaderView, 0, true};
        texture.width = target.width;
        texture.height = target.height;
        ChooseCurrentView(texture);
    }
    QueryMultiGpu();
}

void CRenderer::ReleaseTargets()
{
    for (CRenderTarget& target : m_targets)
        target.Release();
}

// Empties the texture records before the targets go, so that no record still refers to a released
// target's view. CreateRenderTargets links them again.
void CRenderer::ReleaseTargetViews()
{
    const uint32_t count = m_textures.Count();
    for (uint32_t i = 1; i < count; ++i)
    {
        STexture& texture = m_textures[i];
        if (texture.renderTarget == kNoRenderTarget)
            continue;
        texture.mainImage = STextureImage();
        ChooseCurrentView(texture);
    }
    ReleaseTargets();
}

// If the file cannot be loaded, the record stays as Reset left it apart from its type, and the
// caller is not told.
void CRenderer::LoadDefaultTexture(STexture& texture, const char* name, uint8_t type)
{
    texture.Reset();
    texture.type = type;
    if (!LoadTextureFile(name, texture.mainImage, true))
        return;
    texture.currentView = texture.mainImage.view;
    TakeImageDescription(texture);
}

// Finds the name in the texture file index, reads the whole file and creates the image from it. A
// missing service, an unknown name or a file that does not open returns false without a report;
// only failures after that are reported, and only if asked for.
bool CRenderer::LoadTextureFile(const char* name, STextureImage& image, bool reportRefusal)
{
    CFileSystem* files = m_services.files;
    if (files == nullptr)
        return false;
    const String path = files->FindInFileIndex(CTextureRes::kTextureFileIndex, String(name));
    FileReaderPtr reader = path.IsEmpty() ? FileReaderPtr() : files->OpenRead(path, true);
    if (!reader || !reader->IsOpen())
        return false;
    const uint32_t size = reader->GetSize();
    TDynArray<uint8_t, TaggedAllocator<23>> bytes;
    bytes.Resize(size);
    // Preset for the two cases the creation call never sees, an empty file and a short read. The
    // tests run left to right, so the bytes are decoded only once they are complete.
    std::string reason = "shorter than its size";
    if (size == 0 || reader->Read(bytes.Data(), size) != size ||
        !gpu_records::CreateTextureFromFileData(m_device.GetGpu(), m_decoder, image, bytes.Data(), size, 0, reason))
    {
        if (reportRefusal)
            ReportRefusal(path.GetText(), reason);
        return false;
    }
    return true;
}

// The black textures come first because texture record 0 takes its view from m_black.
void CRenderer::CreateBuiltinResources()
{
    gpu::CDevice& gpu = m_device.GetGpu();
    LoadDefaultTexture(m_black, "black", kTextureType2D);
    LoadDefaultTexture(m_blackCube, "black_cube", kTextureTypeCube);
    // Handle 0 therefore samples black as a 1x1 2D texture. Only the view is shared; the image
    // stays with m_black.
    STexture& none = m_textures[0];
    none.currentView = m_black.currentView;
    none.width = none.height = none.mipCount = 1;
    none.type = kTextureType2D;

    // Corners in strip order: bottom right, top right, bottom left, top left. DrawScreenQuads
    // draws these four as a triangle strip.
    const float quad[4][4] = {{1, -1, 0, 1}, {1, 1, 0, 1}, {-1, -1, 0, 1}, {-1, 1, 0, 1}};
    // One triangle larger than the screen: its long edge runs from (-3, -1) to (1, 3) and passes
    // exactly through the corner (-1, 1), so the whole -1 to 1 square is covered without a
    // diagonal seam. The fourth vertex is filler, as only three are drawn.
    const float triangle[4][4] = {{-3, -1, 0, 1}, {1, -1, 0, 1}, {1, 3, 0, 1}, {0, 0, 0, 1}};
    const uint32_t stride = kVertexFormatStrides[kVertexFormatSimplePos4];
    gpu_records::CreateVertexRing(gpu, m_quad, quad, sizeof(quad), kVertexFormatSimplePos4, stride, false, true);
    gpu_records::CreateVertexRing(gpu, m_triangle, triangle, sizeof(triangle), kVertexFormatSimplePos4, stride, false,
                                  true);
    CreatePointLightMesh();
    CreateSpotLightMesh();
    CreateTubeLightMesh();
    CreateBoxLightMesh();
}

void CRenderer::ReleaseBuiltinResources()
{
    gpu::CDevice& gpu = m_device.GetGpu();
    gpu_records::ReleaseVertexRing(gpu, m_quad);
    gpu_records::ReleaseVertexRing(gpu, m_triangle);
    ReleaseLightMeshes();
    gpu_records::ReleaseImage(gpu, m_black.mainImage);
    gpu_records::ReleaseImage(gpu, m_blackCube.mainImage);
    // These are copies of views whose images were just released, including the one record 0
    // shares, so they must be cleared with them.
    m_black.currentView = gpu::ShaderResourceViewHandle();
    m_blackCube.currentView = gpu::ShaderResourceViewHandle();
    m_textures[0].currentView = gpu::ShaderResourceViewHandle();
}

// Handles that are not 0 are kept, so calling this again makes only what is missing. The indices
// split a four-corner sprite into the triangles 0-1-2 and 0-2-3.
void CRenderer::CreateFlareBuffers()
{
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    if (m_flareBuffers[0] == 0)
        m_flareBuffers[0] = CreateGeometryBuffer(kVertexFormatFlare, 6144, 6, quad, true, true);
    if (m_flareBuffers[1] == 0)
        m_flareBuffers[1] = CreateGeometryBuffer(kVertexFormatLensFlare, 3072, 0, nullptr, true, true);
}

// Setting the handles to 0 is what lets CreateFlareBuffers make the buffers again.
void CRenderer::ReleaseFlareBuffers()
{
    for (uint16_t& handle : m_flareBuffers)
    {
        ReleaseGeometryBuffer(handle);
        handle = 0;
    }
}

// Applies changed display settings. A full change lists the outputs again and replaces the device
// with everything on it; otherwise the device stays and only samplers, swap chain and targets are
// renewed.
void CRenderer::ApplyDisplayChange(bool full)
{
    m_device.LeaveFullScreen();
    if (full)
    {
        // The outputs must be listed again before the settings are read, because
        // ReadDisplaySettings takes the desktop size from them.
        m_device.ClearDisplayModes(m_outputs, m_modes);
        EnumerateOutputs();
        RebuildDisplayOptions();
    }
    ReadDisplaySettings(false);
    CreateWindow();
    if (full)
    {
        ResetDevice();
        ++m_fullResets;
    }
    else
    {
        // Target 0 wraps the old swap chain's back buffer, so the targets are let go before the
        // chain is made again and rebuilt after it.
        ReleaseTargetViews();
        if (m_device.HasDevice())
            m_device.RecreateSamplers();
        CreateSwapChainOrWindow();
        CreateRenderTargets();
        ++m_restarts;
    }
    // Comes after the window has its new size, which is what the mouse has to read.
    m_host.UpdateMouseWindowRect();
    m_framesSinceChange = 0;
}

// Frees the GPU side of geometry, textures and constant buffers but keeps their records, so
// handles held elsewhere stay valid. What has to come back is noted in the three restore lists for
// RestoreDeviceObjects.
void CRenderer::ReleaseDeviceObjects()
{
    gpu::CDevice& gpu = m_device.GetGpu();
    const uint32_t geometryCount = m_geometry.Count();
    for (uint32_t i = 1; i < geometryCount; ++i)
    {
        SGeometryBuffer& buffer = m_geometry[i];
        // A record with neither a vertex nor an index buffer has nothing to free and is not
        // listed.
        if (!buffer.ring.buffers[0] && !buffer.indexBuffer)
            continue;
        gpu_records::ReleaseVertexRing(gpu, buffer.ring);
        gpu.ReleaseAndClear(buffer.indexBuffer);
        buffer.ready = 0;
        m_restoreGeometry.PushBack(uint16_t(i));
    }
    const uint32_t textureCount = m_textures.Count();
    for (uint32_t i = 1; i < textureCount; ++i)
    {
        STexture& texture = m_textures[i];
        // Cleared before the test below, so records that are skipped do not keep a view of the old
        // device either.
        texture.currentView = gpu::ShaderResourceViewHandle();
        // Only a texture with a file name can be requested again, so the others are not listed.
        if (texture.requested.load() == 0 || texture.fileName.IsEmpty())
            continue;
        if (texture.renderTarget == kNoRenderTarget)
        {
            gpu_records::ReleaseImage(gpu, texture.mainImage);
            gpu_records::ReleaseImage(gpu, texture.secondImage);
            texture.mainImageBytes = 0;
            m_restoreTextures.PushBack(uint16_t(i));
        }
        else
            texture.mainImage = STextureImage();
    }
    // Only the size survives in the record; the contents are lost, and OnDeviceRestored has them
    // uploaded again.
    const uint32_t constantCount = m_constants.Count();
    for (uint32_t i = 1; i < constantCount; ++i)
    {
        SConstantBuffer& buffer = m_constants[i];
        if (!buffer.buffer)
            continue;
        gpu.ReleaseAndClear(buffer.buffer);
        m_restoreConstants.PushBack(uint16_t(i));
    }
}

// Rebuilds what ReleaseDeviceObjects listed, under the same handles. Data still in memory is
// uploaded at once; the rest is requested from files and arrives while ResetDevice waits.
void CRenderer::RestoreDeviceObjects()
{
    gpu::CDevice& gpu = m_device.GetGpu();
    for (uint16_t handle : m_restoreGeometry)
    {
        SGeometryBuffer& buffer = m_geometry[handle];
        // A dynamic buffer counts as having CPU data even when it holds none, because it needs no
        // file to come back.
        const bool cpuData = buffer.dynamic || buffer.vertexData.Count() != 0;
        if (!cpuData)
        {
            // Raised before the request is queued, so the count ResetDevice waits on already
            // includes the load when it can first complete.
            m_outstandingLoads.fetch_add(1);
            QueueBufferRequest(handle, buffer);
            continue;
        }
        // A vertex pool comes back as a pool (its vertices are written anew
        // every frame); a static buffer from its CPU copy.
        if (buffer.vertexBytes != 0)
            gpu_records::CreateVertexRing(gpu, buffer.ring, buffer.dynamic ? nullptr : buffer.vertexData.Data(),
                                          buffer.vertexBytes, uint8_t(buffer.vertexFormat), buffer.stride,
                                          buffer.dynamic, !buffer.dynamic);
        if (buffer.indexData.Count() != 0)
            buffer.indexBuffer = gpu_records::CreateIndexBuffer(gpu, buffer.indexData.Data(), buffer.indexData.Count());
        buffer.ready = 1;
    }
    for (uint16_t handle : m_restoreTextures)
    {
        m_outstandingLoads.fetch_add(1);
        STexture& texture = m_textures[handle];
        // The images were released, so the view is chosen anew for the time until the load
        // arrives.
        ChooseCurrentView(texture);
        QueueTextureRequest(handle, texture);
    }
    for (uint16_t handle : m_restoreConstants)
    {
        SConstantBuffer& buffer = m_constants[handle];
        buffer.buffer = gpu_records::CreateConstantBuffer(gpu, buffer.size);
    }
    // Emptied so that the next reset does not restore these handles a second time.
    m_restoreGeometry = {};
    m_restoreTextures = {};
    m_restoreConstants = {};
    m_host.OnDeviceRestored();
}

// Walks the main frame's command stream and counts its texture and geometry loads. Each command is
// a header, with the id at byte 0 and the payload size at byte 4, followed by the payload.
uint32_t CRenderer::CountUnplayedLoads()
{
    // Loads requested this frame play with its job, not during the wait.
    CMutexLock lock(m_commandLock);
    const CChunkStream& stream = GetMainFrame().commands;
    const uint8_t* data = stream.GetData();
    uint32_t count = 0;
    for (uint32_t at = 0; at + CChunkStream::kHeaderSize <= stream.GetWritePosition();)
    {
        uint32_t id = 0;
        uint32_t size = 0;
        std::memcpy(&id, data + at, 4);
        std::memcpy(&size, data + at + 4, 4);
        count += id == RC_TEXTURE_LOAD || id == RC_GEOMETRY_LOAD ? 1 : 0;
        // The stored size leaves out the header, so both are added: a payload of 24 bytes moves on
        // by kHeaderSize + 24.
        at += CChunkStream::kHeaderSize + size;
    }
    return count;
}

// Replaces the device: everything made on the old one is released first, then the device, the
// display mode, the shaders and the listed objects are made again in that order. Returns once the
// reloads have arrived or loading has stopped.
void CRenderer::ResetDevice()
{
    m_asyncIO.Pause();
    // Finished loads move into their records first, so they are listed
    // and made again on the new device like the rest.
    m_asyncIO.DeliverCompleted(*this);
    m_video.ReleaseAllTextures();
    ReleaseDeviceObjects();
    CShaderResManager* shaders = GetResourceServices().shaders;
    if (shaders != nullptr)
        shaders->ReleaseAllGPUNow();
    ReleaseBuiltinResources();
    ReleaseTargetViews();
    if (m_queriesReady)
        m_queries.Release();
    m_queriesReady = false;
    m_stereoHandle = nullptr;
    m_device.Release(false);
    // With no output chosen, no device is created here.
    if (m_output >= 0)
        m_device.CreateDevice(m_outputs, uint32_t(m_output));
    ChooseTextureQuality();
    m_stereoSupported = 0;
    m_stereoActive = 0;
    ApplyDisplayMode(false);
    if (shaders != nullptr)
        shaders->RestoreAllGPU();
    ShowRestartingVideo();
    RestoreDeviceObjects();
    m_video.RecreateAllTextures();
    // Loading has to resume before the wait below, which otherwise would see no load complete.
    m_asyncIO.Resume();
    // Every re-requested load is waited for, without limit.
    const int32_t unplayed = int32_t(CountUnplayedLoads());
    // Loads still in the command stream cannot finish here, so they are subtracted from the goal:
    // with 12 outstanding and 2 unplayed, the loop ends at 2. It also ends when the loader no
    // longer runs, as nothing more would arrive.
    for (;;)
    {
        m_asyncIO.DeliverCompleted(*this);
        if (m_outstandingLoads.load() <= unplayed || !m_asyncIO.IsRunning())
            break;
        QNSys::Sleep(100);
    }
}
