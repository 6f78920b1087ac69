#pragma once
// What an animation asset holds: skeletons, clips, the bindings that play a
// clip on a skeleton's bones, bone attachments and skins (mesh bindings).
// Records refer to each other by shared pointer, so one can be kept while
// the container goes. Plain records, filled by the asset loader; read-only
// once shared; any thread.

#include "platform/anim/Clip.h"
#include "platform/anim/Skeleton.h"
#include "platform/physics/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace anim
{

// Plays clip on a skeleton: the bone of each transform track and the float
// slot of each float track (-1: the track drives nothing).
struct Binding
{
    std::shared_ptr<const Clip> clip;
    std::vector<int16_t> trackToBone;
    std::vector<int16_t> floatTrackToSlot;

    // The track that drives bone, -1 when none.
    int32_t FindTrackOfBone(int16_t bone) const;
};

// Something fixed to a bone (a weapon, a light): its name, the bone of the
// skeleton it was made for and its transform in that bone's space.
struct BoneAttachment
{
    std::string name;
    std::string skeletonName;
    int16_t bone = -1;
    kit::Matrix4 boneFromAttachment;
};

// A skin: which bone each of the mesh's bone slots follows, and the bind
// transform (bone from mesh space) of each bone slot.
struct MeshBinding
{
    std::string meshName;
    std::shared_ptr<const Skeleton> skeleton;
    std::vector<int16_t> slotToBone;
    std::vector<kit::Matrix4> boneFromSkinMesh;
};

struct AnimationContainer
{
    std::vector<std::shared_ptr<Skeleton>> skeletons;
    std::vector<std::shared_ptr<const Clip>> clips;
    std::vector<Binding> bindings;
    std::vector<BoneAttachment> attachments;
    std::vector<MeshBinding> skins;
};

} // namespace anim
