// Device creation and release, the swap chain, frames and the SLI query.
#include "render/device/RenderDevice.h"

#include "console/definitions/RendererVars.h"
#include "core/String.h"
#include "platform/drivers/NvApiLibrary.h"
#include "render/device/DeviceFeatureLevels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Brings the GPU device up and down, builds or resizes its swap chain and paces each frame.
// CreateDevice must come before CreateSwapChain, and Release undoes both. BeginFrame sends a
// changed latency limit and resets the pipeline, and Present optionally waits on a small ring of
// staging textures before showing the back buffer. QuerySLIState stores the flag that selects
// which latency variable both of them read. The bound-state cache is invalidated wherever the
// context is cleared for a new frame or swap chain, so that it does not claim bindings that are
// gone.
CRenderDevice::SBoundState::SBoundState()
{
    // The count is one past the last preset, so the first request for any real preset differs from
    // a fresh state.
    std::fill(std::begin(vertexSamplers), std::end(vertexSamplers), uint8_t(kSamplerStateCount));
    std::fill(std::begin(pixelSamplers), std::end(pixelSamplers), uint8_t(kSamplerStateCount));
}

CRenderDevice::CRenderDevice(gpu::CDevice& gpu, CNvApiLibrary* nvapi) : m_gpu(gpu), m_nvapi(nvapi)
{
    m_constants.Clear();
}

CRenderDevice::~CRenderDevice()
{
    Release(true);
}

void CRenderDevice::Exit(int status)
{
    // The hook runs first because _Exit skips destructors and atexit handlers; it also leaves
    // stdio buffers unwritten, hence the explicit flush.
    if (m_exitHook != nullptr)
        m_exitHook(status);
    std::fflush(nullptr);
    std::_Exit(status);
}

void CRenderDevice::CreateDevice(const TDisplayOutputs& outputs, uint32_t index)
{
    // A failed initialization leaves the flag false, so the next device creation tries again.
    if (!m_nvapiReady && m_nvapi != nullptr)
        m_nvapiReady = m_nvapi->Initialize() == CNvApiLibrary::kOk;
    // WantedFrameLatency never yields -1, so the first BeginFrame sends the limit to the new
    // device.
    m_frameLatency = -1;
    // An index past the list gives an empty adapter handle instead of reading out of bounds.
    const gpu::AdapterHandle adapter = index < outputs.Count() ? outputs[index].adapter : gpu::AdapterHandle();
    gpu::FeatureLevel level = gpu::FeatureLevel::None;
    // A Direct3D 11.0 runtime rejects a list that contains level 11.1, so the shorter list is
    // tried before giving up.
    if (m_gpu.CreateDevice(adapter, kLevelsWith11_1, &level) != gpu::Result::Ok &&
        m_gpu.CreateDevice(adapter, kLevelsWithout11_1, &level) != gpu::Result::Ok)
        Exit(1);
    m_device = true;
    m_featureLevel = level;
    InvalidateStateCache();
    CreatePresets();

    // One transparent black texel each; the texture sync maps them for
    // reading, which waits for the GPU to finish the copy that used them.
    gpu::TextureDesc desc;
    desc.width = 1;
    desc.height = 1;
    desc.format = gpu::Format::R8G8B8A8_UNORM;
    desc.usage = gpu::Usage::Staging;
    desc.cpuAccess = gpu::CPU_ACCESS_READ;
    const uint32_t black = 0;
    gpu::SubresourceData data{&black, 4, 4};
    for (gpu::TextureHandle& texture : m_syncTextures)
        texture = m_gpu.CreateTexture2D(desc, std::span(&data, 1));
    m_syncIndex = 0;
}

void CRenderDevice::ReleaseBackBuffer()
{
    m_gpu.ReleaseAndClear(m_backBufferView);
    m_gpu.ReleaseAndClear(m_backBuffer);
}

