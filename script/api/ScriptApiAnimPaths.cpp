// CAnimPathManager's natives over the running world's path movers, with the
// checks of the tables and numbers scripts hand them.
#include "script/api/ScriptApiAnimPathNatives.h"

#include "core/MessageSink.h"
#include "core/String.h"
#include "physics/controller/PhysicsSystemController.h"
#include "script/api/ScriptApiState.h"
#include "world/AnimPathManager.h"
#include "world/World.h"

#include <cmath>
#include <string>

namespace ScriptApiNatives
{
namespace
{
// Stands between scripts and the path movers of the running world: it finds the manager, checks
// what the script handed over, and only then passes the call on. Paths() is asked on every call
// and gives null without a state or a world, which each native turns into a quiet no-op or a
// neutral answer. The checkers return a reason as text, empty meaning accepted; a reason goes to
// Refuse, which counts and reports it before the native returns. Tables are checked completely
// before the manager sees them, so a refused call leaves the path mover as it was. The counts of
// made, deleted and refused live in the script API's state.
CAnimPathManager* Paths()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CWorld* world = state != nullptr ? state->GetWorld() : nullptr;
    return world != nullptr ? &world->GetAnimPaths() : nullptr;
}

// The state's counts (a throwaway record without a state).
CScriptApiState::SAnimPathCounts& AnimPathCounts()
{
    // Without a state the increments land in this static record, so callers can count without
    // testing for a state first.
    static CScriptApiState::SAnimPathCounts none;
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr ? state->animPathCounts : none;
}

// Counts and reports only; it does not stop anything, so the caller must return by itself
// afterwards.
void Refuse(const char* native, const std::string& why)
{
    ++AnimPathCounts().refused;
    ReportMessage("CAnimPathManager.%s: %s; refused", native, why.c_str());
}

bool IsFinite(float value) { return std::isfinite(value); }

// True for the numbers the call may use; refuses the call otherwise.
bool Accepted(const char* native, const char* what, float value)
{
    // Callers place this last in their && or || chains, after the world and handle tests. A bad
    // number for an unknown handle is therefore ignored without a warning or a count.
    if (IsFinite(value))
        return true;
    Refuse(native, std::string(what) + " is not a finite number");
    return false;
}

bool IsTableLike(const CScriptObject& value) { return value.IsTable() || value.IsInstance(); }

// A key that holds null counts as absent, the same as one that is not there.
bool Present(const CScriptObject& table, const char* key) { return !table.GetValue(key).IsNull(); }

// The names of the components of a vector or quaternion member.
constexpr const char* kVectorParts[] = {"X", "Y", "Z"};
// Components are read by name, so the order only decides which bad one is reported first.
constexpr const char* kQuaternionParts[] = {"X", "Y", "Z", "W"};

// Empty when every listed component of table[key] is finite, else what is
// not. A missing member reads as zero, which is finite.
template <size_t N>
std::string CheckParts(const CScriptObject& table, const char* key, const char* const (&parts)[N], const char* owner)
{
    // Stops at the first bad component. With the owner "vertex 2 " and a NaN in Y of "Position",
    // the result reads: vertex 2 "Position".Y is not a finite number. The owner text must bring
    // its own trailing space.
    const CScriptObject member = table.GetValue(key);
    for (const char* part : parts)
        if (!IsFinite(member.GetFloat(part)))
            return std::string(owner) + "\"" + key + "\"." + part + " is not a finite number";
    return std::string();
}

// Why the path part of a table ("Smooth", "Verts" and its vertices) cannot
// be used; empty when it can. vertexCount: the vertices it lists.
std::string CheckPathPart(const CScriptObject& table, int64_t& vertexCount)
{
    // Set first so that every early return leaves a defined count. After a bad vertex the count
    // still holds the full array size, but callers then refuse and do not use it.
    vertexCount = 0;
    if (!IsFinite(table.GetFloat("Smooth")))
        return "\"Smooth\" is not a finite number";
    const CScriptObject verts = table.GetValue("Verts");
    // A table without "Verts" is accepted with a count of 0; WarnShortPath stays silent for it
    // because there is no array.
    if (verts.IsNull())
        return std::string();
    if (!verts.IsArray())
        return "\"Verts\" is not an array";
    vertexCount = verts.GetSize();
    for (int64_t i = 0; i < vertexCount; ++i)
    {
        const CScriptObject vertex = verts.GetValue(CScriptKey(i));
        const std::string which = "vertex " + std::to_string(i) + " ";
        if (!IsTableLike(vertex))
            return which + "is not a table";
        // Presence has to be tested before the components: a missing member reads as zeros, which
        // CheckParts would accept.
        for (const char* key : {"Position", "Orientation"})
            if (!Present(vertex, key))
                return which + "has no \"" + key + "\"";
        std::string why = CheckParts(vertex, "Position", kVectorParts, which.c_str());
        if (why.empty())
            why = CheckParts(vertex, "Orientation", kQuaternionParts, which.c_str());
        if (!why.empty())
            return why;
        // Only finiteness is required of "T"; its range and its order along the vertices are not
        // looked at here.
        if (!IsFinite(vertex.GetFloat("T")))
            return which + "\"T\" is not a finite number";
    }
    return std::string();
}

// Why a settings table cannot be used; empty when it can.
std::string CheckSettings(const CScriptObject& settings, int64_t& vertexCount)
{
    vertexCount = 0;
    // Must come before the member reads below, which expect a table or an instance.
    if (!IsTableLike(settings))
        return "the settings are not a table";
    for (const char* key : {"Duration", "TimeTarget", "TimeProgress"})
        if (!IsFinite(settings.GetFloat(key)))
            return std::string("\"") + key + "\" is not a finite number";
    // This vector is optional, so it is checked only when the table has it.
    if (Present(settings, "SetTangentOrientationUp"))
    {
        std::string why = CheckParts(settings, "SetTangentOrientationUp", kVectorParts, "");
        if (!why.empty())
            return why;
    }
    return CheckPathPart(settings, vertexCount);
}

// A listed vertex array too short for a path: the path gets no curves.
void WarnShortPath(const char* native, const CScriptObject& table, int64_t vertexCount)
{
    // A warning, not a refusal: the refused count stays as it is and the call goes on. An array of
    // 0 or 1 vertices warns, one of 2 does not.
    if (vertexCount < 2 && table.GetValue("Verts").IsArray())
        ReportMessage("CAnimPathManager.%s: \"Verts\" lists %lld vertices, a path needs two; no curves", native,
                      static_cast<long long>(vertexCount));
}
} // namespace

