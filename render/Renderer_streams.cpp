// The command and release streams: writing under the stream locks, and
// playback on the render side (commands at the job's start, releases at its
// end).
#include "render/Renderer.h"

#include "render/RenderCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Carries work to the render job as chunks, an id and a payload, in two streams inside the frame
// data blocks. Writers append to the main block, commands under m_commandLock and releases under
// m_releaseLock; FlipFrame takes both locks to swap the blocks, so a chunk belongs wholly to one
// frame. The job then plays the render block without a lock, commands before it draws and releases
// after. Texture and geometry work is also counted from queueing to completion, so both ends must
// stay in step.
static_assert(uint32_t(RC_TEXTURE_REMAP) == uint32_t(RENDER_COMMAND_TEXTURE_REMAP) &&
                  uint32_t(RC_CONSTANT_DATA) == uint32_t(RENDER_COMMAND_CONSTANT_DATA),
              "resources write the renderer's ids");

namespace
{
// Copies the bytes out because payload fields are packed: the size in a constant buffer command
// sits at offset 2, where a uint32_t read through a cast pointer would be misaligned.
template <typename T>
T ReadAt(const uint8_t* payload, uint32_t offset)
{
    T value;
    std::memcpy(&value, payload + offset, sizeof(T));
    return value;
}
} // namespace

// Returns with m_commandLock held until EndCommand. The two must be paired on one thread with no
// other command begun in between, or the chunks would mix.
void CRenderer::BeginCommand(uint32_t id, uint32_t size)
{
    m_commandLock.Lock();
    GetMainFrame().commands.BeginChunk(id, size);
}

void CRenderer::WriteCommandData(const void* bytes, uint32_t size)
{
    GetMainFrame().commands.WriteBytes(bytes, size);
}

void CRenderer::EndCommand()
{
    // A writer that stopped short leaves zeros, never the bytes of an older
    // frame, and the next chunk still starts where the size says.
    CChunkStream& stream = GetMainFrame().commands;
    // The gap is filled in pieces of at most 256 bytes: a chunk 600 bytes short gets 256, 256 and
    // 88.
    static const uint8_t zeros[256] = {};
    while (stream.GetChunkBytesLeft() > 0)
        stream.WriteBytes(zeros, std::min<uint32_t>(stream.GetChunkBytesLeft(), sizeof(zeros)));
    stream.EndChunk();
    m_commandLock.Unlock();
}

// The count goes up before the command can be seen, so the job cannot take it down first. It comes
// down in PlayTextureLoad for a render target, in OnTextureLoaded, or in PlayTextureRelease when
// the load is cancelled.
void CRenderer::RequestTextureLoad(uint16_t handle)
{
    m_outstandingLoads.fetch_add(1);
    SendCommand(RC_TEXTURE_LOAD, &handle, sizeof(handle));
}

void CRenderer::RequestGeometryLoad(uint16_t handle)
{
    m_outstandingLoads.fetch_add(1);
    SendCommand(RC_GEOMETRY_LOAD, &handle, sizeof(handle));
}

// Packs six bytes by hand, the handle at offset 0 and the size at offset 2, to match the offsets
// PlayCommand reads; a struct would usually be padded.
void CRenderer::QueueConstantBufferCreate(uint16_t handle, uint32_t size)
{
    uint8_t payload[6];
    std::memcpy(payload, &handle, 2);
    std::memcpy(payload + 2, &size, 4);
    SendCommand(RC_CONSTANT_BUFFER_CREATE, payload, sizeof(payload));
}

void CRenderer::QueueAnisotropyChange()
{
    SendCommand(RC_ANISOTROPY, nullptr, 0);
}

void CRenderer::QueueGammaChange(float gamma)
{
    SendCommand(RC_GAMMA, &gamma, sizeof(gamma));
}

void CRenderer::WriteRelease(uint32_t id, uint16_t handle)
{
    CMutexLock lock(m_releaseLock);
    CChunkStream& stream = GetMainFrame().releases;
    stream.BeginChunk(id, sizeof(handle));
    stream.WriteBytes(&handle, sizeof(handle));
    stream.EndChunk();
}

// The images outlive the frame being built, because releases play after drawing; PlayRelease takes
// the count down.
void CRenderer::QueueTextureRelease(uint16_t handle)
{
    m_outstandingReleases.fetch_add(1);
    WriteRelease(RR_TEXTURE, handle);
}

