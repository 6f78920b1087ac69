// A path mover's set-up, curves and pose evaluation.
#include "world/AnimPath.h"

#include "core/curves/CurvesManager.h"
#include "world/AnimationEvents.h"
#include "world/AnimationEventsCursor.h"
#include "script/ScriptCall.h"
#include "world/World.h"

#include <algorithm>

namespace
{
const Vec3 kUnit3(1.0f, 1.0f, 1.0f);
const Vec4 kUnit4(1.0f, 1.0f, 1.0f, 1.0f);
} // namespace

CAnimPath::CAnimPath(CWorld& world, CAnimationEvents& events)
    : m_world(world), m_events(events), m_tangentUp(0.0f, 0.0f, 1.0f)
{
}

CAnimPath::~CAnimPath() = default;

void CAnimPath::SetFlag(uint32_t flag, bool on)
{
    m_flags = on ? (m_flags | flag) : (m_flags & ~flag);
}

// Copies the settings into members and flags, then builds the curves and, if there are events,
// their cursor. Settings guarded by Exists keep the member's present value when absent, while the
// other flags are rewritten on each call.
void CAnimPath::Setup(const CScriptObject& owner, int32_t receiverId, const CScriptObject& settings)
{
    m_owner = owner;
    m_receiverId = receiverId;
    SetFlag(FLAG_USE_VELOCITY, settings.GetBool("UseVelocity"));
    if (settings.Exists("UseSelectedMesh"))
    {
        const char* name = settings.GetString("UseSelectedMesh");
        m_selectedMesh = name != nullptr ? String(name) : String();
        // A null or empty name clears the flag, so a set flag guarantees a non-empty mesh name.
        SetFlag(FLAG_USE_SELECTED_MESH, !m_selectedMesh.IsEmpty());
    }
    if (settings.Exists("TimeTarget"))
        m_target = settings.GetFloat("TimeTarget");
    if (settings.Exists("TimeProgress"))
        m_progress = settings.GetFloat("TimeProgress");
    m_duration = settings.GetFloat("Duration");
    SetFlag(FLAG_USE_ANIMPATH_POSITION, settings.GetBool("UseAnimpathPosition"));
    SetFlag(FLAG_USE_WORLD_POSITION, settings.GetBool("UseWorldPosition"));
    SetFlag(FLAG_PATH_START_EVENTS, settings.GetBool("EnablePathStartEvents"));
    SetFlag(FLAG_TANGENT_ORIENTATION, settings.GetBool("SetTangentOrientation"));
    SetFlag(FLAG_TANGENT_USE_OBJ_ORIENT, settings.GetBool("SetTangentOrientation_UseObjOrient"));
    if (settings.Exists("SetTangentOrientationUp"))
        m_tangentUp = settings.GetValue("SetTangentOrientationUp").GetVector();
    SetFlag(FLAG_USE_VELOCITY, settings.GetBool("UseVelocity"));

    CreatePath(settings);
    CreateSpeed(settings);

    const CScriptObject events = settings.GetValue("AnimEvents");
    // Without events no cursor is made, so other code has to test m_cursor before using it.
    if (events.IsArray() && events.GetSize() > 0)
    {
        auto* container = new CAnimationEventsContainer(false);
        container->Parse(events);
        // Times stay path fractions.
        container->ScaleTimes(1.0f);
        m_cursor = std::make_unique<CAnimationEventsCursor>(m_events, uint32_t(receiverId), 0, nullptr, 1.0f);
        m_cursor->Bind(container);
    }
}

// Rebuilds both curves from the vertex list, adding one position key and one orientation key per
// vertex so that the two stay parallel. The loop flags are set before the vertices are read
// because they decide whether a closing key follows.
void CAnimPath::CreatePath(const CScriptObject& table)
{
    m_positionCurve = nullptr;
    m_orientationCurve = nullptr;
    SetFlag(FLAG_LOOP, table.GetBool("Loop"));
    SetFlag(FLAG_RESTART_ON_LOOP, table.GetBool("RestartOnLoop"));
    m_positionCurve = Curve3DHandle(new CCurve3D());
    m_orientationCurve = CurveQuaternionHandle(new CCurveQuaternion());

    const CScriptObject verts = table.GetValue("Verts");
    const int64_t count = verts.IsArray() ? verts.GetSize() : 0;
    // Both curves then exist but hold no keys, which is why Evaluate asks the orientation curve
    // whether it is empty as well as whether it is there.
    if (count < 2)
        return;
    const bool useT = table.GetBool("UseVertsT");
    float distance = 0.0f;
    Vec3 previous;
    Vec3 first;
    Quaternion firstRotation;
    for (int64_t i = 0; i < count; ++i)
    {
        const CScriptObject vertex = verts.GetValue(CScriptKey(i));
        const Vec3 position = vertex.GetValue("Position").GetVector();
        const Quaternion rotation = vertex.GetValue("Orientation").GetQuaternion();
        if (i == 0)
        {
            first = position;
            firstRotation = rotation;
        }
        else
            distance += (position - previous).Length();
        previous = position;
        const Vec4 key(rotation.x, rotation.y, rotation.z, rotation.w);
        if (useT)
        {
            const bool hasT = vertex.Exists("T");
            const float t = vertex.GetFloat("T");
            m_positionCurve->AddPlainKey(position, false, hasT ? t : -1.0f);
            m_orientationCurve->AddPlainKey(key, false, hasT ? t : distance);
        }
        else
        {
            m_positionCurve->AddPlainKey(position, false, -1.0f);
            m_orientationCurve->AddPlainKey(key, false, distance);
        }
    }
    const bool loop = (m_flags & FLAG_LOOP) != 0;
    // A loop that does not restart needs the first vertex again as its last key, so the mover
    // travels back to the start. With RestartOnLoop the key is left out and the path ends at the
    // last vertex.
    if (loop && (m_flags & FLAG_RESTART_ON_LOOP) == 0)
    {
        const Vec4 key(firstRotation.x, firstRotation.y, firstRotation.z, firstRotation.w);
        if (useT)
        {
            // The closing key sits at 1, so on such a loop the vertices' own T values have to lie
            // below 1 to keep the keys in order.
            m_positionCurve->AddPlainKey(first, false, 1.0f);
            m_orientationCurve->AddPlainKey(key, false, 1.0f);
        }
        else
        {
            m_positionCurve->AddPlainKey(first, false, -1.0f);
            // The way home counts too: for vertices at x 0, 3 and 7 the closing key lands at 7 + 7
            // = 14.
            m_orientationCurve->AddPlainKey(key, false, distance + (first - previous).Length());
        }
    }
    m_positionCurve->MakeSmooth(table.GetFloat("Smooth"), loop);
    m_positionCurve->Evaluate(0.0f, kUnit3);
    m_orientationCurve->Evaluate(0.0f, kUnit4);
}

