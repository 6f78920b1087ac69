// bindsgen: writes the shipped key bindings, "data\binds.cfg", from the
// controls table (each row's default key, the first row that names a key
// taking it) and the bindings no row carries. Usage: bindsgen OUTPUT
#include "input/ControlsTable.h"

#include <cstdio>
#include <set>
#include <string>

namespace
{
// Bindings of commands that the controls page does not list.
const char* const kExtraBindings[][2] = {
    {"escape", "menu"},
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: bindsgen OUTPUT\n");
        return 2;
    }
    std::string text =
        "# Made by tools/bindsgen from the controls table; do not edit.\n"
        "# The shipped key bindings: run at every start after \"default.cfg\",\n"
        "# before the active profile's \"binds.cfg\".\n";
    std::set<std::string> bound;
    for (const SControlsRow& row : ControlsTable)
    {
        const std::string key = row.defaultKey;
        if (*row.pressCommand == '\0' || key.empty() || !bound.insert(key).second)
            continue;
        text += "bind +" + key + " \"" + row.pressCommand + "\"\n";
        if (*row.releaseCommand != '\0')
            text += "bind -" + key + " \"" + row.releaseCommand + "\"\n";
    }
    for (const auto& binding : kExtraBindings)
    {
        if (bound.insert(binding[0]).second)
            text += std::string("bind ") + binding[0] + " \"" + binding[1] + "\"\n";
    }

    // Whole or not at all: a build that stops half-way leaves no short file.
    const std::string part = std::string(argv[1]) + ".part";
    FILE* file = std::fopen(part.c_str(), "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "bindsgen: cannot write %s\n", part.c_str());
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written || std::rename(part.c_str(), argv[1]) != 0)
    {
        std::remove(part.c_str());
        std::fprintf(stderr, "bindsgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
