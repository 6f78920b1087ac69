#pragma once

// CAnimNode and its kinds, and CAnimAnimatedSkeleton: the rows of the
// blend-tree node classes and the animated skeleton, over the animation
// interface the script API's state holds (IScriptAnimNodes; its neutral
// default without one). Null instances given where a node or skeleton is
// needed make nothing and answer neutral values: a creation without a
// skeleton is a null instance, SetupEvents without a node does nothing.

#include <cstdint>

#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"
#include "script/api/ScriptApiClasses.h"

namespace ScriptApiNatives
{
// ---- CAnimNode's class functions

API_CLASS(CAnimNodeBlend)* AnimNodeCreateBlend(API_CLASS(CAnimAnimatedSkeleton)* skeleton);
API_CLASS(CAnimNodeAnimation)* AnimNodeCreateAnimation(API_CLASS(CAnimAnimatedSkeleton)* skeleton,
                                                       const char* animation, bool loop);
// Null (nothing made) when either input is null.
API_CLASS(CAnimNodeOverride)* AnimNodeCreateOverride(API_CLASS(CAnimAnimatedSkeleton)* skeleton,
                                                     API_CLASS(CAnimNode)* base, API_CLASS(CAnimNode)* over);
API_CLASS(CAnimNodeSelect)* AnimNodeCreateSelect(API_CLASS(CAnimAnimatedSkeleton)* skeleton);
// The node's local time in seconds; 0 for a null node.
float AnimNodeGetPosition(API_CLASS(CAnimNodeAnimation)* node);
float AnimNodeGetAnimationLengthStatic(const char* path);
// The sixth argument is not used.
void AnimNodeSetupEvents(API_CLASS(CAnimNodeAnimation)* node, int32_t ownerId, int32_t entityId,
                         const char* animation, CScriptObject events, CScriptObject unused);

// ---- Methods of every node (bound on each kind that lists them)

void AnimNodeSetWeight(API_CLASS(CAnimNode)* node, float weight);
float AnimNodeGetWeight(API_CLASS(CAnimNode)* node);
float AnimNodeGetComputedWeight(API_CLASS(CAnimNode)* node);
void AnimNodeSetMasterWeight(API_CLASS(CAnimNode)* node, int32_t index);
void AnimNodeSetMasterWeightRemapped(API_CLASS(CAnimNode)* node, int32_t index, float low, float peak, float high);
uint32_t AnimNodeGetMasterWeightIndex(API_CLASS(CAnimNode)* node);
int32_t AnimNodeGetChildrenCount(API_CLASS(CAnimNode)* node);
API_CLASS(CAnimNode)* AnimNodeGetChildren(API_CLASS(CAnimNode)* node, int32_t index);
CScriptObject AnimNodeGetDescription(API_CLASS(CAnimNode)* node);
API_CLASS(CAnimNodeAnimation)* AnimNodeAsAnimationNode(API_CLASS(CAnimNode)* node);
void AnimNodeRecursiveOverrideSpeed(API_CLASS(CAnimNode)* node, float speed);
void AnimNodeSetLocalTime(API_CLASS(CAnimNode)* node, float time);
float AnimNodeGetLocalTime(API_CLASS(CAnimNode)* node);
void AnimNodeSetSpeed(API_CLASS(CAnimNode)* node, float speed);
float AnimNodeGetSpeed(API_CLASS(CAnimNode)* node);

// ---- CAnimNodeAnimation

float AnimNodeGetAnimationLength(API_CLASS(CAnimNodeAnimation)* node);
// The path joined with "\", or "<invalid>" for a node playing nothing.
CScriptObject AnimNodeGetAnimationName(API_CLASS(CAnimNodeAnimation)* node);
// The number naming the node's animation (equal for nodes of one
// animation), 0 for a node that plays nothing.
int64_t AnimNodeGetAnimation(API_CLASS(CAnimNodeAnimation)* node);
// Nothing for a null skeleton.
void AnimNodeDynamicActivate(API_CLASS(CAnimNodeAnimation)* node, API_CLASS(CAnimAnimatedSkeleton)* skeleton);
Vec3 AnimNodeGetAnimationTransposition(API_CLASS(CAnimNodeAnimation)* node, float time);
Quaternion AnimNodeGetAnimationRotation(API_CLASS(CAnimNodeAnimation)* node, float time);

// ---- CAnimNodeBlend, CAnimNodeOverride, CAnimNodeSelect (null children
// refused)

void AnimNodeBlendAddChild(API_CLASS(CAnimNodeBlend)* node, API_CLASS(CAnimNode)* child);
void AnimNodeOverrideSetInput(API_CLASS(CAnimNodeOverride)* node, API_CLASS(CAnimNode)* input);
void AnimNodeOverrideSetBalance(API_CLASS(CAnimNodeOverride)* node, float target, float time);
float AnimNodeOverrideGetBalance(API_CLASS(CAnimNodeOverride)* node);
void AnimNodeOverrideBone(API_CLASS(CAnimNodeOverride)* node, const char* bone, float value);
uint32_t AnimNodeSelectAddChild(API_CLASS(CAnimNodeSelect)* node, API_CLASS(CAnimNode)* child);
void AnimNodeSelectSwitch(API_CLASS(CAnimNodeSelect)* node, int32_t index, float fade);

// ---- CAnimAnimatedSkeleton

void SkeletonSetBlendTreeActive(API_CLASS(CAnimAnimatedSkeleton)* skeleton, bool active);
// A null node changes nothing.
void SkeletonSetBlendTreeRoot(API_CLASS(CAnimAnimatedSkeleton)* skeleton, API_CLASS(CAnimNode)* node);
API_CLASS(CAnimNode)* SkeletonGetBlendTreeRoot(API_CLASS(CAnimAnimatedSkeleton)* skeleton);
// The zero vector for dt 0 (or not finite).
Vec3 SkeletonGetMovementDelta(API_CLASS(CAnimAnimatedSkeleton)* skeleton, float dt);
float SkeletonGetBlendTreeMasterWeight(API_CLASS(CAnimAnimatedSkeleton)* skeleton, int32_t index);
// A negative count is taken as 0.
void SkeletonSetBlendTreeMasterWeightsCount(API_CLASS(CAnimAnimatedSkeleton)* skeleton, int32_t count);
void SkeletonSetBlendTreeMasterWeight(API_CLASS(CAnimAnimatedSkeleton)* skeleton, int32_t index, float value);
Vec3 SkeletonGetAttachmentGlobalPosition(API_CLASS(CAnimAnimatedSkeleton)* skeleton, const char* name);
Quaternion SkeletonGetAttachmentGlobalOrientation(API_CLASS(CAnimAnimatedSkeleton)* skeleton, const char* name);
void SkeletonSetUseFovCorrection(API_CLASS(CAnimAnimatedSkeleton)* skeleton, const char* list);
int32_t SkeletonGetFloatTrackIndex(API_CLASS(CAnimAnimatedSkeleton)* skeleton, const char* name);
float SkeletonGetFloatTrack(API_CLASS(CAnimAnimatedSkeleton)* skeleton, int32_t index);

// ---- The skinned mesh's skeleton (CEntitySkinnedMesh.GetSkeleton)

API_CLASS(CAnimAnimatedSkeleton)* SkinnedMeshGetSkeleton(API_CLASS(CEntitySkinnedMesh)* mesh);
}
