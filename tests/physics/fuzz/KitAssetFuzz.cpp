// Arbitrary bytes as a ".hkt" kit asset file, in either form. The reader
// must end with a verdict and a reason; an asset it accepts writes in the
// binary form, which reads back to the same asset, and its content (every
// schema: shapes, bodies, constraints, systems, animation, mappers,
// ragdolls) builds whole or is refused with a reason.

#include "physics/asset/KitAssetContent.h"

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
    if (!CKitAssetContent::Build(asset, reason) && reason.empty())
        std::abort();
    return 0;
}
