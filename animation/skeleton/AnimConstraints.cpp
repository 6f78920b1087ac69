/*
 * Turns a script array into a linked list of constraints and runs that list over a pose.
 * BuildAnimConstraintList picks a class by type number and lets it read its own parameters, with
 * bone names resolved to indices once, at build time. ApplyAnimConstraintList then walks the list
 * in script order, which matters because each constraint writes its result into the pose that the
 * next one reads. The list owns its constraints and is freed by DeleteAnimConstraintList.
 */
#include "animation/skeleton/AnimConstraints.h"

#include "core/Quaternion.h"
#include "physics/PhysicsConversions.h"
#include "script/ScriptSymbol.h"

#include <algorithm>
#include <cmath>

namespace
{
const CScriptObject& Key(EScriptSymbol symbol) { return GetScriptSymbol(symbol); }

int32_t BoneOf(const CScriptObject& source, const anim::Skeleton& rig)
{
    const char* name = source.GetString(Key(EScriptSymbol::Name));
    return name != nullptr ? rig.FindBone(name) : -1;
}

// Clamped to [0, 1]; not a number gives 0.
float Clamp01(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

} // namespace

// With no first source, source stays -1 and Apply does nothing, even if a second source was read.
void CAnimConstraintTwoSources::ReadFromScript(const CScriptObject& table, const anim::Skeleton& rig)
{
    const CScriptObject first = table.GetValue(Key(EScriptSymbol::SourceBone1));
    if (!first.IsNull())
    {
        source = BoneOf(first, rig);
        weight = first.GetFloat(Key(EScriptSymbol::Weight));
    }
    const CScriptObject second = table.GetValue(Key(EScriptSymbol::SourceBone2));
    // A second source the rig lacks is dropped, as if absent: it would
    // otherwise be read as bone -1.
    const int32_t bone2 = second.IsNull() ? -1 : BoneOf(second, rig);
    if (bone2 >= 0)
    {
        source2 = bone2;
        const float w1 = weight;
        // Turns the two weights into the share of the second source, w2 / (w1 + w2): with w1 = 1
        // and w2 = 3 it is 1 - 1/4 = 0.75, three quarters of the way to source2. Two zero weights
        // give 0/0, which Clamp01 turns into 0, the first source alone.
        weight = 1.0f - w1 / (second.GetFloat(Key(EScriptSymbol::Weight)) + w1);
    }
    weight = Clamp01(weight);
}

// With one source the blend starts at the target's own translation: target x = 0, source x = 10
// and weight 0.25 give 2.5. With two it runs from source to source2 and the target's own
// translation is discarded. Rotation and scale stay as they were.
void CAnimConstraintTranslation::Apply(anim::Pose& pose, int32_t target) const
{
    if (source < 0)
        return;
    anim::QsTransform t = pose.GetBoneModel(uint32_t(target));
    const kit::Vector4 a = source2 >= 0 ? pose.GetBoneModel(uint32_t(source)).translation : t.translation;
    const kit::Vector4 b = pose.GetBoneModel(uint32_t(source2 >= 0 ? source2 : source)).translation;
    t.translation = a + (b - a) * weight;
    pose.SetBoneModel(uint32_t(target), t, anim::Pose::EDescendants::FOLLOW);
}

// Picks its two ends as the translation constraint does, but replaces only the rotation.
void CAnimConstraintRotation::Apply(anim::Pose& pose, int32_t target) const
{
    if (source < 0)
        return;
    anim::QsTransform t = pose.GetBoneModel(uint32_t(target));
    const kit::Quaternion a = source2 >= 0 ? pose.GetBoneModel(uint32_t(source)).rotation : t.rotation;
    const kit::Quaternion b = pose.GetBoneModel(uint32_t(source2 >= 0 ? source2 : source)).rotation;
    t.rotation = kit::Quaternion::Slerp(a, b, weight);
    pose.SetBoneModel(uint32_t(target), t, anim::Pose::EDescendants::FOLLOW);
}

void CAnimConstraintEulerRotation::ReadFromScript(const CScriptObject& table, const anim::Skeleton& rig)
{
    const CScriptObject first = table.GetValue(Key(EScriptSymbol::SourceBone1));
    // The defaults then remain: source 0 with zero scales, so Apply sets the target's local
    // rotation to identity.
    if (first.IsNull())
        return;
    source = BoneOf(first, rig);
    const EScriptSymbol scales[3] = {EScriptSymbol::X, EScriptSymbol::Y, EScriptSymbol::Z};
    const EScriptSymbol axes[3] = {EScriptSymbol::SourceX, EScriptSymbol::SourceY, EScriptSymbol::SourceZ};
    for (int i = 0; i < 3; ++i)
    {
        // A scale the table omits stays 0, so that angle contributes nothing; negative scales also
        // end up as 0.
        if (first.Exists(Key(scales[i])))
            scale[i] = Clamp01(first.GetFloat(Key(scales[i])));
        // Clamped while still 64 bits wide, so a huge number becomes 2 instead of wrapping to some
        // other index when narrowed.
        if (first.Exists(Key(axes[i])))
            sourceAxis[i] = int32_t(std::clamp<int64_t>(first.GetInt(Key(axes[i])), 0, 2));
    }
}

// s is the sine of the Y angle and c its cosine, taken as the non-negative root, so angles[1]
// stays within -90 to 90 degrees. Expects a unit quaternion. For 90 degrees about X, w = x =
// 0.707, s is 0, c is 1 and the result is (pi/2, 0, 0).
void AnimConstraintEulerAngles(float w, float x, float y, float z, float angles[3])
{
    const float s = 2.0f * (w * y - x * z);
    const float rest = 1.0f - s * s;
    // Close to 90 degrees the remainder is mostly rounding noise, so 0.001 or less counts as zero
    // and leads to the gimbal-lock branch; for w = y = 0.707, s is 1 and c is 0. The max keeps a
    // quaternion slightly over unit length from reaching sqrt with a negative value.
    const float c = std::fabs(rest) > 0.001f ? std::sqrt(std::max(rest, 0.0f)) : 0.0f;
    angles[1] = std::atan2(s, c);
    if (std::fabs(c) > 0.001f)
    {
        angles[0] = std::atan2(2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
        angles[2] = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z));
    }
    else
    {
        // Gimbal lock: the roll takes the whole turn.
        angles[0] = std::atan2(2.0f * (w * x - y * z), 1.0f - 2.0f * (x * x + z * z));
        angles[2] = 0.0f;
    }
}