// Not counted in m_outstandingReleases, and PlayRelease leaves the count alone for it; the two
// must agree.
void CRenderer::QueueConstantBufferRelease(uint16_t handle)
{
    WriteRelease(RR_CONSTANT_BUFFER, handle);
}

void CRenderer::QueueGeometryRelease(uint16_t handle)
{
    m_outstandingReleases.fetch_add(1);
    WriteRelease(RR_GEOMETRY, handle);
}

void CRenderer::QueueShaderRelease(uint16_t handle)
{
    WriteRelease(RR_SHADER, handle);
}

// The payload is read in place, so its pointer holds only until the block is reset. Taking all the
// remaining bytes leaves the stream at the next header even when PlayCommand skips the chunk.
void CRenderer::ExecuteCommands()
{
    CChunkStream& stream = GetRenderFrame().commands;
    uint32_t id = 0;
    while (stream.ReadChunkHeader(id))
    {
        const uint32_t size = stream.GetChunkBytesLeft();
        const uint8_t* payload = stream.ReadInPlace(size);
        if (payload == nullptr)
            break;
        PlayCommand(id, size, payload);
    }
}

void CRenderer::ExecuteReleases()
{
    CChunkStream& stream = GetRenderFrame().releases;
    uint32_t id = 0;
    while (stream.ReadChunkHeader(id))
    {
        const uint32_t size = stream.GetChunkBytesLeft();
        const uint8_t* payload = stream.ReadInPlace(size);
        if (payload == nullptr)
            break;
        PlayRelease(id, size, payload);
    }
}

// The id must be tested before it indexes kRenderCommandSizes. Constant data varies in length, so
// PlayConstantData makes its own check.
void CRenderer::PlayCommand(uint32_t id, uint32_t size, const uint8_t* payload)
{
    // Every id but 17 has a fixed payload; a shorter one is skipped whole.
    if (id == 0 || id > kRenderCommandCount || (id != RC_CONSTANT_DATA && size < kRenderCommandSizes[id]))
        return;
    gpu::CDevice& gpu = m_device.GetGpu();
    switch (id)
    {
    case RC_TEXTURE_LOAD:
        PlayTextureLoad(ReadAt<uint16_t>(payload, 0));
        break;
    case RC_GEOMETRY_LOAD:
    {
        const uint16_t handle = ReadAt<uint16_t>(payload, 0);
        if (SGeometryBuffer* buffer = m_geometry.Lookup(handle))
            QueueBufferRequest(handle, *buffer);
        break;
    }
    case RC_CONSTANT_BUFFER_CREATE:
    {
        const uint16_t handle = ReadAt<uint16_t>(payload, 0);
        SConstantBuffer* buffer = m_constants.Lookup(handle);
        if (buffer == nullptr)
            break;
        // A buffer the record still holds goes first, since the assignment below would lose its
        // handle.
        gpu.ReleaseAndClear(buffer->buffer);
        buffer->size = ReadAt<uint32_t>(payload, 2);
        buffer->buffer = gpu_records::CreateConstantBuffer(gpu, buffer->size);
        break;
    }
    case RC_DEBUG_MARKER:
    case RC_STEREO:
        // The marker text is not used; stereo rendering does not exist.
        break;
    case RC_SCREENSHOT:
        if (ReadAt<uint32_t>(payload, 12) & SCREENSHOT_RELEASE)
        {
            // The save system is done with the image; a save image request
            // it released before a frame took it goes with it.
            std::erase_if(m_screenshotQueue,
                          [](const SScreenshotRequest& queued) { return (queued.flags & SCREENSHOT_PNG) == 0; });
            // The ready flag drops before the image is freed, and m_screenshotRequested drops
            // last: from then on RequestScreenshot can win its exchange and queue a new save
            // image.
            m_screenshotReady.store(0, std::memory_order_release);
            m_saveImage.reset();
            m_screenshotRequested.store(0, std::memory_order_release);
        }
        else
        {
            SScreenshotRequest request;
            std::memcpy(&request, payload, sizeof(request));
            // Requests keep their order and RenderFrameJob takes one per drawn frame, so three of
            // them spread over three frames.
            m_screenshotQueue.push_back(request);
        }
        break;
    case RC_SCREENSHOT_VIEW:
        // Kept until TakeScreenshot puts it in place of the frame's values for a save image; PNG
        // pictures use the frame's own.
        std::memcpy(m_screenshotView, payload, sizeof(m_screenshotView));
        break;
    case RC_VIDEO_REGISTER:
        m_video.RegisterInstance(ReadAt<uint32_t>(payload, 0), ReadAt<uint64_t>(payload, 4));
        break;
    case RC_VIDEO_DELETE:
        m_video.DeleteInstance(ReadAt<uint32_t>(payload, 0));
        break;
    case RC_VIDEO_PLAY:
        m_video.PlayInstance(ReadAt<uint32_t>(payload, 0), payload + 4);
        break;
    case RC_VIDEO_STOP:
        m_video.StopInstance(ReadAt<uint32_t>(payload, 0), ReadAt<float>(payload, 4));
        break;
    case RC_VIDEO_PAUSE:
        m_video.PauseInstance(ReadAt<uint32_t>(payload, 0));
        break;
    case RC_VIDEO_RESUME:
        m_video.ResumeInstance(ReadAt<uint32_t>(payload, 0));
        break;
    case RC_VIDEO_SEEK:
        m_video.SeekInstance(ReadAt<uint32_t>(payload, 0), ReadAt<float>(payload, 4));
        break;
    case RC_VIDEO_OPACITY:
        m_video.SetInstanceOpacity(ReadAt<uint32_t>(payload, 0), ReadAt<float>(payload, 4));
        break;
    case RC_TEXTURE_REMAP:
    {
        const uint16_t texture = ReadAt<uint16_t>(payload, 0);
        const uint16_t replacement = ReadAt<uint16_t>(payload, 2);
        // A texture has at most one entry, so a second remap overwrites the first.
        // PlayTextureRelease depends on this when it stops at the first match.
        for (auto& entry : m_remaps)
        {
            if (entry.first == texture)
            {
                entry.second = replacement;
                return;
            }
        }
        m_remaps.PushBack({texture, replacement});
        break;
    }
    case RC_CONSTANT_DATA:
        PlayConstantData(payload, size);
        break;
    case RC_ANISOTROPY:
        if (m_device.HasDevice())
            m_device.RecreateSamplers();
        break;
    case RC_GAMMA:
    {
        float gamma = ReadAt<float>(payload, 0);
        // NaN fails the comparison and takes the lower bound too.
        if (!(gamma >= 0.1f))
            gamma = 0.1f;
        // With gamma held to 0.1 to 2.0 the inverse lies between 10 and 0.5: a gamma of 0 gives
        // 10, a gamma of 4 gives 0.5.
        gamma = std::min(gamma, 2.0f);
        m_inverseGamma = 1.0f / gamma;
        break;
    }
    default:
        break;
    }
}

