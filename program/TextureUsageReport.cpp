/*
 * Finds unused and missing textures by comparing two sets of names. Run first loads the meshes,
 * because loading is what leaves the thumbnails, then lists thumbnails and texture files and
 * compares them in both directions. Write sorts and stores each result.
 */
#include "program/TextureUsageReport.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/StringOps.h"
#include "filesystem/FileSystem.h"
#include "filesystem/Path.h"

CTextureUsageReport::CTextureUsageReport(CFileSystem& files, FLoad loadMesh, FLoad loadSkinnedMesh)
    : m_files(files), m_loadMesh(std::move(loadMesh)), m_loadSkinnedMesh(std::move(loadSkinnedMesh))
{
}

namespace
{
// The path without its last four characters (".qnm", ".hkt").
String WithoutExtension(const String& path)
{
    // "box.qnm" has 7 characters and keeps 3, "box". The max stops a path shorter than four
    // characters from giving a negative length, which would turn into a huge size.
    return String(std::string(path.GetText(), size_t(std::max(0, path.Length() - 4))).c_str());
}

void Load(const TDynArray<String>& paths, const CTextureUsageReport::FLoad& load)
{
    // Calling an empty std::function throws, so without a loader the paths are passed over.
    for (uint32_t i = 0; i < paths.Count(); ++i)
        if (load)
            load(WithoutExtension(paths[i]));
}
} // namespace

void CTextureUsageReport::Run(const String& resources, const String& textures)
{
    const std::string data = m_files.GetDataFolder().GetText();
    TDynArray<String> resourceFolders;
    SplitString(resources, String(","), resourceFolders);
    TDynArray<String> meshes;
    TDynArray<String> skinnedMeshes;
    for (uint32_t i = 0; i < resourceFolders.Count(); ++i)
    {
        const String folder((data + "\\" + resourceFolders[i].GetText()).c_str());
        m_files.FindFilesEx(folder, String("*.qnm"), meshes, nullptr, true);
        m_files.FindFilesEx(folder, String("*.hkt"), skinnedMeshes, nullptr, true);
    }
    // Must stay ahead of the thumbnail search below, or textures requested by these meshes would
    // be missing from it.
    Load(meshes, m_loadMesh);
    Load(skinnedMeshes, m_loadSkinnedMesh);

    TDynArray<String> thumbnails;
    m_files.FindFilesEx(String((data + "\\thumbs").c_str()), String("*.thumb"), thumbnails, nullptr, true);
    TDynArray<String> textureFolders;
    SplitString(textures, String(","), textureFolders);
    TDynArray<String> textureFiles;
    for (uint32_t i = 0; i < textureFolders.Count(); ++i)
        m_files.FindFilesEx(String((data + "\\textures\\" + textureFolders[i].GetText()).c_str()),
                            String("*.dds;*.png;*.jpg"), textureFiles, nullptr, true);

    std::set<std::string> used;
    for (uint32_t i = 0; i < thumbnails.Count(); ++i)
        used.insert(ExtractFileName(thumbnails[i]).GetText());
    std::set<std::string> present;
    for (uint32_t i = 0; i < textureFiles.Count(); ++i)
        present.insert(ExtractFileName(textureFiles[i]).GetText());

    std::vector<std::string> unused;
    // Walks the files and not the set, so brick.dds and brick.png without a thumbnail give two
    // equal entries.
    for (uint32_t i = 0; i < textureFiles.Count(); ++i)
    {
        const std::string name = ExtractFileName(textureFiles[i]).GetText();
        if (used.count(name) == 0)
            unused.push_back("\\" + name + ".");
    }
    std::vector<std::string> missing;
    for (const std::string& name : used)
        if (present.count(name) == 0)
            missing.push_back(name);
    Write("textures_unused.txt", unused);
    Write("textures_missing.txt", missing);
}

// Sorts the caller's list in place. An empty list still produces an empty file, which counts as
// written; a file that does not open is skipped without counting.
void CTextureUsageReport::Write(const char* name, std::vector<std::string>& entries)
{
    // Byte order: std::string compares as unsigned chars.
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& entry : entries)
        text += entry + "\n";
    FileWriterPtr file = m_files.OpenWrite(String(name));
    if (!file->IsOpen())
        return;
    file->Write(text.data(), uint32_t(text.size()));
    ++m_reportsWritten;
}
