/*
 * Puts records of the GPU object tables back to their defaults and wraps the device calls that
 * create, fill, move and release buffers and texture images. The Reset methods only forget
 * handles, so the release functions have to run before them. The Move functions release the
 * target, copy the handles and empty the source, so that two records do not both hold the same
 * objects. Dynamic buffers are filled by map, copy and unmap, static ones at creation.
 */
#include "render/GpuRecords.h"

#include "core/Mutex.h"
#include "render/device/TextureFormat.h"

#include <algorithm>
#include <cstring>

// Defined here and not in the header, where CMutex is only declared: destroying the poolLock
// pointer needs the complete type.
SGeometryBuffer::SGeometryBuffer() = default;
SGeometryBuffer::~SGeometryBuffer() = default;

// Leaves allocated as it was, as do the Reset methods of the shader program and the texture.
void SGeometryBuffer::Reset()
{
    ring = SVertexBufferRing();
    indexBuffer = gpu::BufferHandle();
    uploadCopy.reset();
    writeCopy.reset();
    indexBytes = 0;
    vertexBytes = 0;
    stride = 0;
    vertexFormat = kNoVertexFormat;
    indexData = {};
    vertexData = {};
    fileName = String();
    dynamic = false;
    ownerUploads = false;
    releasing = 0;
    ready = 0;
    locked = false;
    poolLock.reset();
}

void SShaderProgram::Reset()
{
    vertexShader = gpu::VertexShaderHandle();
    pixelShader = gpu::PixelShaderHandle();
    releasing = 0;
    reflection = SShaderRecord();
    keyPath = String();
    showsMirror = false;
}

// parameters and parameterOffsets run in parallel, so the index of the first matching id also
// finds its offset.
uint16_t SShaderProgram::FindConstantOffset(uint8_t id) const
{
    for (uint32_t i = 0; i < reflection.parameters.Count(); ++i)
        if (reflection.parameters[i] == id)
            return reflection.parameterOffsets[i];
    return 0xFFFF;
}

void STexture::Reset()
{
    currentView = gpu::ShaderResourceViewHandle();
    mainImage = STextureImage();
    secondImage = STextureImage();
    fileName = String();
    loadFlags = 0;
    firstFlag = 0;
    remapMark = 0;
    renderTarget = kNoRenderTarget;
    twoLevel = 0;
    keepResident = 0;
    textureClass = 0;
    requested = 0;
    mainImageBytes = 0;
    width = 0;
    height = 0;
    mipCount = 0;
    arrayCount = 1;
    type = kTextureType2D;
    format = 0;
    hasImage = false;
}