// A texture with its own image goes to the async loader and stays outstanding until it is
// delivered. One that shows a render target has nothing to load, so it takes the target's image
// and is counted off here.
void CRenderer::PlayTextureLoad(uint16_t handle)
{
    STexture* texture = m_textures.Lookup(handle);
    if (texture == nullptr)
        return;
    texture->requested = 1;
    if (texture->renderTarget == kNoRenderTarget)
    {
        // Gives the texture a view to draw with, black if it has no image yet, until the load
        // arrives.
        ChooseCurrentView(*texture);
        QueueTextureRequest(handle, *texture);
        return;
    }
    if (texture->renderTarget >= 0 && texture->renderTarget < int32_t(kRenderTargetCount))
    {
        const CRenderTarget& target = m_targets[texture->renderTarget];
        texture->mainImage.texture = target.texture;
        texture->mainImage.view = target.shaderView;
        texture->mainImage.byteSize = 0;
        // The handles are copies of the target's own, so the image is marked as borrowed and
        // counts no bytes.
        texture->mainImage.borrowed = true;
        texture->width = target.width;
        texture->height = target.height;
        texture->format = target.format;
        ChooseCurrentView(*texture);
    }
    m_outstandingLoads.fetch_sub(1);
}

void CRenderer::QueueBufferRequest(uint16_t handle, const SGeometryBuffer& buffer)
{
    SBufferRequest request;
    request.handle = handle;
    request.fileName = buffer.fileName;
    request.vertexBytes = buffer.vertexBytes;
    request.stride = buffer.stride;
    request.indexBytes = buffer.indexBytes;
    request.vertexFormat = uint8_t(buffer.vertexFormat);
    m_asyncIO.QueueBufferLoad(request);
}

