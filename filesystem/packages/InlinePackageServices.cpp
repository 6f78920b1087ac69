/*
 * Each job runs to its end on the submitting thread, so the handle returned has nothing left to
 * wait for.
 */
#include "filesystem/packages/InlinePackageServices.h"

#include "filesystem/packages/UncompressJob.h"

namespace Packages
{

namespace
{
class CFinishedJob : public IRunningJob
{
public:
    void Wait() override {}
};
} // namespace

std::unique_ptr<IRunningJob> CInlinePackageServices::Submit(UncompressJob& job)
{
    job.Run();
    return std::make_unique<CFinishedJob>();
}

} // namespace Packages
