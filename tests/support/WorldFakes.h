#pragma once
// Doubles for world and physics tests: recording application services
// (menus, sound, renderer), fakes of the interfaces the world declares
// (frame record, visibility scene, sector graph, drawing, agents, animated
// skeletons), an entity kind with settable answers, and CWorldFixture, which
// builds a world over all of them on a manual clock.

#include "app/IPerformanceCounter.h"
#include "app/JobManager.h"
#include "app/System.h"
#include "app/SystemServices.h"
#include "support/ManualCounter.h"
#include "console/IConsoleMenus.h"
#include "world/AnimatedSkeleton.h"
#include "world/EntityRenderable.h"
#include "world/World.h"
#include "world/WorldAgent.h"
#include "world/WorldPhysics.h"
#include "world/WorldServices.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// ---- Application services

class CRecordingMenus : public IConsoleMenus
{
public:
    int32_t drawLevel = 0;
    bool inMainMenu = false;
    int32_t cutsceneState = 0;
    int32_t loadingState = 0;
    int32_t GetMenuDrawLevel() override { return drawLevel; }
    bool IsInMainMenu() override { return inMainMenu; }
    int32_t GetCutsceneState() override { return cutsceneState; }
    int32_t GetLoadingState() override { return loadingState; }
    void SetLoadingState(int32_t state) override { loadingState = state; }
};

class CRecordingSound : public ISoundService
{
public:
    int forcedTicks = 0;
    int locks = 0;
    int unlocks = 0;
    void ForcedTick() override { ++forcedTicks; }
    void Lock() override { ++locks; }
    void Unlock() override { ++unlocks; }
};

class CRecordingRenderer : public IRendererService
{
public:
    int width = 1280;
    int height = 720;
    int GetRenderWidth() override { return width; }
    int GetRenderHeight() override { return height; }
};

// ---- Interfaces the world declares

class CFakeFrameRecord : public IRenderFrameRecord
{
public:
    SCameraFrameData camera;
    int cameraWrites = 0;
    int clearSurroundRequests = 0;
    void SetCameraData(const SCameraFrameData& data) override
    {
        camera = data;
        ++cameraWrites;
    }
    void SetClearSurroundMonitors() override { ++clearSurroundRequests; }
};

class CFakeVisibilityScene : public IVisibilityScene
{
public:
    std::atomic<int> flushes{0};
    // Scene handles not seen in the last frame.
    std::set<uint16_t> hidden;
    void FlushPendingUpdates() override { ++flushes; }
    bool WasVisible(uint16_t handle) override { return hidden.count(handle) == 0; }
};

class CRecordingSectors : public ISectorGraph
{
public:
    std::vector<Vec3> cameraPositions;
    void UpdateCameraSector(const Vec3& position) override { cameraPositions.push_back(position); }
};

class CRecordingDrawing : public IWorldDrawing
{
public:
    struct SRect
    {
        uint32_t colour;
        Vec2 corner;
        Vec2 opposite;
        uint32_t renderList;
    };
    std::vector<SRect> rects;
    void FillRect2D(uint32_t colour, const Vec2& corner, const Vec2& opposite, uint32_t list) override
    {
        rects.push_back({colour, corner, opposite, list});
    }
};

class CCountingPhysics : public IWorldPhysics
{
public:
    int inits = 0;
    int shutdowns = 0;
    void Init() override { ++inits; }
    void Shutdown() override { ++shutdowns; }
};

class CFakeAgent : public IWorldAgent
{
public:
    CFakeAgent(int32_t id, bool moving = false, Vec3 position = Vec3()) : id(id), moving(moving), position(position) {}
    int32_t id;
    bool moving;
    Vec3 position;
    int32_t GetId() const override { return id; }
    bool IsMoving() const override { return moving; }
    Vec3 GetPosition() const override { return position; }
};

