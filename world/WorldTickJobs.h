#pragma once
// The world tick's jobs: CPreTickJob runs PreTickJob over a range of the
// pre-tick job list (group 11), PostTransformTickJob runs PostTickJob over a
// range of the post-tick job list (group 12), CJobSoundEngineUpdate runs the
// frame's sound update (group 13). The records are built in place in arrays
// the world keeps (TJobArray), so a frame allocates nothing once they grew.
// Each job reads its list's elements when it runs: the list may have been
// reallocated since the records were made.

#include "app/IJob.h"
#include "core/DynArray.h"
#include "world/Entity.h"

#include <cstdint>

class CWorld;

// The three job kinds: name, debug colour (ARGB), queue priority and group.
#define CORV_WORLD_TICK_JOB_KINDS(X)                                                  \
    X(WTJ_PRE_TICK, "CPreTickJob", 0xFFFFE4C4u, 4, EJG_PRE_TICK)                      \
    X(WTJ_POST_TRANSFORM, "PostTransformTickJob", 0xFF008000u, 4, EJG_POST_TRANSFORM_TICK) \
    X(WTJ_SOUND, "SoundEngineUpdate", 0xFF808000u, 4, EJG_SOUND_UPDATE)

enum EWorldTickJobKind : uint32_t
{
#define CORV_WORLD_TICK_JOB_ENUM(id, name, colour, priority, group) id,
    CORV_WORLD_TICK_JOB_KINDS(CORV_WORLD_TICK_JOB_ENUM)
#undef CORV_WORLD_TICK_JOB_ENUM
    WTJ_COUNT
};

struct SWorldTickJobKind
{
    const char* name;
    uint32_t colour;
    uint8_t priority;
    uint8_t group;
};

inline constexpr SWorldTickJobKind kWorldTickJobKinds[] = {
#define CORV_WORLD_TICK_JOB_ROW(id, name, colour, priority, group) {name, colour, priority, group},
    CORV_WORLD_TICK_JOB_KINDS(CORV_WORLD_TICK_JOB_ROW)
#undef CORV_WORLD_TICK_JOB_ROW
};
static_assert(sizeof(kWorldTickJobKinds) / sizeof(kWorldTickJobKinds[0]) == WTJ_COUNT, "one row per job kind");

// Pre-tick jobs for n entities: 5 a job, and one (empty) job for none.
constexpr uint32_t PreTickJobCount(uint32_t n) { return n <= 5 ? 1 : (n + 4) / 5; }
// Post-transform jobs for n entities: about a tenth of the list each; job k
// of c covers [n k / c, n (k + 1) / c).
constexpr uint32_t PostTransformJobCount(uint32_t n) { return n / 10 + 1; }
constexpr uint32_t PostTransformJobStart(uint32_t n, uint32_t k, uint32_t c) { return uint32_t(uint64_t(n) * k / c); }
// Pre-tick job k covers [5 k, min(5 k + 5, n)).
constexpr uint32_t PreTickJobStart(uint32_t n, uint32_t k) { return 5 * k < n ? 5 * k : n; }

// One entity operation over the entities [first, end) of a list: the
// pre-tick jobs run PreTickJob, the post-transform jobs PostTickJob.
template <EWorldTickJobKind Kind, void (CEntity::*Operation)()>
class TEntityRangeJob final : public IJob
{
public:
    TEntityRangeJob(const TDynArray<CEntity*>& list, uint32_t first, uint32_t end)
        : m_list(list), m_first(first), m_end(end)
    {
    }
    bool Run() override
    {
        for (uint32_t i = m_first; i < m_end; ++i)
            (m_list[i]->*Operation)();
        return true;
    }
    const char* GetName() const override { return kWorldTickJobKinds[Kind].name; }
    uint32_t GetColor() const override { return kWorldTickJobKinds[Kind].colour; }
    uint32_t GetFirst() const { return m_first; }
    uint32_t GetEnd() const { return m_end; }

private:
    const TDynArray<CEntity*>& m_list;
    uint32_t m_first;
    uint32_t m_end;
};

using CPreTickJob = TEntityRangeJob<WTJ_PRE_TICK, &CEntity::PreTickJob>;
using PostTransformTickJob = TEntityRangeJob<WTJ_POST_TRANSFORM, &CEntity::PostTickJob>;

// The sound engine's frame update with the real delta and the active
// camera's world rotation and position.
class CJobSoundEngineUpdate final : public IJob
{
public:
    explicit CJobSoundEngineUpdate(CWorld& world) : m_world(world) {}
    bool Run() override;
    const char* GetName() const override { return kWorldTickJobKinds[WTJ_SOUND].name; }
    uint32_t GetColor() const override { return kWorldTickJobKinds[WTJ_SOUND].colour; }

private:
    CWorld& m_world;
};
