// The four GPU object tables: handle allocation, the resources' operations
// and the streaming completions.
#include "render/Renderer.h"
#include "render/device/TextureFormat.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "render/DynamicVertexPool.h"
#include "resources/RenderingRes.h"
#include "resources/ResourceServices.h"
#include "resources/ResourceSystem.h"
#include "resources/ShaderCache.h"
#include "resources/ShaderReflection.h"
#include "resources/TextureRes.h"

#include <cctype>
#include <cstring>
#include <string>

namespace
{
// True when key (a shader's path: the base name and its keywords, each
// after a '/' or '\\' separator) holds keyword as a whole keyword, with or
// without a "=value"; letter case is ignored, as paths may fold it.
bool HasShaderKeyword(const char* key, const char* keyword)
{
    const size_t length = std::strlen(keyword);
    // Only text after a separator is tested, so the base name in front of the first one cannot
    // match. With the key "base/ALLOW_MIRROR=1", the keyword ALLOW_MIRROR matches up to the '=';
    // "base/ALLOW_MIRRORS" fails on the letter that follows.
    for (const char* at = key; (at = std::strpbrk(at, "/\\")) != nullptr;)
    {
        ++at;
        size_t same = 0;
        // The terminator of a short key differs from the keyword's letter, so the comparison stops
        // before reading past the end.
        while (same < length && std::tolower(uint8_t(at[same])) == std::tolower(uint8_t(keyword[same])))
            ++same;
        if (same == length &&
            (at[length] == '\0' || at[length] == '/' || at[length] == '\\' || at[length] == '='))
            return true;
    }
    return false;
}
} // namespace

// The caller must hold the table's lock. Handles are 16 bits wide, so an index above 0xFFFF counts
// as a full table and is reported; 0 is the answer for no record.
template <typename Record>
uint16_t CRenderer::Append(TGpuTable<Record>& table, const char* tableName)
{
    const int32_t index = table.AppendLocked();
    if (index < 0 || index > 0xFFFF)
    {
        ReportTableFull(tableName);
        return 0;
    }
    return uint16_t(index);
}

// Gives the resource a clean record: its old one if that has been released, another free one if
// the old release is still waiting, or else a new one at the end. A resource without a handle goes
// straight to the append. The handle is stored in the resource even when it is 0.
template <typename Record>
uint16_t CRenderer::TakeRecord(TGpuTable<Record>& table, CRenderingRes& resource, bool takeLast, const char* tableName)
{
    uint16_t current = resource.GetRenderHandle();
    {
        CMutexLock lock(table.Lock());
        const uint32_t count = table.Count();
        if (current >= count)
            current = 0;
        if (current != 0 && table[current].allocated.load() != 0)
        {
            // The previous release has not played yet: another record.
            current = 0;
            // With records 3, 7 and 9 free, takeLast ends on 9 and otherwise the search stops at
            // 3. Record 0 is left out because handle 0 means none.
            for (uint32_t i = 1; i < count; ++i)
            {
                if (table[i].allocated.load() != 0)
                    continue;
                current = uint16_t(i);
                if (!takeLast)
                    break;
            }
        }
        if (current != 0)
            table[current].Reset();
        else
            current = Append(table, tableName);
        // Marked while the lock is still held, so another thread's search cannot pick the same
        // record.
        if (current != 0)
            table[current].allocated = 1;
    }
    resource.SetRenderHandle(current);
    return current;
}

// --- Shader programs ----------------------------------------------------------

uint16_t CRenderer::CreateShaderProgram(CRenderingRes& shader, const SShaderProgramCode& code)
{
    const uint16_t handle = TakeRecord(m_shaders, shader, true, "shader program");
    if (handle == 0)
        return 0;
    SShaderProgram& program = m_shaders[handle];
    gpu::CDevice& gpu = m_device.GetGpu();
    // Either stage may be missing; its shader handle then stays as Reset left it.
    if (code.vertexSize != 0 && code.vertexCode != nullptr)
        program.vertexShader = gpu.CreateVertexShader(code.vertexCode, code.vertexSize);
    if (code.pixelSize != 0 && code.pixelCode != nullptr)
        program.pixelShader = gpu.CreatePixelShader(code.pixelCode, code.pixelSize);
    program.keyPath = shader.GetPathText();
    program.showsMirror = HasShaderKeyword(program.keyPath.GetText(), "ALLOW_MIRROR");
    return handle;
}

