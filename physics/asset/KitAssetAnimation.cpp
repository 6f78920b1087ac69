/*
 * Turns skeletons, clips, bindings, attachments, skins and containers into asset objects and back.
 * Each writer builds one object of named fields, appends it and returns its index; callers pass
 * that index on as a reference, so a clip is normally written before its binding. Decoding makes
 * one pass over the objects per kind and leaves each result at its object's index, where later
 * passes look it up. The container pass comes last and gathers the parts. The first bad object
 * ends the decoding with a reason and an emptied result.
 */
#include "physics/asset/KitAssetAnimation.h"

#include "physics/asset/KitAssetFields.h"

#include <limits>

namespace
{
// Highest index that fits the int16_t in which bones, parents and slots are kept. A track count
// may be one more, 32768, as its last index is then still 32767.
constexpr int32_t kMaxIndex = std::numeric_limits<int16_t>::max();

SKitObject NewObject(EKitAssetType type, const std::string& name)
{
    SKitObject object;
    object.type = uint32_t(type);
    object.name = name;
    return object;
}

// The returned index is what Ref and Refs fields store, so objects must not be removed or
// reordered once another object refers to them.
int32_t Append(SKitAsset& asset, SKitObject object)
{
    asset.objects.push_back(std::move(object));
    return int32_t(asset.objects.size() - 1);
}

// Does no range check: a value outside int16_t would silently change, so callers check the bounds
// first.
std::vector<int16_t> Narrow(const std::vector<int32_t>& values)
{
    return std::vector<int16_t>(values.begin(), values.end());
}

// Appends 16 floats, column by column, in the order ReadMatrix takes them.
void PushMatrix(std::vector<float>& out, const kit::Matrix4& m)
{
    for (const kit::Vector4& c : m.columns)
        out.insert(out.end(), {c.x, c.y, c.z, c.w});
}

// The offset counts floats, not matrices, and 16 floats must follow it. In a list of matrices the
// second starts at 16, so the y of its column 2 is float 16 + 8 + 1 = 25.
kit::Matrix4 ReadMatrix(const std::vector<float>& floats, size_t at)
{
    kit::Matrix4 m;
    for (size_t c = 0; c < 4; ++c)
        m.columns[c] = {floats[at + 4 * c], floats[at + 4 * c + 1], floats[at + 4 * c + 2], floats[at + 4 * c + 3]};
    return m;
}

// The whole list as transforms, or false.
bool ReadTransforms(const std::vector<float>& floats, std::vector<anim::QsTransform>& out)
{
    // The division rounds down: with 10 floats per transform, 25 floats would give 2 transforms
    // and leave 5 unread. After a failure the list is only partly filled, and the callers drop the
    // object that holds it.
    out.resize(floats.size() / kitfield::kTransformFloats);
    for (size_t i = 0; i < out.size(); ++i)
        if (!kitfield::ReadTransform(floats, i * kitfield::kTransformFloats, out[i]))
            return false;
    return true;
}

// Serves one decoding. It keeps references to the asset, the result and the reason, so all three
// must outlive it.
class CDecoder
{
public:
    CDecoder(const SKitAsset& asset, SKitAnimationContent& out, std::string& reason)
        : m_asset(asset), m_out(out), m_reason(reason)
    {
    }

    // Returns false at the first object that fails, with the result half filled;
    // DecodeKitAnimation empties it.
    bool Run()
    {
        // Every list gets one entry per object, so an object index is also the index of its
        // decoded form. The sizes must be set before the passes, which write to their entries
        // directly.
        const size_t n = m_asset.objects.size();
        m_out.skeletons.assign(n, nullptr);
        m_out.clips.assign(n, nullptr);
        m_bindings.resize(n);
        m_attachments.resize(n);
        m_skins.resize(n);
        // Kinds in dependency order: what a later kind refers to is decoded.
        const std::pair<EKitAssetType, bool (CDecoder::*)(size_t)> passes[] = {
            {EKitAssetType::Skeleton, &CDecoder::Skeleton},
            {EKitAssetType::Animation, &CDecoder::Clip},
            {EKitAssetType::AnimationBinding, &CDecoder::Binding},
            {EKitAssetType::BoneAttachment, &CDecoder::Attachment},
            {EKitAssetType::MeshBinding, &CDecoder::Skin},
            {EKitAssetType::AnimationContainer, &CDecoder::Container},
        };
        // Each pass scans the whole asset, so the order of objects in it does not matter: a
        // binding at index 0 may refer to a clip at index 5. Objects of types not in the table are
        // skipped.
        for (const auto& [type, decode] : passes)
            for (size_t i = 0; i < n; ++i)
                if (m_asset.objects[i].type == uint32_t(type) && !(this->*decode)(i))
                    return false;
        return true;
    }

private:
    // Always returns false, so that a failed check can set the reason and leave in one statement.
    bool Bad(const char* what, size_t index, const std::string& why)
    {
        m_reason = std::string(what) + " " + std::to_string(index) + " (\"" + m_asset.objects[index].name +
                   "\"): " + why;
        return false;
    }

