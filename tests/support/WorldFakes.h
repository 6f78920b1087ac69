/*
 * Stands in for the services a CWorld needs, so a test can set what the world is told and see what
 * it does. The doubles mostly work one way: the test writes public fields, the world reads them
 * through an interface, and what the world passes in lands in counters, vectors or the shared log.
 * CWorldFixture holds the doubles by value, gathers their addresses in Services and hands that
 * record to the world in MakeWorld. The visibility scene is the exception, made by a callback and
 * owned by the world. The world keeps plain pointers into the fixture, so it has to be destroyed
 * first.
 */
#pragma once
// Doubles for world and physics tests: recording application services
// (menus, sound, renderer), fakes of the interfaces the world declares
// (frame record, scene renderer, visibility scene, sector graph, foliage,
// drawing, agents, entity kinds, shell, animated skeletons), entity kinds
// with settable answers (CTestEntity, CTestLight, CTestEnvMap, CTestMirror),
// and CWorldFixture, which builds a world over all of them on a manual clock.
//
// CPhaseLog: every fake notes its calls there ("physics.Step",
// "entity A.PreTick", ...) once the fixture's LogAll gave them the log, so a
// test reads one ordered record of a frame. Job threads may note too.

#include "app/IPerformanceCounter.h"
#include "app/JobManager.h"
#include "app/System.h"
#include "app/SystemServices.h"
#include "console/IConsoleMenus.h"
#include "core/CrtRandom.h"
#include "support/ManualCounter.h"
#include "core/IdSortedArray.h"
#include "world/FrameRenderData.h"
#include "world/AnimatedSkeleton.h"
#include "world/AnimationEvents.h"
#include "world/AreaMeshStandIn.h"
#include "world/EntityKindsStandIn.h"
#include "world/EntityRenderable.h"
#include "world/MapObjectGrid.h"
#include "world/SceneObjects.h"
#include "world/TriggerZone.h"
#include "world/World.h"
#include "world/WorldAgent.h"
#include "world/WorldAnimation.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldPhysics.h"
#include "world/WorldServices.h"

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <thread>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Keeps one list of strings behind a mutex, in the order in which the noting threads take the
// lock. Entries from one thread therefore keep their order, while entries from two threads that
// run at once may interleave differently from run to run.
class CPhaseLog
{
public:
    void Note(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_entries.push_back(entry);
    }
    std::vector<std::string> Entries() const
    {
        // The copy is made under the lock, so the caller can walk the result while other threads
        // go on noting.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_entries;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_entries.clear();
    }
    // The entries that start with prefix, in order.
    std::vector<std::string> With(const std::string& prefix) const
    {
        // No lock is taken here, because Entries takes it and std::mutex can't be locked twice by
        // one thread.
        std::vector<std::string> found;
        // An entry shorter than the prefix doesn't match, and an empty prefix matches every entry.
        // "physics.S" finds both "physics.Step" and "physics.SyncEntities".
        for (const std::string& entry : Entries())
            if (entry.compare(0, prefix.size(), prefix) == 0)
                found.push_back(entry);
        return found;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_entries;
};

// Base of the logging fakes.
struct CLogged
{
    // Not owned, and a plain pointer, so it should be set before job threads start to use the
    // fake.
    CPhaseLog* log = nullptr;
    void Note(const std::string& entry) const
    {
        // Without a log a note is dropped, so fakes work the same in tests that don't look at the
        // order of calls.
        if (log != nullptr)
            log->Note(entry);
    }
};

// ---- Application services

class CRecordingMenus : public IConsoleMenus, public CLogged
{
public:
    // These fields are the answers of the getters below and may be changed between frames.
    int32_t drawLevel = 0;
    bool inMainMenu = false;
    int32_t cutsceneState = 0;
    int32_t loadingState = 0;
    std::vector<std::pair<bool, int32_t>> mapStateChanges;
    int32_t GetMenuDrawLevel() override { return drawLevel; }
    bool IsInMainMenu() override { return inMainMenu; }
    int32_t GetCutsceneState() override { return cutsceneState; }
    int32_t GetLoadingState() override { return loadingState; }
    // Writes the field that GetLoadingState reads, so a state set by the world is what it gets
    // back on its next query.
    void SetLoadingState(int32_t state) override { loadingState = state; }
    void DeliverAgentEvents() override { Note("menus.DeliverAgentEvents"); }
    void StartMapStateChange(bool flag, int32_t value) override
    {
        // The arguments go to mapStateChanges and only the bare call goes to the log, so a check
        // of the values has to read the vector.
        mapStateChanges.emplace_back(flag, value);
        Note("menus.StartMapStateChange");
    }
};

// Counts calls and keeps the last arguments of Update. The two update counters are atomic because
// Update may run on a job thread; lastDelta and lastListener are plain, so a test should read them
// after the frame's jobs are done.
class CRecordingSound : public ISoundService, public CLogged
{
public:
    int forcedTicks = 0;
    int locks = 0;
    int unlocks = 0;
    std::atomic<int> updates{0};
    // Updates made on another thread than the one that made the fake.
    std::atomic<int> updatesOnWorkers{0};
    // Taken when the fake is constructed, so the fake has to be made on the thread that the test
    // regards as the main one.
    std::thread::id madeOn = std::this_thread::get_id();
    // A negative start value shows that Update hasn't run yet, since a delta of zero would be a
    // possible real one.
    float lastDelta = -1.0f;
    Vec3 lastListener;
    void ForcedTick() override { ++forcedTicks; }
    void Lock() override { ++locks; }
    void Unlock() override { ++unlocks; }
    void Update(float realDelta, const Quaternion&, const Vec3& position) override
    {
        ++updates;
        // When the main thread waits for a job and runs it itself, the ids are equal and only
        // updates grows. With a count of 3 updates and 1 on workers, two ran on the making thread.
        if (std::this_thread::get_id() != madeOn)
            ++updatesOnWorkers;
        lastDelta = realDelta;
        lastListener = position;
        Note("sound.Update");
    }
};

// Reports one size for both rendering and output, so no scaling between them comes into play. The
// default is 1280 by 720.
class CRecordingRenderer : public IRendererService
{
public:
    int width = 1280;
    int height = 720;
    int GetRenderWidth() override { return width; }
    int GetRenderHeight() override { return height; }
    int GetOutputWidth() override { return width; }
    int GetOutputHeight() override { return height; }
};

// ---- Interfaces the world declares

class CFakeFrameRecord : public IRenderFrameRecord, public CLogged
{
public:
    // Both records hold the last data written; the write counters below tell whether a frame wrote
    // them once, twice or not at all.
    SCameraFrameData camera;
    SWorldFrameData world;
    int cameraWrites = 0;
    int worldWrites = 0;
    int clearSurroundRequests = 0;
    bool lightQueryFlag = false;
    void SetCameraData(const SCameraFrameData& data) override
    {
        camera = data;
        ++cameraWrites;
        Note("frame.SetCameraData");
    }
    void SetClearSurroundMonitors() override { ++clearSurroundRequests; }
    void SetWorldData(const SWorldFrameData& data) override
    {
        world = data;
        ++worldWrites;
        Note("frame.SetWorldData");
    }
    bool GetLightQueryFlag() override { return lightQueryFlag; }
    // With offerRenderData, the record's render data over a list the world
    // only hands on: the test entities note the calls and never touch it.
    bool offerRenderData = false;
    // Null by default, which leaves the world without a frame render data record unless the test
    // asks for one.
    SFrameRenderData* GetRenderData() override { return offerRenderData ? &renderData : nullptr; }
    // Storage that only lends its address: no CRenderList is constructed in it. Code under test
    // may pass the reference on, but must not read or write through it. The alignment makes the
    // address a valid one for the cast.
    alignas(std::max_align_t) unsigned char listStandIn[1] = {};
    SFrameRenderData renderData{*reinterpret_cast<CRenderList*>(listStandIn)};
};

// Answers with fixed values and records nothing. The environment texture is not owned and starts
// as null.
class CFakeSceneRenderer : public IWorldRenderer
{
public:
    Vec3 sun{0.3f, 0.2f, -1.0f};
    float shadowRange = 100.0f;
    uint32_t shadowMapSize = 2048;
    CTextureRes* defaultEnvTexture = nullptr;
    Vec3 GetSunDirection() override { return sun; }
    float GetSunShadowRange() override { return shadowRange; }
    uint32_t GetShadowMapSize() override { return shadowMapSize; }
    CTextureRes* GetDefaultEnvTexture() override { return defaultEnvTexture; }
};

// Replaces culling by handle lists that the test fills. Boxes are ignored, so a gather returns its
// whole list wherever the box lies, and the phase calls only leave a note.
class CFakeVisibilityScene : public IVisibilityScene, public CLogged
{
public:
    // Atomic, so that flushes requested from job threads are counted too.
    std::atomic<int> flushes{0};
    // Scene handles not seen in the last frame.
    std::set<uint16_t> hidden;
    // What the light and environment-map queries gather (every box), by
    // handle, and the fixed lists.
    std::map<uint16_t, IWorldLight*> lights;
    // The maps resolve handles and the vectors below decide which handles are gathered and in what
    // order. The two are independent: a handle has to be put in both to be gathered and then
    // found.
    std::map<uint16_t, IWorldEnvMap*> envMaps;
    // A separate order is kept because a std::map would always yield ascending handles; with {7,
    // 2} here the gather gives 7 first.
    std::vector<uint16_t> lightOrder;
    std::vector<uint16_t> envMapOrder;
    std::vector<uint16_t> fixedLights;
    std::vector<uint16_t> fixedEnvMaps;
    void FlushPendingUpdates() override { ++flushes; }
    // A handle counts as visible unless the test lists it in hidden, unknown handles included.
    bool WasVisible(uint16_t handle) override { return hidden.count(handle) == 0; }
    void StartOccluderJobs() override { Note("scene.StartOccluderJobs"); }
    void ResetFrameTrees() override { Note("scene.ResetFrameTrees"); }
    void StartVisibilityJobs() override { Note("scene.StartVisibilityJobs"); }
    void FinishVisibility() override { Note("scene.FinishVisibility"); }
    void SubmitVisibleSets(bool worldHidden) override
    {
        // Both texts start alike, so a prefix search for "scene.SubmitVisibleSets" finds either;
        // compare the whole entry to tell the hidden case apart.
        Note(worldHidden ? "scene.SubmitVisibleSets hidden" : "scene.SubmitVisibleSets");
    }
    void ReleaseFrameJobs() override { Note("scene.ReleaseFrameJobs"); }
    void SendVisibilityEvents() override { Note("scene.SendVisibilityEvents"); }
    void ClearAreaData() override { Note("scene.ClearAreaData"); }
    void GatherLights(const AABB&, TDynArray<uint16_t>& out) override
    {
        // Handles are appended and out is not emptied, so whatever the caller had in it stays in
        // front.
        for (uint16_t h : lightOrder)
            out.PushBack(h);
    }
    void GatherEnvMaps(const AABB&, TDynArray<uint16_t>& out) override
    {
        for (uint16_t h : envMapOrder)
            out.PushBack(h);
    }
    void GetFixedLights(TDynArray<uint16_t>& out) override
    {
        for (uint16_t h : fixedLights)
            out.PushBack(h);
    }
    void GetFixedEnvMaps(TDynArray<uint16_t>& out) override
    {
        for (uint16_t h : fixedEnvMaps)
            out.PushBack(h);
    }
    // The count comes first because operator[] would add a null entry for an unknown handle. An
    // unknown handle gives null and leaves the map as it was.
    IWorldLight* GetLight(uint16_t h) override { return lights.count(h) ? lights[h] : nullptr; }
    IWorldEnvMap* GetEnvMap(uint16_t h) override { return envMaps.count(h) ? envMaps[h] : nullptr; }
};

// Records what the sector graph is asked. Camera updates also go to the phase log, while loads and
// clears are kept only in the fields here.
class CRecordingSectors : public ISectorGraph, public CLogged
{
public:
    std::vector<Vec3> cameraPositions;
    std::vector<std::string> loads;
    int clears = 0;
    void UpdateCameraSector(const Vec3& position) override
    {
        cameraPositions.push_back(position);
        Note("sectors.UpdateCameraSector");
    }
    void Load(const String& name) override { loads.push_back(name.GetText()); }
    void Clear() override { ++clears; }
};

// Has no log, so its calls can be counted and compared but not placed in the order of a frame.
class CRecordingFoliage : public IFoliageGraph
{
public:
    std::vector<std::string> loads;
    int clears = 0;
    std::vector<Vec3> playerPositions;
    void Load(const String& name) override { loads.push_back(name.GetText()); }
    void Clear() override { ++clears; }
    void SetPlayerPosition(const Vec3& position) override { playerPositions.push_back(position); }
};

// Stores each primitive as plain data instead of drawing it. Shapes go to a vector per kind, which
// keeps the order within a kind but not between kinds; the rain map and water calls go to the
// phase log.
class CRecordingDrawing : public IWorldDrawing, public CLogged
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
        // The initialiser follows the member order of SRect, so the two have to be changed
        // together. The other records below are filled the same way.
        rects.push_back({colour, corner, opposite, list});
    }
    struct SLine
    {
        uint32_t colour;
        Vec3 from;
        Vec3 to;
        uint32_t renderList;
    };
    std::vector<SLine> lines;
    void DrawLine3D(uint32_t colour, const Vec3& from, const Vec3& to, uint32_t list) override
    {
        lines.push_back({colour, from, to, list});
    }
    // Immediate batches, each with the vertices written into it.
    struct SBatch
    {
        uint32_t renderList;
        uint32_t topology;
        std::vector<SWorldLineVertex> vertices;
        bool ended = false;
    };
    std::vector<SBatch> batches;
    // Gives the caller a buffer of count vertices to fill, which stays part of the recorded batch.
    // The test reads the vertices afterwards from batches.
    SWorldLineVertex* BeginPrimitives(uint32_t count, uint32_t list, uint32_t topology) override
    {
        // The batch starts with ended false and count default vertices; ones the caller doesn't
        // fill keep that default.
        batches.push_back({list, topology, std::vector<SWorldLineVertex>(count), false});
        // The pointer leads into the batch's own vector. When batches grows, that vector is moved
        // with its buffer, so the pointer stays good after later batches are begun.
        return batches.back().vertices.data();
    }
    // Marks the newest batch, so a BeginPrimitives call must have come before. A batch still
    // showing ended false was left open.
    void EndPrimitives() override { batches.back().ended = true; }
    struct SCapsule
    {
        uint32_t colour;
        Vec3 a;
        Vec3 b;
        float radius;
    };
    std::vector<SCapsule> capsules;
    void DrawCapsule(uint32_t colour, const Vec3& a, const Vec3& b, float radius) override
    {
        capsules.push_back({colour, a, b, radius});
    }
    struct SText
    {
        Vec3 point;
        uint32_t colour;
        std::string text;
    };
    std::vector<SText> texts;
    void DrawText3D(const Vec3& point, uint32_t colour, const char* text, const Vec2&) override
    {
        // The text is copied into a std::string, so the caller may reuse its buffer after the
        // call. The last argument is not recorded.
        texts.push_back({point, colour, text});
    }
    void ResetRainMap() override { Note("drawing.ResetRainMap"); }
    void UpdateRainMap() override { Note("drawing.UpdateRainMap"); }
    void AddRainMapFrameData() override { Note("drawing.AddRainMapFrameData"); }
    void TickWater(float) override { Note("drawing.TickWater"); }
    void AddWaterFrameData() override { Note("drawing.AddWaterFrameData"); }
};

