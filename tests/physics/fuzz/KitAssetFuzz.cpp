// Arbitrary bytes as a ".hkt" kit asset file, in either form. The reader
// must end with a verdict and a reason; an asset it accepts writes in the
// binary form, which reads back to the same asset, and the shape, body and
// system and constraint schemas decode it or refuse it with a reason.

#include "physics/asset/KitAssetBodies.h"
#include "physics/asset/KitAssetConstraints.h"
#include "physics/asset/KitAssetSystems.h"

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

    CKitShapeTable shapes;
    std::vector<SKitBodyRecord> bodies;
    std::vector<SKitSystemRecord> systems;
    std::vector<SKitPhysicsDataRecord> physicsData;
    reason.clear();
    if (!shapes.Build(asset, reason) && reason.empty())
        std::abort();
    reason.clear();
    if (!DecodeKitBodies(asset, shapes, bodies, reason) && (reason.empty() || !bodies.empty()))
        std::abort();
    reason.clear();
    if (!DecodeKitSystems(asset, systems, physicsData, reason) && (reason.empty() || !systems.empty()))
        std::abort();
    std::vector<SKitConstraintRecord> constraints;
    reason.clear();
    if (!DecodeKitConstraints(asset, constraints, reason) && (reason.empty() || !constraints.empty()))
        std::abort();
    return 0;
}
