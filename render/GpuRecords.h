#pragma once

// The records of the renderer's four GPU object tables (geometry buffers,
// shader programs, textures, constant buffers) and the thin wrappers that
// create, fill and release their device objects.
//
// A handle is a record's index; record 0 of every table is the default
// record made with the renderer and means "none". Records never move once
// made (see GpuTable.h), so a reference stays valid for the renderer's life.
//
// Threads: the allocation fields (allocated, releasing, requested) are
// atomic because the main and loading threads read them while the render
// job writes them. The device fields (buffers, images, views, ready) are
// written on the render side (the render job, the streaming completions it
// runs, and the main thread while no job runs); creation may happen on any
// thread through the device layer.

#include "core/DynArray.h"
#include "core/String.h"
#include "platform/gpu/Device.h"
#include "resources/RenderServices.h"

#include <atomic>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>

class CMutex;

// Vertex format ids and their strides (the strides are resources' table).
constexpr uint8_t kNoVertexFormat = 12;
constexpr uint8_t kVertexFormatMesh = 0;
constexpr uint8_t kVertexFormatWater = 1;
constexpr uint8_t kVertexFormatSkinnedMesh = 2;
constexpr uint8_t kVertexFormatSimplePos4 = 6;
constexpr uint8_t kVertexFormatFlare = 9;
constexpr uint8_t kVertexFormatLensFlare = 10;
constexpr uint32_t kVertexRingSize = 4;

// The vertex part of a geometry buffer record; also used alone for the
// full-screen quad and triangle.
struct SVertexBufferRing
{
    gpu::BufferHandle buffers[kVertexRingSize];
    uint32_t index = 0;
    uint32_t stride = 0;
    uint32_t byteWidth = 0;
    uint8_t format = kNoVertexFormat;
    int64_t stamp = -1;
    bool dynamic = false;

    gpu::BufferHandle Current() const { return buffers[index]; }
};

// A growable byte array; grown only by the vertex pool's own rule. Its
// capacity is reserved, not written: only the first count bytes mean
// anything, so a pool's reserve costs no page until a frame writes into it.
struct SByteArray
{
    // The reserved bytes, under memory tag 23.
    class CBytes
    {
    public:
        CBytes() = default;
        CBytes(const CBytes&) = delete;
        CBytes& operator=(const CBytes&) = delete;
        ~CBytes() { TaggedAllocator<23>::free(m_data); }

        uint32_t Count() const { return m_capacity; }
        uint8_t* Data() { return m_data; }
        const uint8_t* Data() const { return m_data; }
        uint8_t& operator[](uint32_t index) { return m_data[index]; }
        const uint8_t& operator[](uint32_t index) const { return m_data[index]; }

        // Raises the capacity to capacity (above Count()), keeping the first
        // keep bytes (at most Count()); the rest is left unwritten.
        void Reserve(uint32_t capacity, uint32_t keep)
        {
            uint8_t* block = static_cast<uint8_t*>(TaggedAllocator<23>::allocate(capacity));
            if (keep != 0)
                std::memcpy(block, m_data, keep);
            TaggedAllocator<23>::free(m_data);
            m_data = block;
            m_capacity = capacity;
        }

    private:
        uint8_t* m_data = nullptr;
        uint32_t m_capacity = 0;
    };

    CBytes bytes;   // Count() is the capacity
    uint32_t count = 0;

    uint32_t Capacity() const { return bytes.Count(); }
    // Keeps the bytes in use; never shrinks.
    void Grow(uint32_t capacity)
    {
        if (capacity > bytes.Count())
            bytes.Reserve(capacity, count < bytes.Count() ? count : bytes.Count());
    }
};

struct SGeometryBuffer
{
    SVertexBufferRing ring;
    gpu::BufferHandle indexBuffer;
    // Dynamic records only: the copy the render job uploads and the copy
    // producers write (Part of the vertex pool, DynamicVertexPool.h).
    std::unique_ptr<SByteArray> uploadCopy;
    std::unique_ptr<SByteArray> writeCopy;
    uint32_t indexBytes = 0;
    uint32_t vertexBytes = 0;
    uint32_t stride = 0;
    uint32_t vertexFormat = kNoVertexFormat;
    // CPU copies of static buffers (owned; freed at shutdown).
    TDynArray<uint8_t, TaggedAllocator<23>> indexData;
    TDynArray<uint8_t, TaggedAllocator<23>> vertexData;
    String fileName;
    bool dynamic = false;
    bool ownerUploads = false;
    std::atomic<uint32_t> allocated{0};
    std::atomic<uint32_t> releasing{0};
    std::atomic<uint8_t> ready{0};
    bool locked = false;
    std::unique_ptr<CMutex> poolLock;

    SGeometryBuffer();
    ~SGeometryBuffer();
    // Back to the default record (device objects must be released first).
    void Reset();
};

struct SShaderProgram
{
    gpu::VertexShaderHandle vertexShader;
    gpu::PixelShaderHandle pixelShader;
    std::atomic<uint32_t> allocated{0};
    std::atomic<uint32_t> releasing{0};
    // Constant table, block size and texture slots read from the reflection.
    SShaderRecord reflection;
    // The shader key the program was made from (the resource's path).
    String keyPath;
    // Made with the ALLOW_MIRROR keyword: its compose draw samples the
    // mirror's reflection, so the mirror pass is needed while it is drawn.
    bool showsMirror = false;