void CAnimConstraintEulerRotation::Apply(anim::Pose& pose, int32_t target) const
{
    if (source < 0 || uint32_t(source) >= pose.GetBoneCount())
        return;
    const Quaternion q = HkToQuaternion(pose.GetBoneLocal(uint32_t(source)).rotation);
    float angles[3];
    AnimConstraintEulerAngles(q.w, q.x, q.y, q.z, angles);
    // sourceAxis chooses which source angle drives each target axis: sourceAxis[0] = 2 with
    // scale[0] = 0.5 turns the target about X by half the source's Z angle. ReadFromScript keeps
    // the indices within 0 to 2.
    const float ax = angles[sourceAxis[0]] * scale[0];
    const float ay = angles[sourceAxis[1]] * scale[1];
    const float az = angles[sourceAxis[2]] * scale[2];
    const float cx = std::cos(ax * 0.5f), sx = std::sin(ax * 0.5f);
    const float cy = std::cos(ay * 0.5f), sy = std::sin(ay * 0.5f);
    const float cz = std::cos(az * 0.5f), sz = std::sin(az * 0.5f);
    // About Z, times about Y, times about X.
    const Quaternion r(cz * cy * cx + sz * sy * sx, cz * cy * sx - sz * sy * cx, cz * sy * cx + sz * cy * sx,
                       sz * cy * cx - cz * sy * sx);
    // Read back first so that only the rotation changes; the target keeps its local translation
    // and scale.
    anim::QsTransform local = pose.GetBoneLocal(uint32_t(target));
    local.rotation = QuaternionToHk(r);
    pose.SetBoneLocal(uint32_t(target), local);
}

void BuildAnimConstraintList(const CScriptObject& array, const anim::Skeleton& rig, CAnimConstraintNode*& first,
                             CAnimConstraintNode*& last)
{
    // Set before the early return, so the caller gets an empty list even when the script value is
    // neither an array nor a table.
    first = last = nullptr;
    if (!array.IsArray() && !array.IsTable())
        return;
    for (int64_t i = 0; i < array.GetSize(); ++i)
    {
        const CScriptObject element = array.GetValue(CScriptKey(i));
        // Type 0 is a real choice, so a missing type is tested for instead of being read as a
        // number.
        if (!element.IsTable() || !element.Exists(Key(EScriptSymbol::Type)))
            continue;
        const char* targetName = element.GetString(Key(EScriptSymbol::Target));
        const int32_t target = targetName != nullptr ? rig.FindBone(targetName) : -1;
        if (target < 0)
            continue;
        IAnimConstraint* constraint = nullptr;
        switch (element.GetInt(Key(EScriptSymbol::Type)))
        {
        case 0:
            constraint = new CAnimConstraintTranslation();
            break;
        case 1:
            constraint = new CAnimConstraintRotation();
            break;
        case 2:
            constraint = new CAnimConstraintEulerRotation();
            break;
        default:
            // Continues the for loop, not the switch: an unknown type is skipped before a node is
            // allocated.
            continue;
        }
        constraint->ReadFromScript(element, rig);
        auto* node = new CAnimConstraintNode{target, constraint, nullptr};
        (last != nullptr ? last->next : first) = node;
        // Appending at the tail keeps the script's order, on which chained constraints depend.
        last = node;
    }
}

void DeleteAnimConstraintList(CAnimConstraintNode* first)
{
    while (first != nullptr)
    {
        // Saved first, because the node holding the link is deleted before the loop moves on.
        CAnimConstraintNode* next = first->next;
        delete first->constraint;
        delete first;
        first = next;
    }
}

uint32_t ApplyAnimConstraintList(const CAnimConstraintNode* first, anim::Pose& pose)
{
    uint32_t applied = 0;
    // The unsigned cast makes a negative target huge, so one comparison rejects it along with
    // bones this pose lacks. The count includes constraints that found no source and changed
    // nothing.
    for (const CAnimConstraintNode* node = first; node != nullptr; node = node->next)
        if (uint32_t(node->target) < pose.GetBoneCount())
        {
            node->constraint->Apply(pose, node->target);
            ++applied;
        }
    return applied;
}