// A two-level texture asks for its reduced image here and skips no mips, as SkipMipsFor returns 0
// for it.
void CRenderer::QueueTextureRequest(uint16_t handle, const STexture& texture)
{
    STextureRequest request;
    request.handle = handle;
    request.fileName = texture.fileName;
    request.loadSource = texture.loadFlags;
    request.firstFlag = texture.firstFlag;
    request.format = texture.format;
    request.reducedImage = texture.twoLevel != 0;
    request.skipMips = uint8_t(SkipMipsFor(texture));
    m_asyncIO.QueueTextureLoad(request);
}

void CRenderer::PlayConstantData(const uint8_t* payload, uint32_t size)
{
    // Tested first because the unsigned subtraction below would wrap for a shorter chunk.
    if (size < kConstantDataHeader)
        return;
    const uint16_t handle = ReadAt<uint16_t>(payload, 0);
    const uint32_t n = ReadAt<uint32_t>(payload, 2);
    SConstantBuffer* buffer = m_constants.Lookup(handle);
    if (buffer == nullptr || !buffer->buffer)
        return;
    // n is the sender's word: never more than the buffer holds or the chunk
    // carries.
    const uint32_t copied = std::min({n, buffer->size, size - kConstantDataHeader});
    gpu_records::UploadConstantBuffer(m_device.GetGpu(), buffer->buffer, payload + kConstantDataHeader, copied);
}

void CRenderer::PlayRelease(uint32_t id, uint32_t size, const uint8_t* payload)
{
    if (size < kRenderReleasePayload)
        return;
    const uint16_t handle = ReadAt<uint16_t>(payload, 0);
    gpu::CDevice& gpu = m_device.GetGpu();
    switch (id)
    {
    case RR_TEXTURE:
        PlayTextureRelease(handle);
        // Lowered even when the handle finds no record, because QueueTextureRelease counted the
        // request either way.
        m_outstandingReleases.fetch_sub(1);
        break;
    case RR_CONSTANT_BUFFER:
        if (SConstantBuffer* buffer = m_constants.Lookup(handle))
        {
            gpu.ReleaseAndClear(buffer->buffer);
            // Cleared last: once it reads 0, CreateConstantBuffer may take the record on another
            // thread.
            buffer->allocated = 0;
        }
        break;
    case RR_GEOMETRY:
        PlayGeometryRelease(handle);
        m_outstandingReleases.fetch_sub(1);
        break;
    case RR_SHADER:
        DestroyShaderProgram(handle);
        break;
    default:
        break;
    }
}

void CRenderer::PlayTextureRelease(uint16_t handle)
{
    STexture* texture = m_textures.Lookup(handle);
    if (texture == nullptr)
        return;
    m_residency.Forget(handle);
    // A cancelled load will not be delivered, so it is counted off here. One that still arrives
    // finds the record released, and OnTextureLoaded frees its image and lowers the count.
    if (m_asyncIO.CancelTextureLoad(handle))
        m_outstandingLoads.fetch_sub(1);
    texture->mainImageBytes = 0;
    for (uint32_t i = 0; i < m_remaps.Count(); ++i)
    {
        if (m_remaps[i].first == handle)
        {
            // The last entry fills the gap, as lookups go by texture and do not depend on the
            // order.
            m_remaps[i] = m_remaps.Back();
            m_remaps.PopBack();
            break;
        }
    }
    gpu::CDevice& gpu = m_device.GetGpu();
    gpu_records::ReleaseImage(gpu, texture->mainImage);
    gpu_records::ReleaseImage(gpu, texture->secondImage);
    // This was a copy of a view that has just been released.
    texture->currentView = gpu::ShaderResourceViewHandle();
    // Out of the residency pass before the record can be taken again.
    texture->requested = 0;
    texture->allocated = 0;
}

// Clears ready before the GPU objects go, so GetGeometryState stops reporting the buffer, and
// clears allocated last, so the record cannot be taken while it is being emptied.
void CRenderer::PlayGeometryRelease(uint16_t handle)
{
    SGeometryBuffer* buffer = m_geometry.Lookup(handle);
    if (buffer == nullptr)
        return;
    buffer->releasing = 1;
    if (m_asyncIO.CancelBufferLoad(handle))
        m_outstandingLoads.fetch_sub(1);
    buffer->ready = 0;
    gpu::CDevice& gpu = m_device.GetGpu();
    gpu_records::ReleaseVertexRing(gpu, buffer->ring);
    gpu.ReleaseAndClear(buffer->indexBuffer);
    buffer->releasing = 0;
    buffer->allocated = 0;
}