// Contributes one entry to the phase log, enough to check when in the frame its events are
// delivered.
class CFakeAnimatix : public IWorldAnimatix, public CLogged
{
public:
    void DeliverEvents() override { Note("animatix.DeliverEvents"); }
};

// Records the names in map state requests and the last level and map state written as crash
// information. The flag and number of a request are dropped.
class CRecordingShell : public IWorldShell
{
public:
    std::vector<std::string> mapStateRequests;
    std::string level;
    std::string mapState;
    int crashInfoWrites = 0;
    void RecordMapStateRequest(const String& name, bool, int32_t) override { mapStateRequests.push_back(name.GetText()); }
    void SetCrashLevelInfo(const String& levelName, const String& mapStateName) override
    {
        level = levelName.GetText();
        mapState = mapStateName.GetText();
        ++crashInfoWrites;
    }
};

// A body that doesn't simulate: it keeps the last value given to each setter, and its mass is
// whatever the test sets.
class CFakeBody : public IPhysicsBody
{
public:
    float mass = 0.0f;
    int moves = 0;
    Vec3 lastPosition;
    // Starts at a value other than zero, so that a test can see the world set it to zero.
    Vec3 velocity{9, 9, 9};
    Vec3 angularVelocity{9, 9, 9};
    // Negative until SetAngularDamping is called, which tells "never set" from a damping of zero.
    float damping = -1.0f;
    void MoveTo(const Vec3& position, const Quaternion&) override
    {
        // Only the position is kept; the rotation passed along is ignored.
        ++moves;
        lastPosition = position;
    }
    void SetVelocity(const Vec3& v) override { velocity = v; }
    void SetAngularVelocity(const Vec3& v) override { angularVelocity = v; }
    void SetAngularDamping(float d) override { damping = d; }
    float GetMass() override { return mass; }
};

