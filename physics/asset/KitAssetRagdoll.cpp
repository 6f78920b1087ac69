/*
 * Turns skeleton mapper and ragdoll instance objects of a kit asset into runtime records and back.
 * Decoding walks the object table once, after the skeletons have been decoded into the animation
 * content, and checks references, list lengths and bone numbers before it stores them. One bad
 * object fails the whole decode and leaves both result lists empty. Writing appends one object
 * with the same field names and list layouts the decoder reads, so the two sides must change
 * together.
 */
#include "physics/asset/KitAssetRagdoll.h"

#include "physics/asset/KitAssetFields.h"
#include "physics/asset/KitObjectReason.h"

namespace
{
// The skeleton a Ref field names, or null.
const anim::Skeleton* SkeletonRef(const SKitAsset& asset, const SKitAnimationContent& animation,
                                  const SKitObject& object, const char* name, int32_t& index)
{
    // Null also results when the slot in animation.skeletons is empty. The cast makes a negative
    // index huge, so the size test refuses it too. On success index is the position in
    // animation.skeletons, which callers use again.
    if (!kitfield::FindRefTo(asset, object, name, EKitAssetType::Skeleton, false, index) ||
        size_t(index) >= animation.skeletons.size())
        return nullptr;
    return animation.skeletons[size_t(index)].get();
}

// With 3 bones, 0 to 2 pass. Callers test the full 32-bit value before narrowing it to int16_t;
// otherwise 65536 would wrap to bone 0 and look valid.
bool InBones(const anim::Skeleton& skeleton, int32_t bone)
{
    return bone >= 0 && uint32_t(bone) < skeleton.GetBoneCount();
}

// Fills mapper step by step, so after a false return it may be half filled; DecodeKitRagdolls then
// drops the whole list. The returns of the form "why = ..., false" use the comma operator: they
// set the reason, then return false.
bool DecodeMapper(const SKitAsset& asset, const SKitAnimationContent& animation, size_t i,
                  anim::SkeletonMapper& mapper, std::string& why)
{
    const SKitObject& o = asset.objects[i];
    int32_t a = -1, b = -1;
    const anim::Skeleton* skeletonA = SkeletonRef(asset, animation, o, "skeletonA", a);
    const anim::Skeleton* skeletonB = SkeletonRef(asset, animation, o, "skeletonB", b);
    if (!skeletonA || !skeletonB)
        return why = "a skeleton reference that is not a skeleton", false;
    // The mapper gets the element of animation.skeletons; the raw pointers above serve for the
    // null test and the bone checks.
    mapper.skeletonA = animation.skeletons[size_t(a)];
    mapper.skeletonB = animation.skeletons[size_t(b)];
    const SKitField* simple = kitfield::Find(o, "simple", EKitFieldKind::Ints);
    const SKitField* chains = kitfield::Find(o, "chains", EKitFieldKind::Ints);
    const SKitField* unmapped = kitfield::Find(o, "unmapped", EKitFieldKind::Ints);
    const SKitField* type = kitfield::Find(o, "mapperType", EKitFieldKind::Int);
    const std::vector<float>* simpleT = kitfield::FindFloatList(o, "simpleTransforms", kitfield::kTransformFloats);
    const std::vector<float>* chainT = kitfield::FindFloatList(o, "chainTransforms", 2 * kitfield::kTransformFloats);
    if (!simple || !chains || !unmapped || !type || !simpleT || !chainT)
        return why = "a field is missing or of another kind", false;
    if (type->intValue != anim::MAPPER_RAGDOLL && type->intValue != anim::MAPPER_RETARGETING)
        return why = "mapper type " + std::to_string(type->intValue) + " unknown", false;
    mapper.type = anim::MapperType(type->intValue);
    // A simple mapping takes 2 ints and one transform, a chain 4 ints and two transforms. So 6
    // simple ints need 3 transforms, and 8 chain ints need 4. The remainder tests come first
    // because the division would hide a stray int: 7 / 2 is also 3. The loops below index the
    // float lists without further size checks and rely on this.
    if (simple->ints.size() % 2 != 0 || simpleT->size() != simple->ints.size() / 2 * kitfield::kTransformFloats ||
        chains->ints.size() % 4 != 0 || chainT->size() != chains->ints.size() / 4 * 2 * kitfield::kTransformFloats)
        return why = "its mappings and their transforms do not match in number", false;
    for (size_t m = 0; m < simple->ints.size() / 2; ++m)
    {
        anim::SimpleMapping& s = mapper.simpleMappings.emplace_back();
        if (!InBones(*skeletonA, simple->ints[2 * m]) || !InBones(*skeletonB, simple->ints[2 * m + 1]))
            return why = "simple mapping " + std::to_string(m) + " names a bone outside its skeleton", false;
        s.boneA = int16_t(simple->ints[2 * m]);
        s.boneB = int16_t(simple->ints[2 * m + 1]);
        if (!kitfield::ReadTransform(*simpleT, m * kitfield::kTransformFloats, s.aFromB))
            return why = "a rotation is not a unit quaternion", false;
    }
    for (size_t m = 0; m < chains->ints.size() / 4; ++m)
    {
        // The four ints are start and end bone in skeleton A, then start and end bone in skeleton
        // B.
        const int32_t* c = &chains->ints[4 * m];
        if (!InBones(*skeletonA, c[0]) || !InBones(*skeletonA, c[1]) || !InBones(*skeletonB, c[2]) ||
            !InBones(*skeletonB, c[3]))
            return why = "chain " + std::to_string(m) + " names a bone outside its skeleton", false;
        anim::ChainMapping& chain = mapper.chainMappings.emplace_back();
        chain.startBoneA = int16_t(c[0]);
        chain.endBoneA = int16_t(c[1]);
        chain.startBoneB = int16_t(c[2]);
        chain.endBoneB = int16_t(c[3]);
        // The two transforms of a chain lie side by side, start before end: chain 1 uses
        // transforms 2 and 3.
        if (!kitfield::ReadTransform(*chainT, 2 * m * kitfield::kTransformFloats, chain.startAFromB) ||
            !kitfield::ReadTransform(*chainT, (2 * m + 1) * kitfield::kTransformFloats, chain.endAFromB))
            return why = "a rotation is not a unit quaternion", false;
    }
    for (int32_t bone : unmapped->ints)
    {
        // Unmapped bones are numbered in skeleton B, not in A.
        if (!InBones(*skeletonB, bone))
            return why = "an unmapped bone outside skeleton B", false;
        mapper.unmappedBones.push_back(int16_t(bone));
    }
    return true;
}

bool DecodeRagdoll(const SKitAsset& asset, const SKitAnimationContent& animation, size_t i, SKitRagdollRecord& r,
                   std::string& why)
{
    const SKitObject& o = asset.objects[i];
    r.object = int32_t(i);
    const SKitField* bodies = kitfield::FindRefsTo(asset, o, "rigidBodies", EKitAssetType::RigidBody);
    const SKitField* constraints = kitfield::FindRefsTo(asset, o, "constraints", EKitAssetType::Constraint);
    const anim::Skeleton* skeleton = SkeletonRef(asset, animation, o, "skeleton", r.skeleton);
    const SKitField* map = kitfield::Find(o, "boneToBody", EKitFieldKind::Ints);
    if (!bodies || !constraints || !skeleton || !map)
        return why = "a field is missing, of another kind or naming another type", false;
    // The map is indexed by bone, so its length must equal the bone count.
    if (map->ints.size() != skeleton->GetBoneCount())
        return why = "its bone to body map does not have one entry per bone", false;
    // The entries are positions in this ragdoll's rigidBodies list, not object indices; -1 names
    // no body. With 3 bodies the range is -1 to 2. Casting the size before subtracting makes an
    // empty list give -1 as the upper bound, so no body can be named.
    if (!kitfield::AllWithin(map->ints, -1, int32_t(bodies->ints.size()) - 1))
        return why = "a bone maps to a body outside its list", false;
    r.bodies = bodies->ints;
    r.constraints = constraints->ints;
    r.boneToBody.assign(map->ints.begin(), map->ints.end());
    return true;
}
} // namespace

