/*
 * Keeps path movers in an array sorted by handle and turns handle-based calls into calls on the
 * path found there; an unknown handle falls through to a default answer. Activation adds the
 * path's pointer to a second sorted array, and the frame update walks a copy of it. Path work that
 * can run scripts sits inside a CBusyScope, because a script may call back in and delete the very
 * path being worked on. Delete therefore only moves a path from the registry to m_deleted, and the
 * outermost scope destroys it on exit.
 */
#include "world/AnimPathManager.h"

#include "world/AnimPath.h"

#include <algorithm>
#include <cmath>

CAnimPathManager::CAnimPathManager(CWorld& world, CAnimationEvents& events) : m_world(world), m_events(events) {}

CAnimPathManager::~CAnimPathManager()
{
    // Delete moves a path out of the registry before queuing it, so no path is in both lists and
    // freed twice. m_activeAnimPaths only borrows its pointers.
    for (const SEntry& entry : m_animPathRegistry)
        delete entry.path;
    for (CAnimPath* path : m_deleted)
        delete path;
}

CAnimPathManager::CBusyScope::~CBusyScope()
{
    // Nested scopes only count down: with an update at depth 1 and a script's Delete at depth 2,
    // leaving Delete brings the count to 1 and the path survives until the update ends.
    if (--m_manager.m_busy != 0)
        return;
    // Deleting may run scripts no more (the paths are deactivated already).
    TDynArray<CAnimPath*> deleted(std::move(m_manager.m_deleted));
    for (CAnimPath* path : deleted)
        delete path;
}

uint32_t CAnimPathManager::FindEntry(int32_t handle) const
{
    const SEntry* at = std::lower_bound(m_animPathRegistry.begin(), m_animPathRegistry.end(), handle,
                                        [](const SEntry& entry, int32_t value) { return entry.handle < value; });
    // The bisection stops at the first handle not less than the one sought, so the match must be
    // checked. Among handles 1, 2 and 5, a search for 3 lands on 5 and returns the count, 3, for
    // not found.
    if (at == m_animPathRegistry.end() || at->handle != handle)
        return m_animPathRegistry.Count();
    return uint32_t(at - m_animPathRegistry.begin());
}

CAnimPath* CAnimPathManager::FindAnimPath(int32_t handle) const
{
    const uint32_t index = FindEntry(handle);
    return index < m_animPathRegistry.Count() ? m_animPathRegistry[index].path : nullptr;
}

bool CAnimPathManager::IsListedActive(const CAnimPath* path) const
{
    // std::less gives unrelated pointers a total order, which plain < does not promise. Lookup,
    // insertion and removal must share this order, or the bisection misses entries.
    return std::binary_search(m_activeAnimPaths.begin(), m_activeAnimPaths.end(), path, std::less<const CAnimPath*>());
}

void CAnimPathManager::RemoveActive(const CAnimPath* path)
{
    CAnimPath** at = std::lower_bound(m_activeAnimPaths.begin(), m_activeAnimPaths.end(), path, std::less<const CAnimPath*>());
    if (at != m_activeAnimPaths.end() && *at == path)
        m_activeAnimPaths.RemoveAt(uint32_t(at - m_activeAnimPaths.begin()));
}

int32_t CAnimPathManager::CreateFromTemplate(const CScriptObject& owner, int32_t receiverId,
                                             const CScriptObject& settings)
{
    auto* path = new CAnimPath(m_world, m_events);
    {
        CBusyScope busy(*this);
        path->Setup(owner, receiverId, settings);
    }
    // The number is taken only after Setup: a path that a script creates during Setup gets the
    // lower handle and is appended first, which keeps the registry sorted.
    const int32_t handle = m_nextHandle++;
    // Handles only grow: the new entry goes last.
    m_animPathRegistry.PushBack(SEntry{handle, path});
    return handle;
}

void CAnimPathManager::Delete(int32_t handle)
{
    const uint32_t index = FindEntry(handle);
    if (index >= m_animPathRegistry.Count())
        return;
    CAnimPath* path = m_animPathRegistry[index].path;
    CBusyScope busy(*this);
    if (path->IsActive())
    {
        path->Deactivate();
        RemoveActive(path);
    }
    // Deactivate may have run scripts that changed the registry.
    const uint32_t still = FindEntry(handle);
    // A nested Delete from such a script finds the path inactive, unregisters it and queues it.
    // Queuing it again here would destroy it twice.
    if (still < m_animPathRegistry.Count())
    {
        m_animPathRegistry.RemoveAt(still);
        m_deleted.PushBack(path);
    }
}

void CAnimPathManager::Activate(int32_t handle)
{
    CAnimPath* path = FindAnimPath(handle);
    if (path == nullptr || path->IsActive())
        return;
    // The path is listed and flagged before the event fires, so an OnPathStarted handler that
    // deactivates or deletes it finds a fully active path to undo.
    CAnimPath** at = std::lower_bound(m_activeAnimPaths.begin(), m_activeAnimPaths.end(), path, std::less<const CAnimPath*>());
    m_activeAnimPaths.Insert(uint32_t(at - m_activeAnimPaths.begin()), path);
    path->MarkActive();
    CBusyScope busy(*this);
    path->FirePathStarted();
}

void CAnimPathManager::Deactivate(int32_t handle)
{
    CAnimPath* path = FindAnimPath(handle);
    if (path == nullptr || !path->IsActive())
        return;
    CBusyScope busy(*this);
    path->Deactivate();
    RemoveActive(path);
}

