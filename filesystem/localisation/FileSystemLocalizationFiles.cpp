/*
 * Opens a localisation file through the file system and returns it as a byte reader, or null on
 * failure.
 */
#include "filesystem/localisation/FileSystemLocalizationFiles.h"

#include "filesystem/FileStreamAdapters.h"
#include "filesystem/FileSystem.h"

std::unique_ptr<IByteReader> CFileSystemLocalizationFiles::OpenRead(const String& path) const
{
    auto reader = std::make_unique<CFileReaderByteReader>(m_fileSystem.OpenRead(path, false));
    if (!reader->IsOpen())
        return nullptr;
    return reader;
}
