#pragma once

// A decoded texture image: one format, its slices (1, or 6 cube faces) and
// their mip chains, as subresources in slice-major, mip-minor order over one
// block of bytes. The bytes are either the caller's input (a DDS file read
// in place: the image is valid only while that input lives) or the image's
// own (decoded pictures).

#include "platform/gpu/GpuFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace image
{

struct SSubresource
{
    uint32_t offset = 0;     // from the start of the image's bytes
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowPitch = 0;   // tight: gpu::RowBytes of the level's width
    uint32_t size = 0;       // rowPitch x rows (block rows for BC formats)
};

struct SImage
{
    gpu::Format format = gpu::Format::UNKNOWN;
    uint32_t width = 0;      // of the first level kept
    uint32_t height = 0;
    uint32_t mipCount = 0;
    uint32_t arraySize = 0;  // 1, or 6 for a cube
    bool cube = false;
    std::vector<SSubresource> subresources;

    const uint8_t* Data() const { return m_external != nullptr ? m_external : m_owned.data(); }
    // Bytes addressable from Data() (every subresource lies inside).
    uint32_t DataBytes() const { return m_dataBytes; }
    // Bytes of the subresources.
    uint32_t ByteSize() const;

    // Makes the image refer to bytes the caller keeps alive.
    void SetExternal(const uint8_t* bytes, uint32_t dataBytes);
    // Gives the image its own bytes.
    void SetOwned(std::vector<uint8_t> bytes);
    void Clear();

private:
    const uint8_t* m_external = nullptr;
    std::vector<uint8_t> m_owned;
    uint32_t m_dataBytes = 0;
};

// Limits a decoder checks before it allocates anything.
struct SImageLimits
{
    // Largest width or height.
    uint32_t maxDimension = gpu::kMaxTextureSize;
};

} // namespace image
