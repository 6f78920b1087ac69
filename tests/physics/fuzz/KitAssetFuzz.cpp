// Arbitrary bytes as a ".hkt" kit asset file, in either form. The reader
// must end with a verdict and a reason; an asset it accepts writes in the
// binary form, which reads back to the same asset, and its content (every
// schema: shapes, bodies, constraints, systems, animation, mappers,
// ragdolls) builds whole or is refused with a reason. The clips of what
// builds play on its first skeleton through the animation kit: stepped,
// sampled and combined, whatever their bindings name.

#include "physics/asset/KitAssetContent.h"
#include "platform/anim/AnimatedSkeleton.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SKitAsset asset;
    std::string reason;
    if (!ReadKitAsset(data, size, asset, reason))
    {
        if (reason.empty() || !asset.objects.empty())
            std::abort();
        return 0;
    }
    // Compared as written bytes: a NaN read from the input is not equal to
    // itself as a value.
    std::vector<uint8_t> binary, rewritten;
    SKitAsset again;
    if (!WriteKitAssetBinary(asset, binary, reason) || !ReadKitAsset(binary.data(), binary.size(), again, reason) ||
        !WriteKitAssetBinary(again, rewritten, reason) || rewritten != binary)
        std::abort();

    reason.clear();
    std::unique_ptr<CKitAssetContent> content = CKitAssetContent::Build(asset, reason);
    if (!content)
    {
        if (reason.empty())
            std::abort();
        return 0;
    }
    anim::AnimationContainer* container = content->GetAnimationContainer();
    if (container == nullptr || container->skeletons.empty())
        return 0;
    const anim::Skeleton& rig = *container->skeletons[0];
    anim::AnimatedSkeleton skeleton(rig);
    for (const anim::Binding& binding : container->bindings)
    {
        anim::DefaultAnimationControl* control =
            anim::DefaultAnimationControl::Create(std::make_shared<anim::Binding>(binding));
        skeleton.AddAnimationControl(control);
        control->RemoveReference();
    }
    std::vector<anim::QsTransform> bones(rig.GetBoneCount());
    std::vector<float> slots(rig.floatSlots.size() + 1);
    for (float dt : {0.0f, 0.37f, -5.0f, 1e6f})
    {
        skeleton.GetDeltaReferenceFrame(dt);
        skeleton.StepDeltaTime(dt);
        skeleton.SampleAndCombineAnimations(bones.data(), slots.data());
    }
    return 0;
}
