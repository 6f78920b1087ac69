// Arbitrary bytes as a shader key. The rules must end with a verdict: a
// source name and defines that are plain preprocessor names and tokens, or
// a reason.

#include "tools/shadercache/ShaderKeyDefines.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace
{
bool IsPlain(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' || c == '+'))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string key(reinterpret_cast<const char*>(data), size);
    SShaderKeyDefines defines;
    std::string error;
    if (!MakeShaderKeyDefines(key, defines, error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (!IsPlain(defines.sourceName))
        std::abort();
    for (const auto& [name, value] : defines.defines)
        if (!IsPlain(name) || !IsPlain(value) || std::isdigit(static_cast<unsigned char>(name[0])))
            std::abort();
    // Every define is one line of the text.
    const std::string text = FormatShaderDefines(defines);
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    if (lines != defines.defines.size())
        std::abort();
    return 0;
}