// Logs the physics phases without moving anything. Time is scripted: the test sets simulatedTime,
// and nothing in here advances or resets it.
class CCountingPhysics : public IWorldPhysics, public CLogged
{
public:
    int inits = 0;
    int shutdowns = 0;
    float simulatedTime = 0.0f;
    // Paths whose area body can be built.
    std::set<std::string> bodies;
    // Owns the bodies handed out by CreateAreaBody. Through unique_ptr their addresses stay the
    // same while the vector grows, and they live until this fake is destroyed or the test empties
    // the vector.
    std::vector<std::unique_ptr<CFakeBody>> made;
    void Init() override { ++inits; }
    void Shutdown() override { ++shutdowns; }
    uint32_t AccumulateTime(float) override
    {
        Note("physics.AccumulateTime");
        // The delta passed in is ignored. With simulatedTime at 0.02 the answer is 1, and with the
        // default of 0 it is 0, so a test switches between the two by setting that one field.
        return simulatedTime > 0.0f ? 1 : 0;
    }
    void Step() override { Note("physics.Step"); }
    void SyncEntities() override { Note("physics.SyncEntities"); }
    void SyncEntity(CEntity&) override { Note("physics.SyncEntity"); }
    void FlushDeferred() override { Note("physics.FlushDeferred"); }
    void OnAreaUnload() override { Note("physics.OnAreaUnload"); }
    float GetSimulatedTime() const override { return simulatedTime; }
    IPhysicsBody* CreateAreaBody(const String& path, CEntity&) override
    {
        // Null for a path that isn't listed in bodies, which lets a test play the case of an area
        // without a body. The match is on the exact text.
        if (bodies.count(path.GetText()) == 0)
            return nullptr;
        made.push_back(std::make_unique<CFakeBody>());
        // The caller gets a borrowed pointer and must not delete it.
        return made.back().get();
    }
};

// Keeps plays and positions in step: entry i of both belongs to the same call. The entity and the
// number passed with a sound are dropped.
class CRecordingVoice : public IAgentVoicePlayer, public CLogged
{
public:
    std::vector<std::string> plays;
    std::vector<int32_t> stops;
    std::vector<Vec3> positions;
    void PlayFromAnimationEvent(const SAnimationEventSound& sound, CEntity*, uint32_t, const Vec3& position) override
    {
        plays.push_back(sound.sound.GetText());
        positions.push_back(position);
        Note(std::string("voice.Play ") + sound.sound.GetText());
    }
    // Stops are kept in their own vector and not logged, so their order relative to plays isn't
    // recorded.
    void Stop(int32_t layer) override { stops.push_back(layer); }
};

// An agent made of plain fields: setters called by the world change the same fields that its
// getters read, so the test sees the world's changes directly. The pointers to entity, voice
// player and visibility are borrowed and may be null.
class CFakeAgent : public IWorldAgent, public CLogged
{
public:
    CFakeAgent(int32_t id, bool moving = false, Vec3 position = Vec3()) : id(id), moving(moving), position(position) {}
    int32_t id;
    bool moving;
    Vec3 position;
    Quaternion rotation;
    CEntity* controlled = nullptr;
    CRecordingVoice* voice = nullptr;
    std::vector<std::pair<bool, uint32_t>> suspensions;
    int32_t GetId() const override { return id; }
    bool IsMoving() const override { return moving; }
    Vec3 GetPosition() const override { return position; }
    void PrePhysicsUpdate() override { Note("agent.PrePhysicsUpdate"); }
    void PostPhysicsUpdate() override { Note("agent.PostPhysicsUpdate"); }
    // Every call is recorded, repeated ones included, so a test can check that a suspension isn't
    // sent twice.
    void SetSuspended(bool suspend, uint32_t reasons) override
    {
        suspensions.emplace_back(suspend, reasons);
        Note(suspend ? "agent.Suspend" : "agent.Resume");
    }
    CEntity* GetControlledEntity() const override { return controlled; }
    void ControlEntity(CEntity* entity) override { controlled = entity; }
    IAgentVoicePlayer* GetVoicePlayer() override { return voice; }
    // Changes only the agent. A manager that lists it has to be sorted again before the next
    // search by x.
    void SetPosition(const Vec3& p) override { position = p; }
    void SetOrientation(const Quaternion& q) override { rotation = q; }

