// A path mover's motion: progress, the pose on its controlled objects, the
// frame step, deactivation and the owner's events.
#include "world/AnimPath.h"

#include "script/ScriptCall.h"
#include "script/ScriptSymbol.h"
#include "world/AgentEvents.h"
#include "world/AnimationEventsCursor.h"
#include "world/EntityRenderable.h"
#include "world/World.h"
#include "world/WorldAgent.h"
#include "world/WorldPhysics.h"

namespace
{
// Private value holding the receiver id of the path that last released the object. Deactivate
// writes it and a forced ApplyToControlled reads it.
const char* const kControlledRecently = "_animPathControlledRecently";
// Private value holding the orientation an object had when it was first added to a path with
// FLAG_TANGENT_USE_OBJ_ORIENT.
const char* const kOriginalOrientation = "_originalOrientation";

// object.function(argument) when the object exists; its answer, or null.
CScriptObject CallWithText(const CScriptObject& object, const char* function, const char* argument)
{
    CScriptObject answer;
    if (object.IsNull())
        return answer;
    CScriptCall call;
    CScriptCall::Begin(object, call, function);
    // A null argument makes a call without arguments, as for "Deactivate"; it does not push an
    // empty string.
    if (argument != nullptr)
        call.PushString(argument);
    call.GetResult(answer);
    return answer;
}

void SetPrivateValue(const CScriptObject& object, const char* name, const CScriptObject& value)
{
    CScriptCall call;
    CScriptCall::Begin(object, call, GetScriptSymbol(EScriptSymbol::SetPrivateVal));
    call.PushString(name).PushObject(value);
    call.Call();
}
} // namespace

void CAnimPath::PoseEntity(CEntity* entity)
{
    if (entity != nullptr && entity->IsAttached())
        entity->SetLocalTransform(m_currentPosition, m_currentRotation);
}

void CAnimPath::PoseEntity(uint32_t entityIndex)
{
    if (entityIndex != 0)
        PoseEntity(m_world.GetEntity(entityIndex));
}

bool CAnimPath::Controls(const IPhysicsSystemController* controller) const
{
    for (const SAnimPathControlled& record : m_controlled)
        if (record.controller == controller)
            return true;
    return false;
}

// Picks one way to move the object: the selected mesh's entity alone, every entity of the
// controller, the world agent, or the bare entity. An object the scripts do not know is skipped,
// even when its entity index is valid.
void CAnimPath::ApplyToControlled(SAnimPathControlled record, bool force)
{
    const CScriptObject object = GetScriptAgentById(record.objectId);
    if (object.IsNull())
        return;
    if (force)
    {
        // A forced pose reaches only the objects this path moved last.
        const CScriptObject tag = CallWithText(object, "GetPrivateVal", kControlledRecently);
        // The comparison is by receiver id, not by path. With receiver id 7, a tag of 7 lets the
        // pose through, while a tag of 9 or no tag leaves the object alone.
        if (tag.IsNull() || tag.ToInteger() != m_receiverId)
            return;
    }
    // The scripts just called may have let the controller go.
    if (record.controller != nullptr && !Controls(record.controller))
        return;
    // Returns before the template is written, so moving a single mesh leaves the object's script
    // Position and Orientation unchanged.
    if (m_flags & FLAG_USE_SELECTED_MESH)
    {
        PoseEntity(record.entityIndex);
        return;
    }
    // Here entityIndex is only a switch: nonzero selects the whole physics system, and zero falls
    // through to the agent.
    if (record.controller != nullptr && record.entityIndex != 0)
    {
        for (uint32_t i = 0; i < record.controller->GetEntityCount(); ++i)
            PoseEntity(record.controller->GetEntity(i));
    }
    else if (IWorldAgent* agent = m_world.GetAgent(int32_t(record.objectId)))
    {
        agent->SetPosition(m_currentPosition);
        agent->SetOrientation(m_currentRotation);
    }
    else
        PoseEntity(record.entityIndex);
    // Writes the pose into the template's tables so that scripts reading them see where the object
    // now is.
    const CScriptObject base = object.GetValue(GetScriptSymbol(EScriptSymbol::qm_Template));
    CScriptObject position = base.GetValue("Position");
    CScriptObject orientation = base.GetValue("Orientation");
    position.SetVector(m_currentPosition);
    orientation.SetQuaternion(m_currentRotation);
}