// Works from dependents to owners: buffers, presets and views go before the swap chain, and the
// device before the factory. Clearing the state drops the context's references, and the flush lets
// the deferred destruction happen. Both are skipped without a device, which lets the destructor
// follow an explicit Release.
void CRenderDevice::Release(bool releaseFactory)
{
    m_constants.Release();
    for (gpu::TextureHandle& texture : m_syncTextures)
        m_gpu.ReleaseAndClear(texture);
    ReleasePresets();
    if (m_device)
    {
        m_gpu.ClearState();
        m_gpu.Flush();
    }
    ReleaseBackBuffer();
    m_gpu.ReleaseSwapChain();
    m_gpu.ReleaseDevice();
    m_device = false;
    m_swapChainDesc = gpu::SwapChainDesc();
    if (releaseFactory)
        m_gpu.ReleaseFactory();
    // The flag drops only after a successful unload; otherwise CreateDevice would initialize a
    // library that is still loaded.
    if (m_nvapiReady && m_nvapi != nullptr && m_nvapi->Unload() == CNvApiLibrary::kOk)
        m_nvapiReady = false;
}

bool CRenderDevice::CreateSwapChain(uint32_t width, uint32_t height, SRefreshRate refreshRate, bool fullScreen,
                                    bool tripleBuffering, gpu::WindowId window)
{
    gpu::SwapChainDesc desc;
    desc.mode.width = width;
    desc.mode.height = height;
    desc.mode.refreshRate = {refreshRate.numerator, refreshRate.denominator};
    desc.mode.format = gpu::Format::R8G8B8A8_UNORM;
    // Triple buffering counts in full screen only: a windowed chain gets 2 buffers even when it is
    // requested.
    desc.bufferCount = fullScreen && tripleBuffering ? 3 : 2;
    desc.bufferBindFlags = gpu::BIND_RENDER_TARGET | gpu::BIND_SHADER_RESOURCE;
    desc.window = window;
    desc.windowed = !fullScreen;

    // DXGI cannot resize buffers while references to them remain, so the view, the texture and the
    // context's bindings go first.
    ReleaseBackBuffer();
    InvalidateStateCache();
    m_gpu.ClearState();
    m_gpu.Flush();

    if (m_gpu.HasSwapChain())
    {
        const gpu::SwapChainDesc& stored = m_swapChainDesc;
        // Only a windowed chain that stays in the same window at the same refresh rate is resized,
        // for example from 1280x720 to 1920x1080. Any change to or from full screen releases it
        // and falls into the creation below.
        if (desc.windowed && desc.window == stored.window && stored.windowed &&
            desc.mode.refreshRate.numerator == stored.mode.refreshRate.numerator &&
            desc.mode.refreshRate.denominator == stored.mode.refreshRate.denominator)
            m_gpu.ResizeBuffers(desc.bufferCount, width, height, gpu::Format::R8G8B8A8_UNORM);
        else
            m_gpu.ReleaseSwapChain();
    }
    if (!m_gpu.HasSwapChain())
    {
        // On failure the back buffer handles are already empty, while m_swapChainDesc still holds
        // the previous description.
        if (m_gpu.CreateSwapChain(desc) != gpu::Result::Ok)
            return false;
        m_gpu.MakeWindowAssociation(window, gpu::WINDOW_ASSOCIATION_NO_WINDOW_CHANGES |
                                                gpu::WINDOW_ASSOCIATION_NO_ALT_ENTER);
    }
    m_backBuffer = m_gpu.GetBuffer(0);
    m_backBufferView = m_gpu.CreateRenderTargetView(m_backBuffer);
    m_swapChainDesc = desc;
    return true;
}

void CRenderDevice::LeaveFullScreen()
{
    // This tests the stored description and leaves it unchanged, so a later CreateSwapChain still
    // sees full screen and rebuilds the chain.
    if (m_gpu.HasSwapChain() && !m_swapChainDesc.windowed)
        m_gpu.SetFullscreenState(false);
}

uint32_t CRenderDevice::WantedFrameLatency() const
{
    const int32_t value = m_sliActive ? r_max_frame_latency_d3d11_sli.GetInt() : r_max_frame_latency_d3d11.GetInt();
    // Zero and negative settings both become 0, which DXGI takes as its default latency and
    // Present takes as no texture sync.
    return value > 0 ? uint32_t(value) : 0;
}

void CRenderDevice::BeginFrame()
{
    const uint32_t latency = WantedFrameLatency();
    if (int32_t(latency) != m_frameLatency)
    {
        m_gpu.SetMaximumFrameLatency(latency);
        m_frameLatency = int32_t(latency);
    }
    InvalidateStateCache();
    m_gpu.ClearState();
}

void CRenderDevice::BindFrameSamplers()
{
    for (uint32_t i = 0; i < kSamplerStateCount; ++i)
    {
        SetVertexSampler(i, i);
        SetPixelSampler(i, i);
    }
}