    bool Skeleton(size_t i)
    {
        const SKitObject& o = m_asset.objects[i];
        const SKitField* names = kitfield::Find(o, "boneNames", EKitFieldKind::Texts);
        const SKitField* parents = kitfield::Find(o, "parents", EKitFieldKind::Ints);
        const SKitField* slots = kitfield::Find(o, "floatSlots", EKitFieldKind::Texts);
        const SKitField* locks = kitfield::Find(o, "lockTranslation", EKitFieldKind::Ints);
        const std::vector<float>* pose = kitfield::FindFloatList(o, "referencePose", kitfield::kTransformFloats);
        if (!names || !parents || !slots || !locks || !pose)
            return Bad("skeleton", i, "a field is missing or of another kind");
        // The bone names set the bone count that the other per-bone lists are held to.
        const size_t bones = names->texts.size();
        // These checks come before the loop because it indexes the lists without checking, and
        // because the bone limit lets its casts to int32_t and int16_t keep their values.
        if (bones > size_t(kMaxIndex) || parents->ints.size() != bones || locks->ints.size() != bones ||
            pose->size() != bones * kitfield::kTransformFloats)
            return Bad("skeleton", i, "its per-bone lists do not have one entry per bone");
        auto skeleton = std::make_shared<anim::Skeleton>();
        skeleton->name = o.name;
        skeleton->boneNames = names->texts;
        skeleton->floatSlots = slots->texts;
        for (size_t b = 0; b < bones; ++b)
        {
            // Bone 3 may have parent -1, 0, 1 or 2, and bone 0 only -1. Parent chains therefore
            // cannot loop, and a walk in index order meets each parent before its children.
            if (parents->ints[b] < -1 || parents->ints[b] >= int32_t(b))
                return Bad("skeleton", i, "bone " + std::to_string(b) + " has a parent that is not an earlier bone");
            if (locks->ints[b] != 0 && locks->ints[b] != 1)
                return Bad("skeleton", i, "a lock flag other than 0 or 1");
            skeleton->parents.push_back(int16_t(parents->ints[b]));
            skeleton->lockTranslation.push_back(locks->ints[b] == 1);
        }
        if (!ReadTransforms(*pose, skeleton->referencePose))
            return Bad("skeleton", i, "a reference pose rotation is not a unit quaternion");
        // Stored only after the last check, so a filled entry is a fully checked skeleton.
        m_out.skeletons[i] = std::move(skeleton);
        return true;
    }

    bool Clip(size_t i)
    {
        const SKitObject& o = m_asset.objects[i];
        auto clip = std::make_shared<anim::Clip>();
        clip->name = o.name;
        const SKitField* frames = kitfield::Find(o, "frameCount", EKitFieldKind::Int);
        const SKitField* tracks = kitfield::Find(o, "transformTracks", EKitFieldKind::Int);
        const SKitField* floatTracks = kitfield::Find(o, "floatTracks", EKitFieldKind::Int);
        const std::vector<float>* transforms = kitfield::FindFloatList(o, "transforms", kitfield::kTransformFloats);
        const std::vector<float>* floats = kitfield::FindFloatList(o, "floats", 1);
        const std::vector<float>* reference = kitfield::FindFloatList(o, "referenceFrame", kitfield::kTransformFloats);
        // The duration goes straight into the clip, which is simply dropped if a later check
        // fails.
        if (!kitfield::FindFloat(o, "duration", clip->duration) || !frames || !tracks || !floatTracks ||
            !transforms || !floats || !reference)
            return Bad("animation", i, "a field is missing or of another kind");
        // Must come before the casts to unsigned below, where a negative count would turn into a
        // huge one. Zero tracks are allowed, zero frames are not.
        if (frames->intValue <= 0 || tracks->intValue < 0 || tracks->intValue > kMaxIndex + 1 ||
            floatTracks->intValue < 0 || floatTracks->intValue > kMaxIndex + 1)
            return Bad("animation", i, "a frame or track count out of range");
        clip->frameCount = uint32_t(frames->intValue);
        clip->transformTracks = uint32_t(tracks->intValue);
        clip->floatTracks = uint32_t(floatTracks->intValue);
        clip->floats = *floats;
        if (!ReadTransforms(*transforms, clip->transforms) || !ReadTransforms(*reference, clip->referenceFrame))
            return Bad("animation", i, "a rotation is not a unit quaternion");
        // Runs once every member is set, since it compares the sample lists with the counts.
        if (!clip->IsWellFormed())
            return Bad("animation", i, "its samples do not fill its frames and tracks, or its duration is negative");
        m_out.clips[i] = std::move(clip);
        return true;
    }

