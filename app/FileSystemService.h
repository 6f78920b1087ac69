#pragma once
// The file service of the application object over a CFileSystem and the
// platform's Documents folder. The packed-archive reader thread does not
// exist here, so starting and stopping it does nothing.

#include "app/SystemServices.h"

class CFileSystem;

class CFileSystemService : public IFileService
{
public:
    // fileSystem: not owned, must outlive the service.
    explicit CFileSystemService(CFileSystem& fileSystem) : m_fileSystem(fileSystem) {}

    void AddPackage(const char* name) override;
    void BuildFileList() override;
    void BuildFileIndex(uint32_t n, const char* const* extensions) override;
    bool CreateDirectories(const String& path) override;
    void FindDataFiles(const String& folder, const String& mask, TDynArray<String>& files) override;
    bool GetDocumentsFolder(String& folder) override;

private:
    CFileSystem& m_fileSystem;
};
