// The creature's movement state in a saved script table: the "Serialize_*"
// slots, one table of keys spelled as stored files have them.
//
// Reading is all or nothing: every present key is checked first (its kind,
// a finite number, a known control state) into a record, and only a table
// that passes is applied, so a damaged save leaves the agent as it was.
#include "agents/CreatureMoveBehavior.h"

#include "agents/MoveAgent.h"
#include "physics/PlayerPhysicsCharacter.h"

#include <cmath>
#include <cstdio>

namespace
{
// The kind decides which check ReadState makes and which array of SReadState receives the value.
enum EStateValueKind
{
    VALUE_INT,
    VALUE_FLOAT,
    VALUE_BOOL,
};

// Every key of the state, in the order Serialize writes them.
#define CORV_MOVE_STATE_KEYS(X)                                                     \
    X(ControlState, "Serialize_ControlState", VALUE_INT)                            \
    X(AnimControlFlags, "Serialize_AnimControlFlags", VALUE_INT)                    \
    X(Keyframed, "Serialize_Keyframed", VALUE_BOOL)                                 \
    X(RootX, "Serialize_rootPositionAndOrientationYawX", VALUE_FLOAT)               \
    X(RootY, "Serialize_rootPositionAndOrientationYawY", VALUE_FLOAT)               \
    X(RootZ, "Serialize_rootPositionAndOrientationYawZ", VALUE_FLOAT)               \
    X(RootYaw, "Serialize_rootPositionAndOrientationYawW", VALUE_FLOAT)             \
    X(PinTargetX, "Serialize_PinnedTragetPosX", VALUE_FLOAT)                        \
    X(PinTargetY, "Serialize_PinnedTragetPosY", VALUE_FLOAT)                        \
    X(PinTargetZ, "Serialize_PinnedTragetPosZ", VALUE_FLOAT)                        \
    X(Pinned, "Serialize_Pinned", VALUE_INT)                                        \
    X(GhostMode, "Serialize_GhostMode", VALUE_BOOL)                                 \
    X(InterpolateX, "Serialize_InterpolatePositionX", VALUE_FLOAT)                  \
    X(InterpolateY, "Serialize_InterpolatePositionY", VALUE_FLOAT)                  \
    X(InterpolateZ, "Serialize_InterpolatePositionZ", VALUE_FLOAT)                  \
    X(InterpolateYaw, "Serialize_InterpolateYaw", VALUE_FLOAT)                      \
    X(InterpolateTime, "Serialize_InterpolateTime", VALUE_FLOAT)                    \
    X(VelocityZ, "Serialize_VelocityZ", VALUE_FLOAT)

// Expanded from the same list as kStateKeys, so an enumerator is also the index of its row.
// KEY_COUNT must stay last, since it sizes the arrays and ends the loop in ReadState.
enum EStateKey
{
#define CORV_STATE_KEY_ENUM(id, name, kind) KEY_##id,
    CORV_MOVE_STATE_KEYS(CORV_STATE_KEY_ENUM)
#undef CORV_STATE_KEY_ENUM
        KEY_COUNT
};

struct SStateKeyRow
{
    const char* name;
    EStateValueKind kind;
};

constexpr SStateKeyRow kStateKeys[] = {
#define CORV_STATE_KEY_ROW(id, name, kind) {name, kind},
    CORV_MOVE_STATE_KEYS(CORV_STATE_KEY_ROW)
#undef CORV_STATE_KEY_ROW
};
static_assert(sizeof(kStateKeys) / sizeof(kStateKeys[0]) == KEY_COUNT, "one row per key");

// The control states a saved table may hold: free, animation, interpolating
// and the player's free state.
constexpr int64_t kHighestControlState = 3;
// This pin bit is handled apart from the others: Serialize stores the target position along with
// it, and Deserialize strips it before pinning.
constexpr uint16_t kPinToTarget = CPhysicsCharacter::SuspendMoveTo;

// A table's keys, checked.
struct SReadState
{
    // The arrays are indexed by EStateKey. Starting them at zero matters, because Deserialize
    // reads some entries without asking whether they were present, and a missing key must then
    // read as 0.
    bool present[KEY_COUNT] = {};
    int64_t ints[KEY_COUNT] = {};
    float floats[KEY_COUNT] = {};
    bool bools[KEY_COUNT] = {};
};

// Reads every present key; false with the offending key when one is damaged.
bool ReadState(const CScriptObject& table, SReadState& out, const char*& bad)
{
    for (int key = 0; key < KEY_COUNT; ++key)
    {
        const SStateKeyRow& row = kStateKeys[key];
        const CScriptObject value = table.GetValue(row.name);
        // A missing slot is no damage; its present flag simply stays false.
        if (value.IsNull())
            continue;
        // Set before the checks so that each refusal below can name its key. After a successful
        // read it still holds the last key found, so it means something only when the result is
        // false.
        bad = row.name;
        const CScriptObject::EKind kind = value.GetKind();
        switch (row.kind)
        {
        case VALUE_INT:
            if (kind != CScriptObject::KIND_INTEGER)
                return false;
            out.ints[key] = value.ToInteger();
            break;
        case VALUE_FLOAT:
            // Integers are accepted too, so a slot holding the integer 2 reads as 2.0.
            if (kind != CScriptObject::KIND_FLOAT && kind != CScriptObject::KIND_INTEGER)
                return false;
            out.floats[key] = value.ToFloat();
            // The test is made on the stored float, so a number too large for a float is refused
            // along with NaN and infinity.
            if (!std::isfinite(out.floats[key]))
                return false;
            break;
        case VALUE_BOOL:
            if (kind != CScriptObject::KIND_BOOL)
                return false;
            out.bools[key] = value.ToBool();
            break;
        }
        // Set last, so a present flag means that the value has passed its kind check.
        out.present[key] = true;
    }
    // The range is checked on the 64-bit value, before Deserialize narrows it to 32 bits.
    // Otherwise 4294967297 would pass as state 1 after narrowing.
    if (out.present[KEY_ControlState] &&
        (out.ints[KEY_ControlState] < 0 || out.ints[KEY_ControlState] > kHighestControlState))
    {
        bad = kStateKeys[KEY_ControlState].name;
        return false;
    }
    return true;
}

// These writers look up only the name, not the row's kind. The caller must pick the one that
// matches the kind in the key list, or ReadState may refuse the saved table.
void WriteFloat(CScriptObject& table, EStateKey key, float value) { table.SetValue(kStateKeys[key].name, value); }
void WriteInt(CScriptObject& table, EStateKey key, int64_t value) { table.SetValue(kStateKeys[key].name, value); }
void WriteBool(CScriptObject& table, EStateKey key, bool value) { table.SetValue(kStateKeys[key].name, value); }
} // namespace

