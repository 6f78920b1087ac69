/*
 * Keeps local and model transforms of a skeleton's bones in step lazily: a write marks the other
 * space stale, and a later read rebuilds it through the parent's model transform. Model reads
 * recurse up to the nearest ancestor whose model is current, caching results on the way back.
 * Single-bone writes first settle whichever space the descendants must keep, then flip their
 * flags. The bulk accessors flip every flag when they hand the array out, before the caller has
 * written anything.
 */
#include "platform/anim/Pose.h"

#include "platform/anim/AnimMath.h"

#include <algorithm>

namespace anim
{

Pose::Pose(const Skeleton& skeleton) : m_skeleton(&skeleton) { SetToReferencePose(); }

void Pose::SetToReferencePose()
{
    m_local = m_skeleton->referencePose;
    m_model.assign(m_local.size(), QsTransform());
    m_flags.assign(m_local.size(), MODEL_STALE);
    m_floats.assign(m_skeleton->floatSlots.size(), 0.0f);
}

QsTransform Pose::ParentModel(uint32_t bone)
{
    const int16_t parent = m_skeleton->parents[bone];
    // A root's parent counts as identity, so its local and model transforms are equal.
    return parent >= 0 ? GetBoneModel(uint32_t(parent)) : QsTransform();
}

const QsTransform& Pose::GetBoneModel(uint32_t bone)
{
    if (m_flags[bone] & MODEL_STALE)
    {
        m_model[bone] = Multiply(ParentModel(bone), m_local[bone]);
        m_flags[bone] &= uint8_t(~MODEL_STALE);
    }
    return m_model[bone];
}

const QsTransform& Pose::GetBoneLocal(uint32_t bone)
{
    if (m_flags[bone] & LOCAL_STALE)
    {
        // From model = parent * local. Clearing only this flag leaves both spaces current.
        m_local[bone] = Multiply(Inverse(ParentModel(bone)), m_model[bone]);
        m_flags[bone] &= uint8_t(~LOCAL_STALE);
    }
    return m_local[bone];
}

void Pose::SetBoneLocal(uint32_t bone, const QsTransform& local)
{
    // Descendants whose model transform follows from this bone need their
    // locals before this bone's model changes.
    for (uint32_t b = bone + 1; b < GetBoneCount(); ++b)
        if (IsDescendant(b, bone))
            GetBoneLocal(b);
    m_local[bone] = local;
    m_flags[bone] = MODEL_STALE;
    for (uint32_t b = bone + 1; b < GetBoneCount(); ++b)
        if (IsDescendant(b, bone))
            m_flags[b] = MODEL_STALE;
}

void Pose::SetBoneModel(uint32_t bone, const QsTransform& model, EDescendants descendants)
{
    // Starting at bone + 1 relies on parents having lower indices than their children. This pass
    // must finish before the write below, since stale values are derived from the old model
    // transform.
    for (uint32_t b = bone + 1; b < GetBoneCount(); ++b)
        if (IsDescendant(b, bone))
        {
            if (descendants == EDescendants::FOLLOW)
                GetBoneLocal(b);
            else
                GetBoneModel(b);
        }
    m_model[bone] = model;
    m_flags[bone] = LOCAL_STALE;
    for (uint32_t b = bone + 1; b < GetBoneCount(); ++b)
        if (IsDescendant(b, bone))
            m_flags[b] = descendants == EDescendants::FOLLOW ? MODEL_STALE : LOCAL_STALE;
}

bool Pose::IsDescendant(uint32_t bone, uint32_t ancestor) const
{
    for (int16_t p = m_skeleton->parents[bone]; p >= 0; p = m_skeleton->parents[size_t(p)])
        if (uint32_t(p) == ancestor)
            return true;
    return false;
}

const std::vector<QsTransform>& Pose::GetSyncedLocal()
{
    for (uint32_t b = 0; b < GetBoneCount(); ++b)
        GetBoneLocal(b);
    return m_local;
}

const std::vector<QsTransform>& Pose::GetSyncedModel()
{
    for (uint32_t b = 0; b < GetBoneCount(); ++b)
        GetBoneModel(b);
    return m_model;
}

std::vector<QsTransform>& Pose::AccessUnsyncedLocal()
{
    std::fill(m_flags.begin(), m_flags.end(), MODEL_STALE);
    return m_local;
}

std::vector<QsTransform>& Pose::AccessUnsyncedModel()
{
    std::fill(m_flags.begin(), m_flags.end(), LOCAL_STALE);
    return m_model;
}

std::vector<QsTransform>& Pose::AccessSyncedLocal()
{
    // Sync first: the next call makes the locals authoritative, so one still stale would replace
    // the bone's real placement.
    GetSyncedLocal();
    return AccessUnsyncedLocal();
}

std::vector<QsTransform>& Pose::AccessSyncedModel()
{
    GetSyncedModel();
    return AccessUnsyncedModel();
}

} // namespace anim
