#pragma once
// CAnimNodesScriptAdapter: the script API's node and skeleton interface
// (IScriptAnimNodes) answered by the animation subsystem. Handles are the
// addresses of the objects (scripts hold keys made of skeleton serials): a node handle is its CAnimNode, a skeleton
// handle its CAnimAnimatedSkeleton; a handle typed as a kind (a blend, an
// animation leaf) stands for an object of that kind, as the script
// classes guarantee. Nodes made here belong to their skeleton (registered
// by their constructors). Counts what the scripts made, for the report.
//
// Threads: the script thread (main).

#include "script/api/ScriptAnimNodes.h"

#include <cstdint>
#include <functional>
#include <map>

class CAnimAnimatedSkeleton;
class CAnimNode;
class CAnimNodeAnimation;
class CHavokResManager;
class CReportWriter;
class CWorld;

class CAnimNodesScriptAdapter final : public IScriptAnimNodes
{
public:
    // assets: where GetAnimationLengthStatic reads animation files (not
    // owned, must outlive the adapter). world: the current world, whose
    // events queue cursors use when a skeleton is in no world (may answer
    // null).
    CAnimNodesScriptAdapter(CHavokResManager& assets, std::function<CWorld*()> world)
        : m_assets(assets), m_world(std::move(world))
    {
    }

    struct SCounts
    {
        uint32_t blends = 0;
        uint32_t animations = 0;
        uint32_t overrides = 0;
        uint32_t selects = 0;
        uint32_t roots = 0;
        uint32_t cursors = 0;
    };
    const SCounts& GetCounts() const { return m_counts; }
    // "animation nodes made: blend B, animation A, override O,
    // select S; roots set R; event cursors C".
    void Report(CReportWriter& out) const;

    // The handle of a node or skeleton, and back (tests build trees both
    // ways).
    static SNode* HandleOf(CAnimNode* node);
    static SSkeleton* HandleOf(CAnimAnimatedSkeleton* skeleton);
    static CAnimNode& NodeOf(SNode& node);
    static CAnimAnimatedSkeleton& SkeletonOf(SSkeleton& skeleton);

    // A skeleton's key is its serial, a node's its skeleton's serial above
    // its index among the skeleton's nodes: never reused, found through
    // the live skeletons.
    bool KeyOfNode(SNode& node, uint64_t& key) override;
    bool KeyOfSkeleton(SSkeleton& skeleton, uint64_t& key) override;
    SNode* NodeOfKey(uint64_t key) override;
    SSkeleton* SkeletonOfKey(uint64_t key) override;

    SNodeBlend* CreateBlend(SSkeleton& skeleton) override;
    SNodeAnimation* CreateAnimation(SSkeleton& skeleton, const String& name, bool loop) override;
    SNodeOverride* CreateOverride(SSkeleton& skeleton, SNode& base, SNode& over) override;
    SNodeSelect* CreateSelect(SSkeleton& skeleton) override;

    void SetWeight(SNode& node, float weight) override;
    float GetWeight(SNode& node) override;
    float GetComputedWeight(SNode& node) override;
    void SetMasterWeight(SNode& node, int32_t index) override;
    void SetMasterWeightRemapped(SNode& node, int32_t index, float low, float peak, float high) override;
    uint32_t GetMasterWeightIndex(SNode& node) override;
    int32_t GetChildrenCount(SNode& node) override;
    SNode* GetChildren(SNode& node, int32_t index) override;
    String GetDescription(SNode& node) override;
    SNodeAnimation* AsAnimationNode(SNode& node) override;
    void RecursiveOverrideSpeed(SNode& node, float speed) override;
    void SetLocalTime(SNode& node, float time) override;
    float GetLocalTime(SNode& node) override;
    void SetSpeed(SNode& node, float speed) override;
    float GetSpeed(SNode& node) override;

    float GetAnimationLength(SNodeAnimation& node) override;
    String GetAnimationName(SNodeAnimation& node) override;
    // The animation's number is given by its resource's path, counting from
    // 1 in the order first asked: the same for every node playing that
    // resource, whatever skeleton it belongs to.
    int64_t GetAnimation(SNodeAnimation& node) override;
    void DynamicActivate(SNodeAnimation& node, SSkeleton& skeleton) override;
    void SetupEvents(SNodeAnimation& node, int32_t ownerId, int32_t entityId, const String& animation,
                     const CScriptObject& events) override;
    Vec3 GetAnimationTransposition(SNodeAnimation& node, float time) override;
    Quaternion GetAnimationRotation(SNodeAnimation& node, float time) override;

    void BlendAddChild(SNodeBlend& node, SNode* child) override;
    void OverrideSetInput(SNodeOverride& node, SNode* input) override;
    void OverrideSetBalance(SNodeOverride& node, float target, float time) override;
    float OverrideGetBalance(SNodeOverride& node) override;
    void OverrideBone(SNodeOverride& node, const char* bone, float value) override;
    int32_t SelectAddChild(SNodeSelect& node, SNode* child) override;
    void SelectSwitch(SNodeSelect& node, int32_t index, float fade) override;

    SSkeleton* GetEntitySkeleton(CEntity& entity) override;
    SSkeleton* GetWorldSkeleton(IWorldAnimatedSkeleton& skeleton) override;
    void SetBlendTreeActive(SSkeleton& skeleton, bool active) override;
    void SetBlendTreeRoot(SSkeleton& skeleton, SNode* node) override;
    SNode* GetBlendTreeRoot(SSkeleton& skeleton) override;
    Vec3 GetMovementDelta(SSkeleton& skeleton, float dt) override;
    float GetBlendTreeMasterWeight(SSkeleton& skeleton, int32_t index) override;
    void SetBlendTreeMasterWeightsCount(SSkeleton& skeleton, int32_t count) override;
    void SetBlendTreeMasterWeight(SSkeleton& skeleton, int32_t index, float value) override;
    Vec3 GetAttachmentGlobalPosition(SSkeleton& skeleton, const String& name) override;
    Quaternion GetAttachmentGlobalOrientation(SSkeleton& skeleton, const String& name) override;
    void SetUseFovCorrection(SSkeleton& skeleton, const String& list) override;
    int32_t GetFloatTrackIndex(SSkeleton& skeleton, const char* name) override;
    float GetFloatTrack(SSkeleton& skeleton, int32_t index) override;

    float GetAnimationLengthStatic(const String& path) override;

private:
    CHavokResManager& m_assets;
    std::function<CWorld*()> m_world;
    SCounts m_counts;
    std::map<String, int64_t> m_animationNumbers;
};