    // Zones and visibility.
    uint32_t collisionFlags = 0;
    float verticalOffset = 0.0f;
    float height = 0.0f;
    float radius = 0.0f;
    TDynArray<uint32_t> zoneIds;
    CAgentVisibility* visibility = nullptr;
    // The ids the sight test passes.
    std::set<int32_t> sees;
    uint32_t GetCollisionFlags() const override { return collisionFlags; }
    float GetVerticalOffset() const override { return verticalOffset; }
    float GetHeight() const override { return height; }
    float GetRadius() const override { return radius; }
    // Hands out the agent's own list, so the world edits it in place and the test reads the result
    // from zoneIds.
    TDynArray<uint32_t>* GetZoneIds() override { return &zoneIds; }
    CAgentVisibility* GetVisibility() override { return visibility; }
    // One way only: agent 1 sees agent 2 when 2 is in its set, which says nothing about 2 seeing
    // 1.
    bool TestVisibility(IWorldAgent& other) override { return sees.count(other.GetId()) != 0; }
};

// Moving agents kept sorted by x (Sort after moving them).
class CFakeAgentsManager : public IAgentsManager, public CLogged
{
public:
    // Borrowed pointers. A test may add its own agents here directly; such agents aren't found by
    // FindAgent unless they are put in byId as well.
    std::vector<IWorldAgent*> moving;
    void Sort()
    {
        // Stable, so agents at the same x keep the order they had, which keeps results repeatable.
        std::stable_sort(moving.begin(), moving.end(),
                         [](IWorldAgent* a, IWorldAgent* b) { return a->GetPosition().x < b->GetPosition().x; });
    }
    uint32_t GetSortedMovingAgentCount() const override { return uint32_t(moving.size()); }
    // Not range checked: index has to be below the count, and a search result can be equal to it.
    IWorldAgent* GetSortedMovingAgent(uint32_t index) const override { return moving[index]; }
    // Gives the index of the first agent whose x is not below the given one. With agents at 1, 3,
    // 3 and 7, a search for 3 gives 1, for 4 gives 3, and for 8 gives 4, which is the count and
    // names no agent.
    uint32_t FindFirstMovingAgentAtX(float x) const override
    {
        // A binary search, correct only while moving is sorted by x.
        auto at = std::lower_bound(moving.begin(), moving.end(), x,
                                   [](IWorldAgent* agent, float value) { return agent->GetPosition().x < value; });
        return uint32_t(at - moving.begin());
    }
    void PrePhysicsStep() override { Note("agents.PrePhysicsStep"); }
    void PostPhysicsStep() override { Note("agents.PostPhysicsStep"); }

    // The physics system controllers' registry and the map-object grid.
    TIdSortedArray<IPhysicsSystemController*> controllers;
    // Like the controllers registry, handed out by address, so the world's registrations can be
    // looked at here.
    CMapObjectGrid grid;
    TIdSortedArray<IPhysicsSystemController*>* GetPhysicsSystemControllers() override { return &controllers; }
    CMapObjectGrid* GetMapObjectGrid() override { return &grid; }

    // Agents the manager owns: listed as moving and by id, kept sorted.
    std::vector<std::unique_ptr<CFakeAgent>> owned;
    // Makes an agent that is moving, listed and findable in one call. The reference stays valid as
    // more are added, because each agent is allocated on its own. The agent has no log; a test
    // that wants its notes sets one.
    CFakeAgent& AddMovingAgent(int32_t id, Vec3 position, uint32_t collisionFlags)
    {
        owned.push_back(std::make_unique<CFakeAgent>(id, true, position));
        CFakeAgent& agent = *owned.back();
        agent.collisionFlags = collisionFlags;
        moving.push_back(&agent);
        // A second agent with the same id takes over this entry, while the first stays in moving,
        // so ids should be distinct.
        byId[uint32_t(id)] = &agent;
        // Puts the new agent in its place at once, so a search by x is right straight after.
        Sort();
        return agent;
    }

    // Every agent by id (FindAgent), moving or not.
    std::map<uint32_t, IWorldAgent*> byId;
    // Null for an unknown id. It uses find because operator[] isn't available in a const method
    // and would add an entry.
    IWorldAgent* FindAgent(uint32_t id) const override
    {
        auto found = byId.find(id);
        return found != byId.end() ? found->second : nullptr;
    }
    // The flyer graph's calls, as "register ZONE" and "unregister ZONE".
    std::vector<std::string> flyerCalls;
    void RegisterFlyerZone(CFlyerZone& zone) override
    {
        // The text holds the zone's id and then its group name, so zone 7 in group "north" reads
        // "register 7 north".
        flyerCalls.push_back("register " + std::to_string(zone.GetId()) + " " + zone.GetGroupName().GetText());
    }
    void UnregisterFlyerZone(CFlyerZone& zone) override
    {
        flyerCalls.push_back("unregister " + std::to_string(zone.GetId()) + " " + zone.GetGroupName().GetText());
    }
};

// Counts attachment updates and runs the test's callback inside each one.
class CFakeSkeleton : public IAnimatedSkeleton
{
public:
    std::function<void()> onUpdate;
    int updates = 0;
    void UpdateAttachmentTransforms() override
    {
        // Counted before the callback, so the callback already sees this update in the number.
        ++updates;
        if (onUpdate)
            onUpdate();
    }
};

// ---- Skeletal animation for animated physics systems

// A skeleton whose model pose the test scripts: bone names and poses set
// directly, onStep run after every Step with the time so far. It notes
// every call; destroyed counts destructions of skeletons made by the same
// animation fake.
class CScriptedSkeleton : public IWorldAnimatedSkeleton
{
public:
    std::vector<std::string> bones;
    // Model poses by bone index, parallel to bones. It may be shorter than bones; the bones
    // without an entry then have no pose to report.
    std::vector<std::pair<Vec3, Quaternion>> pose;
    std::map<std::string, std::pair<Vec3, Quaternion>> attachments;
    // Lets a test move the pose as time passes, for example by placing a bone at a position
    // computed from time.
    std::function<void(CScriptedSkeleton&)> onStep;
    std::vector<float> steps;
    float time = 0.0f;
    int addedToWorld = 0;
    int removedFromWorld = 0;
    uint32_t parentNode = 0xFFFFFFFFu;
    int procedures = 0;
    int constraints = 0;
    int attachmentUpdates = 0;
    int32_t agentId = -1;
    // Points to a counter kept by the maker, which must outlive the skeleton; null switches the
    // counting off.
    int* destroyed = nullptr;

    ~CScriptedSkeleton() override
    {
        if (destroyed != nullptr)
            ++*destroyed;
    }
    void AddToWorld(CWorld&, uint32_t node) override
    {
        ++addedToWorld;
        parentNode = node;
    }
    void RemoveFromWorld(CWorld&) override { ++removedFromWorld; }
    void Step(float delta) override
    {
        steps.push_back(delta);
        // Time is advanced before onStep runs, so the callback sees the time at the end of the
        // step. After two steps of 0.5 the second call sees 1.0.
        time += delta;
        if (onStep)
            onStep(*this);
    }
    void ApplyTransformProcedures() override { ++procedures; }
    void ApplyConstraints() override { ++constraints; }
    void UpdateAttachmentTransforms() override { ++attachmentUpdates; }
    uint32_t GetBoneCount() const override { return uint32_t(bones.size()); }
    // Not range checked: bone has to be below GetBoneCount.
    String GetBoneName(uint32_t bone) const override { return String(bones[bone].c_str()); }
    void GetBoneModelTransform(uint32_t bone, Vec3& position, Quaternion& rotation) const override
    {
        // For a bone without a pose the outputs are left as the caller had them, so a caller
        // should give them a start value.
        if (bone < pose.size())
        {
            position = pose[bone].first;
            rotation = pose[bone].second;
        }
    }
    void SetAgentId(int32_t id) override { agentId = id; }
    // Answers with the pose set by the test as it stands; nothing is combined with the bones or a
    // parent node. For an unknown name it returns false and leaves the output alone.
    bool GetAttachmentGlobalPosition(const String& name, Vec3& position) override
    {
        auto it = attachments.find(name.GetText());
        if (it == attachments.end())
            return false;
        position = it->second.first;
        return true;
    }
    bool GetAttachmentGlobalOrientation(const String& name, Quaternion& rotation) override
    {
        auto it = attachments.find(name.GetText());
        if (it == attachments.end())
            return false;
        rotation = it->second.second;
        return true;
    }
};

