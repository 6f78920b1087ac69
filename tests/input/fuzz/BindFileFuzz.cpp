// Arbitrary text as a bind file: its lines run against the "bind" command
// of one set of key bindings, whose bound lines are then collected and
// written back as a bind file. Everything but the input is made once: a
// bindings object makes thousands of interned names, and the collection of
// the unbound keys' names (the same for every input) cost most of each run.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/CCommands.h"
#include "filesystem/FileSystem.h"
#include "filesystem/TextView.h"
#include "input/InputBindings.h"

namespace
{
// What serves every input of the run: the bindings with their keys and
// actions (they register their commands in the program's registry), the
// "bind" command, and a file system whose in-memory file takes the bind file
// written back. Each input starts unbound.
struct SFuzzBindings
{
    SFuzzBindings() : fileSystem(String("/nonexistent/corv_fuzz_root"))
    {
        bindings.RegisterKeysAndActions();
        registry.Register(String("bind"), &CInputBindings::OnBindCommand, 3);
    }
    CInputBindings bindings;
    CCommands registry;
    CFileSystem fileSystem;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFuzzBindings* fuzz = new SFuzzBindings();
    fuzz->bindings.ClearBindings();
    fuzz->registry.ExecFileLines(MakeString(std::string_view(reinterpret_cast<const char*>(data), size)));

    // The bound lines as the settings writer collects them; the names of
    // the unbound ones do not depend on the input.
    TMap<String, CCommandBind> bound;
    fuzz->bindings.CollectBindings(bound, nullptr);
    fuzz->fileSystem.CreateVirtualFile(String("bind.cfg"), nullptr, 4096);
    FileWriterPtr writer = fuzz->fileSystem.OpenWrite(String("bind.cfg"));
    fuzz->bindings.WriteBindFile(*writer);
    return 0;
}
