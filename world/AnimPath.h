#pragma once
// CAnimPath: a path mover. Scripts move objects along authored paths: a
// position curve and an orientation curve built from a table of vertices,
// an optional speed curve that maps progress to path parameter, the objects
// it controls (agents, entities, or the bodies of a physics system) and an
// optional events cursor whose times are path fractions. While active it
// advances its progress toward its target every frame, evaluates the pose,
// applies it to every controlled object and tells its owner script object
// when the path starts and completes.
//
// Progress and target are path fractions 0..1; duration is the time in
// seconds for the whole path (0: a step jumps to the target). A velocity
// path (UseVelocity) drives the static-mesh bodies of its physics systems
// with MoveTo and stands still in frames where the physics world simulated
// no time.
//
// Script tables (settings, vertices): keys of the wrong kind read as their
// defaults, arrays are walked by their size, fewer than two vertices give
// empty curves (zero position, identity rotation).
//
// Threads: main thread (script calls and the world tick). The owner and the
// controlled objects' script objects are reached through the started script
// host; nothing happens when it is gone.

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "core/curves/Curve2D.h"
#include "core/curves/Curve3D.h"
#include "core/curves/CurveQuaternion.h"
#include "script/ScriptObject.h"

#include <cstdint>
#include <memory>

class CAnimationEvents;
class CAnimationEventsCursor;
class CEntity;
class CWorld;
class IPhysicsSystemController;

struct SAnimPathControlled
{
    // An agent id, and the id under which the scripts' "GetById" knows it.
    uint32_t objectId = 0;
    // Index into the world's entity registry; 0 for none.
    uint32_t entityIndex = 0;
    // Not owned; null for none.
    IPhysicsSystemController* controller = nullptr;
};

class CAnimPath
{
public:
    enum EFlags : uint32_t
    {
        FLAG_ACTIVE = 0x1,
        FLAG_USE_VELOCITY = 0x2,
        FLAG_USE_SELECTED_MESH = 0x4,
        FLAG_LOOP = 0x8,
        FLAG_RESTART_ON_LOOP = 0x10,
        FLAG_PATH_START_EVENTS = 0x20,
        FLAG_TANGENT_ORIENTATION = 0x40,
        FLAG_TANGENT_USE_OBJ_ORIENT = 0x80,
        FLAG_USE_ANIMPATH_POSITION = 0x100,
        FLAG_USE_WORLD_POSITION = 0x200,
    };

    using Curve3DHandle = Ptr<CCurve3D, PtrGuardianMultiThreadsUnsafe>;
    using CurveQuaternionHandle = Ptr<CCurveQuaternion, PtrGuardianMultiThreadsUnsafe>;
    using Curve2DHandle = Ptr<CCurve2D, PtrGuardianMultiThreadsUnsafe>;

    // world and events must outlive the path.
    CAnimPath(CWorld& world, CAnimationEvents& events);
    ~CAnimPath();
    CAnimPath(const CAnimPath&) = delete;
    CAnimPath& operator=(const CAnimPath&) = delete;

    // Reads the settings table (flags, selected mesh, target, progress,
    // duration, tangent up), then CreatePath, CreateSpeed and the events
    // ("AnimEvents": a container of its own, times as path fractions, and a
    // cursor with receiverId as agent id and duration 1).
    void Setup(const CScriptObject& owner, int32_t receiverId, const CScriptObject& settings);
    // New curves from "Verts" ("Loop", "RestartOnLoop", "UseVertsT",
    // "Smooth"); fewer than two vertices leave them empty.
    void CreatePath(const CScriptObject& table);
    // The speed curve the curves manager caches for the XML text in
    // "Speed" (none for an empty text or without a curves manager).
    void CreateSpeed(const CScriptObject& table);

