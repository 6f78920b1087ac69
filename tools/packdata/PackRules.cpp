/*
 * Decides from a file's path alone where it ships, and from its extension and sizes whether it is
 * stored. PlacementOf tries its rules in order and the first match wins, with LevelOf and
 * LevelArchive naming the archive of a level's file. Folder names are compared with their letter
 * case, extensions without it.
 */
#include "tools/packdata/PackRules.h"

#include <algorithm>
#include <cctype>

namespace packdata
{
namespace
{
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::string LowerExtension(std::string_view relative)
{
    // Cutting at the last slash keeps a dot in a folder name from counting: "levels/v1.2/readme"
    // has no extension.
    const size_t slash = relative.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    std::string extension(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}
} // namespace

std::string LevelOf(std::string_view relative)
{
    constexpr std::string_view kLevels = "levels/";
    if (!StartsWith(relative, kLevels))
        return std::string();
    const std::string_view rest = relative.substr(kLevels.size());
    const size_t slash = rest.find('/');
    // A file directly in data/levels/ belongs to no level.
    if (slash == std::string_view::npos || slash == 0)
        return std::string();
    return std::string(rest.substr(0, slash));
}

std::string LevelArchive(std::string_view level)
{
    return "pc_arch_" + std::string(level) + ".bin";
}

SPlacement PlacementOf(std::string_view relative)
{
    using EKind = SPlacement::EKind;
    const std::string extension = LowerExtension(relative);
    // Tested first, so a .md or .mopp file is left out even below ui/ or a level folder. The slash
    // in "scripts/" keeps "scriptsbin64/" from matching.
    if (StartsWith(relative, "scripts/") || StartsWith(relative, "soundsrc/") || StartsWith(relative, "meshes/") ||
        extension == "md" || extension == "mopp")
        return {EKind::NotShipped, std::string()};
    if (StartsWith(relative, "ui/"))
        return {EKind::Loose, std::string()};
    if (StartsWith(relative, "scriptsbin64/"))
        return {EKind::Archive, kScriptsArchive};
    const std::string level = LevelOf(relative);
    if (!level.empty())
        return {EKind::Archive, LevelArchive(level)};
    return {EKind::Archive, kBaseArchive};
}

bool IsCompressedMedia(std::string_view relative)
{
    // Entry names with "\" work too: without a dot in the file name, the text after a folder's dot
    // contains a "\" and equals no media extension.
    const std::string extension = LowerExtension(relative);
    for (const char* media : {"png", "jpg", "jpeg", "jpgimage", "avi", "ogg"})
        if (extension == media)
            return true;
    return false;
}

bool DeflateSavesEnough(uint64_t size, uint64_t deflated)
{
    // The first test keeps the unsigned subtraction from wrapping. For 1000 bytes the least saving
    // is 62, so 938 ships deflated and 939 is stored; below 16 bytes, saving one byte is enough.
    return deflated < size && size - deflated >= size / 16;
}

} // namespace packdata
