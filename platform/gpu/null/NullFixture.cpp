/*
 * Builds the default hardware description from the inside out, modes into an output, output into
 * an adapter, adapter into the fixture; each push copies, so a part must be complete before it is
 * added.
 */
#include "platform/gpu/null/NullFixture.h"

namespace gpu
{

SNullFixture SNullFixture::Default()
{
    SNullOutput output;
    auto mode = [](uint32_t width, uint32_t height, uint32_t numerator, uint32_t denominator) {
        ModeDesc desc;
        desc.width = width;
        desc.height = height;
        desc.refreshRate = {numerator, denominator};
        return desc;
    };
    output.modes = {
        mode(800, 600, 60, 1),        mode(1024, 768, 60, 1),   mode(1024, 768, 75, 1),
        mode(1280, 720, 60000, 1001), mode(1280, 720, 60, 1),   mode(1920, 1080, 48, 1),
        mode(1920, 1080, 60000, 1001), mode(1920, 1080, 60, 1),
    };
    SNullAdapter adapter;
    // Shifting by 20 counts in MiB: 256 << 20 is 268435456 bytes.
    adapter.dedicatedVideoMemory = uint64_t(256) << 20;
    adapter.sharedSystemMemory = uint64_t(512) << 20;
    adapter.outputs.push_back(output);
    SNullFixture fixture;
    fixture.adapters.push_back(adapter);
    return fixture;
}

} // namespace gpu
