#pragma once
// Animation content as ".hkt" objects. Transforms are 10 floats each
// (translation xyz, rotation xyzw as a unit quaternion, scale xyz); bones
// and slots are indices. Fields, all required:
//   hkaSkeleton (its name is the skeleton's): "boneNames" (Texts),
//   "parents" (Ints, -1 or an earlier bone), "referencePose" (Floats, one
//   transform per bone), "floatSlots" (Texts), "lockTranslation" (Ints, 0
//   or 1 per bone)
//   hkaAnimation (the clip's name): "duration" (Float, >= 0), "frameCount",
//   "transformTracks", "floatTracks" (Int), "transforms" (Floats, frame by
//   frame), "floats" (Floats), "referenceFrame" (Floats, none or one
//   transform per frame)
//   hkaAnimationBinding: "animation" (Ref to an hkaAnimation), "trackToBone"
//   (Ints, one per transform track), "floatTrackToSlot" (Ints, one per float
//   track); entries -1 (nothing) up to 32767
//   hkaBoneAttachment (the attachment's name): "skeletonName" (Text),
//   "bone" (Int), "boneFromAttachment" (Floats, 16: a column-major 4x4)
//   hkaMeshBinding: "mesh" (Text), "skeleton" (Ref to an hkaSkeleton or -1),
//   "slotToBone" (Ints, bones of that skeleton), "boneFromSkinMesh" (Floats,
//   16 per slot)
//   hkaAnimationContainer: "skeletons", "animations", "bindings",
//   "attachments", "skins" (Refs to objects of those types)
//
// Threads: any.

#include "physics/asset/KitAssetFile.h"
#include "platform/anim/AnimationContainer.h"

#include <memory>
#include <string>
#include <vector>

// Object indices of a container's parts.
struct SKitAnimationContainerRecord
{
    std::vector<int32_t> skeletons;
    std::vector<int32_t> animations;
    std::vector<int32_t> bindings;
    std::vector<int32_t> attachments;
    std::vector<int32_t> skins;
};

int32_t WriteKitSkeleton(SKitAsset& asset, const anim::Skeleton& skeleton);
int32_t WriteKitClip(SKitAsset& asset, const anim::Clip& clip);
// binding.clip is not written: animation is the clip's object index.
int32_t WriteKitBinding(SKitAsset& asset, int32_t animation, const anim::Binding& binding);
int32_t WriteKitAttachment(SKitAsset& asset, const anim::BoneAttachment& attachment);
// skin.skeleton is not written: skeleton is its object index (or -1).
int32_t WriteKitMeshBinding(SKitAsset& asset, int32_t skeleton, const anim::MeshBinding& skin);
int32_t WriteKitAnimationContainer(SKitAsset& asset, const SKitAnimationContainerRecord& container);

// The animation objects of an asset, decoded. The per-type lists are by
// object index (null where the object is of another type), so the records
// that refer to them share them.
struct SKitAnimationContent
{
    std::vector<std::shared_ptr<anim::Skeleton>> skeletons;
    std::vector<std::shared_ptr<const anim::Clip>> clips;
    // Each hkaAnimationContainer object's container, in object order.
    std::vector<anim::AnimationContainer> containers;
};

// Decodes every animation object. False (reason names the object, out
// empty) on a missing or mistyped field, a count that does not match, a
// parent after its bone, a rotation that is not a unit quaternion, a bone
// or slot index outside its skeleton, or a reference to another type.
bool DecodeKitAnimation(const SKitAsset& asset, SKitAnimationContent& out, std::string& reason);