    // The pose at progress p.
    void Evaluate(float p, Vec3& position, Quaternion& rotation);
    // Moves to progress p: cursor seek or advance, then the pose to the
    // controlled objects (directly, or through the physics bodies of a
    // velocity path), and the completion check of a velocity path.
    void SetProgress(float p, bool seek, bool force);
    // The frame step of an active path (UpdateAnimPaths).
    void Update(float frameTime);
    // Clears the active flag, flushes the cursor, stills a velocity path's
    // bodies, tags the controlled objects with the receiver id and forgets
    // them.
    void Deactivate();
    // Sets the active flag and clears reached (the manager lists it).
    void MarkActive();

    void AddControlledObject(uint32_t objectId, uint32_t entityIndex, IPhysicsSystemController* controller);
    // The first record of the id (and its initial orientation).
    void RemoveControlledObject(uint32_t objectId);
    void ClearControlledObjects();
    // Drops every record of the controller (and its initial orientation):
    // the controller is going away.
    void ForgetController(const IPhysicsSystemController* controller);
    void UseSelectedMesh(const String& name);

    void FirePathStarted();
    void CompletePath();
    // The owner's "GetObjectFullName" as text.
    String GetObjectFullName();

    // ---- Fields

    uint32_t GetFlags() const { return m_flags; }
    bool IsActive() const { return (m_flags & FLAG_ACTIVE) != 0; }
    float GetProgress() const { return m_progress; }
    void SetProgressValue(float progress) { m_progress = progress; }
    float GetTarget() const { return m_target; }
    void SetTarget(float target) { m_target = target; }
    float GetDuration() const { return m_duration; }
    void SetDuration(float duration) { m_duration = duration; }
    bool IsReached() const { return m_reached; }
    int32_t GetReceiverId() const { return m_receiverId; }
    void SetEventsReceiverId(int32_t id);
    const Vec3& GetCurrentPosition() const { return m_currentPosition; }
    const Quaternion& GetCurrentRotation() const { return m_currentRotation; }
    const TDynArray<SAnimPathControlled>& GetControlledObjects() const { return m_controlled; }
    const Curve3DHandle& GetPositionCurve() const { return m_positionCurve; }
    const CurveQuaternionHandle& GetOrientationCurve() const { return m_orientationCurve; }
    const Curve2DHandle& GetSpeedCurve() const { return m_speedCurve; }
    CAnimationEventsCursor* GetEventsCursor() const { return m_cursor.get(); }

private:
    void SetFlag(uint32_t flag, bool on);
    // record: a copy, since the scripts it calls may change the list.
    void ApplyToControlled(SAnimPathControlled record, bool force);
    // Whether a record still names the controller (after scripts ran).
    bool Controls(const IPhysicsSystemController* controller) const;
    // Sets the current pose as local transform of the entity at index
    // (nothing for 0 or an empty slot), or on every entity of controller.
    void PoseEntity(uint32_t entityIndex);
    void PoseEntity(CEntity* entity);
    // Drives the physics systems of a velocity path; true when a body moved.
    bool DriveBodies();
    uint32_t ResolveSelectedMesh(IPhysicsSystemController* controller) const;
    // The base of UseAnimpathPosition: the owner's world pose or its
    // template's position and orientation.
    void GetBasePose(Vec3& position, Quaternion& rotation);

    CWorld& m_world;
    CAnimationEvents& m_events;
    TDynArray<SAnimPathControlled> m_controlled;
    TDynArray<Quaternion> m_initialOrientations;
    CScriptObject m_owner;
    int32_t m_receiverId = -1;
    Curve3DHandle m_positionCurve;
    CurveQuaternionHandle m_orientationCurve;
    Curve2DHandle m_speedCurve;
    Quaternion m_currentRotation;
    Vec3 m_currentPosition;
    Vec3 m_tangentUp;
    String m_selectedMesh;
    std::unique_ptr<CAnimationEventsCursor> m_cursor;
    float m_progress = 0.0f;
    float m_target = 1.0f;
    float m_duration = 0.0f;
    bool m_reached = false;
    uint32_t m_flags = 0;
};