namespace gpu_records
{

void CreateVertexRing(gpu::CDevice& gpu, SVertexBufferRing& ring, const void* data, uint32_t byteWidth,
                      uint8_t format, uint32_t stride, bool dynamic, bool immutable)
{
    // A static ring fills only buffers[0], so index 0 is what makes Current() return it.
    ring.index = 0;
    ring.stamp = -1;
    ring.stride = stride;
    ring.byteWidth = byteWidth;
    ring.format = format;
    ring.dynamic = dynamic;
    gpu::BufferDesc desc;
    desc.byteWidth = byteWidth;
    desc.bindFlags = gpu::BIND_VERTEX_BUFFER;
    if (dynamic)
    {
        desc.usage = gpu::Usage::Dynamic;
        desc.cpuAccess = gpu::CPU_ACCESS_WRITE;
        for (gpu::BufferHandle& buffer : ring.buffers)
            buffer = gpu.CreateBuffer(desc, data, data ? byteWidth : 0);
        return;
    }
    desc.usage = immutable ? gpu::Usage::Immutable : gpu::Usage::Default;
    ring.buffers[0] = gpu.CreateBuffer(desc, data, data ? byteWidth : 0);
}

void ReleaseVertexRing(gpu::CDevice& gpu, SVertexBufferRing& ring)
{
    for (gpu::BufferHandle& buffer : ring.buffers)
        gpu.ReleaseAndClear(buffer);
    ring.stride = 0;
    ring.byteWidth = 0;
    ring.format = kNoVertexFormat;
}

void MoveVertexRing(gpu::CDevice& gpu, SVertexBufferRing& target, SVertexBufferRing& source)
{
    // target and source must be different rings, since the target's buffers are released before
    // the copy.
    ReleaseVertexRing(gpu, target);
    target = source;
    source = SVertexBufferRing();
}

void UploadVertexRing(gpu::CDevice& gpu, SVertexBufferRing& ring, const void* data, uint32_t n, int64_t stamp)
{
    // The index steps before the write, so after creation the uploads go to buffers 1, 2, 3 and
    // then 0. No-overwrite promises the device that data still in use is not touched, which rests
    // on a buffer being reused only every fourth upload. A static ring must not come here, as its
    // other slots are empty.
    ring.index = (ring.index + 1) % kVertexRingSize;
    ring.stamp = stamp;
    const gpu::BufferHandle buffer = ring.buffers[ring.index];
    gpu::MappedSubresource mapped;
    if (gpu.Map(buffer, gpu::MapMode::WriteNoOverwrite, mapped) != gpu::Result::Ok)
        return;
    std::memcpy(mapped.data, data, std::min(n, ring.byteWidth));
    gpu.Unmap(buffer);
}

gpu::BufferHandle CreateIndexBuffer(gpu::CDevice& gpu, const void* data, uint32_t byteWidth)
{
    gpu::BufferDesc desc;
    desc.byteWidth = byteWidth;
    desc.usage = gpu::Usage::Immutable;
    desc.bindFlags = gpu::BIND_INDEX_BUFFER;
    return gpu.CreateBuffer(desc, data, data ? byteWidth : 0);
}

bool CreateTextureWithView(gpu::CDevice& gpu, STextureImage& image, uint32_t width, uint32_t height,
                           uint8_t formatCode, const void* data, uint32_t rowPitch)
{
    const ETextureFormat::SDXGIFormats formats = ETextureFormat::GetDXGIFormats(formatCode);
    gpu::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = formats.resource;
    desc.bindFlags = gpu::BIND_SHADER_RESOURCE;
    gpu::SubresourceData initial;
    initial.data = data;
    initial.rowPitch = rowPitch;
    // data must hold rowPitch x height bytes; the raw picture gives 2048 x 256 = 524288.
    initial.size = rowPitch * height;
    image.texture = gpu.CreateTexture2D(desc, data ? std::span(&initial, 1) : std::span<const gpu::SubresourceData>());
    if (!image.texture)
        return false;
    gpu::ShaderResourceViewDesc view;
    view.format = formats.shaderView;
    view.mipLevels = 1;
    image.view = gpu.CreateShaderResourceView(image.texture, &view);
    // A texture whose view could not be made is released at once, so that a false result leaves no
    // texture behind in image.
    if (!image.view)
    {
        gpu.ReleaseAndClear(image.texture);
        return false;
    }
    image.byteSize = initial.size;
    image.borrowed = false;
    return true;
}

bool CreateTextureFromFileData(gpu::CDevice& gpu, ITextureDecoder& decoder, STextureImage& image,
                               const uint8_t* bytes, uint32_t size, uint32_t skipMips, std::string& reason)
{
    if (decoder.Decode(gpu, bytes, size, skipMips, image, reason))
        return true;
    // Drops anything a failed decode left in image. The raw picture is recognised by its exact
    // size alone, 524288 bytes.
    image = STextureImage();
    if (size != kRawImageBytes)
        return false;
    return CreateTextureWithView(gpu, image, kRawImageWidth, kRawImageHeight, ETextureFormat::R8G8B8A8_UNORM, bytes,
                                 kRawImageWidth * 4);
}

void ReleaseImage(gpu::CDevice& gpu, STextureImage& image)
{
    // A borrowed image does not own its view and texture, so they are only forgotten, not
    // released.
    if (!image.borrowed)
    {
        gpu.Release(image.view);
        gpu.Release(image.texture);
    }
    image = STextureImage();
}

void MoveImage(gpu::CDevice& gpu, STextureImage& target, STextureImage& source)
{
    ReleaseImage(gpu, target);
    target = source;
    source = STextureImage();
}

gpu::BufferHandle CreateConstantBuffer(gpu::CDevice& gpu, uint32_t size)
{
    // The device takes constant buffers in whole 16-byte registers.
    gpu::BufferDesc desc;
    // Adding 15 and clearing the low four bits rounds up: 20 becomes 32, while 16 stays 16.
    desc.byteWidth = (size + 15u) & ~15u;
    desc.usage = gpu::Usage::Dynamic;
    desc.bindFlags = gpu::BIND_CONSTANT_BUFFER;
    desc.cpuAccess = gpu::CPU_ACCESS_WRITE;
    return gpu.CreateBuffer(desc);
}

void UploadConstantBuffer(gpu::CDevice& gpu, gpu::BufferHandle buffer, const void* data, uint32_t n)
{
    gpu::MappedSubresource mapped;
    // Discard hands back memory with undefined contents, so bytes past n keep nothing from the
    // last upload and a caller has to pass the whole block. n must not exceed the buffer's rounded
    // size.
    if (gpu.Map(buffer, gpu::MapMode::WriteDiscard, mapped) != gpu::Result::Ok)
        return;
    if (n != 0)
        std::memcpy(mapped.data, data, n);
    gpu.Unmap(buffer);
}

} // namespace gpu_records
