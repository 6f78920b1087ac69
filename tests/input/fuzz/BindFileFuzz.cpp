// Arbitrary text as a bind file: its lines run against the "bind" command
// of one set of key bindings, whose bound lines are then collected and
// written back as a bind file.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/CCommands.h"
#include "filesystem/FileSystem.h"
#include "filesystem/TextView.h"
#include "input/InputBindings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One bindings object serves "bind" for the whole run (it registers its
    // commands in the program's registry); each input starts unbound.
    static CInputBindings* bindings = [] {
        auto* made = new CInputBindings();
        made->RegisterKeysAndActions();
        return made;
    }();
    bindings->ClearBindings();
    CCommands registry;
    registry.Register(String("bind"), &CInputBindings::OnBindCommand, 3);
    registry.ExecFileLines(MakeString(std::string_view(reinterpret_cast<const char*>(data), size)));

    TMap<String, CCommandBind> bound;
    TMap<String, bool> unbound;
    bindings->CollectBindings(bound, &unbound);
    CFileSystem fileSystem(String("/nonexistent/corv_fuzz_root"));
    fileSystem.CreateVirtualFile(String("bind.cfg"), nullptr, 4096);
    FileWriterPtr writer = fileSystem.OpenWrite(String("bind.cfg"));
    bindings->WriteBindFile(*writer);
    return 0;
}
