// Fuzz target of the GL program header reader: any bytes are parsed or
// refused with a reason, and a parsed source lies inside the bytes.
#include "platform/gpu/gl/GlProgram.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gpu::SGlProgramHeader header;
    std::string reason;
    if (gpu::ParseGlProgram(data, size, header, reason))
    {
        const auto* source = reinterpret_cast<const uint8_t*>(header.source.data());
        if (source < data || source + header.source.size() > data + size || header.source.empty())
            std::abort();
        for (uint8_t slot : header.samplerSlots)
            if (slot >= gpu::kGlSamplerSlots && slot != gpu::kGlNoSampler)
                std::abort();
    }
    else if (reason.empty())
        std::abort();
    return 0;
}
