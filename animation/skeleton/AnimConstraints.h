#pragma once
// Bone constraints: a bone following other bones after the pose was
// sampled, the procedures applied and the IK solved: a twist bone taking
// part of a wrist's rotation, a bone placed between two others, a bone
// copying another's angles about chosen axes. Built once per skeleton asset
// from a script table and shared read-only by every skeleton of that asset
// (AnimConstraintCache.h).
//
// Each constraint reads and writes its target through the pose's one-bone
// access of its own space (model space: the target's descendants follow;
// local space: the local transform), so a later constraint reads what an
// earlier one wrote whatever their spaces.
//
// Threads: read-only once built; Apply may run for many poses at once.

#include "platform/anim/Pose.h"

#include <cstdint>

class CScriptObject;

class IAnimConstraint
{
public:
    virtual ~IAnimConstraint() = default;
    // True when the constraint works on model-space transforms.
    virtual bool IsModelSpace() const = 0;
    // Reads the parameters from the element's table, bone names looked up
    // in the rig (a name matching no bone gives -1).
    virtual void ReadFromScript(const CScriptObject& table, const anim::Skeleton& rig) = 0;
    // Constrains the target bone of pose (below its bone count).
    virtual void Apply(anim::Pose& pose, int32_t target) const = 0;
};

// Types 0 and 1: the target toward one source by the weight, or, with a
// second source, between the two (w1 : w2). Source -1: inert.
class CAnimConstraintTwoSources : public IAnimConstraint
{
public:
    bool IsModelSpace() const override { return true; }
    // "SourceBone1" = { Name, Weight }, optional "SourceBone2"; the weight
    // clamped to [0, 1] (not a number: 0). A second source the rig lacks is
    // dropped.
    void ReadFromScript(const CScriptObject& table, const anim::Skeleton& rig) override;

    int32_t source = -1;
    int32_t source2 = -1;
    float weight = 0.0f;
};

// Type 0: the translation, lerped.
class CAnimConstraintTranslation final : public CAnimConstraintTwoSources
{
public:
    void Apply(anim::Pose& pose, int32_t target) const override;
};

// Type 1: the rotation, by the kit's slerp.
class CAnimConstraintRotation final : public CAnimConstraintTwoSources
{
public:
    void Apply(anim::Pose& pose, int32_t target) const override;
};

// Type 2: the target's local rotation built from the source's local Euler
// angles (X, Y, Z about their axes), each new angle one of the source's
// angles (chosen by the source axes) times its scale. Source -1: skipped.
class CAnimConstraintEulerRotation final : public IAnimConstraint
{
public:
    bool IsModelSpace() const override { return false; }
    void ReadFromScript(const CScriptObject& table, const anim::Skeleton& rig) override;
    void Apply(anim::Pose& pose, int32_t target) const override;

    int32_t source = 0;
    float scale[3] = {0.0f, 0.0f, 0.0f};
    int32_t sourceAxis[3] = {0, 1, 2};
};

// The angles about X, Y and Z of an engine-order quaternion (w, x, y, z)
// as the Euler constraint reads them (the gimbal-lock branch included).
void AnimConstraintEulerAngles(float w, float x, float y, float z, float angles[3]);

// One element of a constraint list, in the order of the script array.
struct CAnimConstraintNode
{
    int32_t target = -1;
    IAnimConstraint* constraint = nullptr; // owned
    CAnimConstraintNode* next = nullptr;
};

// Builds the list of a script array (elements without "Target" and "Type",
// with a target the rig lacks or another type are skipped); first and last
// are null for an empty list. The caller owns the nodes
// (DeleteAnimConstraintList).
void BuildAnimConstraintList(const CScriptObject& array, const anim::Skeleton& rig, CAnimConstraintNode*& first,
                             CAnimConstraintNode*& last);
void DeleteAnimConstraintList(CAnimConstraintNode* first);
// The constraint pass over a list, each in its space. Any thread, one pose
// per thread.
uint32_t ApplyAnimConstraintList(const CAnimConstraintNode* first, anim::Pose& pose);