// Reached from PlayRelease at the job's end. The record is marked free last, after both shaders
// are gone.
void CRenderer::DestroyShaderProgram(uint16_t handle)
{
    SShaderProgram* program = m_shaders.Lookup(handle);
    if (program == nullptr)
        return;
    gpu::CDevice& gpu = m_device.GetGpu();
    gpu.ReleaseAndClear(program->vertexShader);
    gpu.ReleaseAndClear(program->pixelShader);
    program->allocated = 0;
}

// Only the used marks are cleared; the other fields of the reflection keep their values.
void CRenderer::ClearTextureSlots(uint16_t handle)
{
    SShaderProgram* program = m_shaders.Lookup(handle);
    if (program == nullptr)
        return;
    program->reflection.vertexSlot.used = false;
    for (SShaderTextureBinding& slot : program->reflection.pixelSlots)
        slot.used = false;
}

// Reads the block of one stage into the program's shared reflection. Without a shader cache the
// reader gets a null name table. A block that cannot be read is reported and the program stays in
// the table.
void CRenderer::LoadReflection(uint16_t handle, const uint8_t* block, uint32_t size, uint32_t stage)
{
    SShaderProgram* program = m_shaders.Lookup(handle);
    if (program == nullptr)
        return;
    const CShaderCache* cache = GetResourceServices().shaderCache;
    if (!ReadShaderReflection(block, size, stage, program->reflection, cache ? &cache->GetNameTable() : nullptr))
        ReportRefusal(std::string("shader ") + program->keyPath.GetText(), "its reflection block is cut short");
}

// The pointer leads into the table record itself, so it describes this shader only until the
// record is released and taken again. An unknown handle gives null.
const SShaderRecord* CRenderer::GetShaderRecord(uint16_t handle)
{
    SShaderProgram* program = m_shaders.Lookup(handle);
    return program != nullptr ? &program->reflection : nullptr;
}

// --- Textures -----------------------------------------------------------------

CResourceSet* CRenderer::GetResourceSet() const
{
    CResourceSystem* system = GetResourceSystem();
    return system != nullptr ? &system->resourceSet : nullptr;
}

