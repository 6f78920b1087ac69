#pragma once
// A skinned mesh as its ragdoll sees it (an entity, a pose of the rig, a
// world matrix and a clock delta the caller sets) and one ragdoll's
// read-back as an owner's transform job runs it; shared by the ragdoll
// tests and benchmarks.

#include "app/IJob.h"
#include "physics/ragdoll/Ragdoll.h"
#include "platform/anim/Pose.h"
#include "world/WorldSkinnedMesh.h"

class CFakeSkinnedMesh final : public IWorldSkinnedMesh
{
public:
    CFakeSkinnedMesh(CEntity& entity, const anim::Skeleton& rig) : entity(entity), pose(rig) {}
    CEntity& GetEntity() override { return entity; }
    anim::Pose* GetAnimationPose() override { return &pose; }
    Matrix44 GetWorldMatrix() override { return world; }
    float GetClockDelta() override { return delta; }

    CEntity& entity;
    anim::Pose pose;
    Matrix44 world;
    float delta = 1.0f / 60.0f;
};

class CReadBackJob final : public IJob
{
public:
    CReadBackJob(CRagdoll& ragdoll, CFakeSkinnedMesh& mesh) : m_ragdoll(ragdoll), m_mesh(mesh) {}
    bool Run() override
    {
        m_ragdoll.ReadBackInstance(&m_mesh.pose, m_mesh.world, 0);
        return true;
    }
    const char* GetName() const override { return "ragdoll read-back"; }
    uint32_t GetColor() const override { return 0; }

private:
    CRagdoll& m_ragdoll;
    CFakeSkinnedMesh& m_mesh;
};