int32_t AnimPathCreateFromTemplate(CScriptObject owner, int32_t receiverId, CScriptObject settings)
{
    CAnimPathManager* paths = Paths();
    // The missing world is tested before the table, so the script gets -1 with no warning and no
    // refusal counted.
    if (paths == nullptr)
        return -1;
    int64_t vertexCount = 0;
    const std::string why = CheckSettings(settings, vertexCount);
    if (!why.empty())
    {
        Refuse("CreateFromTemplate", why);
        return -1;
    }
    WarnShortPath("CreateFromTemplate", settings, vertexCount);
    // Counts the calls that passed the checks; the handle the manager returns is not looked at.
    ++AnimPathCounts().made;
    return paths->CreateFromTemplate(owner, receiverId, settings);
}

void AnimPathDelete(int32_t handle)
{
    CAnimPathManager* paths = Paths();
    // The handle is looked up first so that deleting an unknown one does not raise the deleted
    // count.
    if (paths == nullptr || paths->FindAnimPath(handle) == nullptr)
        return;
    ++AnimPathCounts().deleted;
    paths->Delete(handle);
}

void AnimPathActivate(int32_t handle)
{
    // The handle goes on without a lookup, since there is nothing to count or refuse here; an
    // unknown one is left to the manager. Other natives without a FindAnimPath test work the same
    // way.
    if (CAnimPathManager* paths = Paths())
        paths->Activate(handle);
}

void AnimPathDeactivate(int32_t handle)
{
    if (CAnimPathManager* paths = Paths())
        paths->Deactivate(handle);
}

void AnimPathCreatePath(int32_t handle, CScriptObject table)
{
    CAnimPathManager* paths = Paths();
    if (paths == nullptr || paths->FindAnimPath(handle) == nullptr)
        return;
    int64_t vertexCount = 0;
    // Only "Smooth" and "Verts" are checked, because the settings-only keys such as "Duration"
    // play no part in a path table. For a value that is no table, vertexCount keeps its 0.
    const std::string why = IsTableLike(table) ? CheckPathPart(table, vertexCount) : "the path table is not a table";
    if (!why.empty())
    {
        Refuse("CreatePath", why);
        return;
    }
    WarnShortPath("CreatePath", table, vertexCount);
    paths->CreatePath(handle, table);
}

