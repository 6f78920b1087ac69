/*
 * Builds descriptions of textures, display modes and adapters for tests, and a null GPU that runs
 * on them. The adapter builders give the pieces of a fixture; SNullGpu takes a fixture, puts the
 * device layer on its back-end and gathers the messages. CreateDevice has to succeed before a test
 * uses anything that needs a device.
 */
#include "support/GpuFixtures.h"

namespace gpu_test
{

gpu::TextureDesc TextureDescription(uint32_t width, uint32_t height, gpu::Format format, uint32_t bindFlags)
{
    gpu::TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.bindFlags = bindFlags;
    return desc;
}

gpu::TextureDesc StagingDescription(uint32_t width, uint32_t height, gpu::Format format, uint32_t cpuAccess)
{
    // No bind flags, because a staging texture is only copied and mapped, not bound to the
    // pipeline.
    gpu::TextureDesc desc = TextureDescription(width, height, format, 0);
    desc.usage = gpu::Usage::Staging;
    desc.cpuAccess = cpuAccess;
    return desc;
}

gpu::ModeDesc Mode(uint32_t width, uint32_t height, uint32_t numerator, uint32_t denominator)
{
    gpu::ModeDesc mode;
    mode.width = width;
    mode.height = height;
    mode.refreshRate = {numerator, denominator};
    return mode;
}

gpu::SNullAdapter Adapter(const std::u16string& description, std::vector<std::vector<gpu::ModeDesc>> outputs)
{
    gpu::SNullAdapter adapter;
    adapter.description = description;
    // 128 MiB in bytes, 134217728. The cast makes the shift a 64-bit one.
    adapter.dedicatedVideoMemory = uint64_t(128) << 20;
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        gpu::SNullOutput output;
        // Numbers start at 1 while the index starts at 0. The digits are plain ASCII, so widening
        // them char by char gives correct UTF-16.
        const std::string number = std::to_string(i + 1);
        output.deviceName = u"\\\\.\\DISPLAY" + std::u16string(number.begin(), number.end());
        output.modes = std::move(outputs[i]);
        adapter.outputs.push_back(std::move(output));
    }
    return adapter;
}

gpu::SNullAdapter AdapterWithLevels(std::vector<gpu::FeatureLevel> levels)
{
    gpu::SNullAdapter adapter = Adapter(u"Test adapter", {{Mode(1280, 720, 60)}});
    adapter.levels = std::move(levels);
    return adapter;
}

SNullGpu::SNullGpu(gpu::SNullFixture fixture) : backend(std::move(fixture)), device(backend)
{
    // The hook holds this, so the object must stay where it was built while the device can still
    // report.
    device.SetMessageHook([this](const std::string& text) { messages.push_back(text); });
}

bool SNullGpu::CreateDevice()
{
    // Highest level first, as the list is in order of preference.
    static const gpu::FeatureLevel levels[] = {gpu::FeatureLevel::Level_11_0, gpu::FeatureLevel::Level_10_1,
                                               gpu::FeatureLevel::Level_10_0};
    if (device.CreateFactory() != gpu::Result::Ok)
        return false;
    gpu::AdapterHandle adapter;
    if (device.EnumAdapters(0, adapter) != gpu::Result::Ok)
        return false;
    const bool ok = device.CreateDevice(adapter, levels, nullptr) == gpu::Result::Ok;
    // The result is saved first, so the adapter handle is released whether or not the device was
    // made.
    device.Release(adapter);
    return ok;
}

} // namespace gpu_test