// Leaves the speed curve null when there is no curves manager or no name; Evaluate then uses the
// progress unchanged.
void CAnimPath::CreateSpeed(const CScriptObject& table)
{
    m_speedCurve = nullptr;
    CCurvesManager* curves = m_world.GetServices().curves;
    const char* text = table.GetString("Speed");
    if (curves != nullptr && text != nullptr && text[0] != '\0')
        m_speedCurve = curves->GetCurve2DFromXML(String(text));
}

// Gives the pose the path is attached to, either by asking the owner's script functions or by
// reading its template table. The first way runs script code on every evaluation, so it belongs on
// the thread that runs scripts.
void CAnimPath::GetBasePose(Vec3& position, Quaternion& rotation)
{
    if (m_flags & FLAG_USE_WORLD_POSITION)
    {
        CScriptObject answer;
        CScriptCall call;
        CScriptCall::Begin(m_owner, call, "GetWorldPosition").GetResult(answer);
        position = answer.GetVector();
        CScriptCall rotationCall;
        CScriptCall::Begin(m_owner, rotationCall, "GetWorldOrientation").GetResult(answer);
        rotation = answer.GetQuaternion();
        return;
    }
    const CScriptObject base = m_owner.GetValue("qm_Template");
    position = base.GetValue("Position").GetVector();
    rotation = base.GetValue("Orientation").GetQuaternion();
}

// Turns progress p into a pose in three steps: the speed curve remaps p to u, the curves are read
// at u, and the base pose is applied if asked for. Both curves share the same u, so position and
// rotation stay in step.
void CAnimPath::Evaluate(float p, Vec3& position, Quaternion& rotation)
{
    float u = p;
    if (m_speedCurve)
        u = std::clamp(m_speedCurve->Evaluate(p, Vec2(1.0f, 1.0f)).y, 0.0f, 1.0f);
    // The y of the speed curve replaces p: an answer of 0.25 at p 0.5 reads the path at 0.25, and
    // an overshoot to 1.2 is held at 1. Without a speed curve p goes through unclamped.
    position = m_positionCurve ? m_positionCurve->Evaluate(u, kUnit3) : Vec3();

    // The tangent takes precedence over the vertices' orientation keys, which are read only when
    // this flag is off or there is no position curve.
    if ((m_flags & FLAG_TANGENT_ORIENTATION) && m_positionCurve)
    {
        rotation = m_positionCurve->GetTangentOrientation(u, m_tangentUp);
        if ((m_flags & FLAG_TANGENT_USE_OBJ_ORIENT) && !m_initialOrientations.Empty())
            rotation = m_initialOrientations[0] * rotation;
    }
    else if (m_orientationCurve && !m_orientationCurve->IsEmpty())
    {
        const Vec4 v = m_orientationCurve->Evaluate(u, kUnit4);
        // The keys were stored as x, y, z, w, but this constructor takes w first.
        rotation = Quaternion(v.w, v.x, v.y, v.z);
    }
    else
        rotation = Quaternion::Identity();

    if (m_flags & FLAG_USE_ANIMPATH_POSITION)
    {
        Vec3 basePosition;
        Quaternion baseRotation;
        GetBasePose(basePosition, baseRotation);
        // The path is local to the base, so the offset is rotated before the base position is
        // added. For a base at (10,0,0) whose rotation carries x to y, the offset (2,0,0) gives
        // (10,2,0).
        position = basePosition + baseRotation.Rotate(position);
        rotation = rotation * baseRotation;
    }
}

// Does nothing for a path without events, since Setup makes the cursor only for a non-empty
// AnimEvents array.
void CAnimPath::SetEventsReceiverId(int32_t id)
{
    if (m_cursor)
        m_cursor->SetAgentId(uint32_t(id));
}
