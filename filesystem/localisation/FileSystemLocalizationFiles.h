#pragma once

// ILocalizationFiles over the file system: ".uni" files come from in-memory
// files, loose files or archive entries as the file system finds them.

#include "filesystem/localisation/ILocalizationFiles.h"

class CFileSystem;

class CFileSystemLocalizationFiles : public ILocalizationFiles
{
public:
    // fileSystem must outlive this object.
    explicit CFileSystemLocalizationFiles(CFileSystem& fileSystem) : m_fileSystem(fileSystem) {}

    // Opens without preloading; null when the file does not open.
    std::unique_ptr<IByteReader> OpenRead(const String& path) const override;

private:
    CFileSystem& m_fileSystem;
};