void AnimPathCreateSpeed(int32_t handle, CScriptObject table)
{
    CAnimPathManager* paths = Paths();
    if (paths == nullptr || paths->FindAnimPath(handle) == nullptr)
        return;
    // Only the kind of the value is tested; the members go to the manager as they are.
    if (!IsTableLike(table))
    {
        Refuse("CreateSpeed", "the speed table is not a table");
        return;
    }
    paths->CreateSpeed(handle, table);
}

void AnimPathClearControlledObjects(int32_t handle)
{
    if (CAnimPathManager* paths = Paths())
        paths->ClearControlledObjects(handle);
}

void AnimPathAddControlledObject(int32_t handle, int32_t objectId, int32_t entityIndex,
                                 CPhysicsSystemController* controller, CScriptObject)
{
    if (CAnimPathManager* paths = Paths())
        paths->AddControlledObject(handle, uint32_t(objectId), uint32_t(entityIndex), controller);
}

void AnimPathRemoveControlledObject(int32_t handle, int32_t objectId)
{
    if (CAnimPathManager* paths = Paths())
        paths->RemoveControlledObject(handle, uint32_t(objectId));
}

void AnimPathSetProgress(int32_t handle, float progress, bool seek, bool force)
{
    CAnimPathManager* paths = Paths();
    if (paths == nullptr || paths->FindAnimPath(handle) == nullptr || !Accepted("SetProgress", "the progress", progress))
        return;
    paths->SetProgress(handle, progress, seek, force);
}

void AnimPathGetCurrentPositionAndOrientation(int32_t handle, CScriptObject position, CScriptObject orientation)
{
    // Without a world nothing is written, so both tables keep what the script had in them.
    if (CAnimPathManager* paths = Paths())
        paths->GetCurrentPositionAndOrientation(handle, position, orientation);
}

float AnimPathGetDeltaFromNearestPoint3D(int32_t handle, float x, float y, float z)
{
    CAnimPathManager* paths = Paths();
    if (paths == nullptr || paths->FindAnimPath(handle) == nullptr)
        return 0.0f;
    // The three coordinates are tested together, so a point with several bad ones is refused and
    // counted once.
    if (!IsFinite(x) || !IsFinite(y) || !IsFinite(z))
    {
        Refuse("GetDeltaFromNearestPoint3D", "the point is not finite");
        return 0.0f;
    }
    return paths->GetDeltaFromNearestPoint3D(handle, x, y, z);
}

float AnimPathGetDuration(int32_t handle)
{
    CAnimPathManager* paths = Paths();
    // The -1 written here covers only the missing world; with a world, the manager's own answer is
    // returned, also for an unknown handle.
    return paths != nullptr ? paths->GetDuration(handle) : -1.0f;
}

void AnimPathSetDuration(int32_t handle, float duration)
{
    CAnimPathManager* paths = Paths();
    // The finite test is the only one made here: zero and negative durations are passed on.
    if (paths != nullptr && paths->FindAnimPath(handle) != nullptr && Accepted("SetDuration", "the duration", duration))
        paths->SetDuration(handle, duration);
}

float AnimPathGetTime(int32_t handle)
{
    CAnimPathManager* paths = Paths();
    return paths != nullptr ? paths->GetTime(handle) : -1.0f;
}

void AnimPathSetTime(int32_t handle, float progress)
{
    CAnimPathManager* paths = Paths();
    if (paths != nullptr && paths->FindAnimPath(handle) != nullptr && Accepted("SetTime", "the time", progress))
        paths->SetTime(handle, progress);
}

float AnimPathGetTarget(int32_t handle)
{
    CAnimPathManager* paths = Paths();
    return paths != nullptr ? paths->GetTarget(handle) : -1.0f;
}

void AnimPathSetTarget(int32_t handle, float target)
{
    CAnimPathManager* paths = Paths();
    if (paths != nullptr && paths->FindAnimPath(handle) != nullptr && Accepted("SetTarget", "the target", target))
        paths->SetTarget(handle, target);
}

void AnimPathUseSelectedMesh(int32_t handle, const char* name)
{
    if (CAnimPathManager* paths = Paths())
        paths->UseSelectedMesh(handle, String(name != nullptr ? name : ""));
}

void AnimPathSetEventsReceiverId(int32_t handle, int32_t id)
{
    if (CAnimPathManager* paths = Paths())
        paths->SetEventsReceiverId(handle, id);
}

Vec3 AnimPathGetLastVertPosition(int32_t handle)
{
    CAnimPathManager* paths = Paths();
    return paths != nullptr ? paths->GetLastVertPosition(handle) : Vec3();
}

} // namespace ScriptApiNatives