// Optional keys are written only when their state applies, and Deserialize takes their absence as
// information. Slots are set but never cleared, so a table used twice keeps slots of the earlier
// save that this one does not write.
bool CCreatureMoveBehavior::Serialize(CScriptObject& table)
{
    // Zero stands for no character, so a set bit further down proves that m_character can be
    // dereferenced.
    const uint16_t pinBits = m_character != nullptr ? m_character->suspendFlags : 0;
    WriteInt(table, KEY_ControlState, m_controlState);
    WriteInt(table, KEY_AnimControlFlags, int64_t(m_animationControlFlags));
    // The key is written only as true; Deserialize tests whether it is there, not its value.
    if (m_character != nullptr && m_character->held != 0)
        WriteBool(table, KEY_Keyframed, true);
    if (m_controlState == CONTROL_ROOT)
    {
        WriteFloat(table, KEY_RootX, m_rootPosition.x);
        WriteFloat(table, KEY_RootY, m_rootPosition.y);
        WriteFloat(table, KEY_RootZ, m_rootPosition.z);
        WriteFloat(table, KEY_RootYaw, m_rootYaw);
    }
    if ((pinBits & kPinToTarget) != 0)
    {
        WriteFloat(table, KEY_PinTargetX, m_character->target.x);
        WriteFloat(table, KEY_PinTargetY, m_character->target.y);
        WriteFloat(table, KEY_PinTargetZ, m_character->target.z);
    }
    if (pinBits != 0)
        WriteInt(table, KEY_Pinned, pinBits);
    // Ghost mode is read from the agent's collision flags, so it is saved even without a
    // character.
    if ((m_agent->GetCollisionFlags() & COLLISION_GHOST) != 0)
        WriteBool(table, KEY_GhostMode, true);
    // An interpolating creature saves its target, yaw and remaining time in place of a velocity.
    // In the other states only the vertical part of the velocity is kept.
    if (m_controlState == CONTROL_INTERPOLATING)
    {
        WriteFloat(table, KEY_InterpolateX, m_interpolation.target.x);
        WriteFloat(table, KEY_InterpolateY, m_interpolation.target.y);
        WriteFloat(table, KEY_InterpolateZ, m_interpolation.target.z);
        WriteFloat(table, KEY_InterpolateYaw, m_interpolation.yaw);
        WriteFloat(table, KEY_InterpolateTime, m_interpolation.time);
    }
    else
        WriteFloat(table, KEY_VelocityZ, GetVelocity().z);
    return true;
}