    bool Binding(size_t i)
    {
        const SKitObject& o = m_asset.objects[i];
        int32_t clip = -1;
        const SKitField* bones = kitfield::Find(o, "trackToBone", EKitFieldKind::Ints);
        const SKitField* slots = kitfield::Find(o, "floatTrackToSlot", EKitFieldKind::Ints);
        // Unlike a skin's skeleton, the animation is required, and the index found here is used
        // below without a further check.
        if (!kitfield::FindRefTo(m_asset, o, "animation", EKitAssetType::Animation, false, clip) || !bones || !slots)
            return Bad("binding", i, "no animation, or a field missing or of another kind");
        // Not null: the clip pass has finished without a failure, so every animation object has
        // its entry.
        const anim::Clip& c = *m_out.clips[size_t(clip)];
        if (bones->ints.size() != c.transformTracks || slots->ints.size() != c.floatTracks)
            return Bad("binding", i, "its maps do not have one entry per track of its animation");
        // A binding names no skeleton, so the entries are held only to what int16_t can store, not
        // to a bone count. An entry of -1 means that the track drives nothing.
        if (!kitfield::AllWithin(bones->ints, -1, kMaxIndex) || !kitfield::AllWithin(slots->ints, -1, kMaxIndex))
            return Bad("binding", i, "a bone or slot index out of range");
        anim::Binding& b = m_bindings[i];
        // Shares the decoded clip, so bindings to the same animation object point to one clip.
        b.clip = m_out.clips[size_t(clip)];
        b.trackToBone = Narrow(bones->ints);
        b.floatTrackToSlot = Narrow(slots->ints);
        return true;
    }

    bool Attachment(size_t i)
    {
        const SKitObject& o = m_asset.objects[i];
        const SKitField* skeleton = kitfield::Find(o, "skeletonName", EKitFieldKind::Text);
        const SKitField* bone = kitfield::Find(o, "bone", EKitFieldKind::Int);
        const std::vector<float>* matrix = kitfield::FindFloats(o, "boneFromAttachment", 16, true);
        if (!skeleton || !bone || !matrix)
            return Bad("attachment", i, "a field is missing or of another kind");
        // The skeleton is given by name, not by reference, so its bone count is not known here;
        // the check only keeps the cast to int16_t exact. There is no -1 for "no bone".
        if (bone->intValue < 0 || bone->intValue > kMaxIndex)
            return Bad("attachment", i, "its bone is out of range");
        m_attachments[i] = {o.name, skeleton->text, int16_t(bone->intValue), ReadMatrix(*matrix, 0)};
        return true;
    }

    bool Skin(size_t i)
    {
        const SKitObject& o = m_asset.objects[i];
        int32_t skeleton = -1;
        const SKitField* mesh = kitfield::Find(o, "mesh", EKitFieldKind::Text);
        const SKitField* slots = kitfield::Find(o, "slotToBone", EKitFieldKind::Ints);
        const std::vector<float>* matrices = kitfield::FindFloatList(o, "boneFromSkinMesh", 16);
        // The skeleton may be -1, in which case the skin is decoded without one.
        if (!kitfield::FindRefTo(m_asset, o, "skeleton", EKitAssetType::Skeleton, true, skeleton) || !mesh || !slots ||
            !matrices)
            return Bad("skin", i, "a field is missing, of another kind or naming another type");
        // One 16-float matrix per slot: 3 slots need 48 floats. The loop at the end reads the
        // matrices on the strength of this check.
        if (matrices->size() != slots->ints.size() * 16)
            return Bad("skin", i, "its bind transforms do not have one per slot");
        // With a skeleton of 40 bones, slots may name bones 0 to 39. Without a skeleton the bound
        // becomes 32768, so any index up to 32767 passes and still fits Narrow.
        const int32_t bones = skeleton >= 0 ? int32_t(m_out.skeletons[size_t(skeleton)]->GetBoneCount()) : kMaxIndex + 1;
        if (!kitfield::AllWithin(slots->ints, 0, bones - 1))
            return Bad("skin", i, "a slot names a bone outside its skeleton");
        anim::MeshBinding& skin = m_skins[i];
        skin.meshName = mesh->text;
        // Otherwise the skin's skeleton pointer is left as it was constructed.
        if (skeleton >= 0)
            skin.skeleton = m_out.skeletons[size_t(skeleton)];
        skin.slotToBone = Narrow(slots->ints);
        for (size_t s = 0; s < slots->ints.size(); ++s)
            skin.boneFromSkinMesh.push_back(ReadMatrix(*matrices, 16 * s));
        return true;
    }