    void Reset();
    // Constant offset of a per-object parameter id; 0xFFFF when absent.
    uint16_t FindConstantOffset(uint8_t id) const;
    bool HasConstant(uint8_t id) const { return FindConstantOffset(id) != 0xFFFF; }
};

struct STextureImage
{
    gpu::TextureHandle texture;
    gpu::ShaderResourceViewHandle view;
    uint32_t byteSize = 0;
    bool borrowed = false;
};

constexpr int32_t kNoRenderTarget = 30;
constexpr uint8_t kTextureType2D = 2;
constexpr uint8_t kTextureTypeCube = 3;

struct STexture
{
    gpu::ShaderResourceViewHandle currentView;
    STextureImage mainImage;
    STextureImage secondImage;
    String fileName;
    uint64_t loadFlags = 0;
    uint8_t firstFlag = 0;
    uint8_t remapMark = 0;
    int32_t renderTarget = kNoRenderTarget;
    uint8_t twoLevel = 0;
    uint8_t keepResident = 0;
    uint32_t textureClass = 0;
    std::atomic<uint32_t> allocated{0};
    std::atomic<uint32_t> requested{0};
    uint32_t mainImageBytes = 0;
    // The image's description, set on the drawing thread when the image
    // arrives and read by the main thread's 2D and sprite code: each field
    // is atomic, and a reader seeing only part of it new sees a zero size
    // and waits a frame.
    std::atomic<uint32_t> width{0};
    std::atomic<uint32_t> height{0};
    std::atomic<uint32_t> mipCount{0};
    uint32_t arrayCount = 1;
    std::atomic<uint8_t> type{kTextureType2D};
    std::atomic<uint8_t> format{0};
    // Whether the record has an image of its own (full or reduced), set on
    // the render side each time it chooses the current view; any thread
    // reads it (the menus ask whether a picture can be drawn yet, while the
    // render job delivers loads).
    std::atomic<bool> hasImage{false};

    void Reset();
};

struct SConstantBuffer
{
    std::atomic<uint32_t> allocated{0};
    std::atomic<uint32_t> releasing{0};
    gpu::BufferHandle buffer;
    uint32_t size = 0;

    void Reset()
    {
        releasing = 0;
        buffer = gpu::BufferHandle();
        size = 0;
    }
};

// Decodes texture file data (DDS, the image codecs, TGA). The real one is
// CTextureImageDecoder (device/TextureImageDecoder.h); the default refuses
// everything. Called on the "AsyncIO" thread and at start-up; must only
// create objects on the device.
class ITextureDecoder
{
public:
    virtual ~ITextureDecoder() = default;
    // Fills image (texture, view, byte size) from the bytes, skipping
    // skipMips top levels; false, with image empty and reason set, when it
    // cannot.
    virtual bool Decode(gpu::CDevice& gpu, const uint8_t* bytes, uint32_t size, uint32_t skipMips,
                        STextureImage& image, std::string& reason)
    {
        reason = "no texture decoder";
        return false;
    }
};

// The device wrappers. Every failed creation leaves the wrapper empty.
namespace gpu_records
{

// Four dynamic buffers (CPU write) or one static one (immutable when asked,
// else default usage), with the initial data when given.
void CreateVertexRing(gpu::CDevice& gpu, SVertexBufferRing& ring, const void* data, uint32_t byteWidth,
                      uint8_t format, uint32_t stride, bool dynamic, bool immutable);
void ReleaseVertexRing(gpu::CDevice& gpu, SVertexBufferRing& ring);
void MoveVertexRing(gpu::CDevice& gpu, SVertexBufferRing& target, SVertexBufferRing& source);
// Advances the ring, maps its next buffer with no-overwrite and copies n
// bytes (at most the byte width); a failed map skips the copy.
void UploadVertexRing(gpu::CDevice& gpu, SVertexBufferRing& ring, const void* data, uint32_t n, int64_t stamp);
gpu::BufferHandle CreateIndexBuffer(gpu::CDevice& gpu, const void* data, uint32_t byteWidth);
// A 2D texture of one level and its view in the format code's view format.
bool CreateTextureWithView(gpu::CDevice& gpu, STextureImage& image, uint32_t width, uint32_t height,
                           uint8_t formatCode, const void* data, uint32_t rowPitch);
// Decoder first; when it fails and the data are exactly a raw 512 x 256
// picture of 4-byte texels (the save image), the texels themselves. On
// failure reason holds the decoder's.
bool CreateTextureFromFileData(gpu::CDevice& gpu, ITextureDecoder& decoder, STextureImage& image,
                               const uint8_t* bytes, uint32_t size, uint32_t skipMips, std::string& reason);
void ReleaseImage(gpu::CDevice& gpu, STextureImage& image);
void MoveImage(gpu::CDevice& gpu, STextureImage& target, STextureImage& source);
// size rounded up to whole 16-byte registers.
gpu::BufferHandle CreateConstantBuffer(gpu::CDevice& gpu, uint32_t size);
// Map with discard, copy, unmap; a failed map skips the copy.
void UploadConstantBuffer(gpu::CDevice& gpu, gpu::BufferHandle buffer, const void* data, uint32_t n);

constexpr uint32_t kRawImageWidth = 512;
constexpr uint32_t kRawImageHeight = 256;
constexpr uint32_t kRawImageBytes = kRawImageWidth * kRawImageHeight * 4;

} // namespace gpu_records
