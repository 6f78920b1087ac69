// Arbitrary bytes as a "bindata" entry: the store reads them, then every
// entry (the first 16) loads into a fresh running controller. Before that
// the hashes are made right wherever the image's tables can be walked, so
// damaged records reach the block readers instead of stopping at a hash.
// Whatever the input: no access outside it, and a refused state leaves the
// skeleton's saved bytes as they were.

#include "ControllerFuzzRig.h"

#include "animation/AnimStateStore.h"
#include "core/BinarySerialization.h"
#include "core/MurmurHash2.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using SEnvironment = controller_fuzz::TEnvironment<CBlendTreeControllerDefinition>;
using SRunning = controller_fuzz::TRunning<CBlendTreeController>;

std::vector<uint8_t> Saved(const CAnimAnimatedSkeleton& skeleton)
{
    BinarySerialization::CMemoryWriter writer;
    skeleton.SaveAnimationState(writer);
    return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetLength());
}

uint32_t Get(const std::vector<uint8_t>& bytes, size_t at, size_t n)
{
    uint32_t value = 0;
    for (size_t b = 0; b < n; ++b)
        value |= uint32_t(bytes[at + b]) << (8 * b);
    return value;
}

void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (size_t b = 0; b < 4; ++b)
        bytes[at + b] = uint8_t(value >> (8 * b));
}

// Right hashes wherever the tables can be walked; the image as it is
// elsewhere.
void Rehash(std::vector<uint8_t>& image)
{
    size_t at = 4;
    if (image.size() < at + 2)
        return;
    const uint32_t names = Get(image, 2, 2);
    for (uint32_t i = 0; i < names; ++i)
    {
        if (image.size() < at + 2)
            return;
        at += 2 + Get(image, at, 2);
    }
    if (image.size() < at + 2)
        return;
    const uint32_t entries = Get(image, at, 2);
    const size_t table = at + 2;
    const size_t dataAt = table + size_t(entries) * 16 + 4;
    if (image.size() < dataAt)
        return;
    const uint32_t length = Get(image, dataAt - 4, 4);
    if (image.size() < dataAt + size_t(length) + 4)
        return;
    const uint8_t* data = image.data() + dataAt;
    for (uint32_t i = 0; i < entries; ++i)
    {
        const size_t entry = table + size_t(i) * 16;
        const uint64_t offset = Get(image, entry + 4, 4);
        const uint64_t size = Get(image, entry + 8, 4);
        if (offset + size <= length)
            Put(image, entry + 12,
                MurmurHash2(size > 0 ? data + offset : nullptr, int32_t(size), CAnimStateStore::kStateSeed));
    }
    Put(image, dataAt + length, MurmurHash2(length > 0 ? data : nullptr, int32_t(length), CAnimStateStore::kDataSeed));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One environment for the whole run, as the harness gives no teardown
    // hook; each input gets a fresh controller.
    static SEnvironment environment;
    std::vector<uint8_t> image(data, data + size);
    Rehash(image);

    // The input itself as the reader sees it (exactly its bytes).
    std::unique_ptr<uint8_t[]> exact(new uint8_t[image.size() + 1]);
    if (!image.empty())
        std::memcpy(exact.get(), image.data(), image.size());
    CAnimStateStore store;
    BinarySerialization::CRangeReader reader(exact.get(), image.size());
    store.ReadFrom(reader);

    SRunning running(environment);
    const std::vector<CAnimStateStore::SEntry> entries = store.GetEntries();
    for (size_t i = 0; i < entries.size() && i < 16; ++i)
    {
        const std::vector<uint8_t> before = Saved(*running.skeleton);
        if (!store.Load(entries[i].agentId, *running.skeleton) && Saved(*running.skeleton) != before)
            std::abort();
    }
    return 0;
}