// Returns true only if some body was sent a MoveTo. Records without a controller are posed
// directly and do not count, so they do not hold back completion.
bool CAnimPath::DriveBodies()
{
    bool moved = false;
    // By index over copies: ApplyToControlled runs scripts, which may change
    // the list.
    for (uint32_t r = 0; r < m_controlled.Count(); ++r)
    {
        const SAnimPathControlled record = m_controlled[r];
        if (record.controller == nullptr)
        {
            ApplyToControlled(record, false);
            continue;
        }
        for (uint32_t i = 0; i < record.controller->GetEntityCount(); ++i)
        {
            CEntity* entity = record.controller->GetEntity(i);
            if (entity == nullptr)
                continue;
            if (IPhysicsBody* body = CEntityRenderable::GetStaticMeshBody(*entity))
            {
                // m_reached still holds the previous step's result here, so the arrival frame
                // drives the bodies once more. With target 1, progress 0.9 and step 0.2, the first
                // frame snaps to 1 and calls MoveTo; the next one finds m_reached set and stops
                // the bodies.
                if (m_target != m_progress || !m_reached)
                {
                    body->MoveTo(m_currentPosition, m_currentRotation);
                    moved = true;
                }
                else
                {
                    body->SetVelocity(Vec3());
                    body->SetAngularVelocity(Vec3());
                }
            }
            else
                PoseEntity(entity);
        }
    }
    return moved;
}

void CAnimPath::SetProgress(float p, bool seek, bool force)
{
    m_progress = p;
    if (m_cursor)
    {
        if (seek)
            m_cursor->Seek(p);
        else
            m_cursor->Advance(p);
    }
    // A seek places the objects at once, even on a velocity path, and leaves m_reached and the
    // completion check alone.
    if (!(m_flags & FLAG_USE_VELOCITY) || seek)
    {
        Evaluate(m_progress, m_currentPosition, m_currentRotation);
        // The count is read again on each pass because ApplyToControlled runs scripts that may
        // shorten the list.
        for (uint32_t i = 0; i < m_controlled.Count(); ++i)
            ApplyToControlled(m_controlled[i], force);
        return;
    }
    // Bodies follow the pose over the physics steps: without one this frame
    // the path stands still.
    if (m_world.GetPhysicsWorld().GetSimulatedTime() == 0.0f)
        return;
    Evaluate(m_progress, m_currentPosition, m_currentRotation);
    const bool moved = DriveBodies();
    // Exact comparison works because Update assigns m_target itself to m_progress on arrival.
    // Completion waits for a frame in which no body was moved, so the bodies get a physics step to
    // reach the final pose.
    m_reached = m_target == m_progress;
    if (!moved && m_reached)
        CompletePath();
}

void CAnimPath::Update(float frameTime)
{
    // Needed for a duration of 0, whose step of 1 would otherwise jump to the target in a frame
    // without time.
    if (frameTime == 0.0f)
        return;
    // Seconds become a path fraction: a frame of 0.5 s on a 2 s path steps 0.25.
    const float step = m_duration == 0.0f ? 1.0f : frameTime / m_duration;
    const bool loop = (m_flags & FLAG_LOOP) != 0;
    const bool velocity = (m_flags & FLAG_USE_VELOCITY) != 0;
    bool reached = false;
    if (m_target > m_progress)
    {
        m_progress += step;
        if (m_progress >= m_target)
        {
            // The overshoot is dropped: progress 0.9 plus 0.2 against target 1 restarts at 0, not
            // 0.1. The reset follows the event, so it overrides any progress the handler sets.
            if (loop)
            {
                FirePathStarted();
                m_progress = 0.0f;
            }
            else
            {
                m_progress = m_target;
                reached = true;
            }
        }
    }
    else
    {
        // Progress equal to the target also comes here: it steps below, snaps back and counts as
        // reached, so a path that starts at its target still completes.
        m_progress -= step;
        if (m_progress <= m_target)
        {
            if (loop)
            {
                FirePathStarted();
                m_progress = 1.0f;
            }
            else
            {
                m_progress = m_target;
                reached = true;
            }
        }
    }
    SetProgress(m_progress, false, false);
    // A velocity path completes inside SetProgress instead, once its bodies have stopped.
    if (reached && !velocity)
        CompletePath();
}

void CAnimPath::MarkActive()
{
    m_flags |= FLAG_ACTIVE;
    // Without this, a path activated again at its target would stop its bodies at once instead of
    // driving them to the pose.
    m_reached = false;
}

void CAnimPath::Deactivate()
{
    // Cleared before anything that may run scripts, so a nested Deactivate or Delete sees the path
    // as inactive and does not repeat this work.
    m_flags &= ~FLAG_ACTIVE;
    if (m_cursor)
        m_cursor->Flush();
    if (m_flags & FLAG_USE_VELOCITY)
    {
        for (const SAnimPathControlled& record : m_controlled)
        {
            if (record.controller == nullptr)
                continue;
            for (uint32_t i = 0; i < record.controller->GetEntityCount(); ++i)
            {
                CEntity* entity = record.controller->GetEntity(i);
                if (entity == nullptr || !entity->IsAttached())
                    continue;
                if (IPhysicsBody* body = CEntityRenderable::GetStaticMeshBody(*entity))
                {
                    body->SetVelocity(Vec3());
                    body->SetAngularVelocity(Vec3());
                    body->SetAngularDamping(0.05f);
                }
            }
        }
    }
    // Tagging must come before the list is cleared, since the records hold the object ids. The
    // tags let a later forced SetProgress reach these objects once they are added again.
    for (uint32_t i = 0; i < m_controlled.Count(); ++i)
    {
        const CScriptObject object = GetScriptAgentById(m_controlled[i].objectId);
        if (!object.IsNull())
            SetPrivateValue(object, kControlledRecently, CScriptObject(int64_t(m_receiverId)));
    }
    ClearControlledObjects();
}

