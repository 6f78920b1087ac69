#pragma once
// CAgentBlendTree: an agent's blend-tree controller as the movement
// behaviours reach it through the world's animation service
// (IWorldAgentBlendTree): the controller the blend-tree factory makes for
// the agent's skinned mesh, owned here, with its operations passed on.
//
// The mesh is looked up by its world id at each use, so a mesh removed
// first only makes SetBlendTreeActive skip its pre-tick lists. The
// controller points into the mesh's skeleton and must go first: the
// behaviour destroys this before its agent gives up the entity.
// Threads: the thread that runs agents and scripts.

#include "world/WorldAnimation.h"

#include <cstdint>
#include <memory>

class CAnimationSystem;
class CBlendTreeController;

class CAgentBlendTree final : public IWorldAgentBlendTree
{
public:
    // The controller the table describes for the agent on mesh's animated
    // skeleton (a skinned mesh the agent controls); null when the mesh has
    // no animated skeleton or the factory makes no controller.
    static std::unique_ptr<CAgentBlendTree> Create(CAnimationSystem& system, int32_t agentId, CEntity& mesh,
                                                   const CScriptObject& table);
    // Wraps a controller already initialised on mesh's skeleton.
    CAgentBlendTree(std::unique_ptr<CBlendTreeController> controller, CEntity& mesh);
    ~CAgentBlendTree() override;

    void Update() override;
    bool NeedsUpdate() const override;
    bool RaiseSignal(int32_t kind, const String& name) override;
    void SetMasterWeight(int32_t index, float weight) override;
    bool RaiseTurn(int32_t degrees) override;
    bool BlendedTurn(int32_t weightIndex, float degrees) override;
    bool SetAnimationSet(const String& name) override;
    String GetCurrentAnimationSet() const override;
    bool SetPose(const String& name) override;
    bool GetAnimationTransposition(const String& name, Vec3& out) override;
    bool GetAnimationLength(const String& name, float& out) override;
    bool GetAnimationLength_R(const String& name, float& out) override;
    bool GetAnimationProgress(const String& name, float& out) override;
    bool PlayCustomAnimationFile(const String& file, float blendTime, bool flagA, bool flagB) override;
    bool IsAnimationPlaying(const String& name) override;
    bool SetAnimationSpeed(const String& name, float speed) override;
    bool SetCurrentAnimationSpeed(float speed) override;
    void SetSpeed(float speed) override;
    int32_t GetPrivateValueId(const String& name) const override;
    void SetPrivateValue(int32_t id, float value) override;
    void GetRootMotion(float timeStep, Vec3& translation, Quaternion& rotation) const override;
    void SetBlendTreeActive(bool active) override;
    CBlendTreeController* GetController() override { return m_controller.get(); }

private:
    std::unique_ptr<CBlendTreeController> m_controller;
    CWorld& m_world;
    uint32_t m_meshId;
};
