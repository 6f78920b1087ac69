#pragma once

#include "filesystem/packages/PackageServices.h"

class CJobManager;
class IJobManagerHooks;

// The archive reader's services in the running program: decompression jobs
// go to the job manager (priority 2, group EJG_ARCHIVE_DECOMPRESS) and are
// waited for with its help-and-spin wait; the reader thread starts with the
// ETC_ASYNC_PACKAGES record; a failed thread start goes to the hooks' error
// report; a refused archive is written to the standard error stream.
//
// manager and hooks (null: nothing reported) are not owned and outlive the
// services.
class CJobPackageServices : public Packages::IPackageServices
{
public:
    CJobPackageServices(CJobManager& manager, IJobManagerHooks* hooks);

    std::unique_ptr<Packages::IRunningJob> Submit(Packages::UncompressJob& job) override;
    bool RunsConcurrently() const override { return true; }
    SThreadConfig GetReaderThreadConfig() const override;
    void OnThreadStartFailed(const char* threadName) override;
    void OnArchiveRefused(const char* path, const char* reason) override;

private:
    CJobManager& m_manager;
    IJobManagerHooks* m_hooks;
};
