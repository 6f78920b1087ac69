/*
 * Plays one animation resource as a leaf of the blend tree, through a kit control that the node
 * creates and listens to. The weight pass sets the control's weight and track bytes, and adds the
 * control to the kit skeleton or removes it as the computed weight leaves or reaches 0; that
 * weight therefore also records whether the control is in there. An optional events cursor follows
 * the clip's time, and the control's loop callbacks become ANIM_FINISHED signals. A node whose
 * animation is missing or does not fit has no control, so methods test for that first.
 */
#include "animation/nodes/AnimNodeAnimation.h"

#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/nodes/AnimationFit.h"
#include "animation/nodes/BlendTreeSignal.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/Matrix44.h"
#include "core/StringBuffer.h"
#include "filesystem/Path.h"
#include "physics/HavokRes.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "platform/anim/ByteWeights.h"
#include "world/AnimationEventsCursor.h"

#include <algorithm>
#include <cmath>

// Only a one-shot definition passes on its index; -1 keeps ReportLoop silent for the others.
CAnimNodeAnimation::CAnimNodeAnimation(CAnimAnimatedSkeleton& skeleton, const CAnimNodeAnimationDefinition& definition)
    : CAnimNode(skeleton, &definition), m_namedIndex(definition.oneShot ? definition.GetIndex() : -1)
{
    skeleton.AddAnimationNode(this);
    if (!definition.valid || definition.GetResource() == nullptr)
        return;
    CHavokRes* resource = definition.GetResource();
    // The destructor and DropAnimation release the resource, so the node takes a reference of its
    // own besides the definition's.
    resource->AddRef(false);
    // The float tracks may be touched only when BuildControl succeeded, as there is no control
    // otherwise.
    if (BuildControl(resource, definition.loop, definition.initialSpeed) && !definition.floatTracks)
        std::fill(m_control->GetFloatTrackWeights().begin(), m_control->GetFloatTrackWeights().end(), 0);
}

CAnimNodeAnimation::CAnimNodeAnimation(CAnimAnimatedSkeleton& skeleton, const String& name, bool loop)
    : CAnimNode(skeleton, nullptr)
{
    skeleton.AddAnimationNode(this);
    // No reference is added here, yet the node releases the resource later: it relies on the one
    // that Get hands out.
    CHavokRes* resource = skeleton.GetAssets().Get(CPath(name));
    if (resource != nullptr)
        BuildControl(resource, loop, 1.0f);
}

// Makes no control and registers through the base as a plain node only, without the
// AddAnimationNode call of the other two constructors.
CAnimNodeAnimation::CAnimNodeAnimation(CAnimAnimatedSkeleton& skeleton, const CAnimNodeDefinition* definition,
                                       int32_t namedIndex)
    : CAnimNode(skeleton, definition), m_namedIndex(namedIndex)
{
}

CAnimNodeAnimation::~CAnimNodeAnimation()
{
    // The control goes before the resource, because it points at the resource without counting it.
    ReleaseControl();
    m_cursor.reset();
    if (m_resource != nullptr)
        m_resource->Release();
}

void CAnimNodeAnimation::ReleaseControl()
{
    if (m_control == nullptr)
        return;
    std::vector<anim::DefaultAnimationControlListener*>& listeners = m_control->listeners;
    // The control is reference counted and may outlive this call, so the node must leave its
    // listener list or a later loop would call a deleted node.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), this), listeners.end());
    m_control->RemoveReference();
    m_control = nullptr;
}