// An animated system's blend tree that notes what is asked of it.
class CFakeBlendTree : public IWorldAnimatedSystemBlendTree
{
public:
    IAnimatedSystemOwner* owner = nullptr;
    bool wantsUpdate = false;
    int updates = 0;
    std::vector<std::string> played;
    // Answers several questions at once: a name in here can be played, counts as playing and has a
    // length and progress.
    std::set<std::string> known;
    bool customRunning = false;
    void SetOwner(IAnimatedSystemOwner* o) override { owner = o; }
    bool WantsUpdate() const override { return wantsUpdate; }
    void Update() override { ++updates; }
    // The request is recorded even when the name is unknown and the answer is false.
    bool PlayAnimation(const String& name) override
    {
        played.push_back(name.GetText());
        return known.count(name.GetText()) != 0;
    }
    bool IsAnimationPlaying(const String& name) override { return known.count(name.GetText()) != 0; }
    bool SetAnimationSpeed(const String& name, float) override { return known.count(name.GetText()) != 0; }
    // Succeeds for any file and shares the played list with PlayAnimation. It changes neither
    // known nor customRunning, so a test that needs the animation to count as running sets those
    // itself.
    bool PlayCustomAnimation(const String& file, float, bool, bool) override
    {
        played.push_back(file.GetText());
        return true;
    }
    bool GetAnimationLength(const String& name, float& length) override
    {
        // Written before the name is checked, so an unknown name returns false with the output
        // changed; the return value is what counts.
        length = 2.0f;
        return known.count(name.GetText()) != 0;
    }
    bool GetAnimationProgress(const String& name, float& progress) override
    {
        progress = 0.5f;
        return known.count(name.GetText()) != 0;
    }
    bool HasRunningCustomAnimations() const override { return customRunning; }
};

// An agent's blend tree that notes every call as text ("RaiseSignal 1 walk",
// "SetMasterWeight 10 0.50", ...) and answers what the test sets: true for
// the names in known (and for every name while answerAll), the lengths and
// progress given here, the transposition in transposition.
class CFakeAgentBlendTree : public IWorldAgentBlendTree
{
public:
    std::vector<std::string> calls;
    // Looked up by exact text, for signals, poses, sets, animations and custom files alike.
    std::set<std::string> known;
    bool answerAll = false;
    bool needsUpdate = false;
    // The answer of SetCurrentAnimationSpeed, which takes no name and so can't be answered from
    // known.
    bool hasCurrentNode = true;
    int updates = 0;
    float length = 2.0f;
    float progress = 0.25f;
    Vec3 transposition{1.0f, 2.0f, 3.0f};
    Vec3 rootTranslation{0.0f, 0.0f, 0.0f};
    Quaternion rootRotation;
    std::string animationSet;
    // Borrowed counter, raised by the destructor; it has to outlive the tree.
    int* destroyed = nullptr;

    ~CFakeAgentBlendTree() override
    {
        if (destroyed != nullptr)
            ++*destroyed;
    }
    void Update() override { ++updates; }
    bool NeedsUpdate() const override { return needsUpdate; }
    // With kind 1 and name "walk" the entry is "RaiseSignal 1 walk", and the answer is true if
    // "walk" is in known or answerAll is set.
    bool RaiseSignal(int32_t kind, const String& name) override
    {
        return Note("RaiseSignal " + std::to_string(kind) + " " + name.GetText(), name);
    }
    void SetMasterWeight(int32_t index, float weight) override
    {
        calls.push_back("SetMasterWeight " + std::to_string(index) + " " + Number(weight));
    }
    bool RaiseTurn(int32_t degrees) override
    {
        calls.push_back("RaiseTurn " + std::to_string(degrees));
        // A turn carries no name to look up, so answerAll alone decides; the same holds for
        // BlendedTurn.
        return answerAll;
    }
    bool BlendedTurn(int32_t weightIndex, float degrees) override
    {
        calls.push_back("BlendedTurn " + std::to_string(weightIndex) + " " + Number(degrees));
        return answerAll;
    }
    bool SetAnimationSet(const String& name) override
    {
        // Stored whatever the answer, so GetCurrentAnimationSet returns the last set asked for,
        // even one that was refused.
        animationSet = name.GetText();
        return Note(std::string("SetAnimationSet ") + name.GetText(), name);
    }
    String GetCurrentAnimationSet() const override { return String(animationSet.c_str()); }
    bool SetPose(const String& name) override { return Note(std::string("SetPose ") + name.GetText(), name); }
    bool GetAnimationTransposition(const String& name, Vec3& out) override
    {
        // Filled in before the lookup, so the output is written for an unknown name too. The
        // length and progress queries below do the same.
        out = transposition;
        return Note(std::string("GetAnimationTransposition ") + name.GetText(), name);
    }
    bool GetAnimationLength(const String& name, float& out) override
    {
        out = length;
        return Note(std::string("GetAnimationLength ") + name.GetText(), name);
    }
    bool GetAnimationLength_R(const String& name, float& out) override
    {
        out = length;
        return Note(std::string("GetAnimationLength_R ") + name.GetText(), name);
    }
    bool GetAnimationProgress(const String& name, float& out) override
    {
        out = progress;
        return Note(std::string("GetAnimationProgress ") + name.GetText(), name);
    }
    bool PlayCustomAnimationFile(const String& file, float blendTime, bool flagA, bool flagB) override
    {
        // File "wave" with a blend time of 0.2 and flags true and false gives
        // "PlayCustomAnimationFile wave 0.20 1 0". The file name is also what is looked up in
        // known.
        return Note(std::string("PlayCustomAnimationFile ") + file.GetText() + " " + Number(blendTime) + " " +
                        (flagA ? "1" : "0") + " " + (flagB ? "1" : "0"),
                    file);
    }
    bool IsAnimationPlaying(const String& name) override
    {
        return Note(std::string("IsAnimationPlaying ") + name.GetText(), name);
    }
    bool SetAnimationSpeed(const String& name, float speed) override
    {
        return Note(std::string("SetAnimationSpeed ") + name.GetText() + " " + Number(speed), name);
    }
    bool SetCurrentAnimationSpeed(float speed) override
    {
        calls.push_back("SetCurrentAnimationSpeed " + Number(speed));
        return hasCurrentNode;
    }
    void SetSpeed(float speed) override { calls.push_back("SetSpeed " + Number(speed)); }
    // Leaves no entry, and doesn't consider answerAll. All known names share the id 0, so the
    // SetPrivateValue entries don't tell two names apart.
    int32_t GetPrivateValueId(const String& name) const override { return known.count(name.GetText()) ? 0 : -1; }
    void SetPrivateValue(int32_t id, float value) override
    {
        calls.push_back("SetPrivateValue " + std::to_string(id) + " " + Number(value));
    }
    // The first argument is ignored: the same motion is returned on each call until the test
    // changes it, and isn't scaled by time.
    void GetRootMotion(float, Vec3& translation, Quaternion& rotation) const override
    {
        translation = rootTranslation;
        rotation = rootRotation;
    }
    void SetBlendTreeActive(bool active) override { calls.push_back(active ? "SetBlendTreeActive 1" : "SetBlendTreeActive 0"); }
    CBlendTreeController* GetController() override { return nullptr; }

