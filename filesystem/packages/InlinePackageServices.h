#pragma once

#include "filesystem/packages/PackageServices.h"

namespace Packages
{

// Runs every decompression job inside Submit on the calling thread; the
// reader thread starts with no ideal processor at priority level 2. Failures
// are counted (for tests) and otherwise ignored: the file system reports
// nothing by itself.
class CInlinePackageServices : public IPackageServices
{
public:
    std::unique_ptr<IRunningJob> Submit(UncompressJob& job) override;
    bool RunsConcurrently() const override { return false; }
    SThreadConfig GetReaderThreadConfig() const override { return SThreadConfig{-1, 2}; }
    void OnThreadStartFailed(const char* threadName) override { ++m_threadStartFailures; }
    void OnArchiveRefused(const char* path, const char* reason) override { ++m_archivesRefused; }

    int GetThreadStartFailures() const { return m_threadStartFailures; }
    int GetArchivesRefused() const { return m_archivesRefused; }

private:
    int m_threadStartFailures = 0;
    int m_archivesRefused = 0;
};

} // namespace Packages
