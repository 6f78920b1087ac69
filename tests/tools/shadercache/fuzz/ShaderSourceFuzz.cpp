// Arbitrary bytes as a shader source file beside two include files, one of
// which includes the other. Expansion must end with a verdict: the complete
// text, or a reason naming a file; and the compiler-message rewriting must
// take any log.

#include "tools/shadercache/ShaderSourceExpander.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made = std::filesystem::current_path() / "shader_source_fuzz";
        std::filesystem::create_directories(made / "include");
        std::ofstream(made / "include" / "a.glsli") << "#include \"b.glsli\"\nfloat a;\n";
        std::ofstream(made / "include" / "b.glsli") << "float b;\n";
        std::ofstream(made / "include" / "self.glsli") << "#include \"self.glsli\"\n";
        return made;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(folder / "main.glsl", std::ios::binary | std::ios::trunc) << text;
    SExpandedSource expanded;
    std::string error;
    const bool ok = CShaderSourceExpander(folder).Expand("main", expanded, error);
    if (ok == !error.empty() || (ok && (expanded.files.empty() || expanded.files[0] != "main.glsl")))
        std::abort();
    CShaderSourceExpander::DescribeCompilerMessage(text, expanded.files);
    return 0;
}
