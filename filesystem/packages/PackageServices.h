#pragma once

// What the archive reader needs from the layers above the file system: a way
// to run decompression work in parallel, the start record of its reader
// thread, and somewhere to report failures. The program's start-up fills it
// with the job manager; CInlinePackageServices runs the work on the calling
// thread and is what a reader uses when it is given nothing else.

#include <memory>

#include "core/SThreadConfig.h"

namespace Packages
{

class UncompressJob;

// A submitted job. Wait returns once the job's Run has returned; the handle
// is deleted only after Wait returned.
class IRunningJob
{
public:
    virtual ~IRunningJob() = default;
    virtual void Wait() = 0;
};

class IPackageServices
{
public:
    virtual ~IPackageServices() = default;

    // Runs job.Run() once, on a thread of the services' choosing. The job
    // stays alive until the returned handle's Wait returned. Called by the
    // reader thread only.
    virtual std::unique_ptr<IRunningJob> Submit(UncompressJob& job) = 0;
    // True when Submit returns before the job has run. The reader then
    // submits a job before it reads the job's input, so that reading and
    // inflating overlap; otherwise it submits once every block is read (a job
    // run at once would wait for input that nobody reads).
    virtual bool RunsConcurrently() const = 0;
    // Start record of the "AsyncPackages" thread.
    virtual SThreadConfig GetReaderThreadConfig() const = 0;
    // An engine thread could not be started; called on the thread that tried.
    virtual void OnThreadStartFailed(const char* threadName) = 0;
    // An archive was refused at registration; reason says why. Main thread.
    virtual void OnArchiveRefused(const char* path, const char* reason) = 0;
};

} // namespace Packages