bool CAnimNodeAnimation::BuildControl(CHavokRes* resource, bool loop, float speed)
{
    // Stored before the fit test, so that a resource that does not fit is still released with the
    // node. A node can thus have a resource but no control.
    m_resource = resource;
    if (!AnimationFitsSkeleton(resource, m_skeleton))
        return false;
    m_control = new CAnimAnimationControl(resource, loop);
    m_control->listeners.push_back(this);
    m_control->SetLocalTime(0.0f);
    const float easeIn[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float easeOut[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    std::copy(easeIn, easeIn + 4, m_control->easeInCurve);
    std::copy(easeOut, easeOut + 4, m_control->easeOutCurve);
    // Starts fully eased out, so the control contributes nothing until an activation calls EaseIn.
    m_control->EaseOut(0.0f);
    m_control->masterWeight = 0.0f;
    m_control->SetMotionTrackWeight(1.0f);
    m_control->playbackSpeed = speed;
    return true;
}

void CAnimNodeAnimation::DropAnimation()
{
    m_cursor.reset();
    // Bindings are compared by address; clearing this stops a later animation's binding at the
    // same address from passing as already mapped.
    m_tracksOf = nullptr;
    // Has to come before the control is released and the weight is cleared, since the weight tells
    // whether the kit skeleton holds the control.
    if (m_control != nullptr && m_computedWeight > 0.0f && m_skeleton.GetKitSkeleton() != nullptr)
        m_skeleton.GetKitSkeleton()->RemoveAnimationControl(m_control);
    ReleaseControl();
    m_computedWeight = 0.0f;
    if (m_resource != nullptr)
        m_resource->Release();
    m_resource = nullptr;
}

float CAnimNodeAnimation::SpeedFactor() const
{
    // The definition may be null or of another kind; the cast then gives null and the factor is 1.
    const auto* definition = dynamic_cast<const CAnimNodeAnimationDefinition*>(m_definition);
    return definition != nullptr ? definition->speed : 1.0f;
}

// Time over the whole clip: with parts of 2 and 3 seconds, 0.5 seconds into the second part is
// 2.5. Needs a control.
float CAnimNodeAnimation::TimeOnClip() const { return m_control->partStart + m_control->GetLocalTime(); }

// ---- Weight pass

void CAnimNodeAnimation::UpdateWeights(float parentWeight, const float* boneWeights, float&)
{
    if (m_control == nullptr)
        return;
    const float old = m_computedWeight;
    // Only a node that is and stays inactive is skipped. One that was active and now gets parent
    // weight 0 goes on, to flush its events and leave the kit skeleton.
    if (old == 0.0f && parentWeight == 0.0f)
        return;
    const float weight = GetWeight() * parentWeight;
    m_computedWeight = weight;
    m_control->masterWeight = weight;
    // Comes before the kit test, so events run without a kit skeleton too. The old weight is
    // passed along because m_computedWeight is already overwritten.
    if (m_cursor != nullptr)
        DriveEventsCursor(old, weight);

    anim::AnimatedSkeleton* kit = m_skeleton.GetKitSkeleton();
    if (kit == nullptr)
        return;
    if (old > 0.0f && weight == 0.0f)
    {
        kit->RemoveAnimationControl(m_control);
        return;
    }
    if (old == 0.0f && weight > 0.0f)
    {
        // Undoes the ease-out from BuildControl with no fade time, as fading is left to the master
        // weight.
        m_control->EaseIn(0.0f);
        kit->AddAnimationControl(m_control);
    }

    // The bytes of every bone with a track of the bound part.
    const anim::Binding* binding = m_control->GetBinding();
    if (binding == nullptr)
        return;
    // A clip of several parts changes its binding as it moves from part to part, and each binding
    // has its own order of tracks.
    if (binding != m_tracksOf)
        BindTracks(*binding);
    // The track weights are the control's own bytes, never the caller's bone
    // weights.
    uint8_t* out = m_control->GetTrackWeights().data();
    // When track b drives bone b throughout, the weights convert in one run; otherwise they go
    // through the bone-to-track table.
    if (m_identityTracks)
        anim::ToByteWeights(boneWeights, m_trackedBones, out);
    else
        WriteMappedTrackWeights(boneWeights, out);
}

void CAnimNodeAnimation::DriveEventsCursor(float old, float weight)
{
    if (weight <= 0.0f)
    {
        if (m_cursor->IsStarted())
        {
            // Catches up to the present time first, so events reached since the last pass are not
            // lost when the node goes inactive.
            m_cursor->Advance(TimeOnClip());
            m_cursor->Flush();
        }
        return;
    }
    if (old == 0.0f)
    {
        // Activated: from one step back, so an event at this very time
        // fires.
        float future = 0.0f;
        int32_t loops = 0;
        m_control->GetFutureTime(-m_skeleton.GetLastStepTime(), future, loops);
        // The future time lies within the current part, so partStart lifts it to clip time: 2 plus
        // 0.48 gives 2.48. A negative loop count means the step back crossed the clip's start, and
        // the cursor begins at 0 instead.
        m_cursor->Seek(loops < 0 ? 0.0f : m_control->partStart + future);
    }
    m_cursor->Advance(TimeOnClip());
}

void CAnimNodeAnimation::BindTracks(const anim::Binding& binding)
{
    // The bone count is read here only: a skeleton keeps its rig for its
    // whole life.
    const uint32_t bones = m_skeleton.GetBoneCount();
    const size_t tracks = m_control->GetTrackWeights().size();
    m_tracksOf = &binding;
    m_trackedBones = bones;
    m_boneTracks.resize(bones);
    // The direct path writes one byte for each bone, so it needs at least as many tracks as bones.
    m_identityTracks = tracks >= bones;
    for (uint32_t b = 0; b < bones; ++b)
    {
        const int32_t track = binding.FindTrackOfBone(int16_t(b));
        // A track beyond the control's weight array counts as none, which keeps the later writes
        // within bounds.
        m_boneTracks[b] = track >= 0 && size_t(track) < tracks ? int16_t(track) : int16_t(-1);
        // One mismatch is enough to clear the flag: three bones on tracks 0, 2, 1 take the mapped
        // path.
        m_identityTracks = m_identityTracks && m_boneTracks[b] == int16_t(b);
    }
}

void CAnimNodeAnimation::WriteMappedTrackWeights(const float* boneWeights, uint8_t* out) const
{
    // Bones without a track are skipped, and a track that no bone maps to keeps the byte it had.
    for (uint32_t b = 0; b < m_trackedBones; ++b)
        if (m_boneTracks[b] >= 0)
            out[m_boneTracks[b]] = anim::ToByteWeight(boneWeights[b]);
}

void CAnimNodeAnimation::Deactivate()
{
    // Flushes without advancing first, unlike the path through a weight pass.
    if (m_cursor != nullptr && m_cursor->IsStarted())
        m_cursor->Flush();
    if (m_computedWeight > 0.0f && m_control != nullptr && m_skeleton.GetKitSkeleton() != nullptr)
        m_skeleton.GetKitSkeleton()->RemoveAnimationControl(m_control);
    m_computedWeight = 0.0f;
}

void CAnimNodeAnimation::DynamicActivate(CAnimAnimatedSkeleton& skeleton)
{
    // A weight other than 0 means the control has already been added; a second add would enter it
    // twice.
    if (m_computedWeight != 0.0f)
        return;
    // Set here so that the next weight pass sees an active node and does not add the control
    // again.
    m_computedWeight = 1.0f;
    anim::AnimatedSkeleton* kit = skeleton.GetKitSkeleton();
    if (m_control == nullptr || kit == nullptr)
        return;
    // At weight 0 the control is not in the kit skeleton.
    m_control->EaseIn(0.0f);
    kit->AddAnimationControl(m_control);
}

// ---- Time and speed

void CAnimNodeAnimation::SetLocalTime(float time)
{
    if (m_control == nullptr)
        return;
    m_control->SetLocalTime(time);
    // The cursor must jump along with the control, or its next Advance would start from the old
    // position.
    if (m_cursor != nullptr)
        m_cursor->Seek(time);
}

float CAnimNodeAnimation::GetLocalTime() const { return m_control != nullptr ? TimeOnClip() : 0.0f; }

void CAnimNodeAnimation::SetProgress(float fraction)
{
    // The fraction is of the whole clip, not of the current part: 0.5 of a 5 second clip sets 2.5.
    if (m_control != nullptr)
        SetLocalTime(fraction * m_control->GetTotalDuration());
}

float CAnimNodeAnimation::GetProgress() const
{
    const float total = GetAnimationLength();
    // The length is 0 without a control, so this test also guards the dereference in TimeOnClip.
    return total > 0.0f ? std::clamp(TimeOnClip() / total, 0.0f, 1.0f) : 0.0f;
}

void CAnimNodeAnimation::SetSpeed(float speed)
{
    if (m_control == nullptr)
        return;
    // The definition's factor scales the request: speed 2 with a factor of 0.5 plays at 1.
    m_control->playbackSpeed = speed * SpeedFactor();
    // A control that has used up its cycles is put back to speed 0 at each update while this count
    // stands, so clearing it lets a finished animation run again.
    m_control->overflowCount = 0;
}

void CAnimNodeAnimation::RecursiveOverrideSpeed(float speed)
{
    // A stopped animation stays stopped.
    if (m_control != nullptr && m_control->playbackSpeed != 0.0f)
        m_control->playbackSpeed = speed * SpeedFactor();
}

float CAnimNodeAnimation::GetSpeed() const { return m_control != nullptr ? m_control->playbackSpeed : 0.0f; }

float* CAnimNodeAnimation::GetSpeedPointer()
{
    // The pointer is valid only as long as the control lives, and a write through it bypasses
    // SpeedFactor and the loop count.
    return m_control != nullptr ? &m_control->playbackSpeed : CAnimNode::GetSpeedPointer();
}

// ---- Texts

namespace
{
String LastComponent(const CHavokRes* resource)
{
    const CPath& path = resource->GetPath();
    return path.GetCount() > 0 ? path[path.GetCount() - 1] : String();
}

// The text returned lives in the caller's buffer, so values used in one Format call each need
// their own.
const char* Number(float value, CStringBuffer& buffer)
{
    buffer = CStringBuffer::FromFloat(value, -1, true);
    return buffer.GetText();
}
} // namespace

String CAnimNodeAnimation::GetDescription() const
{
    if (m_control == nullptr)
        return String("Animation invalid");
    CStringBuffer weight, time, speed;
    // The figure after "progress" is the control's local time within the current part, not the 0
    // to 1 fraction of GetProgress.
    return String::Format("Animation %s ( weight: %s, progress: %s, speed: %s )", LastComponent(m_resource).GetText(),
                          Number(m_control->masterWeight, weight), Number(m_control->GetLocalTime(), time),
                          Number(m_control->playbackSpeed, speed));
}

String CAnimNodeAnimation::GetName() const
{
    if (m_control == nullptr)
        return String("Empty animation");
    return String::Format("Animation %s", LastComponent(m_resource).GetText());
}

String CAnimNodeAnimation::GetAnimationName() const
{
    // Tests the control and not the resource, so an animation that does not fit the skeleton also
    // reads as invalid.
    return m_control != nullptr ? m_resource->GetPath().ToString() : String("<invalid>");
}

float CAnimNodeAnimation::GetAnimationLength() const
{
    return m_control != nullptr ? m_control->GetTotalDuration() : 0.0f;
}

// ---- Extracted motion

Vec3 CAnimNodeAnimation::GetAnimationTransposition(float t) const
{
    if (m_control == nullptr)
        return Vec3();
    const Matrix44 frame = m_control->GetReferenceFrameAt(t);
    // The translation sits in the fourth row; without a reference frame the matrix is the identity
    // and the result is zero.
    return Vec3(frame.m[3][0], frame.m[3][1], frame.m[3][2]);
}

Quaternion CAnimNodeAnimation::GetAnimationRotation(float t) const
{
    if (m_control == nullptr)
        return Quaternion();
    Matrix44 frame = m_control->GetReferenceFrameAt(t);
    Vec3 x(frame.m[0][0], frame.m[0][1], frame.m[0][2]);
    Vec3 y(frame.m[1][0], frame.m[1][1], frame.m[1][2]);
    x.Normalise();
    y.Normalise();
    // Rebuilding the third axis from the two normalised ones removes scale before the conversion:
    // rows (2,0,0) and (0,3,0) become unit axes with (0,0,1) as the third.
    Vec3 z = Cross(x, y);
    z.Normalise();
    const Vec3 rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r)
    {
        frame.m[r][0] = rows[r].x;
        frame.m[r][1] = rows[r].y;
        frame.m[r][2] = rows[r].z;
    }
    return MatrixToQuaternion(frame);
}

// ---- Events

void CAnimNodeAnimation::CreateEventsCursor(CAnimationEvents& events, int32_t ownerId, int32_t entityId)
{
    // Destroys the old cursor before the new one is constructed; assignment alone would do it
    // afterwards.
    m_cursor.reset();
    // The length is taken once, at this moment, and is 0 without a control, so the cursor should
    // be made after the animation is in place.
    m_cursor = std::make_unique<CAnimationEventsCursor>(events, uint32_t(ownerId), uint32_t(entityId), this,
                                                        GetAnimationLength());
}

void CAnimNodeAnimation::ReportLoop()
{
    // Unnamed animations and those at weight 0 report nothing, so a silent one cannot trigger a
    // transition.
    if (m_namedIndex < 0 || m_control == nullptr || !(m_control->masterWeight > 0.0f))
        return;
    if (IBlendTreeReport* controller = m_skeleton.GetController())
        controller->ReportSignal(CBlendTreeSignal(EAnimationEvents::ANIM_FINISHED, m_namedIndex));
}

// The loop count is ignored: one callback sends at most one signal, however many times the step
// went round.
void CAnimNodeAnimation::LoopOverflow(anim::DefaultAnimationControl&, float, int32_t) { ReportLoop(); }

void CAnimNodeAnimation::LoopUnderflow(anim::DefaultAnimationControl&, float, int32_t) { ReportLoop(); }

// The switch belongs to the skeleton and not to this node, so the last call from any of its nodes
// decides.
void CAnimNodeAnimation::SetIKDisabled(bool disabled) { m_skeleton.SetIKEnabled(!disabled); }

// The look-at chain belongs to the skeleton's controller (creature kinds).
void CAnimNodeAnimation::SetLookAtControl(bool enabled)
{
    if (IBlendTreeReport* controller = m_skeleton.GetController())
        controller->ReportLookAtControl(enabled);
}