uint32_t CAnimPath::ResolveSelectedMesh(IPhysicsSystemController* controller) const
{
    // Without a controller the index is 0, which PoseEntity ignores.
    return controller != nullptr ? controller->GetEntityWorldIndexByName(m_selectedMesh) : 0;
}

void CAnimPath::AddControlledObject(uint32_t objectId, uint32_t entityIndex, IPhysicsSystemController* controller)
{
    if (m_flags & FLAG_TANGENT_USE_OBJ_ORIENT)
    {
        // Kept parallel to the records: an object the scripts do not know
        // keeps the identity.
        Quaternion initial;
        const CScriptObject object = GetScriptAgentById(objectId);
        const CScriptObject base = object.GetValue(GetScriptSymbol(EScriptSymbol::qm_Template));
        const CScriptObject saved = base.GetValue("Private").GetValue(kOriginalOrientation);
        // The saved value wins over the current one. An object first added at 0 degrees and left
        // at 90 by the path still starts from 0 when added again.
        if (!saved.IsNull())
            initial = saved.GetQuaternion();
        else if (!object.IsNull())
        {
            const CScriptObject orientation = base.GetValue("Orientation");
            initial = orientation.GetQuaternion();
            // A clone is stored because ApplyToControlled writes into the template's Orientation
            // table; a shared table would change along with it.
            CScriptObject copy;
            if (!orientation.ShallowClone(copy))
                copy = orientation;
            SetPrivateValue(object, kOriginalOrientation, copy);
        }
        m_initialOrientations.PushBack(initial);
    }
    SAnimPathControlled record;
    record.objectId = objectId;
    record.entityIndex = (m_flags & FLAG_USE_SELECTED_MESH) ? ResolveSelectedMesh(controller) : entityIndex;
    record.controller = controller;
    // Duplicate ids are not checked: adding an object twice makes two records, and each removal
    // takes out one.
    m_controlled.PushBack(record);
}

void CAnimPath::RemoveControlledObject(uint32_t objectId)
{
    for (uint32_t i = 0; i < m_controlled.Count(); ++i)
    {
        if (m_controlled[i].objectId != objectId)
            continue;
        m_controlled.RemoveAt(i);
        // The same index must leave both lists, or later objects would be paired with a
        // neighbour's initial orientation.
        if ((m_flags & FLAG_TANGENT_USE_OBJ_ORIENT) && i < m_initialOrientations.Count())
            m_initialOrientations.RemoveAt(i);
        return;
    }
}

void CAnimPath::ClearControlledObjects()
{
    m_controlled.Clear();
    m_initialOrientations.Clear();
}

void CAnimPath::ForgetController(const IPhysicsSystemController* controller)
{
    const bool parallel = (m_flags & FLAG_TANGENT_USE_OBJ_ORIENT) != 0;
    // Walking backwards keeps removal simple: only records already visited shift down. Callers
    // must not pass null, which would match every record without a controller.
    for (uint32_t i = m_controlled.Count(); i-- > 0;)
    {
        if (m_controlled[i].controller != controller)
            continue;
        m_controlled.RemoveAt(i);
        if (parallel && i < m_initialOrientations.Count())
            m_initialOrientations.RemoveAt(i);
    }
}

void CAnimPath::UseSelectedMesh(const String& name)
{
    m_flags |= FLAG_USE_SELECTED_MESH;
    m_selectedMesh = name;
    // Resolves the records already present; AddControlledObject does it for later ones, so the
    // mesh may be chosen before or after objects are added.
    for (SAnimPathControlled& record : m_controlled)
        record.entityIndex = ResolveSelectedMesh(record.controller);
}

void CAnimPath::FirePathStarted()
{
    if (m_flags & FLAG_PATH_START_EVENTS)
        CallWithText(m_owner, "FireEvent", "OnPathStarted");
}

void CAnimPath::CompletePath()
{
    // The handler may delete this path, yet m_owner is still read below. That works because the
    // manager's SetProgress and UpdateAnimPaths hold a CBusyScope around the call.
    CallWithText(m_owner, "FireEvent", "OnPathCompleted");
    // The active flag is not cleared here; stopping is left to the owner's own Deactivate
    // function.
    CallWithText(m_owner, "Deactivate", nullptr);
}

String CAnimPath::GetObjectFullName()
{
    return CallWithText(m_owner, "GetObjectFullName", nullptr).ToStringConverted();
}
