#pragma once
// CAnimPathManager: the path movers of the world, addressed by integer
// handles (the script class CAnimPathManager's static methods). Handles come
// from a counter that starts at 1 and are never reused; the registry is
// sorted by handle and searched by bisection, the active set sorted by
// pointer without duplicates.
//
// A handle that names no path mover makes every method do nothing; getters
// answer -1, GetDeltaFromNearestPoint3D 0 and vector getters zero.
//
// A path mover deleted while the manager is inside a path's work (the
// frame's update, or a method that calls the owner's scripts) leaves the
// registry at once and is destroyed when that work returns, so the script
// callbacks that delete paths never pull an object from under the caller.
//
// Threads: main thread (script calls and the world tick); no locks.

#include "core/DynArray.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"

#include <cstdint>

class CAnimPath;
class CAnimationEvents;
class CWorld;
class IPhysicsSystemController;

class CAnimPathManager
{
public:
    // world and events must outlive the manager.
    CAnimPathManager(CWorld& world, CAnimationEvents& events);
    // Destroys every path mover.
    ~CAnimPathManager();
    CAnimPathManager(const CAnimPathManager&) = delete;
    CAnimPathManager& operator=(const CAnimPathManager&) = delete;

    // ---- The script class's methods

    // A new inactive path mover set up from the settings; its handle.
    int32_t CreateFromTemplate(const CScriptObject& owner, int32_t receiverId, const CScriptObject& settings);
    // Deactivates an active one, then destroys and unregisters it.
    void Delete(int32_t handle);
    // When inactive: listed active, reached cleared, "OnPathStarted" fired.
    void Activate(int32_t handle);
    // When active: the path's Deactivate, and out of the active set.
    void Deactivate(int32_t handle);
    void CreatePath(int32_t handle, const CScriptObject& table);
    void CreateSpeed(int32_t handle, const CScriptObject& table);
    void ClearControlledObjects(int32_t handle);
    // controller: not owned, null for none.
    void AddControlledObject(int32_t handle, uint32_t objectId, uint32_t entityIndex,
                             IPhysicsSystemController* controller);
    void RemoveControlledObject(int32_t handle, uint32_t objectId);
    // Every path mover drops its records of the controller, which is going
    // away (the records hold it unowned).
    void ForgetController(const IPhysicsSystemController* controller);
    void SetProgress(int32_t handle, float progress, bool seek, bool force);
    // Evaluates the pose at the current progress into the tables' members
    // (X, Y, Z and W, X, Y, Z).
    void GetCurrentPositionAndOrientation(int32_t handle, CScriptObject& position, CScriptObject& orientation);
    // The position curve's path fraction nearest to the point (0 for a path
    // of no length).
    float GetDeltaFromNearestPoint3D(int32_t handle, float x, float y, float z);
    float GetDuration(int32_t handle);
    void SetDuration(int32_t handle, float duration);
    // Progress, without evaluation.
    float GetTime(int32_t handle);
    void SetTime(int32_t handle, float progress);
    float GetTarget(int32_t handle);
    void SetTarget(int32_t handle, float target);
    void UseSelectedMesh(int32_t handle, const String& name);
    // The events cursor's agent id (nothing without a cursor).
    void SetEventsReceiverId(int32_t handle, int32_t id);
    // The last key of the position curve; zero when it is missing or empty.
    Vec3 GetLastVertPosition(int32_t handle);

    // ---- Engine operations

    // Null for a handle that names no path mover.
    CAnimPath* FindAnimPath(int32_t handle) const;
    // Steps every active path mover once (normal frames of the world tick),
    // over a copy of the active set: a copied path that left the set during
    // the loop (deactivated or deleted by a callback) is skipped.
    void UpdateAnimPaths(float frameTime);

    uint32_t GetPathCount() const { return m_animPathRegistry.Count(); }
    uint32_t GetActiveCount() const { return m_activeAnimPaths.Count(); }

private:
    struct SEntry
    {
        int32_t handle;
        CAnimPath* path;
    };
    // Marks the manager inside a path's work; destroys the paths deleted
    // meanwhile when the outermost scope ends.
    class CBusyScope
    {
    public:
        explicit CBusyScope(CAnimPathManager& manager) : m_manager(manager) { ++manager.m_busy; }
        ~CBusyScope();

    private:
        CAnimPathManager& m_manager;
    };

    uint32_t FindEntry(int32_t handle) const;
    // A float field of the path mover, -1 without one; set when there is one.
    float Read(int32_t handle, float (CAnimPath::*getter)() const) const;
    void Write(int32_t handle, void (CAnimPath::*setter)(float), float value);
    bool IsListedActive(const CAnimPath* path) const;
    void RemoveActive(const CAnimPath* path);

    CWorld& m_world;
    CAnimationEvents& m_events;
    TDynArray<SEntry> m_animPathRegistry;
    TDynArray<CAnimPath*> m_activeAnimPaths;
    TDynArray<CAnimPath*> m_deleted;
    int32_t m_nextHandle = 1;
    uint32_t m_busy = 0;
};
