#pragma once

// Writes captured render targets to files (CRenderDevice::SaveTargetToFile):
// format 0 DDS (one 2D image, the legacy header where the format has one,
// else the DX10 header), format 1 PNG (8-bit RGBA, BGRA and BGRX captures;
// X is written opaque). The file appears whole or not at all: the bytes go
// to a temporary file beside it that then takes its name. A capture that
// cannot be written (a format PNG cannot hold, a folder that cannot be
// written) is reported through the message sink with its path and reason.
//
// Threads: the render job (one capture at a time).

#include "render/device/RenderDevice.h"

#include <cstdint>
#include <string>
#include <vector>

class CTargetImageWriter : public ITargetImageWriter
{
public:
    void WriteImage(const String& path, uint32_t format, uint32_t width, uint32_t height, gpu::Format pixelFormat,
                    const uint8_t* rows, uint32_t rowPitch) override;

    // The file's bytes for a capture; empty, with reason set, when the
    // capture cannot be written in that format.
    static std::vector<uint8_t> Encode(uint32_t format, uint32_t width, uint32_t height, gpu::Format pixelFormat,
                                       const uint8_t* rows, uint32_t rowPitch, std::string& reason);
    uint32_t GetFilesWritten() const { return m_written; }

private:
    uint32_t m_written = 0;
};
