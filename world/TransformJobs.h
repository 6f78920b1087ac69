#pragma once
// The transform hierarchy's per-frame jobs: CTransformUpdateJob recomputes
// the subtrees under a range of update roots (group 8); the notification's
// CTransformTickPrepareJob and CTransformTickJob (groups 9 and 10) call the
// owners' TransformPrepare and TransformTick over a range of the changed
// list. The records are built in place in arrays the manager keeps, so a
// frame allocates nothing once the arrays have grown.

#include "app/IJob.h"
#include "world/JobArray.h"

#include <cstdint>

class CTransformManager;

// The three job kinds: name, debug colour (ARGB), entries per job, queue
// priority and job group.
#define CORV_TRANSFORM_JOB_KINDS(X)                                                                       \
    X(TJK_UPDATE, "CTransformUpdateJob", 0xFFF0FFFFu, 10, 4, EJG_TRANSFORM_UPDATE)                        \
    X(TJK_TICK_PREPARE, "CTransformTickPrepareJob", 0xFF808000u, 50, 4, EJG_TRANSFORM_TICK_PREPARE)        \
    X(TJK_TICK, "CTransformTickJob", 0xFF808000u, 50, 4, EJG_TRANSFORM_TICK)

enum ETransformJobKind : uint32_t
{
#define CORV_TRANSFORM_JOB_ENUM(id, name, colour, batch, priority, group) id,
    CORV_TRANSFORM_JOB_KINDS(CORV_TRANSFORM_JOB_ENUM)
#undef CORV_TRANSFORM_JOB_ENUM
    TJK_COUNT
};

struct STransformJobKind
{
    const char* name;
    uint32_t colour;
    uint32_t batchSize;
    uint8_t priority;
    uint8_t group;
};

inline constexpr STransformJobKind kTransformJobKinds[] = {
#define CORV_TRANSFORM_JOB_ROW(id, name, colour, batch, priority, group) {name, colour, batch, priority, group},
    CORV_TRANSFORM_JOB_KINDS(CORV_TRANSFORM_JOB_ROW)
#undef CORV_TRANSFORM_JOB_ROW
};
static_assert(sizeof(kTransformJobKinds) / sizeof(kTransformJobKinds[0]) == TJK_COUNT, "one row per job kind");

// Jobs a batch of count entries takes: one per batchSize entries, and one
// (with an empty range) for an empty list.
constexpr uint32_t TransformJobCount(uint32_t count, uint32_t batchSize)
{
    return count > batchSize ? (count + batchSize - 1) / batchSize : 1;
}

// Recomputes the subtrees of update roots [first, end).
class CTransformUpdateJob final : public IJob
{
public:
    CTransformUpdateJob(CTransformManager& manager, uint32_t first, uint32_t end)
        : m_manager(manager), m_first(first), m_end(end)
    {
    }
    bool Run() override;
    const char* GetName() const override { return kTransformJobKinds[TJK_UPDATE].name; }
    uint32_t GetColor() const override { return kTransformJobKinds[TJK_UPDATE].colour; }

private:
    CTransformManager& m_manager;
    uint32_t m_first;
    uint32_t m_end;
};

// Calls the owners of changed-list entries [first, end); paused skips owners
// outside the render-layer-2 list.
class CTransformTickJobBase : public IJob
{
public:
    CTransformTickJobBase(CTransformManager& manager, uint32_t first, uint32_t end, bool paused)
        : m_manager(manager), m_first(first), m_end(end), m_paused(paused)
    {
    }

protected:
    void RunRange(bool prepare);

private:
    CTransformManager& m_manager;
    uint32_t m_first;
    uint32_t m_end;
    bool m_paused;
};

class CTransformTickPrepareJob final : public CTransformTickJobBase
{
public:
    using CTransformTickJobBase::CTransformTickJobBase;
    bool Run() override
    {
        RunRange(true);
        return true;
    }
    const char* GetName() const override { return kTransformJobKinds[TJK_TICK_PREPARE].name; }
    uint32_t GetColor() const override { return kTransformJobKinds[TJK_TICK_PREPARE].colour; }
};

class CTransformTickJob final : public CTransformTickJobBase
{
public:
    using CTransformTickJobBase::CTransformTickJobBase;
    bool Run() override
    {
        RunRange(false);
        return true;
    }
    const char* GetName() const override { return kTransformJobKinds[TJK_TICK].name; }
    uint32_t GetColor() const override { return kTransformJobKinds[TJK_TICK].colour; }
};