    // Two decimals: enough to tell the values tests pass apart.
    static std::string Number(float value)
    {
        char text[32];
        // Values that differ by less than the second decimal can read the same: 0.501 and 0.502
        // both give "0.50". snprintf cuts a text that would overrun the buffer and still ends it
        // with a null.
        std::snprintf(text, sizeof(text), "%.2f", double(value));
        return text;
    }

private:
    // Records the call and gives the common answer for calls that carry a name. It records first,
    // so refused calls are listed as well.
    bool Note(std::string call, const String& name)
    {
        calls.push_back(std::move(call));
        return answerAll || known.count(name.GetText()) != 0;
    }
};

// Makes scripted skeletons of the bones and pose set here (none while
// noSkeleton) and, for agents, fake blend trees; notes the state store's
// calls as "save ID" and "load ID".
class CFakeAnimation : public IWorldAnimation
{
public:
    // Copied into each skeleton when it is made. Changing them later affects only skeletons made
    // from then on; an existing one is changed through lastSkeleton.
    std::vector<std::string> bones;
    std::vector<std::pair<Vec3, Quaternion>> pose;
    bool noSkeleton = false;
    int destroyedSkeletons = 0;
    // Borrowed, and not cleared when the skeleton is deleted, so check destroyedSkeletons before
    // using it late in a test.
    CScriptedSkeleton* lastSkeleton = nullptr;
    CFakeBlendTree* lastTree = nullptr;
    std::vector<std::string> skeletonNames;
    std::vector<std::string> stateCalls;
    // Makes the skinned entities' skeletons (empty: none).
    std::function<std::unique_ptr<IAnimatedSkeleton>(const String&)> createSkeleton;
    std::unique_ptr<IAnimatedSkeleton> CreateSkeleton(const String& path) override
    {
        // Null without a callback, so a skinned entity's request for a skeleton then fails.
        return createSkeleton ? createSkeleton(path) : nullptr;
    }
    // Hands out a skeleton made with new, which the caller has to delete. The deletion shows up in
    // destroyedSkeletons.
    IWorldAnimatedSkeleton* NewAnimatedSkeleton(const String& name) override
    {
        skeletonNames.push_back(name.GetText());
        // Checked after the name is noted, so a refused request is still recorded. lastSkeleton
        // keeps its earlier value then.
        if (noSkeleton)
            return nullptr;
        lastSkeleton = new CScriptedSkeleton();
        lastSkeleton->bones = bones;
        lastSkeleton->pose = pose;
        // Ties the skeleton to this fake: it writes the counter when it dies, so the fake must
        // outlive it.
        lastSkeleton->destroyed = &destroyedSkeletons;
        return lastSkeleton;
    }
    IWorldAnimatedSystemBlendTree* CreateAnimatedSystemController(IWorldAgent&, IWorldAnimatedSkeleton&,
                                                                  const CScriptObject&) override
    {
        // A fresh tree on each call, also passed to the caller to delete. Its destruction isn't
        // counted.
        lastTree = new CFakeBlendTree();
        return lastTree;
    }
    void SaveAnimState(int32_t id, IWorldAnimatedSkeleton&) override { stateCalls.push_back("save " + std::to_string(id)); }
    void LoadAnimState(int32_t id, IWorldAnimatedSkeleton&) override { stateCalls.push_back("load " + std::to_string(id)); }

    // Agents' blend trees: made unless noAgentTree (each asks notes
    // "tree AGENT"); the last one made stays reachable until destroyed.
    bool noAgentTree = false;
    // Set when a tree is made, so a test fills known or answerAll through it after the agent has
    // its tree.
    CFakeAgentBlendTree* lastAgentTree = nullptr;
    int destroyedAgentTrees = 0;
    std::vector<std::string> agentCalls;
    std::unique_ptr<IWorldAgentBlendTree> CreateAgentBlendTree(int32_t agentId, CEntity&, const CScriptObject&) override
    {
        // Noted before the noAgentTree check, so agentCalls lists refused requests too; agent 5
        // gives "tree 5".
        agentCalls.push_back("tree " + std::to_string(agentId));
        if (noAgentTree)
            return nullptr;
        auto tree = std::make_unique<CFakeAgentBlendTree>();
        tree->destroyed = &destroyedAgentTrees;
        // The address is taken before ownership goes to the caller with the return.
        lastAgentTree = tree.get();
        return tree;
    }
    bool AcquireSkeletonConstraints(CEntity&, const CScriptObject&) override
    {
        agentCalls.push_back("constraints");
        return true;
    }
};

// Reports whether a save is being read or written, as two independent flags. Nothing here links
// them, so a test can set either or both.
class CFakeSaves : public IWorldSaveSystem
{
public:
    bool loading = false;
    bool writing = false;
    bool IsLoadingSave() override { return loading; }
    bool IsWritingSave() override { return writing; }
};

// ---- An entity kind with settable answers

// Flag answers are 0 while the entity is not attached (the rule every kind
// keeps). The transform operations count their calls (they run on job
// threads); onPrepare, when set, runs inside TransformPrepare. The
// destructor appends the entity's original id to deaths when given. With a
// log and a name, the tick operations note "NAME.Operation".
class CTestEntity : public CEntityRenderable, public CLogged
{
public:
    // The default entity is a dummy that isn't renderable and has no tick flags, so a test turns
    // on only what it needs.
    CTestEntity(CWorld& world, uint32_t typeFlags = TYPE_DUMMY, bool renderable = false)
        : CEntityRenderable(world, typeFlags), originalId(GetId()), renderable(renderable)
    {
    }
    ~CTestEntity() override
    {
        // The callback comes first and gets an entity whose fields and base class are still
        // intact. In a derived class such as CTestMirror, the derived part is already gone by
        // then.
        if (onDestroy)
            onDestroy(*this);
        // The list is borrowed and must outlive the entity. Its order is the order in which
        // entities were destroyed.
        if (deaths != nullptr)
            deaths->push_back(originalId);
    }

    // Copied at construction, so the destructor reports the id the entity was made with, whatever
    // GetId answers by then.
    const uint32_t originalId;
    bool renderable;
    std::string name;
    uint32_t preTickFlags = 0;
    uint32_t postTickFlags = 0;
    bool postPhysics = false;
    float mass = 0.0f;
    std::vector<uint32_t>* deaths = nullptr;
    std::function<void(CTestEntity&)> onDestroy;
    std::function<void(uint32_t node)> onPrepare;
    // Runs inside each noted operation (its name), on the operation's thread.
    std::function<void(const char* operation)> onCall;
    // The counters are atomic because the operations they count can run on job threads. The plain
    // fields above should be set while no job is running.
    std::atomic<int> changed{0};
    std::atomic<int> prepared{0};
    std::atomic<int> ticked{0};
    std::atomic<int> preTickJobs{0};
    std::atomic<int> postTickJobs{0};
    std::vector<std::pair<float, float>> dissolves;