    bool Container(size_t i)
    {
        const SKitObject& o = m_asset.objects[i];
        // Ties each field name to the one type its references may have. The names must match those
        // that WriteKitAnimationContainer writes.
        const std::pair<const char*, EKitAssetType> lists[] = {
            {"skeletons", EKitAssetType::Skeleton},       {"animations", EKitAssetType::Animation},
            {"bindings", EKitAssetType::AnimationBinding}, {"attachments", EKitAssetType::BoneAttachment},
            {"skins", EKitAssetType::MeshBinding},
        };
        anim::AnimationContainer container;
        for (const auto& [name, type] : lists)
        {
            // All five lists must be present; a container without skins still needs an empty
            // "skins" list.
            const SKitField* refs = kitfield::Find(o, name, EKitFieldKind::Refs);
            if (!refs)
                return Bad("animation container", i, std::string("no ") + name);
            for (int32_t ref : refs->ints)
            {
                // Must come before the lookup: a reference of another type would pick an entry
                // that no pass has filled.
                if (!kitfield::IsRefTo(m_asset, ref, type))
                    return Bad("animation container", i, std::string("its ") + name + " name another type");
                const size_t r = size_t(ref);
                // Skeletons and clips are shared with the per-object lists, while bindings,
                // attachments and skins are copied, so several containers may list the same
                // object. An index listed twice is added twice.
                switch (type)
                {
                case EKitAssetType::Skeleton:
                    container.skeletons.push_back(m_out.skeletons[r]);
                    break;
                case EKitAssetType::Animation:
                    container.clips.push_back(m_out.clips[r]);
                    break;
                case EKitAssetType::AnimationBinding:
                    container.bindings.push_back(m_bindings[r]);
                    break;
                case EKitAssetType::BoneAttachment:
                    container.attachments.push_back(m_attachments[r]);
                    break;
                // Mesh bindings, the one type left in the table. A new row there needs its own
                // case, or its references would be read as skins.
                default:
                    container.skins.push_back(m_skins[r]);
                    break;
                }
            }
        }
        m_out.containers.push_back(std::move(container));
        return true;
    }

    const SKitAsset& m_asset;
    SKitAnimationContent& m_out;
    std::string& m_reason;
    // Parts indexed by object that are not in the result themselves. They reach the caller only
    // through a container: one that no container lists is still decoded and checked, then dropped.
    std::vector<anim::Binding> m_bindings;
    std::vector<anim::BoneAttachment> m_attachments;
    std::vector<anim::MeshBinding> m_skins;
};
} // namespace

// Writes the lists as they are, without comparing their lengths; a skeleton whose lists disagree
// is refused only when it is decoded.
int32_t WriteKitSkeleton(SKitAsset& asset, const anim::Skeleton& skeleton)
{
    SKitObject object = NewObject(EKitAssetType::Skeleton, skeleton.name);
    std::vector<float> pose;
    for (const anim::QsTransform& t : skeleton.referencePose)
        kitfield::PushTransform(pose, t);
    std::vector<int32_t> locks;
    for (bool lock : skeleton.lockTranslation)
        locks.push_back(lock ? 1 : 0);
    object.fields.push_back(kitfield::Texts("boneNames", skeleton.boneNames));
    object.fields.push_back(kitfield::List("parents", EKitFieldKind::Ints, kitfield::Widen(skeleton.parents)));
    object.fields.push_back(kitfield::Floats("referencePose", pose));
    object.fields.push_back(kitfield::Texts("floatSlots", skeleton.floatSlots));
    object.fields.push_back(kitfield::List("lockTranslation", EKitFieldKind::Ints, locks));
    return Append(asset, std::move(object));
}