// Moving agents kept sorted by x (Sort after moving them).
class CFakeAgentsManager : public IAgentsManager
{
public:
    std::vector<IWorldAgent*> moving;
    void Sort()
    {
        std::stable_sort(moving.begin(), moving.end(),
                         [](IWorldAgent* a, IWorldAgent* b) { return a->GetPosition().x < b->GetPosition().x; });
    }
    uint32_t GetSortedMovingAgentCount() const override { return uint32_t(moving.size()); }
    IWorldAgent* GetSortedMovingAgent(uint32_t index) const override { return moving[index]; }
    uint32_t FindFirstMovingAgentAtX(float x) const override
    {
        auto at = std::lower_bound(moving.begin(), moving.end(), x,
                                   [](IWorldAgent* agent, float value) { return agent->GetPosition().x < value; });
        return uint32_t(at - moving.begin());
    }
};

class CFakeSkeleton : public IAnimatedSkeleton
{
public:
    std::function<void()> onUpdate;
    int updates = 0;
    void UpdateAttachmentTransforms() override
    {
        ++updates;
        if (onUpdate)
            onUpdate();
    }
};

// ---- An entity kind with settable answers

// Flag answers are 0 while the entity is not attached (the rule every kind
// keeps). The transform operations count their calls (they run on job
// threads); onPrepare, when set, runs inside TransformPrepare. The
// destructor appends the entity's original id to deaths when given.
class CTestEntity : public CEntityRenderable
{
public:
    CTestEntity(CWorld& world, uint32_t typeFlags = TYPE_DUMMY, bool renderable = false)
        : CEntityRenderable(world, typeFlags), originalId(GetId()), renderable(renderable)
    {
    }
    ~CTestEntity() override
    {
        if (onDestroy)
            onDestroy(*this);
        if (deaths != nullptr)
            deaths->push_back(originalId);
    }

    const uint32_t originalId;
    bool renderable;
    uint32_t preTickFlags = 0;
    uint32_t postTickFlags = 0;
    bool postPhysics = false;
    std::vector<uint32_t>* deaths = nullptr;
    std::function<void(CTestEntity&)> onDestroy;
    std::function<void(uint32_t node)> onPrepare;
    std::atomic<int> changed{0};
    std::atomic<int> prepared{0};
    std::atomic<int> ticked{0};

    bool IsRenderable() override { return renderable; }
    uint32_t GetPreTickFlags() override { return IsAttached() ? preTickFlags : 0; }
    uint32_t GetPostTickFlags() override { return IsAttached() ? postTickFlags : 0; }
    bool WantsPostPhysicsTick() override { return IsAttached() && postPhysics; }
    void OnTransformChanged() override { ++changed; }
    void TransformPrepare(uint32_t, uint32_t node) override
    {
        ++prepared;
        if (onPrepare)
            onPrepare(node);
    }
    void TransformTick(uint32_t, uint32_t) override { ++ticked; }
};

// ---- The fixture

// Every double above, a CSystem on the manual counter, a job manager
// without workers (waiting threads run the jobs) and the services record
// over the fakes. MakeWorld builds a world; the fixture outlives it.
struct CWorldFixture
{
    ManualCounter counter;
    CSystem system{&counter};
    CJobManager jobs;
    CRecordingMenus menus;
    CRecordingSound sound;
    CRecordingRenderer renderer;
    CCountingPhysics physics;
    CFakeFrameRecord frame;
    CRecordingSectors sectors;
    CRecordingDrawing drawing;
    CFakeAgentsManager agents;
    // The last scene MakeWorld's world created (owned by that world).
    CFakeVisibilityScene* scene = nullptr;

    SWorldServices Services()
    {
        SWorldServices services;
        services.menus = &menus;
        services.sound = &sound;
        services.renderer = &renderer;
        services.physics = &physics;
        services.frame = &frame;
        services.sectors = &sectors;
        services.drawing = &drawing;
        services.agents = &agents;
        services.createVisibilityScene = [this] {
            auto made = std::make_unique<CFakeVisibilityScene>();
            scene = made.get();
            return std::unique_ptr<IVisibilityScene>(std::move(made));
        };
        return services;
    }
    std::unique_ptr<CWorld> MakeWorld() { return std::make_unique<CWorld>(jobs, system, Services()); }
    // One frame of the clock: seconds of real time, paused or not.
    void AdvanceClock(double seconds, bool paused)
    {
        counter.Advance(seconds);
        system.GetClock().Update(paused, CFrameClock::NO_FACTOR);
    }
};
