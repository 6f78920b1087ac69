// Fuzz target of the shader reflection reader: any bytes are read up to
// their last whole entry or refused, never past the block; every constant
// read has its offset, and only the slots the record has are marked.
#include "resources/RenderServices.h"
#include "resources/ShaderNameTable.h"
#include "resources/ShaderReflection.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CShaderNameTable names;
    names.Append(String("diffuse"));
    names.Append(String("linear"));
    SShaderRecord record;
    for (uint32_t stage = 0; stage < 2; ++stage)
        ReadShaderReflection(data, uint32_t(size), stage, record, &names);
    if (record.parameters.Count() != record.parameterOffsets.Count())
        std::abort();
    if (record.parameters.Count() > size / 3 * 2 + 2)
        std::abort();
    return 0;
}
