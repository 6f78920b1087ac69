#pragma once
// A unit of work for the job manager.
//
// The submitter owns the job: it keeps it alive until the job's group or
// status shows it finished, then deletes or reuses it. The job manager never
// touches a job after setting its final status. A job may be submitted again
// once it is done or failed.

#include <atomic>
#include <cstdint>

enum EJobStatus : int32_t
{
    EJS_NEW = 0,
    EJS_QUEUED = 1,
    EJS_RUNNING = 2,
    EJS_DONE = 3,
    EJS_FAILED = 4,
};

// Job groups: a group number names one kind of parallel work system-wide; its
// counter is the number of submitted jobs of that kind not yet finished.
// 0, 6, 7, 14 and 19 are not used; EJG_NONE means "counted in no group".
enum EJobGroup : uint8_t
{
    EJG_RENDER = 1,
    EJG_OCCLUDERS = 2,
    EJG_VISIBILITY = 3,
    EJG_RENDER_LIST = 4,
    EJG_FOLIAGE = 5,
    EJG_TRANSFORM_UPDATE = 8,
    EJG_TRANSFORM_TICK_PREPARE = 9,
    EJG_TRANSFORM_TICK = 10,
    EJG_PRE_TICK = 11,
    EJG_POST_TRANSFORM_TICK = 12,
    EJG_SOUND_UPDATE = 13,
    EJG_PHYSICS_MESH = 15,
    EJG_MENU_SAVE_COUNT = 16,
    EJG_ARCHIVE_COMPRESS = 17,
    EJG_ARCHIVE_DECOMPRESS = 18,
    EJG_VIDEO_DECODE = 20,
    EJG_NONE = 21,
};

// Number of countable groups (0..20); EJG_NONE lies just past them.
constexpr uint32_t JOB_GROUP_COUNT = 21;
static_assert(EJG_NONE == JOB_GROUP_COUNT, "the no-group value follows the last countable group");

class IJob
{
public:
    // Status EJS_NEW, group EJG_NONE.
    IJob();
    virtual ~IJob();

    IJob(const IJob&) = delete;
    IJob& operator=(const IJob&) = delete;

    // The work. Runs on a worker or on a thread that waits with help; true
    // means success (status EJS_DONE), false failure (EJS_FAILED). Either way
    // the job's group is counted down.
    virtual bool Run() = 0;
    // Name of the job kind, for profiling displays.
    virtual const char* GetName() const = 0;
    // ARGB colour of the job kind, for profiling displays.
    virtual uint32_t GetColor() const = 0;

    // Any thread may read the status; it changes only atomically.
    EJobStatus GetStatus() const { return static_cast<EJobStatus>(m_status.load()); }
    uint8_t GetGroup() const { return m_group.load(std::memory_order_relaxed); }

    // For threads that run jobs outside the manager (the video decoder):
    // mark the job queued in a group, running, and finished.
    void SetQueued(uint8_t group);
    void SetRunning();
    void SetFinished(bool ok);

private:
    std::atomic<int32_t> m_status;
    std::atomic<uint8_t> m_group;
};
