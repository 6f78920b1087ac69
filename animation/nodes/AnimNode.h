#pragma once
// CAnimNode: a node of a skeleton's blend tree, as the skeleton drives it:
// transitions stepped once a frame, weights passed down from the root, and
// deactivation when the tree is switched off. The kinds of nodes (animation
// leaves, blends, overrides, selects) derive from it; every operation does
// nothing here.
//
// Nodes register with their skeleton (CAnimAnimatedSkeleton::AddNode),
// which owns and deletes them. Threads: the owner's tick thread.

class CAnimNode
{
public:
    virtual ~CAnimNode() = default;
    // Advances the node's own transitions by dt seconds.
    virtual void UpdateTransitions(float dt) {}
    // Stops what the node plays.
    virtual void Deactivate() {}
    // Applies the parent's weight to the node and its children: boneWeights
    // holds one weight per bone of the rig; the node may lower
    // *motionScale, the factor of the extracted root motion.
    virtual void UpdateWeights(float parentWeight, float* boneWeights, float* motionScale) {}
};