int32_t WriteKitClip(SKitAsset& asset, const anim::Clip& clip)
{
    SKitObject object = NewObject(EKitAssetType::Animation, clip.name);
    std::vector<float> transforms, reference;
    for (const anim::QsTransform& t : clip.transforms)
        kitfield::PushTransform(transforms, t);
    for (const anim::QsTransform& t : clip.referenceFrame)
        kitfield::PushTransform(reference, t);
    object.fields.push_back(kitfield::Scalar("duration", EKitFieldKind::Float, 0, clip.duration));
    // The counts are stored signed. One above 2147483647 would come out negative and be refused by
    // the decoder.
    object.fields.push_back(kitfield::Scalar("frameCount", EKitFieldKind::Int, int32_t(clip.frameCount)));
    object.fields.push_back(kitfield::Scalar("transformTracks", EKitFieldKind::Int, int32_t(clip.transformTracks)));
    object.fields.push_back(kitfield::Scalar("floatTracks", EKitFieldKind::Int, int32_t(clip.floatTracks)));
    object.fields.push_back(kitfield::Floats("transforms", transforms));
    object.fields.push_back(kitfield::Floats("floats", clip.floats));
    object.fields.push_back(kitfield::Floats("referenceFrame", reference));
    return Append(asset, std::move(object));
}

// The animation must be the index of a clip object in the same asset; it is not checked here, and
// decoding refuses anything else.
int32_t WriteKitBinding(SKitAsset& asset, int32_t animation, const anim::Binding& binding)
{
    SKitObject object = NewObject(EKitAssetType::AnimationBinding, "");
    object.fields.push_back(kitfield::Scalar("animation", EKitFieldKind::Ref, animation));
    object.fields.push_back(kitfield::List("trackToBone", EKitFieldKind::Ints, kitfield::Widen(binding.trackToBone)));
    object.fields.push_back(
        kitfield::List("floatTrackToSlot", EKitFieldKind::Ints, kitfield::Widen(binding.floatTrackToSlot)));
    return Append(asset, std::move(object));
}

int32_t WriteKitAttachment(SKitAsset& asset, const anim::BoneAttachment& attachment)
{
    SKitObject object = NewObject(EKitAssetType::BoneAttachment, attachment.name);
    // The scalar is made with a placeholder number, and the text is filled in afterwards.
    SKitField skeleton = kitfield::Scalar("skeletonName", EKitFieldKind::Text, 0);
    skeleton.text = attachment.skeletonName;
    std::vector<float> matrix;
    PushMatrix(matrix, attachment.boneFromAttachment);
    object.fields.push_back(skeleton);
    object.fields.push_back(kitfield::Scalar("bone", EKitFieldKind::Int, attachment.bone));
    object.fields.push_back(kitfield::Floats("boneFromAttachment", matrix));
    return Append(asset, std::move(object));
}

int32_t WriteKitMeshBinding(SKitAsset& asset, int32_t skeleton, const anim::MeshBinding& skin)
{
    SKitObject object = NewObject(EKitAssetType::MeshBinding, "");
    SKitField mesh = kitfield::Scalar("mesh", EKitFieldKind::Text, 0);
    mesh.text = skin.meshName;
    std::vector<float> matrices;
    // One matrix per slot, in slot order; decoding requires as many matrices as entries in
    // "slotToBone".
    for (const kit::Matrix4& m : skin.boneFromSkinMesh)
        PushMatrix(matrices, m);
    object.fields.push_back(mesh);
    object.fields.push_back(kitfield::Scalar("skeleton", EKitFieldKind::Ref, skeleton));
    object.fields.push_back(kitfield::List("slotToBone", EKitFieldKind::Ints, kitfield::Widen(skin.slotToBone)));
    object.fields.push_back(kitfield::Floats("boneFromSkinMesh", matrices));
    return Append(asset, std::move(object));
}

// The indices are written unchecked. Each must name an object of its list's type by the time the
// asset is decoded.
int32_t WriteKitAnimationContainer(SKitAsset& asset, const SKitAnimationContainerRecord& container)
{
    SKitObject object = NewObject(EKitAssetType::AnimationContainer, "");
    object.fields.push_back(kitfield::List("skeletons", EKitFieldKind::Refs, container.skeletons));
    object.fields.push_back(kitfield::List("animations", EKitFieldKind::Refs, container.animations));
    object.fields.push_back(kitfield::List("bindings", EKitFieldKind::Refs, container.bindings));
    object.fields.push_back(kitfield::List("attachments", EKitFieldKind::Refs, container.attachments));
    object.fields.push_back(kitfield::List("skins", EKitFieldKind::Refs, container.skins));
    return Append(asset, std::move(object));
}

bool DecodeKitAnimation(const SKitAsset& asset, SKitAnimationContent& out, std::string& reason)
{
    // Emptied first, because the container pass appends and would otherwise add to what the caller
    // left there.
    out = SKitAnimationContent();
    if (!CDecoder(asset, out, reason).Run())
    {
        // Drops what was decoded before the failure, so a caller sees either the whole content or
        // none.
        out = SKitAnimationContent();
        return false;
    }
    return true;
}