void CAnimPathManager::CreatePath(int32_t handle, const CScriptObject& table)
{
    if (CAnimPath* path = FindAnimPath(handle))
        path->CreatePath(table);
}

void CAnimPathManager::CreateSpeed(int32_t handle, const CScriptObject& table)
{
    if (CAnimPath* path = FindAnimPath(handle))
        path->CreateSpeed(table);
}

void CAnimPathManager::ClearControlledObjects(int32_t handle)
{
    if (CAnimPath* path = FindAnimPath(handle))
        path->ClearControlledObjects();
}

void CAnimPathManager::AddControlledObject(int32_t handle, uint32_t objectId, uint32_t entityIndex,
                                           IPhysicsSystemController* controller)
{
    if (CAnimPath* path = FindAnimPath(handle))
    {
        CBusyScope busy(*this);
        path->AddControlledObject(objectId, entityIndex, controller);
    }
}

void CAnimPathManager::RemoveControlledObject(int32_t handle, uint32_t objectId)
{
    if (CAnimPath* path = FindAnimPath(handle))
        path->RemoveControlledObject(objectId);
}

void CAnimPathManager::ForgetController(const IPhysicsSystemController* controller)
{
    // Null is also how a record says it has no controller, so passing it on would drop those
    // records.
    if (controller == nullptr)
        return;
    for (const SEntry& entry : m_animPathRegistry)
        entry.path->ForgetController(controller);
    // Paths deleted during a callback still run until that work returns.
    for (CAnimPath* path : m_deleted)
        path->ForgetController(controller);
}

void CAnimPathManager::SetProgress(int32_t handle, float progress, bool seek, bool force)
{
    if (CAnimPath* path = FindAnimPath(handle))
    {
        CBusyScope busy(*this);
        path->SetProgress(progress, seek, force);
    }
}

void CAnimPathManager::GetCurrentPositionAndOrientation(int32_t handle, CScriptObject& position,
                                                        CScriptObject& orientation)
{
    CAnimPath* path = FindAnimPath(handle);
    if (path == nullptr)
        return;
    Vec3 p;
    Quaternion q;
    {
        // The path may be destroyed when this scope closes, so only the local pose is used after
        // it.
        CBusyScope busy(*this);
        path->Evaluate(path->GetProgress(), p, q);
    }
    position.SetVector(p);
    orientation.SetQuaternion(q);
}

float CAnimPathManager::GetDeltaFromNearestPoint3D(int32_t handle, float x, float y, float z)
{
    CAnimPath* path = FindAnimPath(handle);
    // A path without a position curve answers 0 like an unknown handle; callers cannot tell either
    // from the start of a path.
    if (path == nullptr || !path->GetPositionCurve())
        return 0.0f;
    const float delta = path->GetPositionCurve()->ProjectPoint(Vec3(x, y, z));
    // A path of no length divides by its length: every fraction is nearest
    // there, and its start answers.
    return std::isfinite(delta) ? delta : 0.0f;
}

float CAnimPathManager::Read(int32_t handle, float (CAnimPath::*getter)() const) const
{
    const CAnimPath* path = FindAnimPath(handle);
    return path != nullptr ? (path->*getter)() : -1.0f;
}

// The value is stored as given, without clamping to 0..1 or a check for a negative duration.
void CAnimPathManager::Write(int32_t handle, void (CAnimPath::*setter)(float), float value)
{
    if (CAnimPath* path = FindAnimPath(handle))
        (path->*setter)(value);
}

float CAnimPathManager::GetDuration(int32_t handle) { return Read(handle, &CAnimPath::GetDuration); }
void CAnimPathManager::SetDuration(int32_t handle, float duration) { Write(handle, &CAnimPath::SetDuration, duration); }
float CAnimPathManager::GetTime(int32_t handle) { return Read(handle, &CAnimPath::GetProgress); }
// Stores the number only: the events cursor and the controlled objects stay where they are until
// the next update, unlike SetProgress.
void CAnimPathManager::SetTime(int32_t handle, float progress) { Write(handle, &CAnimPath::SetProgressValue, progress); }
float CAnimPathManager::GetTarget(int32_t handle) { return Read(handle, &CAnimPath::GetTarget); }
void CAnimPathManager::SetTarget(int32_t handle, float target) { Write(handle, &CAnimPath::SetTarget, target); }

void CAnimPathManager::UseSelectedMesh(int32_t handle, const String& name)
{
    if (CAnimPath* path = FindAnimPath(handle))
        path->UseSelectedMesh(name);
}

void CAnimPathManager::SetEventsReceiverId(int32_t handle, int32_t id)
{
    if (CAnimPath* path = FindAnimPath(handle))
        path->SetEventsReceiverId(id);
}

Vec3 CAnimPathManager::GetLastVertPosition(int32_t handle)
{
    CAnimPath* path = FindAnimPath(handle);
    if (path == nullptr || !path->GetPositionCurve() || path->GetPositionCurve()->IsEmpty())
        return Vec3();
    return path->GetPositionCurve()->GetNodes().Back().position;
}

void CAnimPathManager::UpdateAnimPaths(float frameTime)
{
    CBusyScope busy(*this);
    // A nested update (a callback that ticks paths) walks its own copy.
    TDynArray<CAnimPath*> copy(m_activeAnimPaths);
    // Testing the bare pointer is enough because the scope above delays destruction: no new path
    // can take a deleted one's address during the loop. Paths activated by a callback are not in
    // the copy and wait for the next update.
    for (CAnimPath* path : copy)
        if (IsListedActive(path))
            path->Update(frameTime);
}
