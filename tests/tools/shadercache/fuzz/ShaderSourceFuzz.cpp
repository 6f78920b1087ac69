// Arbitrary bytes as a shader source file beside two include files, one of
// which includes the other. Expansion must end with a verdict: the complete
// text, or a reason naming a file; and the compiler-message rewriting must
// take any log.

#include "tools/shadercache/ShaderSourceExpander.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace
{
// The shader folder, one per process in the temporary folder (never in the
// folder the fuzzer runs from, which is the checkout), removed at exit.
struct SShaderFolder
{
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("corv_fuzz_shader_source_" + std::to_string(::getpid()));

    SShaderFolder()
    {
        std::filesystem::create_directories(path / "include");
        std::ofstream(path / "include" / "a.glsli") << "#include \"b.glsli\"\nfloat a;\n";
        std::ofstream(path / "include" / "b.glsli") << "float b;\n";
        std::ofstream(path / "include" / "self.glsli") << "#include \"self.glsli\"\n";
    }
    ~SShaderFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SShaderFolder shaders;
    const std::filesystem::path& folder = shaders.path;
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
