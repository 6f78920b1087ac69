/*
 * Brings the renderer up and down and holds small helpers for stereo, counters, shadow sizes and
 * refusal messages. Construction only connects services and reserves the default records; the
 * device and window wait for Init. The m_initialised flag pairs Init with Shutdown: repeating
 * either in a row does nothing, so the destructor can call Shutdown whatever happened before.
 */
#include "render/Renderer.h"

#include "console/definitions/RendererVars.h"
#include "core/MessageSink.h"
#include "render/DynamicVertexPool.h"

CRenderer::CRenderer(CRenderDevice& device, const SRendererServices& services)
    : m_device(device),
      m_services(services),
      m_host(services.host != nullptr ? *services.host : m_noHost),
      m_video(services.video != nullptr ? *services.video : m_noVideo),
      m_decoder(services.decoder != nullptr ? *services.decoder : m_noDecoder),
      m_asyncIO(services.files, device.GetGpu(), m_decoder, services.physics)
{
    // Record 0 of every table is the default record, allocated for good.
    for (auto* lock : {&m_geometry.Lock(), &m_shaders.Lock(), &m_textures.Lock(), &m_constants.Lock()})
        lock->Lock();
    // The tables are still empty, so this first append yields index 0, the handle that means none.
    m_geometry.AppendLocked();
    m_shaders.AppendLocked();
    m_textures.AppendLocked();
    m_constants.AppendLocked();
    for (auto* lock : {&m_geometry.Lock(), &m_shaders.Lock(), &m_textures.Lock(), &m_constants.Lock()})
        lock->Unlock();
    m_geometry[0].allocated = 1;
    m_shaders[0].allocated = 1;
    m_textures[0].allocated = 1;
    m_constants[0].allocated = 1;
    m_asyncIO.SetThumbnailPath([this](const String& fileName) { return ThumbnailFileName(fileName); });
    m_video.AttachRenderer(this);
}

CRenderer::~CRenderer()
{
    Shutdown();
    // Stopped here, in the body, because members declared after m_asyncIO are destroyed before it
    // and its thumbnail callback captures this.
    m_asyncIO.Stop();
    m_video.AttachRenderer(nullptr);
}

void CRenderer::SetFileSystem(CFileSystem* files)
{
    m_services.files = files;
    m_asyncIO.SetFileSystem(files);
}

void CRenderer::Init()
{
    if (m_initialised)
        return;
    m_mainFrame = 0;
    m_renderFrame = 1;
    m_asyncIO.Start();
    // The outputs must be listed first: the options and the device creation below both work from
    // them.
    EnumerateOutputs();
    RebuildDisplayOptions();
    m_device.CreateDevice(m_outputs, uint32_t(m_output));
    ChooseTextureQuality();
    m_stereoSupported = 0;
    m_stereoActive = 0;
    ReadDisplaySettings(false);
    CreateWindow();
    ApplyDisplayMode(true);
    m_host.UpdateMouseWindowRect();
    m_initialised = true;
}

void CRenderer::Shutdown()
{
    if (!m_initialised)
        return;
    m_initialised = false;
    // A job in flight may still use the buffers and targets freed below, so it has to finish
    // first.
    WaitForRenderJob();
    gpu::CDevice& gpu = m_device.GetGpu();
    const uint32_t geometryCount = m_geometry.Count();
    for (uint32_t i = 0; i < geometryCount; ++i)
    {
        SGeometryBuffer& buffer = m_geometry[i];
        buffer.indexData = {};
        buffer.vertexData = {};
        buffer.uploadCopy.reset();
        buffer.writeCopy.reset();
    }
    DestroyWindow();
    ReleaseBuiltinResources();
    const uint32_t textureCount = m_textures.Count();
    for (uint32_t i = 1; i < textureCount; ++i)
    {
        STexture& texture = m_textures[i];
        // Records tied to a render target are skipped; the targets themselves go in ReleaseTargets
        // below.
        if (texture.renderTarget != kNoRenderTarget)
            continue;
        gpu_records::ReleaseImage(gpu, texture.mainImage);
        gpu_records::ReleaseImage(gpu, texture.secondImage);
        texture.currentView = gpu::ShaderResourceViewHandle();
    }
    ReleaseTargets();
    m_stereoHandle = nullptr;
    m_queries.Release();
    m_queriesReady = false;
    m_device.Release(true);
    m_device.ClearDisplayModes(m_outputs, m_modes);
}

void CRenderer::SetStereoActive(bool active)
{
    if (active == (m_stereoActive != 0))
        return;
    bool enabled = false;
    if (!m_device.QueryStereoEnabled(enabled) || !enabled)
        return;
    // Support is only required for switching on; switching off goes ahead without it.
    if (active && m_stereoSupported == 0)
        return;
    if (!m_device.SwitchStereo(m_stereoHandle, active))
        return;
    // The flag and the console variable change only after the driver accepted the switch, so they
    // keep agreeing with it.
    m_stereoActive = active ? 1 : 0;
    r_stereo_enable.SetInt(active ? 1 : 0);
}

void CRenderer::GetStreamingCounters(int32_t counters[3]) const
{
    // Three separate atomic reads: the values need not belong to the same instant.
    counters[0] = m_outstandingLoads.load();
    counters[1] = m_outstandingReleases.load();
    counters[2] = m_waitingStreams.load();
}

uint32_t CRenderer::ShadowMapSide(int32_t resolution)
{
    uint32_t side = 128;
    // Doubles until the side covers the request: 1000 goes 128, 256, 512, 1024. Zero or negative
    // gives 128, and 20000 stops at 8192.
    while (side < 8192 && int64_t(side) < int64_t(resolution))
        side *= 2;
    return side;
}

TDynArray<uint16_t> CRenderer::GetDynamicGeometry()
{
    // The lock covers the copy, so the caller gets a snapshot that later list changes do not
    // touch.
    CMutexLock lock(m_dynamicLock);
    TDynArray<uint16_t> handles;
    for (uint32_t i = 0; i < m_dynamicCount; ++i)
        handles.PushBack(m_dynamic[i]);
    return handles;
}

void CRenderer::ReportTableFull(const char* tableName)
{
    ReportRefusal(std::string("renderer: the ") + tableName + " table", "full; further records get handle 0");
}

void CRenderer::ReportRefusal(const std::string& subject, const std::string& reason)
{
    const std::string text = subject + ": refused: " + reason;
    CMutexLock lock(m_reportLock);
    // The insert succeeds only for a new text, which silences repeats. The text goes through "%s"
    // so a percent sign in a file name is not read as a format.
    if (m_reported.insert(text).second)
        ReportMessage("%s", text.c_str());
}