    bool IsRenderable() override { return renderable; }
    uint32_t GetPreTickFlags() override { return IsAttached() ? preTickFlags : 0; }
    uint32_t GetPostTickFlags() override { return IsAttached() ? postTickFlags : 0; }
    bool WantsPostPhysicsTick() override { return IsAttached() && postPhysics; }
    // This and the two transform operations only count. They don't go through Called, so they
    // leave no log entry and don't trigger onCall.
    void OnTransformChanged() override { ++changed; }
    void TransformPrepare(uint32_t, uint32_t node) override
    {
        // Counted before onPrepare runs, so the callback sees its own call in the number.
        ++prepared;
        if (onPrepare)
            onPrepare(node);
    }
    void TransformTick(uint32_t, uint32_t) override { ++ticked; }
    void PreTick() override { Called("PreTick"); }
    void PreTickJob() override
    {
        // The count covers unnamed entities as well, for which nothing goes to the log.
        ++preTickJobs;
        Called("PreTickJob");
    }
    void PreTickLate() override { Called("PreTickLate"); }
    void PostPhysicsTick() override { Called("PostPhysicsTick"); }
    void PostTick() override { Called("PostTick"); }
    void PostTickJob() override
    {
        ++postTickJobs;
        Called("PostTickJob");
    }
    void UpdateView() override { Called("UpdateView"); }
    void SubmitRenderItem(uint16_t, uint32_t, const AABB&) override { Called("SubmitRenderItem"); }
    void AddToRenderList(CRenderList&, uint16_t, uint32_t, const AABB&) override { Called("AddToRenderList"); }
    void AddRenderItem(SFrameRenderData&, uint16_t, uint32_t, const AABB&) override { Called("AddRenderItem"); }
    void StartDissolving(float delay, float fadeTime) override
    {
        // Each request is kept as delay and fade time; the entity doesn't start to fade by itself.
        dissolves.emplace_back(delay, fadeTime);
        Called("StartDissolving");
    }
    float GetMass() override { return mass; }

private:
    void Called(const char* operation)
    {
        // An unnamed entity isn't logged, which keeps the log to the entities a test cares about.
        // For a named one, "A" and "PreTick" give "A.PreTick".
        if (!name.empty())
            Note(name + "." + operation);
        // Runs with or without a name or log, and after the note, so whatever the callback logs
        // follows the operation's entry. As it may be called from several job threads at once,
        // shared state in it needs its own protection.
        if (onCall)
            onCall(operation);
    }
};

// Scene objects: a light, an environment map and a mirror with set answers.
class CTestLight : public IWorldLight
{
public:
    // The defaults describe a light that reaches every box and gives a colour that doesn't
    // multiply.
    explicit CTestLight(float importance, bool reaches = true, Vec4 colour = Vec4(), bool multiplies = false)
        : importance(importance), reaches(reaches), colour(colour), multiplies(multiplies)
    {
    }
    float importance;
    bool reaches;
    Vec4 colour;
    bool multiplies;
    // Set a different nonzero value per light to see from the filled block which light went into
    // which slot.
    uint8_t mark = 0;
    float GetImportance() override { return importance; }
    bool ReachesBox(const AABB&) override { return reaches; }
    // Writes one byte at the start of a 16 byte step and leaves the rest alone: slot 3 sets byte
    // 48. The block has to reach at least that far.
    void FillLightBlock(uint8_t* block, uint32_t slot) override { block[16 * slot] = mark; }
    bool GetColorAtBox(const AABB&, Vec4& out) override
    {
        // The colour is written in both cases; the return value only says whether it multiplies.
        out = colour;
        return multiplies;
    }
};

// Gives the same containment and priority for any box, so a test orders maps by numbers alone. The
// texture is borrowed and may be null.
class CTestEnvMap : public IWorldEnvMap
{
public:
    CTestEnvMap(int32_t priority, bool contains, CTextureRes* texture)
        : priority(priority), contains(contains), texture(texture)
    {
    }
    int32_t priority;
    bool contains;
    CTextureRes* texture;
    bool ContainsBox(const AABB&) override { return contains; }
    int32_t GetPriority(const AABB&) override { return priority; }
    CTextureRes* GetCubeTexture() override { return texture; }
};

// Serves as entity and mirror in one object, so the entity it reports as the mirror's is itself.
// It is renderable, and has the flags, callbacks and log notes of CTestEntity.
class CTestMirror : public CTestEntity, public IWorldMirror
{
public:
    CTestMirror(CWorld& world, Vec4 plane) : CTestEntity(world, TYPE_MIRROR, true), plane(plane) {}
    Vec4 plane;
    float reflection = 0.5f;
    CEntity& GetMirrorEntity() override { return *this; }
    Vec4 GetMirrorPlane() override { return plane; }
    float GetReflectionFactor() override { return reflection; }
};

// The entity kinds' group steps, logged; NewStaticMesh makes what makeMesh
// returns (null when unset).
// The stand-in's pieces and proxies (AsStaticMesh, NewProxy,
// GetProxyController), with settable answers for the rest.
class CFakeEntityKinds : public CEntityKindsStandIn, public CLogged
{
public:
    std::function<IWorldStaticMesh*(CWorld&)> makeMesh;
    // Kept until the test changes it: ClearEmitterAgentHits leaves a note but doesn't empty this
    // list.
    std::vector<uint32_t> agentHits;
    float dissolveMaxima[3] = {0.25f, 0.5f, 0.75f};
    std::map<CEntity*, IAgentVoicePlayer*> proxyVoices;
    std::vector<CEntity*> resent;
    // Geometry chunk -> {"Material", "Diffuse", allows decals}, for every
    // entity.
    struct SChunkMaterialFake
    {
        std::string material;
        std::string diffuse;
        bool allowsDecals = false;
    };
    // Keyed by chunk alone, so two entities asked for the same chunk get the same material.
    std::map<int32_t, SChunkMaterialFake> chunkMaterials;
    IWorldStaticMesh* NewStaticMesh(CWorld& world) override { return makeMesh ? makeMesh(world) : nullptr; }
    // What NewSkinnedMesh makes (null when unset).
    std::function<IWorldSkinnedMesh*(CWorld&)> makeSkinnedMesh;
    IWorldSkinnedMesh* NewSkinnedMesh(CWorld& world) override
    {
        return makeSkinnedMesh ? makeSkinnedMesh(world) : nullptr;
    }
    // A skinned mesh's attachments by entity: name and world pose; the
    // detached ones are noted.
    struct SAttachmentFake
    {
        std::string name;
        Vec3 position;
        Quaternion rotation;
    };
    // Keyed by the entity's address, which is compared and not followed.
    std::map<CEntity*, std::vector<SAttachmentFake>> attachments;
    std::vector<std::string> detached;
    String GetAttachmentName(CEntity& skinned, int32_t index) override
    {
        auto it = attachments.find(&skinned);
        // An unknown entity, a negative index and an index past the end all give an empty String.
        // The negative case is ruled out before the cast, which would turn it into a huge number.
        if (it == attachments.end() || index < 0 || size_t(index) >= it->second.size())
            return String();
        return String(it->second[size_t(index)].name.c_str());
    }
    // Gives the attachment's pose and notes its name, but leaves it in the list. A second detach
    // of the same name succeeds again, and the indices of GetAttachmentName don't shift.
    bool DetachAttachment(CEntity& skinned, const String& name, Vec3& position, Quaternion& rotation) override
    {
        auto it = attachments.find(&skinned);
        if (it == attachments.end())
            return false;
        // The first attachment with the name wins when several share it. If none has it, the
        // outputs stay untouched.
        for (const SAttachmentFake& attachment : it->second)
            if (attachment.name == name.GetText())
            {
                position = attachment.position;
                rotation = attachment.rotation;
                detached.push_back(attachment.name);
                return true;
            }
        return false;
    }
    // Returns false for a chunk without an entry, with the three outputs left as they were.
    bool GetChunkMaterial(CEntity&, int32_t chunk, String& material, String& diffuse, bool& allowsDecals) override
    {
        auto it = chunkMaterials.find(chunk);
        if (it == chunkMaterials.end())
            return false;
        material = String(it->second.material.c_str());
        diffuse = String(it->second.diffuse.c_str());
        allowsDecals = it->second.allowsDecals;
        return true;
    }
    void DeliverEmitterEvents() override { Note("kinds.DeliverEmitterEvents"); }
    void ClearEmitterAgentHits() override { Note("kinds.ClearEmitterAgentHits"); }
    void GetEmitterAgentHits(TDynArray<uint32_t>& ids) override
    {
        Note("kinds.GetEmitterAgentHits");
        // Appends to ids, so entries the caller already had remain.
        for (uint32_t id : agentHits)
            ids.PushBack(id);
    }
    void StepStaticMeshDissolve(float) override { Note("kinds.StepStaticMeshDissolve"); }
    void GetDissolveMaxima(float maxima[3]) override
    {
        for (int i = 0; i < 3; ++i)
            maxima[i] = dissolveMaxima[i];
    }
    void UpdateFlamethrowers() override { Note("kinds.UpdateFlamethrowers"); }
    IAgentVoicePlayer* GetProxyVoicePlayer(CEntity& entity) override
    {
        // Null for an entity without an entry; the count keeps the lookup from adding one.
        return proxyVoices.count(&entity) ? proxyVoices[&entity] : nullptr;
    }
    void ResendBones(CEntity& entity) override { resent.push_back(&entity); }