// Needs latency above 0, because the ring size is a divisor. Mapping the next texture blocks until
// the GPU has finished the copy that last read it. With latency 3 and index 0, texture 1 is
// mapped, last copied two presents earlier, and texture 0 is copied now. Latencies above 3 still
// use 3 textures.
void CRenderDevice::TextureSync(uint32_t latency)
{
    const uint32_t ring = std::min(latency, kSyncTextureCount);
    const uint32_t old = m_syncIndex;
    m_syncIndex = (old + 1) % ring;
    gpu::MappedSubresource mapped;
    const gpu::TextureHandle next = m_syncTextures[m_syncIndex];
    if (m_gpu.Map(next, 0, gpu::MapMode::Read, mapped) == gpu::Result::Ok)
    {
        // Opaque black: the next copy from this texture marks the frame.
        const uint8_t black[4] = {0, 0, 0, 255};
        std::memcpy(mapped.data, black, sizeof(black));
        m_gpu.Unmap(next, 0);
    }
    // The single texel lands on the back buffer's top-left pixel, giving a later Map something to
    // wait for.
    m_gpu.CopySubresourceRegion(m_backBuffer, 0, 0, 0, m_syncTextures[old], 0, nullptr);
}

bool CRenderDevice::Present()
{
    const uint32_t latency = WantedFrameLatency();
    if (r_texture_sync_enabled.GetInt() != 0 && latency > 0)
        TextureSync(latency);
    m_gpu.Present(r_vsync.GetInt() != 0 ? 1 : 0);
    return true;
}

bool CRenderDevice::QueryStereoEnabled(bool& enabled)
{
    enabled = false;
    return m_nvapi != nullptr && m_nvapi->StereoIsEnabled(enabled) == CNvApiLibrary::kOk;
}

bool CRenderDevice::SwitchStereo(void* stereoHandle, bool on)
{
    if (m_nvapi == nullptr)
        return false;
    const int32_t result = on ? m_nvapi->StereoActivate(stereoHandle) : m_nvapi->StereoDeactivate(stereoHandle);
    return result == CNvApiLibrary::kOk;
}

bool CRenderDevice::QuerySLIState(bool& sliActive, bool& spare, uint32_t& currentAFRIndex, uint32_t& numAFRGroups)
{
    spare = false;
    SNvSliState state;
    if (m_nvapi != nullptr && m_nvapi->GetCurrentSLIState(&m_gpu, state) == CNvApiLibrary::kOk)
    {
        currentAFRIndex = state.currentAFRIndex;
        numAFRGroups = state.numAFRGroups;
        // One group means no alternate-frame rendering, so 1 gives off and 2 gives on.
        sliActive = state.numAFRGroups > 1;
    }
    else
    {
        currentAFRIndex = 0;
        numAFRGroups = 1;
        sliActive = false;
    }
    // Kept for WantedFrameLatency, so a change reaches the device at the next BeginFrame.
    m_sliActive = sliActive;
    return true;
}

void CRenderDevice::SaveTargetToFile(const CRenderTarget& target, const String& path, uint32_t format)
{
    gpu::TextureDesc desc;
    if (m_imageWriter == nullptr || format > 1 || !target.texture || !m_gpu.GetDesc(target.texture, desc) ||
        desc.mipLevels != 1)
        return;
    // The processor cannot map a render target directly, so it is copied to a staging twin of
    // equal size and format; staging textures allow no bind flags.
    desc.usage = gpu::Usage::Staging;
    desc.bindFlags = 0;
    desc.cpuAccess = gpu::CPU_ACCESS_READ;
    gpu::TextureHandle capture = m_gpu.CreateTexture2D(desc);
    if (!capture)
        return;
    m_gpu.CopyResource(capture, target.texture);
    gpu::MappedSubresource mapped;
    if (m_gpu.Map(capture, 0, gpu::MapMode::Read, mapped) == gpu::Result::Ok)
    {
        // The rows are valid only until Unmap, so the writer must finish with them before
        // returning. It needs rowPitch because rows may be padded.
        m_imageWriter->WriteImage(path, format, desc.width, desc.height, desc.format,
                                  static_cast<const uint8_t*>(mapped.data), mapped.rowPitch);
        m_gpu.Unmap(capture, 0);
    }
    m_gpu.Release(capture);
}
