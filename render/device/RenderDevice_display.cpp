// Adapters, outputs and display modes.
#include "render/device/RenderDevice.h"

#include "core/UniStringBuffer.h"
#include "platform/win/WinApi.h"
#include "render/device/DeviceFeatureLevels.h"

#include <vector>

namespace
{
// Lists what the machine can display on and later gives the adapter references back.
// EnumerateDisplayModes walks adapters, then outputs, then modes, and appends one record per
// output and one per run of equal-sized modes, linked by the output's index. Modes that are too
// narrow or too slow are dropped. The output records of one adapter share a single reference, so
// ClearDisplayModes depends on the list keeping its order.
constexpr uint32_t kMinimumModeWidth = 1024;
constexpr float kMinimumRefreshRate = 50.0f;

// "<adapter description, trimmed> <output name without \\.\>".
UniString OutputName(const std::u16string& adapter, const std::u16string& output)
{
    std::u16string device = output;
    const std::u16string prefix = u"\\\\.\\";
    // Each search resumes where the last erase happened, so every pass shortens the text and the
    // loop ends.
    for (size_t at = device.find(prefix); at != std::u16string::npos; at = device.find(prefix, at))
        device.erase(at, prefix.size());
    const UniString description = UniString(adapter.c_str(), int32_t(adapter.size())).Trim();
    return UniString::Format(u"%s %s", description.GetText(), device.c_str());
}

uint32_t Megabytes(uint64_t bytes)
{
    // Shifting by 20 divides by 1,048,576 and rounds down: 1,073,741,824 bytes give 1024.
    return uint32_t(bytes >> 20);
}
} // namespace

void CRenderDevice::EnumerateDisplayModes(TDisplayOutputs& outputs, TDisplayModes& modes)
{
    // A DXGI factory keeps the adapter list from its creation, so a new one is needed to see later
    // hardware changes.
    m_gpu.ReleaseFactory();
    if (m_gpu.CreateFactory() != gpu::Result::Ok)
    {
        win::MessageBoxA(nullptr, "Failed to create IDXGIFactory1, Windows Vista SP2 or higher operating system needed!",
                         "Corvane", win::MB_ICONERROR | win::MB_OK);
        Exit(1);
    }
    std::vector<gpu::ModeDesc> list;
    for (uint32_t a = 0;; ++a)
    {
        gpu::AdapterHandle adapter;
        if (m_gpu.EnumAdapters(a, adapter) != gpu::Result::Ok)
            break;
        gpu::AdapterDesc adapterDesc;
        m_gpu.GetAdapterDesc(adapter, adapterDesc);
        bool adapterKept = false;
        for (uint32_t o = 0;; ++o)
        {
            gpu::OutputDesc outputDesc;
            if (m_gpu.EnumOutputs(adapter, o, outputDesc) != gpu::Result::Ok)
                break;
            SDisplayOutput record;
            record.name = OutputName(adapterDesc.description, outputDesc.deviceName);
            record.desktopRect[0] = outputDesc.desktopRect.left;
            record.desktopRect[1] = outputDesc.desktopRect.top;
            record.desktopRect[2] = outputDesc.desktopRect.right;
            record.desktopRect[3] = outputDesc.desktopRect.bottom;
            record.videoMemoryMB = Megabytes(adapterDesc.dedicatedVideoMemory);
            record.systemMemoryMB = Megabytes(adapterDesc.dedicatedSystemMemory);
            record.sharedMemoryMB = Megabytes(adapterDesc.sharedSystemMemory);
            record.adapter = adapter;
            // The record is pushed only after its modes are read, so the current count is the
            // index it will get.
            const uint32_t outputIndex = outputs.Count();

            m_gpu.GetDisplayModeList(adapter, o, gpu::Format::R8G8B8A8_UNORM, list);
            uint64_t largest = 0;
            for (const gpu::ModeDesc& mode : list)
            {
                // Rates are fractions: 60000/1001 is about 59.94 and passes the limit of 50.
                const float hertz = float(mode.refreshRate.numerator) / float(mode.refreshRate.denominator);
                // The negated comparison also rejects a rate of 0/0, which is not a number and
                // fails every ordinary comparison.
                if (mode.width < kMinimumModeWidth || !(hertz >= kMinimumRefreshRate))
                    continue;
                // Size is judged by area, and the strict comparison keeps the first of equal
                // areas. 1920x1080 (2,073,600) beats 1280x1024 (1,310,720).
                if (uint64_t(mode.width) * mode.height > largest)
                {
                    largest = uint64_t(mode.width) * mode.height;
                    record.maxWidth = mode.width;
                    record.maxHeight = mode.height;
                }
                const SRefreshRate rate{mode.refreshRate.numerator, mode.refreshRate.denominator};
                // Only a mode right after one of the same size joins its record.
                if (!modes.Empty() && modes.Back().output == outputIndex && modes.Back().width == mode.width &&
                    modes.Back().height == mode.height)
                {
                    // Back is valid because each record starts with one rate. Only the last rate
                    // is compared, so 60, 60, 75 is stored as 60, 75.
                    if (!(modes.Back().refreshRates.Back() == rate))
                        modes.Back().refreshRates.PushBack(rate);
                    continue;
                }
                SDisplayMode entry;
                entry.output = outputIndex;
                entry.width = mode.width;
                entry.height = mode.height;
                entry.refreshRates.PushBack(rate);
                modes.PushBack(entry);
            }
            // An output without an accepted mode is still listed, with a maximum size of 0 x 0.
            outputs.PushBack(record);
            adapterKept = true;
        }
        // An adapter without outputs has no record to hold its reference.
        if (!adapterKept)
            m_gpu.Release(adapter);
    }
    // Tries the same two level lists as CreateDevice, so an adapter that only accepts the shorter
    // one still counts as usable.
    for (SDisplayOutput& output : outputs)
        output.usable = m_gpu.CanCreateDevice(output.adapter, kLevelsWith11_1) ||
                        m_gpu.CanCreateDevice(output.adapter, kLevelsWithout11_1);
}

void CRenderDevice::ClearDisplayModes(TDisplayOutputs& outputs, TDisplayModes& modes)
{
    gpu::AdapterHandle previous;
    for (SDisplayOutput& output : outputs)
    {
        // Outputs of one adapter sit next to each other, so comparing with the previous handle
        // releases each adapter once: A, A, B releases at the first and third records. Sorting or
        // mixing the list beforehand would break this.
        if (output.adapter != previous)
            m_gpu.Release(output.adapter);
        previous = output.adapter;
    }
    // Empty lists leave no handles behind, so a second call releases nothing.
    outputs = TDisplayOutputs();
    modes = TDisplayModes();
}