// a and b become the skeleton references, so they must be object indices in this asset; the
// skeletons held by mapper itself are not consulted. Returns the new object's index, for use in
// references from other objects.
int32_t WriteKitSkeletonMapper(SKitAsset& asset, int32_t a, int32_t b, const anim::SkeletonMapper& mapper)
{
    SKitObject object;
    object.type = uint32_t(EKitAssetType::SkeletonMapper);
    std::vector<int32_t> simple, chains;
    std::vector<float> simpleT, chainT;
    for (const anim::SimpleMapping& s : mapper.simpleMappings)
    {
        simple.insert(simple.end(), {s.boneA, s.boneB});
        kitfield::PushTransform(simpleT, s.aFromB);
    }
    for (const anim::ChainMapping& c : mapper.chainMappings)
    {
        // The order of the bones, and start before end for the transforms, is what DecodeMapper
        // relies on to match them up.
        chains.insert(chains.end(), {c.startBoneA, c.endBoneA, c.startBoneB, c.endBoneB});
        kitfield::PushTransform(chainT, c.startAFromB);
        kitfield::PushTransform(chainT, c.endAFromB);
    }
    object.fields.push_back(kitfield::Scalar("skeletonA", EKitFieldKind::Ref, a));
    object.fields.push_back(kitfield::Scalar("skeletonB", EKitFieldKind::Ref, b));
    object.fields.push_back(kitfield::List("simple", EKitFieldKind::Ints, simple));
    object.fields.push_back(kitfield::Floats("simpleTransforms", simpleT));
    object.fields.push_back(kitfield::List("chains", EKitFieldKind::Ints, chains));
    object.fields.push_back(kitfield::Floats("chainTransforms", chainT));
    object.fields.push_back(kitfield::List("unmapped", EKitFieldKind::Ints, kitfield::Widen(mapper.unmappedBones)));
    object.fields.push_back(kitfield::Scalar("mapperType", EKitFieldKind::Int, mapper.type));
    asset.objects.push_back(std::move(object));
    return int32_t(asset.objects.size() - 1);
}

