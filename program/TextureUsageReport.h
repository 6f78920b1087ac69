#pragma once

// The "tex_report" routine: textures nobody uses and textures used without
// a file. Every mesh of the given resource folders is loaded once (loading
// a mesh requests its textures, and each texture that loads leaves a
// thumbnail named after it in the data folder's "thumbs"), then the
// thumbnails' base names are the textures in use. Two reports go through
// the file system into the current folder, one entry a line, sorted byte by
// byte: "textures_unused.txt" ("\" + base name + "." for every texture file
// without thumbnail, once per file) and "textures_missing.txt" (the base
// name of every thumbnail without a texture file in the searched folders).
//
// Folders are relative to the data folder, several separated by ","; the
// texture folders lie below "textures". Folders that do not exist add
// nothing; the reports are written all the same. Main thread.

#include <functional>
#include <string>
#include <vector>

#include "core/String.h"

class CFileSystem;

class CTextureUsageReport
{
public:
    // loadMesh, loadSkinnedMesh: get the resource of that path (without its
    // extension) from its manager and release it at once.
    using FLoad = std::function<void(const String& path)>;

    CTextureUsageReport(CFileSystem& files, FLoad loadMesh, FLoad loadSkinnedMesh);

    // textures: empty searches "textures" itself.
    void Run(const String& resources, const String& textures);

    uint32_t GetReportsWritten() const { return m_reportsWritten; }

private:
    void Write(const char* name, std::vector<std::string>& entries);

    CFileSystem& m_files;
    FLoad m_loadMesh;
    FLoad m_loadSkinnedMesh;
    uint32_t m_reportsWritten = 0;
};
