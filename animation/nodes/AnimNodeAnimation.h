#pragma once
// CAnimNodeAnimation: a blend-tree leaf playing one animation resource
// through its own control (CAnimAnimationControl). The weight pass turns
// the node's weight into the control's master weight and the bone weights
// into its per-track byte weights (B x 255 truncated; bones without a
// track skipped), adds the control to the kit skeleton when the node
// becomes active and removes it when it becomes inactive, and drives the
// node's events cursor (each activation seeks the cursor to the time one
// step back, so an event at the exact activation time fires; events fire
// only while the node is active).
//
// A node whose animation is not usable (not loaded, no animation, no part,
// not fitting the skeleton) has no control: its weight operations do
// nothing, time and speed queries answer 0, its description is "Animation
// invalid".
//
// A node with a named index (a one-shot state of a controller) reports the
// end of its animation, while its master weight is above 0, to the
// skeleton's controller: one CBlendTreeSignal(ANIM_FINISHED, named index)
// per loop overflow or underflow of its control.
//
// Ownership: the node holds one reference to its resource and its control
// and owns its cursor. Threads: the thread that steps the world; the
// control's callbacks arrive on it during the kit step.

#include "animation/nodes/AnimNode.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "platform/anim/AnimationControl.h"
#include "world/AnimationEvents.h"

#include <memory>

class CAnimAnimationControl;
class CAnimationEvents;
class CAnimationEventsCursor;
class CAnimNodeAnimationDefinition;
class CHavokRes;

class CAnimNodeAnimation : public CAnimNode,
                           public anim::DefaultAnimationControlListener,
                           public IAnimationEventNode
{
public:
    // From a definition: its weight source, named index = its index when it
    // is one-shot, else -1; a control when the definition is valid (started
    // eased out at master weight 0 and the definition's initial speed, its
    // float tracks weighed 0 unless the definition asks for float tracks).
    CAnimNodeAnimation(CAnimAnimatedSkeleton& skeleton, const CAnimNodeAnimationDefinition& definition);
    // A script's node: the resource of name from the skeleton's assets,
    // weight 1, no named index; a control at speed 1 when the resource is
    // usable (the reference is kept either way).
    CAnimNodeAnimation(CAnimAnimatedSkeleton& skeleton, const String& name, bool loop);
    ~CAnimNodeAnimation() override;

    void Deactivate() override;
    void UpdateWeights(float parentWeight, const float* boneWeights, float& motionScale) override;
    String GetDescription() const override;
    String GetName() const override;
    void RecursiveOverrideSpeed(float speed) override;
    void SetLocalTime(float time) override;
    float GetLocalTime() const override;
    void SetProgress(float fraction) override;
    float GetProgress() const override;
    void SetSpeed(float speed) override;
    float GetSpeed() const override;
    float* GetSpeedPointer() override;
    CAnimNodeAnimation* AsAnimationNode() override { return this; }
    uint32_t GetStructureHash() const override;
    void SaveState(BinarySerialization::CMemoryWriter& writer) const override;
    void LoadState(BinarySerialization::CMemoryReader& reader) override;

    // Replaces the node's cursor with a new one over the events queue, for
    // the owner agent and entity, as long as the animation (0 without
    // control). events must outlive the node.
    void CreateEventsCursor(CAnimationEvents& events, int32_t ownerId, int32_t entityId);
    // Null until CreateEventsCursor.
    CAnimationEventsCursor* GetEventsCursor() const { return m_cursor.get(); }

    // Activates the node outside a weight pass: a node at weight 0 gets
    // weight 1 and its control, eased in at once, joins skeleton's kit
    // skeleton.
    void DynamicActivate(CAnimAnimatedSkeleton& skeleton);
    // The extracted motion at time t: translation and rotation; zero and
    // the identity without control or without exactly one animation with
    // extracted motion.
    Vec3 GetAnimationTransposition(float t) const;
    Quaternion GetAnimationRotation(float t) const;
    // The resource's path joined with "\", or "<invalid>" without control.
    String GetAnimationName() const;
    float GetAnimationLength() const;

    CAnimAnimationControl* GetControl() const { return m_control; }
    CHavokRes* GetResource() const { return m_resource; }
    int32_t GetNamedIndex() const { return m_namedIndex; }

    // ---- Control listener: loops of a named node reach the controller.

    void LoopOverflow(anim::DefaultAnimationControl& control, float dt, int32_t loops) override;
    void LoopUnderflow(anim::DefaultAnimationControl& control, float dt, int32_t loops) override;

    // ---- What fired IK and look events reach

    void SetIKDisabled(bool disabled) override;
    void SetLookAtControl(bool enabled) override;

protected:
    // A slot: weight source from its definition, named index given; nothing
    // loaded, registered as a plain node only.
    CAnimNodeAnimation(CAnimAnimatedSkeleton& skeleton, const CAnimNodeDefinition* definition, int32_t namedIndex);

    // Takes resource (one reference already held by the caller) and builds
    // the control when the resource is usable; false otherwise (the
    // reference stays).
    bool BuildControl(CHavokRes* resource, bool loop, float speed);
    // Removes the listener and drops the control, the resource and the
    // cursor; computed weight 0 (the control leaves the kit skeleton first
    // when the node is active).
    void DropAnimation();
    // Removes the listener and drops the control reference (nothing
    // without control).
    void ReleaseControl();
    // The speed factor of an animation definition (1 for a script's node
    // or a slot).
    float SpeedFactor() const;
    float TimeOnClip() const;
    void ReportLoop();
    // The weight pass's part for the cursor, from the computed weight old
    // to weight: advanced while active, flushed when the node goes
    // inactive (out of the pass's common path: most leaves have none).
    void DriveEventsCursor(float old, float weight);

    CAnimAnimationControl* m_control = nullptr;
    CHavokRes* m_resource = nullptr;
    std::unique_ptr<CAnimationEventsCursor> m_cursor;
    int32_t m_namedIndex = -1;

private:
    // Builds the members below for binding; out of the weight pass's
    // common path, which runs for every active leaf in every step.
    void BindTracks(const anim::Binding& binding);
    // The byte weight (anim::ToByteWeight) of every bone with a track, into
    // the control's bytes out, when the tracks are not the identity.
    void WriteMappedTrackWeights(const float* boneWeights, uint8_t* out) const;

    // The track of each bone (-1: none) for the binding it was built for,
    // rebuilt when the control binds another part; identity when track b
    // drives bone b for every bone (the common case, one run of bytes).
    const anim::Binding* m_tracksOf = nullptr;
    std::vector<int16_t> m_boneTracks;
    uint32_t m_trackedBones = 0;
    bool m_identityTracks = false;
};