// bodies, constraints and skeleton are written as references, so they must be object indices in
// this asset, whereas boneToBody holds positions in bodies and goes out as plain ints.
// ragdoll.object is not used; the new index is returned instead.
int32_t WriteKitRagdollInstance(SKitAsset& asset, const SKitRagdollRecord& ragdoll)
{
    SKitObject object;
    object.type = uint32_t(EKitAssetType::RagdollInstance);
    object.fields.push_back(kitfield::List("rigidBodies", EKitFieldKind::Refs, ragdoll.bodies));
    object.fields.push_back(kitfield::List("constraints", EKitFieldKind::Refs, ragdoll.constraints));
    object.fields.push_back(kitfield::Scalar("skeleton", EKitFieldKind::Ref, ragdoll.skeleton));
    object.fields.push_back(kitfield::List("boneToBody", EKitFieldKind::Ints, kitfield::Widen(ragdoll.boneToBody)));
    asset.objects.push_back(std::move(object));
    return int32_t(asset.objects.size() - 1);
}

bool DecodeKitRagdolls(const SKitAsset& asset, const SKitAnimationContent& animation,
                       std::vector<anim::SkeletonMapper>& mappers, std::vector<SKitRagdollRecord>& ragdolls,
                       std::string& reason)
{
    // Cleared first so that results of an earlier call do not mix with these.
    mappers.clear();
    ragdolls.clear();
    for (size_t i = 0; i < asset.objects.size(); ++i)
    {
        const SKitObject& object = asset.objects[i];
        std::string why;
        // The type test stands before the decode call, so emplace_back adds an entry just for a
        // matching object. An object that decodes well makes its condition false, fails the other
        // type test and reaches continue, so only a failure gets to the code after the chain.
        // Results follow object order, but their positions are not object indices.
        if (object.type == uint32_t(EKitAssetType::SkeletonMapper) &&
            !DecodeMapper(asset, animation, i, mappers.emplace_back(), why))
            why = KitObjectReasonPrefix("mapper", i, object) + why;
        else if (object.type == uint32_t(EKitAssetType::RagdollInstance) &&
                 !DecodeRagdoll(asset, animation, i, ragdolls.emplace_back(), why))
            why = KitObjectReasonPrefix("ragdoll", i, object) + why;
        else
            continue;
        reason = why;
        // Drops the half-filled last entry along with the good ones before it, so the caller never
        // sees part of a result.
        mappers.clear();
        ragdolls.clear();
        return false;
    }
    return true;
}