// The answer is true on every path, so a caller cannot learn from it whether the state was
// restored. The steps after the check run in a fixed order: velocity, control state with its data,
// flags, hold, pins, ghost mode.
bool CCreatureMoveBehavior::Deserialize(const CScriptObject& table)
{
    SReadState in;
    const char* bad = "";
    if (!table.IsTable() || !ReadState(table, in, bad))
    {
        char text[160];
        std::snprintf(text, sizeof(text), "agent %u: a damaged movement state (%s) is refused; nothing restored",
                      m_agent->GetUnsignedId(), table.IsTable() ? bad : "not a table");
        Warn(text);
        return true;
    }

    // Only z was saved, so the character's x and y velocity become zero. This runs before the
    // control state test, so a table with the velocity alone still restores it.
    if (in.present[KEY_VelocityZ] && m_character != nullptr)
        m_character->SetVelocity(Vec3(0.0f, 0.0f, in.floats[KEY_VelocityZ]));
    // The control state gates everything below. Serialize always writes it, and without it flags,
    // pins and ghost mode stay as they are.
    if (!in.present[KEY_ControlState])
        return true;
    m_controlState = int32_t(in.ints[KEY_ControlState]);
    // One key stands for its group, as Serialize writes the five interpolation keys together. If
    // the time is missing, the state still changes but m_interpolation keeps its old values; the
    // root position below follows the same rule with its X key.
    if (m_controlState == CONTROL_INTERPOLATING && in.present[KEY_InterpolateTime])
    {
        m_interpolation.target =
            Vec3(in.floats[KEY_InterpolateX], in.floats[KEY_InterpolateY], in.floats[KEY_InterpolateZ]);
        m_interpolation.yaw = in.floats[KEY_InterpolateYaw];
        m_interpolation.time = in.floats[KEY_InterpolateTime];
    }
    else if (m_controlState == CONTROL_ROOT && in.present[KEY_RootX])
    {
        m_rootPosition = Vec3(in.floats[KEY_RootX], in.floats[KEY_RootY], in.floats[KEY_RootZ]);
        m_rootYaw = in.floats[KEY_RootYaw];
    }
    if (IsKind(KIND_PLAYER))
        if (auto* player = dynamic_cast<CPlayerPhysicsCharacter*>(m_character.get()))
            player->stanceCheckPending = 0;
    // Read whether or not it is there: a missing key clears the flags.
    m_animationControlFlags = uint32_t(in.ints[KEY_AnimControlFlags]);
    if (in.present[KEY_Keyframed] && m_character != nullptr)
        m_character->Hold();
    if (in.present[KEY_Pinned])
    {
        // Narrowed to 16 bits, the width of the suspendFlags that Serialize saved.
        uint16_t bits = uint16_t(in.ints[KEY_Pinned]);
        if ((bits & kPinToTarget) != 0)
        {
            // The one-step move itself is not restored: the agent is put at
            // its target instead.
            bits &= uint16_t(~kPinToTarget);
            if (in.present[KEY_PinTargetX])
                m_agent->SetPosition(
                    Vec3(in.floats[KEY_PinTargetX], in.floats[KEY_PinTargetY], in.floats[KEY_PinTargetZ]));
        }
        // If the move-to bit was the only one saved, nothing is left here and the agent is placed
        // but not pinned. With a second bit set, that bit alone is pinned, after the agent has
        // been placed.
        if (bits != 0)
            Pin(true, bits);
    }
    // A missing key leaves ghost mode unchanged, unlike the animation control flags, which a
    // missing key clears.
    if (in.present[KEY_GhostMode])
        SetGhostMode(in.bools[KEY_GhostMode]);
    return true;
}
