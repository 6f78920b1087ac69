/*
 * Checks the job manager's order of work, group counts, forms of waiting, batches and worker
 * threads. The tests own their jobs and submit raw pointers, so a job must live until it has run.
 * Where the order must be exact, no worker is started and the test thread runs the queue itself.
 * Threaded tests hold workers at known points with Gate and read results only after a wait or a
 * stop. Workers with RecordingJobHooks halt in their start-up until startGate is opened, so a test
 * must open it before it waits for them.
 */
#include "app/JobManager.h"
#include "app/JobManagerHooks.h"
#include "support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace
{

// A job whose work is a function given by the test. It counts its runs, so a job taken twice or
// never is found, and remembers the thread that ran it.
class FnJob : public IJob
{
public:
    explicit FnJob(std::function<bool()> fn = {})
        : m_fn(std::move(fn))
    {
    }
    bool Run() override
    {
        // A plain field without a lock, so it may be read only once a wait has shown that the job
        // is finished.
        runner = std::this_thread::get_id();
        runs.fetch_add(1);
        // A job without a function succeeds. A false result becomes the status EJS_FAILED.
        return m_fn ? m_fn() : true;
    }
    const char* GetName() const override { return "FnJob"; }
    uint32_t GetColor() const override { return 0xFF00FF00u; }

    std::atomic<int> runs{0};
    std::thread::id runner;

private:
    std::function<bool()> m_fn;
};

// A latch tests use to hold jobs or workers at a known point.
class Gate
{
public:
    // The gate is never closed again, so threads that arrive after Open pass at once.
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition covers both an Open that came before the wait and a wake-up without one.
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Records what the manager reports from its worker threads. Several workers may call in at once,
// hence the atomic counters and the mutex around the names.
class RecordingJobHooks : public IJobManagerHooks
{
public:
    void OnWorkerThreadStart(const char* routerName) override
    {
        {
            // The inner block releases the mutex before the gate. A worker that waited while
            // holding it would keep the others from recording their names and would block Names().
            std::lock_guard<std::mutex> lock(m_mutex);
            routerNames.push_back(routerName);
        }
        startGate.Pass();
    }
    void OnWorkerThreadEnd() override
    {
        ended.fetch_add(1);
        // Read on the worker threads without a lock, so a test must set it before any worker can
        // end.
        if (onEnd)
            onEnd();
    }
    void PumpMessages() override { pumps.fetch_add(1); }

    std::vector<std::string> Names()
    {
        // Returns a copy made under the lock, since workers may still be adding names.
        std::lock_guard<std::mutex> lock(m_mutex);
        return routerNames;
    }

    Gate startGate;
    std::function<void()> onEnd;
    std::atomic<int> ended{0};
    std::atomic<int> pumps{0};

private:
    std::mutex m_mutex;
    std::vector<std::string> routerNames;
};

// Gives up the processor between checks but has no time limit: a condition that never becomes true
// hangs the test.
void WaitUntil(const std::function<bool()>& condition)
{
    while (!condition())
        std::this_thread::yield();
}

} // namespace

TEST(JobWorkers, CountLeavesOneProcessorForTheSubmitter)
{
    // The count is one less than the processors but never below 1, so that jobs are still served
    // when the number is 1 or is reported as 0.
    const struct
    {
        uint32_t processors;
        uint32_t workers;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {4, 3}, {16, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(CJobManager::WorkerCountFor(c.processors), c.workers) << c.processors << " processors";
}

TEST(JobQueues, HighestPriorityFirstAndFirstInFirstOutWithinOne)
{
    // No workers are started, so all seven jobs are queued before the first one runs, and order
    // needs no lock.
    CJobManager manager;
    std::vector<char> order;
    struct
    {
        uint8_t priority;
        char name;
    } submitted[] = {{2, 'a'}, {4, 'b'}, {0, 'c'}, {4, 'd'}, {3, 'e'}, {1, 'f'}, {2, 'g'}};
    std::vector<std::unique_ptr<FnJob>> jobs;
    for (const auto& s : submitted)
    {
        // Copied out of the loop, because the job runs later, when s no longer exists.
        const char name = s.name;
        jobs.push_back(std::make_unique<FnJob>([&order, name] {
            order.push_back(name);
            return true;
        }));
        manager.Submit(jobs.back().get(), s.priority, EJG_NONE);
    }
    // Runs exactly as many jobs as were submitted, since RunOneJob waits when the queues are
    // empty. Priority 4 gives b and d, 3 gives e, 2 gives a and g, 1 gives f and 0 gives c.
    for (size_t i = 0; i < jobs.size(); ++i)
        manager.RunOneJob();
    EXPECT_EQ(std::string(order.begin(), order.end()), "bdeagfc");
}

TEST(JobQueues, FullRingGrowsKeepingQueueOrder)
{
    CJobManager manager;
    std::vector<int> order;
    std::vector<std::unique_ptr<FnJob>> jobs;
    for (int i = 0; i < 11; ++i)
        jobs.push_back(std::make_unique<FnJob>([&order, i] {
            order.push_back(i);
            return true;
        }));
    // Six jobs fill a ring of capacity 6; taking four moves the read index to 4
    // and four more wrap around, so the seventh push meets a full, wrapped ring.
    for (int i = 0; i < 6; ++i)
        manager.Submit(jobs[i].get(), 2, EJG_NONE);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(manager.TryRunOneJob(2));
    // Jobs 6 to 9 fill the ring again and job 10 finds no place. The oldest job, 4, then sits at
    // index 4, so growing must copy from the read index on; a copy from index 0 would put 6 before
    // 4.
    for (int i = 6; i < 11; ++i)
        manager.Submit(jobs[i].get(), 2, EJG_NONE);
    // The argument is the lowest priority accepted, so 0 takes any job, and false means that
    // nothing is left.
    while (manager.TryRunOneJob(0))
    {
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(JobWaits, WaitingThreadHelpsOnlyWithTheTwoHighestPriorities)
{
    CJobManager manager;
    FnJob archiveJob;
    FnJob visibilityJob;
    manager.Submit(&archiveJob, 2, EJG_ARCHIVE_DECOMPRESS);
    manager.Submit(&visibilityJob, 4, EJG_OCCLUDERS);

    // The waiting thread may run the priority 4 job but not the priority 2 one. A long low job
    // taken here would delay the return far beyond the group waited for.
    manager.WaitGroupSpinning(EJG_OCCLUDERS);
    EXPECT_EQ(visibilityJob.GetStatus(), EJS_DONE);
    EXPECT_EQ(archiveJob.GetStatus(), EJS_QUEUED);
    EXPECT_EQ(manager.GetPendingCount(EJG_ARCHIVE_DECOMPRESS), 1);

    // The unit of the low job was given back, so it can still be taken.
    EXPECT_FALSE(manager.TryRunOneJob(3));
    // With a lowest priority of 3 the job was refused, with 0 it is found. If the wait or the
    // refusal had kept the job's unit, this call would fail although the job is queued.
    EXPECT_TRUE(manager.TryRunOneJob(0));
    EXPECT_EQ(archiveJob.GetStatus(), EJS_DONE);
    EXPECT_EQ(manager.GetPendingCount(EJG_ARCHIVE_DECOMPRESS), 0);
    EXPECT_FALSE(manager.TryRunOneJob(0));
}

TEST(JobWaits, ReturnAtOnceWhenNothingIsPending)
{
    // There are no workers, so a wait that slept here would never be woken and the test would
    // hang.
    CJobManager manager;
    manager.WaitGroup(EJG_FOLIAGE);
    manager.WaitGroupSpinning(EJG_FOLIAGE);
    manager.WaitGroupPumpingMessages(EJG_FOLIAGE);
    manager.WaitGroupBlocking(EJG_FOLIAGE);
    manager.WaitGroup(EJG_NONE);
    manager.WaitJob(nullptr);

    FnJob fresh;
    // A job that was never submitted has nothing to wait for, and the wait must not run it.
    manager.WaitJob(&fresh);
    EXPECT_EQ(fresh.GetStatus(), EJS_NEW);

    FnJob done;
    FnJob failed([] { return false; });
    manager.Submit(&done, 4, EJG_NONE);
    manager.Submit(&failed, 4, EJG_NONE);
    manager.RunOneJob();
    manager.RunOneJob();
    ASSERT_EQ(done.GetStatus(), EJS_DONE);
    ASSERT_EQ(failed.GetStatus(), EJS_FAILED);
    // Both ends count as finished, so waiting for the failed job neither blocks nor runs it again:
    // two runs in all.
    manager.WaitJob(&done);
    manager.WaitJob(&failed);
    EXPECT_EQ(done.runs.load() + failed.runs.load(), 2);
}

namespace
{

// The ways to wait for submitted work, used as the test parameter. The first four wait for a
// group's count, EachJob for the jobs one after another.
enum class WaitForm
{
    Group,
    Spinning,
    PumpingMessages,
    Blocking,
    EachJob,
};

// Gives the parameter's name as the test's suffix. Names must consist of letters and digits and
// must be unique within a suite.
std::string FormName(const testing::TestParamInfo<WaitForm>& info)
{
    switch (info.param)
    {
    case WaitForm::Group: return "WaitGroup";
    case WaitForm::Spinning: return "WaitGroupSpinning";
    case WaitForm::PumpingMessages: return "WaitGroupPumpingMessages";
    case WaitForm::Blocking: return "WaitGroupBlocking";
    case WaitForm::EachJob: return "WaitJob";
    }
    return "unknown";
}

// Translates the parameter into the manager's call. The group forms ignore jobs and EachJob
// ignores group, so callers pass both and the jobs must all belong to that group.
void Wait(CJobManager& manager, WaitForm form, uint8_t group, const std::vector<std::unique_ptr<FnJob>>& jobs)
{
    switch (form)
    {
    case WaitForm::Group: manager.WaitGroup(group); break;
    case WaitForm::Spinning: manager.WaitGroupSpinning(group); break;
    case WaitForm::PumpingMessages: manager.WaitGroupPumpingMessages(group); break;
    case WaitForm::Blocking: manager.WaitGroupBlocking(group); break;
    case WaitForm::EachJob:
        for (const auto& job : jobs)
            manager.WaitJob(job.get());
        break;
    }
}

// Has no members; it only carries the parameter for the tests that hold for all five forms.
class JobWaitForms : public testing::TestWithParam<WaitForm>
{
};

} // namespace

TEST_P(JobWaitForms, GroupCountsDownAndFailuresCount)
{
    RecordingJobHooks hooks;
    // Opened before the workers start, so they go straight from their start-up to the jobs.
    hooks.startGate.Open();
    CJobManager manager(&hooks);
    manager.StartWorkers(2);

    std::vector<std::unique_ptr<FnJob>> jobs;
    // Every third job fails, 20 of the 60. A failure that was not counted down would leave the
    // group above 0 and the wait would never return.
    for (int i = 0; i < 60; ++i)
        jobs.push_back(std::make_unique<FnJob>([i] { return i % 3 != 0; }));
    // Priority 2 is too low for a waiting thread to help with, so the two workers do this work
    // while the test thread waits.
    for (auto& job : jobs)
        manager.Submit(job.get(), 2, EJG_ARCHIVE_COMPRESS);
    Wait(manager, GetParam(), EJG_ARCHIVE_COMPRESS, jobs);

    // A job's status becomes final just before its group is counted down, so
    // only the group waits guarantee the count at their return.
    if (GetParam() != WaitForm::EachJob)
    {
        EXPECT_EQ(manager.GetPendingCount(EJG_ARCHIVE_COMPRESS), 0);
    }
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        EXPECT_EQ(jobs[i]->runs.load(), 1) << "job " << i;
        EXPECT_EQ(jobs[i]->GetStatus(), i % 3 != 0 ? EJS_DONE : EJS_FAILED) << "job " << i;
    }
    manager.StopThreads();
    EXPECT_EQ(manager.GetWorkerCount(), 0u);
}

// A suite of its own for the forms that run jobs while they wait. WaitGroupBlocking is left out
// because, with no worker, it would never return.
class JobHelpingWaits : public JobWaitForms
{
};

TEST_P(JobHelpingWaits, RunQueuedWorkThemselves)
{
    RecordingJobHooks hooks;
    CJobManager manager(&hooks);

    std::vector<std::unique_ptr<FnJob>> jobs;
    for (int i = 0; i < 10; ++i)
    {
        jobs.push_back(std::make_unique<FnJob>());
        // Alternates between 4 and 3, the two priorities a waiting thread accepts. A single job of
        // priority 2 would stay queued and hang the wait.
        manager.Submit(jobs.back().get(), i % 2 ? 3 : 4, EJG_VISIBILITY);
    }
    // No worker runs, so only the waiting thread can finish the group.
    Wait(manager, GetParam(), EJG_VISIBILITY, jobs);

    for (const auto& job : jobs)
    {
        EXPECT_EQ(job->GetStatus(), EJS_DONE);
        EXPECT_EQ(job->runner, std::this_thread::get_id());
    }
    EXPECT_EQ(manager.GetPendingCount(EJG_VISIBILITY), 0);
    if (GetParam() == WaitForm::PumpingMessages)
    {
        // A pass runs at most one job, so ten jobs need at least ten passes with a pump after
        // each.
        EXPECT_GE(hooks.pumps.load(), 10) << "messages are pumped after every pass";
    }
    else
    {
        EXPECT_EQ(hooks.pumps.load(), 0);
    }
}

TEST_P(JobWaitForms, AWaitForASlowJobSleeps)
{
    // A waiting thread that finds nothing to help with must leave the
    // processor to the workers: its own processor time stays a small part of
    // the job's 300 ms (a spinning wait would take all of it).
    RecordingJobHooks hooks;
    hooks.startGate.Open();
    CJobManager manager(&hooks);
    manager.StartWorkers(1);
    std::vector<std::unique_ptr<FnJob>> jobs;
    jobs.push_back(std::make_unique<FnJob>([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return true;
    }));
    manager.Submit(jobs.back().get(), 4, EJG_OCCLUDERS);
    // Waits until the worker has the job. Otherwise the helping forms could take it themselves,
    // and the test would not measure a wait with nothing to do.
    WaitUntil([&] { return jobs.back()->GetStatus() == EJS_RUNNING; });

    timespec before{}, after{};
    // This clock counts only the processor time of the calling thread. Sleeping adds almost
    // nothing to it, and the worker's time is not included.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    Wait(manager, GetParam(), EJG_OCCLUDERS, jobs);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    const double spent = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) * 1e-9;
    EXPECT_EQ(jobs.back()->GetStatus(), EJS_DONE);
    // A sixth of the job's 0.3 s, which leaves room for a slow machine but not for a wait that
    // spins to the end.
    EXPECT_LT(spent, 0.05) << "seconds of processor time spent waiting";
    manager.StopThreads();
}

INSTANTIATE_TEST_SUITE_P(EveryForm, JobWaitForms,
                         testing::Values(WaitForm::Group, WaitForm::Spinning, WaitForm::PumpingMessages,
                                         WaitForm::Blocking, WaitForm::EachJob),
                         FormName);
// The same list without WaitForm::Blocking, which does not run jobs itself.
INSTANTIATE_TEST_SUITE_P(EveryHelpingForm, JobHelpingWaits,
                         testing::Values(WaitForm::Group, WaitForm::Spinning, WaitForm::PumpingMessages,
                                         WaitForm::EachJob),
                         FormName);

TEST(JobGroups, JobsSubmittedByARunningJobAreCoveredByOneWait)
{
    CJobManager manager;
    manager.StartWorkers(3);

    constexpr int PARENTS = 8;
    constexpr int CHILDREN = 5;
    std::atomic<int> childRuns{0};
    // All children exist before the first parent is submitted, because the parents read this
    // vector from several threads at once.
    std::vector<std::unique_ptr<FnJob>> children;
    for (int i = 0; i < PARENTS * CHILDREN; ++i)
        children.push_back(std::make_unique<FnJob>([&childRuns] {
            std::this_thread::yield();
            childRuns.fetch_add(1);
            return true;
        }));
    std::vector<std::unique_ptr<FnJob>> parents;
    for (int p = 0; p < PARENTS; ++p)
        parents.push_back(std::make_unique<FnJob>([&manager, &children, p] {
            // The children are submitted while the parent still runs, so its own unit holds the
            // group's count above 0 until they are counted. If a job were counted down before its
            // Run had returned, the count could touch 0 early and the wait would miss children.
            for (int c = 0; c < CHILDREN; ++c)
                manager.Submit(children[p * CHILDREN + c].get(), 3, EJG_VISIBILITY);
            return true;
        }));
    for (auto& parent : parents)
        manager.Submit(parent.get(), 3, EJG_VISIBILITY);

    // One wait covers 8 parents and 8 * 5 = 40 children, although most children may not be
    // submitted yet when it begins.
    manager.WaitGroupSpinning(EJG_VISIBILITY);
    EXPECT_EQ(childRuns.load(), PARENTS * CHILDREN);
}

TEST(JobBatches, JobsWaitForTheEndOfTheBatch)
{
    CJobManager manager;
    manager.StartWorkers(2);

    std::vector<std::unique_ptr<FnJob>> jobs;
    // The whole batch is counted here, before the first job is added, and the queue of priority 2
    // stays locked until EndBatch. Between the two calls this thread must not submit to that
    // queue.
    SJobBatch batch = manager.BeginBatch(6, 2, EJG_PHYSICS_MESH);
    EXPECT_EQ(manager.GetPendingCount(EJG_PHYSICS_MESH), 6);
    for (int i = 0; i < 6; ++i)
    {
        jobs.push_back(std::make_unique<FnJob>());
        manager.AddToBatch(batch, jobs.back().get());
    }
    // Another thread may still use the other queues meanwhile.
    FnJob other;
    // Uses priority 4, whose queue the open batch does not hold, and runs on another thread as
    // real submitters would. A lock shared by all queues would make the join hang.
    std::thread([&] {
        manager.Submit(&other, 4, EJG_SOUND_UPDATE);
        manager.WaitGroupSpinning(EJG_SOUND_UPDATE);
    }).join();
    // Two workers are idle, yet no job of the batch may have started, since their queue is still
    // locked.
    for (const auto& job : jobs)
        EXPECT_EQ(job->GetStatus(), EJS_QUEUED);

    manager.EndBatch(batch);
    manager.WaitGroup(EJG_PHYSICS_MESH);
    for (const auto& job : jobs)
        EXPECT_EQ(job->GetStatus(), EJS_DONE);

    // An empty batch locks nothing: another thread can use its queue.
    SJobBatch empty = manager.BeginBatch(0, 2, EJG_PHYSICS_MESH);
    FnJob after;
    // Submits to the very queue the empty batch was opened for. A lock held by that batch would
    // block this thread, and the join would never return.
    std::thread([&] {
        manager.Submit(&after, 2, EJG_PHYSICS_MESH);
        manager.WaitGroup(EJG_PHYSICS_MESH);
    }).join();
    manager.EndBatch(empty);
    EXPECT_EQ(after.GetStatus(), EJS_DONE);
}

// A batch its submitter waits for at once: the submitter runs one job
// itself, so a batch of one wakes no worker, and the units left for the
// workers still match the queued jobs (later work is served).
TEST(JobBatches, ABatchWaitedForAtOnceRunsOneJobOnTheSubmitter)
{
    // Submits count jobs as one batch and lets the submitter wait for them through
    // RunBatchAndWait, which takes the place of EndBatch. The jobs go into the caller's vector, so
    // they outlive the batch and can be examined afterwards.
    const auto runBatch = [](CJobManager& manager, std::vector<std::unique_ptr<FnJob>>& jobs, int count) {
        SJobBatch batch = manager.BeginBatch(count, 4, EJG_PHYSICS_MESH);
        for (int i = 0; i < count; ++i)
        {
            jobs.push_back(std::make_unique<FnJob>());
            manager.AddToBatch(batch, jobs.back().get());
        }
        manager.RunBatchAndWait(batch);
        EXPECT_EQ(manager.GetPendingCount(EJG_PHYSICS_MESH), 0);
        for (const auto& job : jobs)
            EXPECT_EQ(job->GetStatus(), EJS_DONE);
    };
    // Without workers the submitter has to run all of the jobs itself; with two it shares them.
    for (uint32_t workers : {0u, 2u})
    {
        SCOPED_TRACE(workers);
        CJobManager manager;
        if (workers > 0)
            manager.StartWorkers(workers);
        std::vector<std::unique_ptr<FnJob>> one;
        runBatch(manager, one, 1);
        // Holds even with two idle workers, because the submitter keeps the only job for itself.
        EXPECT_EQ(one[0]->runner, std::this_thread::get_id());
        std::vector<std::unique_ptr<FnJob>> several;
        runBatch(manager, several, 5);
        std::vector<std::unique_ptr<FnJob>> none;
        // An empty batch has no job for the submitter to run and must return instead of waiting
        // for one.
        runBatch(manager, none, 0);

        FnJob later;
        // Checks the units after the batches. One too few would leave this job without a wake-up,
        // and the wait would hang.
        manager.Submit(&later, 4, EJG_SOUND_UPDATE);
        manager.WaitGroup(EJG_SOUND_UPDATE);
        EXPECT_EQ(later.GetStatus(), EJS_DONE);
        EXPECT_FALSE(manager.TryRunOneJob(0)) << "no job left queued";
    }
}

TEST(JobStress, ManySubmittersAtOnceServeEveryPriority)
{
    RecordingJobHooks hooks;
    hooks.startGate.Open();
    CJobManager manager(&hooks);
    manager.StartWorkers(3);

    constexpr int SUBMITTERS = 6;
    constexpr int JOBS = 400;
    constexpr int BATCH = 10;
    std::atomic<int> runsByPriority[JOB_PRIORITY_COUNT] = {};
    std::vector<std::vector<std::unique_ptr<FnJob>>> jobs(SUBMITTERS);
    for (int s = 0; s < SUBMITTERS; ++s)
        for (int i = 0; i < JOBS; ++i)
        {
            // Chooses the counter and, for the jobs submitted singly, also the queue. In a batch
            // all ten jobs get the first job's priority, so there the counter need not match the
            // queue.
            const int priority = i % JOB_PRIORITY_COUNT;
            jobs[s].push_back(std::make_unique<FnJob>([&runsByPriority, priority] {
                runsByPriority[priority].fetch_add(1);
                return true;
            }));
        }

    std::vector<std::thread> submitters;
    for (int s = 0; s < SUBMITTERS; ++s)
        submitters.emplace_back([&, s] {
            // A group for this submitter alone, from EJG_RENDER to EJG_RENDER + 5, so its wait and
            // its final count do not depend on the others.
            const uint8_t group = static_cast<uint8_t>(EJG_RENDER + s);
            auto& mine = jobs[s];
            for (int i = 0; i < JOBS / 2; ++i)
                manager.Submit(mine[i].get(), static_cast<uint8_t>(i % JOB_PRIORITY_COUNT), group);
            // Jobs 200 to 399 go out in 20 batches of 10. BATCH must divide JOBS / 2, or the last
            // batch would read past the end of mine.
            for (int i = JOBS / 2; i < JOBS; i += BATCH)
            {
                // A batch has one priority: give it that of its first job.
                SJobBatch batch = manager.BeginBatch(BATCH, static_cast<uint8_t>(i % JOB_PRIORITY_COUNT), group);
                for (int k = 0; k < BATCH; ++k)
                    manager.AddToBatch(batch, mine[i + k].get());
                manager.EndBatch(batch);
            }
            // With six submitters the first two forms are used twice and the other two once, all
            // at the same time.
            switch (s % 4)
            {
            case 0: manager.WaitGroup(group); break;
            case 1: manager.WaitGroupSpinning(group); break;
            case 2: manager.WaitGroupBlocking(group); break;
            case 3: manager.WaitGroupPumpingMessages(group); break;
            }
        });
    for (auto& t : submitters)
        t.join();

    int total = 0;
    for (int s = 0; s < SUBMITTERS; ++s)
    {
        EXPECT_EQ(manager.GetPendingCount(static_cast<uint8_t>(EJG_RENDER + s)), 0);
        for (const auto& job : jobs[s])
        {
            EXPECT_EQ(job->runs.load(), 1);
            EXPECT_EQ(job->GetStatus(), EJS_DONE);
        }
    }
    for (auto& runs : runsByPriority)
    {
        EXPECT_GT(runs.load(), 0);
        total += runs.load();
    }
    // 6 * 400 = 2400 runs: together with the check for one run per job, nothing was lost or run
    // twice under load.
    EXPECT_EQ(total, SUBMITTERS * JOBS);
}

TEST(JobWorkers, EveryWorkerSetsUpAndTearsDownItsThread)
{
    RecordingJobHooks hooks;
    hooks.startGate.Open();
    CJobManager manager(&hooks);
    manager.StartWorkers(3);
    EXPECT_EQ(manager.GetWorkerCount(), 3u);
    // Ignored as a whole while workers exist; it does not top the number up from 3 to 5.
    manager.StartWorkers(5);
    EXPECT_EQ(manager.GetWorkerCount(), 3u) << "a second start adds no workers";

    manager.StopThreads();
    EXPECT_EQ(manager.GetWorkerCount(), 0u);
    // Read after StopThreads, when no worker can add a name any more. The three workers report the
    // same name.
    EXPECT_EQ(hooks.Names(), (std::vector<std::string>{"job thread", "job thread", "job thread"}));
    EXPECT_EQ(hooks.ended.load(), 3);
}

TEST(JobWorkers, StopLeavesQueuedJobsQueued)
{
    RecordingJobHooks hooks;
    // Before the manager: the worker started again at the end still ends
    // (and opens it) when the manager goes.
    Gate stopSeen;
    CJobManager manager(&hooks);
    // Workers stay in their start-up until the fourth is disabled, so that
    // only three ever take jobs.
    manager.StartWorkers(4);
    // Must come before the gate opens. A fourth worker let through earlier could take one of the
    // jobs meant to stay queued.
    manager.LimitWorkersToThree();
    hooks.startGate.Open();

    // The three enabled workers are held by busy jobs until the disabled
    // worker has seen the stop request and ended; by then every worker's stop
    // request is set, so nobody takes the two jobs behind them.
    hooks.onEnd = [&stopSeen] { stopSeen.Open(); };
    std::atomic<int> busy{0};
    std::vector<std::unique_ptr<FnJob>> holders;
    for (int i = 0; i < 3; ++i)
    {
        holders.push_back(std::make_unique<FnJob>([&] {
            // Counted before the gate, so busy reaches 3 only when all three enabled workers are
            // inside a holder and cannot take anything else.
            busy.fetch_add(1);
            stopSeen.Pass();
            return true;
        }));
        manager.Submit(holders.back().get(), 2, EJG_NONE);
    }
    // The two further jobs may be submitted only now. Earlier, a free worker could have taken one
    // of them instead of a holder.
    WaitUntil([&] { return busy.load() == 3; });
    FnJob left1;
    FnJob left2;
    manager.Submit(&left1, 2, EJG_MENU_SAVE_COUNT);
    manager.Submit(&left2, 0, EJG_NONE);

    // The stop request ends the disabled worker, whose onEnd opens stopSeen. The holders then
    // finish, and their workers find their own stop request before the next job. So four workers
    // end, and both jobs stay queued with the group's count at 1.
    manager.StopThreads();
    EXPECT_EQ(manager.GetWorkerCount(), 0u);
    EXPECT_EQ(hooks.ended.load(), 4);
    for (const auto& holder : holders)
        EXPECT_EQ(holder->GetStatus(), EJS_DONE);
    EXPECT_EQ(left1.GetStatus(), EJS_QUEUED);
    EXPECT_EQ(left2.GetStatus(), EJS_QUEUED);
    EXPECT_EQ(manager.GetPendingCount(EJG_MENU_SAVE_COUNT), 1);

    // Started again, workers pick up what was left.
    manager.EnableAllWorkers();
    manager.StartWorkers(1);
    manager.WaitGroup(EJG_MENU_SAVE_COUNT);
    // This job belongs to EJG_NONE, which no group wait covers, so it needs a wait of its own.
    manager.WaitJob(&left2);
    EXPECT_EQ(left1.GetStatus(), EJS_DONE);
}

TEST(JobWorkers, BlockedRunnerWakesForASubmittedJob)
{
    CJobManager manager;
    FnJob job;
    // The runner may reach RunOneJob before or after the submit. Asleep or not yet there, it must
    // get the job, or the join hangs.
    std::thread runner([&] { manager.RunOneJob(); });
    manager.Submit(&job, 1, EJG_NONE);
    runner.join();
    EXPECT_EQ(job.GetStatus(), EJS_DONE);

    // A finished job may be submitted again.
    manager.Submit(&job, 1, EJG_NONE);
    EXPECT_EQ(job.GetStatus(), EJS_QUEUED);
    // The lowest accepted priority is inclusive: 1 takes a job of priority 1. Submitting again has
    // set the status back, so the job runs a second time.
    EXPECT_TRUE(manager.TryRunOneJob(1));
    EXPECT_EQ(job.runs.load(), 2);
}

#if !defined(CORV_TEST_UNDER_ASAN) && !defined(CORV_TEST_UNDER_TSAN)
namespace
{

// Failed starts, in a child process whose address space is too small for a
// thread stack: prints the names reported and exits with the worker count.
class FailureHooks : public IJobManagerHooks
{
public:
    // Writes to the error output, because that is the stream a death test compares with its
    // pattern.
    void OnThreadStartFailed(const char* threadName) override { std::fprintf(stderr, "failed %s\n", threadName); }
};

// Runs only in the death test's child process, since the limit set here cannot be raised again and
// would harm later tests. It ends the process itself and reports the worker count as exit code.
[[noreturn]] void StartWorkersWithoutRoomForStacks()
{
    long pages = 0;
    // The first number in this file is the size of the process's address space in pages. The limit
    // is built on it, so it fits however much the process has already mapped.
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    FailureHooks hooks;
    CJobManager manager(&hooks);
    // Room for small allocations, none for a 512 KiB stack.
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + 128 * 1024;
    const rlimit rl{limit, limit};
    // Code 100 keeps a failed preparation apart from a worker count of 0, which is the result the
    // test expects.
    if (pages == 0 || setrlimit(RLIMIT_AS, &rl) != 0)
        std::_Exit(100);
    manager.StartWorkers(2);
    // Leaves without running destructors or exit handlers, which might need memory that the limit
    // no longer grants.
    std::_Exit(static_cast<int>(manager.GetWorkerCount()));
}

} // namespace

TEST(JobWorkersDeathTest, AFailedWorkerStartIsReportedAndLeftOut)
{
    // In this style the child starts the test program anew instead of going on from a fork, so
    // threads left from earlier tests cannot disturb it.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Exit code 0 means that no worker was counted. Both names in the output show that the first
    // failure does not keep the second start from being tried and reported.
    EXPECT_EXIT(StartWorkersWithoutRoomForStacks(), testing::ExitedWithCode(0),
                "failed JobThread_0\nfailed JobThread_1\n");
}
#endif
