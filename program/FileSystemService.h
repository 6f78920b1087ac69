#pragma once
// The file service of the application object over a CFileSystem, its
// packed-archive reader thread and the platform's Documents folder.

#include "app/SystemServices.h"

class CFileSystem;
class CReportWriter;
namespace Packages
{
class CAsyncReader;
}

class CFileSystemService : public IFileService
{
public:
    // Neither is owned; both must outlive the service. Without a reader,
    // starting and stopping it does nothing.
    explicit CFileSystemService(CFileSystem& fileSystem, Packages::CAsyncReader* reader = nullptr)
        : m_fileSystem(fileSystem)
        , m_reader(reader)
    {
    }

    void StartArchiveReader() override;
    void StopArchiveReader() override;
    void AddPackage(const char* name) override;
    void BuildFileList() override;
    void BuildFileIndex(uint32_t n, const char* const* extensions) override;
    bool CreateDirectories(const String& path) override;
    void FindDataFiles(const String& folder, const String& mask, TDynArray<String>& files) override;
    bool GetDocumentsFolder(String& folder) override;

    // The report's lines: every registered archive with its entries and what
    // it served, the reader thread's requests and the file-list cache.
    void Report(CReportWriter& out) const;

private:
    CFileSystem& m_fileSystem;
    Packages::CAsyncReader* m_reader;
};
