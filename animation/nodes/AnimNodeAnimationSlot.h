#pragma once
// CAnimNodeAnimationSlot: a leaf whose animation is chosen at run time by
// name from the custom animation cache (the skeleton's animation system)
// and dropped again once the slot has been inactive for one weight pass
// after a pass gave it 0. The slot holds one user of the cache entry and
// one reference to its resource while it holds an animation; a name whose
// resource does not fit the skeleton keeps both (no control) until
// replaced or emptied. Its events cursor is made only when the entry has
// events and the skeleton's owner id names an agent of the skeleton's
// world that controls an entity. Speeds have no definition factor (the
// leaf's speed operations apply none for a slot).
// Threads: as every node.

#include "animation/nodes/AnimNodeAnimation.h"

class CAnimNodeAnimationSlotDefinition;
class CCustomAnimation;

class CAnimNodeAnimationSlot final : public CAnimNodeAnimation
{
public:
    // Weight source and named index from the definition (null: weight 1,
    // no named index); empty; registered as a plain node only.
    CAnimNodeAnimationSlot(CAnimAnimatedSkeleton& skeleton, const CAnimNodeAnimationSlotDefinition* definition);
    // Releases the entry held.
    ~CAnimNodeAnimationSlot() override;

    // True when the slot ends up playing the named animation (already
    // playing it with the same loop flag counts). findOnly: only an entry
    // the cache holds already. False without an animation system.
    bool SetAnimation(const String& name, bool loop, bool findOnly);

    void UpdateWeights(float parentWeight, const float* boneWeights, float& motionScale) override;
    void SaveState(BinarySerialization::CMemoryWriter& writer) const override;
    void LoadState(BinarySerialization::CMemoryReader& reader) override;

    CCustomAnimation* GetEntry() const { return m_entry; }
    bool GetLoop() const { return m_loop; }

private:
    // Drops the animation and releases the entry.
    void Empty();

    bool m_loop = false;
    CCustomAnimation* m_entry = nullptr;
};
