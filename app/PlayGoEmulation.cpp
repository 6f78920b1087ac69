#include "app/PlayGoEmulation.h"

#include <string>
#include <string_view>

#include "filesystem/FileSystem.h"
#include "filesystem/TextView.h"

void CPlayGoEmulation::RegisterLevelArchives(CFileSystem& fileSystem) const
{
    const String listPath = MakeString(std::string(View(fileSystem.GetDataFolder())) + "\\playgo_levels.txt");
    std::string text(View(fileSystem.ReadTextFile(listPath)));
    std::string lines;
    lines.reserve(text.size());
    for (char c : text)
    {
        if (c != '\r')
            lines.push_back(c);
    }

    // The first line is a header.
    size_t start = 0;
    for (bool first = true;; first = false)
    {
        const size_t end = lines.find('\n', start);
        const std::string line = lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!first && !line.empty())
            fileSystem.AddPackage(MakeString("pc_arch_" + line + ".bin"));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}
