#pragma once
// A skinned-mesh entity as the physics skeleton (ragdoll) built for it
// reaches it: the entity itself, its animated skeleton's pose, its world
// matrix and its clock. The scene-entities subsystem's skinned mesh
// implements it; until then the program stands in with a mesh that holds a
// reference pose and draws nothing, and tests use fakes.
//
// Threads: GetEntity and GetClockDelta from any thread; the pose and the
// world matrix from the thread that drives or reads back the ragdoll (the
// main thread, or the entity's own transform job).

#include "core/Matrix44.h"

class CEntity;

namespace anim
{
class Pose;
}

class IWorldSkinnedMesh
{
public:
    virtual ~IWorldSkinnedMesh() = default;
    virtual CEntity& GetEntity() = 0;
    // The animated skeleton's pose; null while the mesh has none.
    virtual anim::Pose* GetAnimationPose() = 0;
    // The entity's world matrix, made current in the transform hierarchy.
    virtual Matrix44 GetWorldMatrix() = 0;
    // The entity's clock delta: the frame's game delta in seconds.
    virtual float GetClockDelta() = 0;
};
