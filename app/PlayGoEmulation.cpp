#include "app/PlayGoEmulation.h"

#include <string>
#include <string_view>

#include "core/MessageSink.h"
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

    // The first line is a header. A level's archive lies in the program
    // folder itself: a line holding a folder separator names none (through
    // ".." it would reach outside), so it is left out.
    size_t start = 0;
    uint32_t leftOut = 0;
    std::string firstLeftOut;
    for (bool first = true;; first = false)
    {
        const size_t end = lines.find('\n', start);
        const std::string line = lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!first && !line.empty())
        {
            if (line.find_first_of("/\\") == std::string::npos)
                fileSystem.AddPackage(MakeString("pc_arch_" + line + ".bin"));
            else if (leftOut++ == 0)
                firstLeftOut = line;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (leftOut != 0)
        ReportDamagedFile("Level list", listPath.GetText(),
                          "%u line(s) name no level archive of the program folder (the first, \"%s\", holds a "
                          "folder separator); left out",
                          leftOut, firstLeftOut.c_str());
}
