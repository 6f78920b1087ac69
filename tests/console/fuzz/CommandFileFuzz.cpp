// Arbitrary text as a command file, run through a registry of its own whose
// commands only look at their words, and as one command line through the
// tokeniser. Every word handed to a command lies within the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/CCommands.h"
#include "filesystem/FileSystem.h"
#include "filesystem/TextView.h"

namespace
{
size_t g_limit = 0;

bool CheckWords(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    for (uint32_t i = 0; i < args.Count(); ++i)
    {
        if (size_t(args[i].Length()) > g_limit)
            std::abort();
    }
    result.message = args.Count() > 1 ? args[1] : String();
    return args.Count() % 2 == 0;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_limit = size;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CCommands registry;
    for (const char* word : {"echo", "set", "bind", "exec"})
        registry.Register(String(word), &CheckWords, 3);

    CCommands::CParsedLine line;
    CCommands::Tokenise(MakeString(text), line);
    for (const auto& command : line.commands)
    {
        SCommandResult result;
        CCommands::DispatchCommand(registry, 1, line, command.key, result);
    }

    CFileSystem fileSystem(String("/nonexistent/corv_fuzz_root"));
    fileSystem.CreateVirtualFile(String("fuzz.cfg"), data, uint32_t(size));
    registry.ExecFile(String("fuzz.cfg"), fileSystem);
    return 0;
}