namespace
{
// Brings names to one form so that they can be compared as text: "UI/Save_01" becomes
// "ui\save_01". The cast matters because tolower is undefined for negative char values.
std::string NormalisedName(const String& name)
{
    std::string text = name.GetText();
    for (char& c : text)
        c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool TextureNameMatches(const std::string& name, const TDynArray<String>& patterns)
{
    // A pattern matches anywhere in the name. Empty ones are skipped because find would report
    // them in every name.
    for (const String& pattern : patterns)
        if (!pattern.IsEmpty() && name.find(NormalisedName(pattern)) != std::string::npos)
            return true;
    return false;
}
} // namespace

uint16_t CRenderer::PrepareTexture(CRenderingRes& resource, const String& fileName, uint64_t loadSource,
                                   uint8_t remapMark, const String& thumbnailKey)
{
    const uint16_t handle = TakeRecord(m_textures, resource, true, "texture");
    if (handle == 0)
        return 0;
    STexture& texture = m_textures[handle];
    texture.fileName = fileName;
    texture.loadFlags = loadSource;
    texture.remapMark = remapMark;

    const std::string name = NormalisedName(fileName);
    const CResourceSet* set = GetResourceSet();
    // True only when the name starts with the prefix: "save_3" counts, "ui\save_3" does not.
    const bool saveImage = name.rfind("save_", 0) == 0;
    // Starts from the resource set's patterns; the branches below switch two-level loading off for
    // textures that have no reduced image.
    texture.twoLevel = !saveImage && !(set != nullptr && TextureNameMatches(name, set->GetNoStreamPatterns()));
    texture.keepResident = set != nullptr && TextureNameMatches(name, set->GetBackgroundPatterns());
    texture.textureClass = set != nullptr ? uint32_t(std::max(0, set->GetTextureClass(fileName))) : 0;

    const auto* textureResource = dynamic_cast<const CTextureRes*>(&resource);
    // Only a CTextureRes can stand for a render target; other resources get kNoRenderTarget and
    // load an image.
    const int32_t target = textureResource != nullptr ? int32_t(textureResource->GetKind()) : kNoRenderTarget;
    const bool fromFile = loadSource == kTextureLoadFromFile;
    CFileSystem* files = m_services.files;
    auto setShape = [&texture](uint32_t width, uint32_t height, uint8_t format, uint32_t mips) {
        texture.width = width;
        texture.height = height;
        texture.type = kTextureType2D;
        texture.format = format;
        texture.mipCount = mips;
        texture.arrayCount = mips;
    };
    if (name.find("artbook") != std::string::npos)
    {
        setShape(1920, 1080, 0, 1);
        texture.firstFlag = 1;
        texture.twoLevel = 0;
    }
    else if (remapMark != 0)
    {
        // Shows its replacement's images; nothing of its own to load.
        setShape(0, 0, 0, 0);
        texture.twoLevel = 0;
        texture.keepResident = 0;
        // Leaves before RequestTextureLoad, so no load is counted that nothing would finish.
        return handle;
    }
    else if (String thumbnail; files != nullptr && GetThumbnailPath(files->GetDataFolder(), fileName, thumbnail))
    {
        // The full image's description from the thumbnail index. A texture
        // the index does not describe has no reduced image: it loads whole
        // and takes its image's description when it arrives.
        setShape(0, 0, 0, 0);
        STextureDescription description;
        if (!m_thumbs.Find(thumbnailKey, description))
            texture.twoLevel = 0;
        else
        {
            texture.width = description.width;
            texture.height = description.height;
            texture.mipCount = description.mipCount;
            texture.arrayCount = description.arrayCount;
            texture.type = description.type;
            texture.format = description.format;
        }
    }
    else if (!fromFile)
    {
        setShape(0, 0, 13, 1);
        texture.twoLevel = 0;
    }
    else if (target != kNoRenderTarget)
    {
        // The size stays 0 until PlayTextureLoad copies it, with the format, from the target.
        setShape(0, 0, 0, 1);
        texture.arrayCount = 0;
        texture.twoLevel = 0;
        texture.renderTarget = target;
        texture.fileName = resource.GetPathText();
    }
    else
    {
        // A bare name such as a save image: the raw 512 x 256 picture.
        setShape(gpu_records::kRawImageWidth, gpu_records::kRawImageHeight, 13, 1);
        texture.twoLevel = 0;
    }
    // Comes last because the job reads the record when it plays this command, so the record must
    // be filled in by then.
    RequestTextureLoad(handle);
    return handle;
}

// A reduced image alone is enough for true. The black view given to a texture without images does
// not count, as hasImage looks at the texture's own two images.
bool CRenderer::IsTextureLoaded(const CRenderingRes& texture)
{
    const uint16_t handle = texture.GetRenderHandle();
    STexture* record = m_textures.Lookup(handle);
    return texture.IsGpuLive() && record != nullptr && record->hasImage.load(std::memory_order_acquire);
}

STextureRecordInfo CRenderer::GetTextureRecord(uint16_t handle)
{
    STextureRecordInfo info;
    if (STexture* texture = m_textures.Find(handle))
    {
        info.width = texture->width;
        info.height = texture->height;
        info.kind = texture->type;
        info.formatClass = texture->format;
    }
    return info;
}

// Two-level textures skip nothing. For the others at least one mip is kept: with 10 mips an offset
// of 12 becomes 9, and a negative offset becomes 0. A mip count of 0 must return early, or the
// clamp's upper bound would be -1.
uint32_t CRenderer::SkipMipsFor(const STexture& texture) const
{
    if (texture.twoLevel != 0 || texture.mipCount == 0)
        return 0;
    const CResourceSet* set = GetResourceSet();
    const int32_t offset = set != nullptr ? set->GetMipOffset(int32_t(texture.textureClass)) : 0;
    return uint32_t(std::clamp<int32_t>(offset, 0, int32_t(texture.mipCount) - 1));
}

// Fills in the description from the GPU image when the record has none, which a width of 0 marks.
// A size known beforehand, such as one from the thumbnail index, is kept.
void CRenderer::TakeImageDescription(STexture& texture)
{
    gpu::TextureDesc desc;
    if (texture.width != 0 || !texture.mainImage.texture || !m_device.GetGpu().GetDesc(texture.mainImage.texture, desc))
        return;
    texture.width = desc.width;
    texture.height = desc.height;
    texture.mipCount = desc.mipLevels;
    texture.type = desc.cube ? kTextureTypeCube : kTextureType2D;
    texture.format = ETextureFormat::FromStorageFormat(desc.format);
}

// Prefers the full image, then the reduced one, then black, with a cube for cube textures so that
// the view's kind fits. It must be called after either image changes, because currentView is a
// copy and would otherwise name a released view.
void CRenderer::ChooseCurrentView(STexture& texture)
{
    texture.hasImage.store(texture.mainImage.view || texture.secondImage.view, std::memory_order_release);
    if (texture.mainImage.view)
        texture.currentView = texture.mainImage.view;
    else if (texture.secondImage.view)
        texture.currentView = texture.secondImage.view;
    else
        texture.currentView = (texture.type == kTextureTypeCube ? m_blackCube : m_black).currentView;
}

// Limited to two-level textures that have been requested, since these can fall back on their
// reduced image; others would lose their only picture. The eviction list is cleared afterwards
// because the images were released without going through it.
void CRenderer::DropFullTextureImages()
{
    gpu::CDevice& gpu = m_device.GetGpu();
    const uint32_t count = m_textures.Count();
    for (uint32_t i = 1; i < count; ++i)
    {
        STexture& texture = m_textures[i];
        if (texture.twoLevel == 0 || texture.requested.load() == 0 || !texture.mainImage.view)
            continue;
        texture.mainImageBytes = 0;
        gpu_records::ReleaseImage(gpu, texture.mainImage);
        ChooseCurrentView(texture);
    }
    m_residency.ClearEvictionList();
}

// Takes over the image in both outcomes: it is moved into the record, or released here when the
// texture was let go while the load was running.
void CRenderer::OnTextureLoaded(uint16_t handle, bool secondImage, uint8_t firstFlag, STextureImage& image)
{
    gpu::CDevice& gpu = m_device.GetGpu();
    STexture* texture = m_textures.Lookup(handle);
    if (texture == nullptr || texture->allocated.load() == 0)
    {
        gpu_records::ReleaseImage(gpu, image);
        m_outstandingLoads.fetch_sub(1);
        return;
    }
    // RequestTextureLoad counted one load, and for a two-level texture the reduced image settles
    // it. The full image comes on top of that, so its arrival must not lower the count again.
    const bool twoLevelMain = texture->twoLevel != 0 && !secondImage;
    if (secondImage)
        gpu_records::MoveImage(gpu, texture->secondImage, image);
    else
    {
        // Read before the move, which hands the image's contents to the record.
        texture->mainImageBytes = image.byteSize;
        gpu_records::MoveImage(gpu, texture->mainImage, image);
        TakeImageDescription(*texture);
    }
    (void)firstFlag;
    ChooseCurrentView(*texture);
    if (!twoLevelMain)
        m_outstandingLoads.fetch_sub(1);
}

// --- Constant buffers -----------------------------------------------------------

uint16_t CRenderer::CreateConstantBuffer(uint32_t size)
{
    // Takes the lowest free record from 1 up, or appends one. Only the record exists on return;
    // the GPU buffer is made when the job plays the queued command.
    uint16_t handle = 0;
    {
        CMutexLock lock(m_constants.Lock());
        const uint32_t count = m_constants.Count();
        for (uint32_t i = 1; i < count && handle == 0; ++i)
            if (m_constants[i].allocated.load() == 0)
                handle = uint16_t(i);
        if (handle != 0)
            m_constants[handle].Reset();
        else
            handle = Append(m_constants, "constant buffer");
        if (handle == 0)
            return 0;
        m_constants[handle].allocated = 1;
    }
    // Queued before the caller learns the handle, so data sent with it lies behind the create
    // command in the stream and finds a buffer.
    QueueConstantBufferCreate(handle, size);
    return handle;
}

// Accepts 0 as nothing to release. The buffer itself lives until the job has drawn the frame now
// being built.
void CRenderer::ReleaseConstantBuffer(uint16_t handle)
{
    if (handle != 0)
        QueueConstantBufferRelease(handle);
}

// --- Geometry -------------------------------------------------------------------

uint16_t CRenderer::PrepareGeometry(CRenderingRes& mesh, const String& fileName, uint32_t format, uint32_t stride,
                                    uint32_t vertexCount, uint32_t indexCount)
{
    // The products are taken in 64 bits so that the size test can work: 100,000,000 vertices of 48
    // bytes make 4,800,000,000, which would wrap to 505,032,704 in 32 bits and pass.
    const uint64_t vertexBytes = uint64_t(vertexCount) * stride;
    const uint64_t indexBytes = uint64_t(indexCount) * 2;
    if (format >= kVertexFormatCount || vertexBytes > 0xFFFFFFFFu || indexBytes > 0xFFFFFFFFu)
    {
        ReportRefusal(fileName.GetText(), "vertex format " + std::to_string(format) + " with " +
                                              std::to_string(vertexCount) + " vertices and " +
                                              std::to_string(indexCount) + " indices");
        return 0;
    }
    // Passing false takes the lowest free record, where textures and shaders take the highest.
    const uint16_t handle = TakeRecord(m_geometry, mesh, false, "geometry buffer");
    if (handle == 0)
        return 0;
    SGeometryBuffer& buffer = m_geometry[handle];
    buffer.fileName = fileName;
    buffer.vertexFormat = format;
    buffer.stride = stride;
    buffer.vertexBytes = uint32_t(vertexBytes);
    buffer.indexBytes = uint32_t(indexBytes);
    RequestGeometryLoad(handle);
    return handle;
}

uint16_t CRenderer::PrepareStreamedGeometry(CRenderingRes& mesh, const String& fileName, uint32_t vertexFormat,
                                            uint32_t vertexCount, uint32_t indexCount)
{
    // An unknown format gets stride 0 instead of a read past the table, and PrepareGeometry then
    // refuses and reports it.
    const uint32_t stride = vertexFormat < kVertexFormatCount ? kVertexFormatStrides[vertexFormat] : 0;
    return PrepareGeometry(mesh, fileName, vertexFormat, stride, vertexCount, indexCount);
}

uint16_t CRenderer::PrepareStreamedSkinnedGeometry(CRenderingRes& mesh, const String& fileName, uint32_t vertexCount,
                                                   uint32_t indexCount)
{
    return PrepareGeometry(mesh, fileName, kVertexFormatSkinnedMesh, kSkinnedVertexStride, vertexCount, indexCount);
}

// Makes the GPU objects on the calling thread, so the buffer is ready on return and no load is
// queued or counted. It appends a new record without looking for a free one. Handle 0 means a bad
// format or a full table.
uint16_t CRenderer::CreateGeometryBuffer(uint8_t vertexFormat, uint32_t vertexCount, uint32_t indexCount,
                                         const uint16_t* indices, bool dynamic, bool ownerUploads)
{
    if (vertexFormat >= kVertexFormatCount)
        return 0;
    uint16_t handle;
    {
        CMutexLock lock(m_geometry.Lock());
        handle = Append(m_geometry, "geometry buffer");
        if (handle == 0)
            return 0;
        m_geometry[handle].allocated = 1;
    }
    SGeometryBuffer& buffer = m_geometry[handle];
    gpu::CDevice& gpu = m_device.GetGpu();
    buffer.stride = kVertexFormatStrides[vertexFormat];
    buffer.vertexFormat = vertexFormat;
    buffer.vertexBytes = vertexCount * buffer.stride;
    buffer.indexBytes = indexCount * 2;
    // Every pool is dynamic: its vertices change every frame.
    buffer.dynamic = true;
    (void)dynamic;
    buffer.ownerUploads = ownerUploads;
    buffer.poolLock = std::make_unique<CMutex>();
    buffer.uploadCopy = std::make_unique<SByteArray>();
    buffer.writeCopy = std::make_unique<SByteArray>();
    buffer.uploadCopy->Grow(buffer.vertexBytes / 4);
    buffer.writeCopy->Grow(buffer.vertexBytes / 4);
    if (buffer.vertexBytes != 0)
        gpu_records::CreateVertexRing(gpu, buffer.ring, nullptr, buffer.vertexBytes, vertexFormat, buffer.stride,
                                      true, false);
    if (buffer.indexBytes != 0 && indices != nullptr)
    {
        // The indices are kept in memory as well as on the GPU, so the caller's array need not
        // outlive the call.
        buffer.indexData.Assign(reinterpret_cast<const uint8_t*>(indices), buffer.indexBytes);
        buffer.indexBuffer = gpu_records::CreateIndexBuffer(gpu, indices, buffer.indexBytes);
    }
    buffer.ready = 1;
    // A buffer in m_dynamic is swapped by SubmitFrame and uploaded by the job. One whose owner
    // uploads stays off the list, so neither touches it.
    if (!ownerUploads)
    {
        CMutexLock lock(m_dynamicLock);
        if (m_dynamicCount < kDynamicGeometryCapacity)
            m_dynamic[m_dynamicCount++] = handle;
        else
            ReportTableFull("dynamic geometry list");
    }
    return handle;
}

void CRenderer::ReleaseGeometryBuffer(uint16_t handle)
{
    if (handle == 0)
        return;
    SGeometryBuffer* buffer = m_geometry.Find(handle);
    if (buffer != nullptr && buffer->dynamic)
    {
        // The buffer leaves the list at once, while its GPU objects wait for the queued release.
        // Later entries move down and keep their order: releasing 7 from 4, 7, 9 leaves 4, 9. The
        // job walks its own copy of the list and is not disturbed.
        CMutexLock lock(m_dynamicLock);
        for (uint32_t i = 0; i < m_dynamicCount; ++i)
        {
            if (m_dynamic[i] != handle)
                continue;
            for (uint32_t j = i + 1; j < m_dynamicCount; ++j)
                m_dynamic[j - 1] = m_dynamic[j];
            --m_dynamicCount;
            break;
        }
    }
    QueueGeometryRelease(handle);
}

// Gives 1 only once the GPU objects are in place; an unknown handle and a load still under way
// both give 0.
uint32_t CRenderer::GetGeometryState(uint16_t handle)
{
    SGeometryBuffer* buffer = m_geometry.Lookup(handle);
    return buffer != nullptr && buffer->ready.load() != 0 ? 1 : 0;
}

// Takes over the ring and the index buffer: they move into the record, or are released if the
// geometry was let go during the load.
void CRenderer::OnGeometryLoaded(uint16_t handle, SVertexBufferRing& ring, gpu::BufferHandle& indexBuffer)
{
    gpu::CDevice& gpu = m_device.GetGpu();
    SGeometryBuffer* buffer = m_geometry.Lookup(handle);
    if (buffer == nullptr || buffer->allocated.load() == 0)
    {
        gpu_records::ReleaseVertexRing(gpu, ring);
        gpu.ReleaseAndClear(indexBuffer);
    }
    else
    {
        gpu_records::MoveVertexRing(gpu, buffer->ring, ring);
        gpu.ReleaseAndClear(buffer->indexBuffer);
        buffer->indexBuffer = indexBuffer;
        // Emptied because the record owns the buffer now; a release through the caller's handle
        // would free it twice.
        indexBuffer = gpu::BufferHandle();
        // Vertices or indices alone are enough. With neither, the load has failed and the record
        // is freed for others to take.
        const bool made = buffer->ring.Current() || buffer->indexBuffer;
        buffer->ready = made ? 1 : 0;
        if (!made)
        {
            buffer->releasing = 0;
            buffer->allocated = 0;
        }
    }
    // Lowered for stale and failed loads too, since each was counted when it was requested.
    m_outstandingLoads.fetch_sub(1);
}