    // Decal hit meshes: every triangle of an entity is collected (local
    // space, three corners each); the last box asked for is kept.
    std::map<CEntity*, std::vector<Vec3>> decalTriangles;
    Vec3 lastDecalBoxSizes;
    std::map<CEntity*, std::string> bodyNames;
    std::map<std::string, int32_t> meshIndices;
    std::set<int32_t> hiddenMeshes;
    std::set<CEntity*> hiddenEntities;
    bool CollectDecalTriangles(CEntity& entity, int32_t, const Vec3&, const Vec3[3], const Vec3& sizes,
                               TDynArray<Vec3>& positions) override
    {
        lastDecalBoxSizes = sizes;
        // The box doesn't cut or filter anything here, so triangles outside it are passed on too.
        // An entity without triangles adds nothing, and the call still returns true.
        for (const Vec3& corner : decalTriangles[&entity])
            positions.PushBack(corner);
        return true;
    }
    String GetDynamicBodyName(CEntity& entity) override
    {
        return bodyNames.count(&entity) ? String(bodyNames[&entity].c_str()) : String();
    }
    int32_t FindMeshByName(CEntity&, const String& name) override
    {
        // Gives -1 for an unknown name. The indices are shared by all entities.
        return meshIndices.count(name.GetText()) ? meshIndices[name.GetText()] : -1;
    }
    // Visible unless listed, and by index alone, so hiding mesh 2 hides it for every entity.
    // Hiding a whole entity goes through hiddenEntities.
    bool IsMeshIndexVisible(CEntity&, int32_t mesh) override { return hiddenMeshes.count(mesh) == 0; }
    bool IsShown(CEntity& entity) override { return hiddenEntities.count(&entity) == 0; }
};

// ---- The fixture

// Every double above, a CSystem on the manual counter, a job manager
// without workers (waiting threads run the jobs) and the services record
// over the fakes. MakeWorld builds a world; the fixture outlives it.
struct CWorldFixture
{
    ManualCounter counter;
    // Takes the address of counter, which is declared above it and so is built before it and
    // destroyed after it.
    CSystem system{&counter};
    CJobManager jobs;
    // Declared before the fakes that point to it, so it is still there while they are destroyed.
    CPhaseLog log;
    CRecordingMenus menus;
    CRecordingSound sound;
    CRecordingRenderer renderer;
    CCountingPhysics physics;
    CFakeFrameRecord frame;
    CFakeSceneRenderer sceneRenderer;
    CRecordingSectors sectors;
    CRecordingFoliage foliage;
    CRecordingDrawing drawing;
    CFakeAgentsManager agents;
    CFakeAnimatix animatix;
    CFakeEntityKinds kinds;
    CRecordingShell shell;
    CFakeAnimation animation;
    CFakeSaves saves;
    CCrtRandom random;
    // The last scene MakeWorld's world created (owned by that world).
    CFakeVisibilityScene* scene = nullptr;

    // Fills the record with the addresses of the members, so the fixture must not be copied or
    // moved while a world uses it. A test can call this itself and replace single services before
    // it builds a world.
    SWorldServices Services()
    {
        SWorldServices services;
        services.menus = &menus;
        services.sound = &sound;
        services.renderer = &renderer;
        services.physics = &physics;
        services.frame = &frame;
        services.sceneRenderer = &sceneRenderer;
        services.sectors = &sectors;
        services.foliage = &foliage;
        services.drawing = &drawing;
        services.agents = &agents;
        services.animatix = &animatix;
        services.entityKinds = &kinds;
        services.shell = &shell;
        services.animation = &animation;
        services.saves = &saves;
        services.random = &random;
        // Captures the fixture and runs when the world asks for a scene, so it acts on the state
        // at that moment and not on the state when the record was filled.
        services.createVisibilityScene = [this] {
            auto made = std::make_unique<CFakeVisibilityScene>();
            // Set before the scene is handed over, so the world's first calls to it are already
            // noted.
            made->log = logging ? &log : nullptr;
            // Taken before the move, which empties made. With several worlds it points to the
            // newest scene, and it isn't cleared when the world that owns the scene is destroyed.
            scene = made.get();
            return std::unique_ptr<IVisibilityScene>(std::move(made));
        };
        return services;
    }
    std::unique_ptr<CWorld> MakeWorld() { return std::make_unique<CWorld>(jobs, system, Services()); }
    // One frame of the clock: seconds of real time, paused or not.
    void AdvanceClock(double seconds, bool paused)
    {
        // The counter moves first, so that the clock update sees the time as passed. In the
        // opposite order the seconds would show up one frame late.
        counter.Advance(seconds);
        system.GetClock().Update(paused, CFrameClock::NO_FACTOR);
    }
    // Gives every fake (and the scenes made from now on) the phase log.
    void LogAll()
    {
        // Remembered for the scene callback, which can run after this call.
        logging = true;
        // The fakes have different types, so the list names their common base to let one loop set
        // them all. Only fakes derived from CLogged can be listed. Agents, voices and entities
        // that a test makes get their log from the test.
        for (CLogged* fake : std::initializer_list<CLogged*>{&menus, &sound, &physics, &frame, &sectors, &drawing,
                                                             &agents, &animatix, &kinds})
            fake->log = &log;
        // Covers a world made before this call. The scene has to be alive here, so call this while
        // its world still exists.
        if (scene != nullptr)
            scene->log = &log;
    }

private:
    bool logging = false;
};
