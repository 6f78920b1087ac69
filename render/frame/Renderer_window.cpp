// The game window, the display lists and the full-screen option lists.
#include "render/Renderer.h"

#include "console/CVar.h"
#include "console/definitions/RendererVars.h"
#include "console/definitions/SystemVars.h"
#include "filesystem/localisation/Localization.h"
#include "platform/win/WinApi.h"
#include "render/frame/AspectClass.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace
{
// Turns the enumerated outputs and modes into the choices of the full-screen settings, then brings
// up the window and device objects that match them. The settings variables and the renderer's
// members carry the state between steps: the output is settled first, the lists narrow from
// monitor to aspect to mode to refresh rate, and a full-screen size is checked against the
// enumerated modes before the swap chain uses it. EnumerateOutputs therefore has to run before
// ApplyDisplayMode, and CreateWindow has to have set m_window before the first swap chain is asked
// for.
UniString Localised(const char* key)
{
    CLocalization* localisation = GetLocalization();
    return localisation != nullptr ? localisation->Translate(String(key)) : UniString();
}

// Both numbers are passed whatever the format holds; with a single placeholder the second is
// ignored, so such callers give 0.
String Text(const char* format, uint32_t a, uint32_t b)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, a, b);
    return String(text);
}

// Either setting is enough. CreateWindow then leaves out the sizing border and the maximise
// button.
bool IsFixedSizeWindow()
{
    return r_win_fixed_size.GetInt() != 0 || s_use_steam.GetInt() != 0;
}
} // namespace

// Each pair holds the value stored in the variable and the label shown for it. The descriptor is
// built from this list alone, so nothing of an earlier list is carried over.
void CRenderer::SetOptions(CVar& variable, const char* description, TDynArray<std::pair<String, UniString>>& options)
{
    CVarDescriptor descriptor(UniString(description), CVT_OPTIONS, -1.0f, -1.0f, 0.0001f);
    for (const auto& [value, label] : options)
        descriptor.options.PushBack(CVarOption(UniString(value), label));
    variable.SetDescriptor(descriptor);
}

// Keeps the stored monitor if it still fits the fresh list, otherwise chooses one and writes it
// back. The write matters because RebuildDisplayOptions reads the setting, not m_output.
void CRenderer::EnumerateOutputs()
{
    m_device.EnumerateDisplayModes(m_outputs, m_modes);
    const int32_t stored = r_fullscreen_monitor.GetInt();
    // The sign and the count are tested before the indexing, so a stored -1, or the index of a
    // display that is gone, never reaches m_outputs.
    if (stored >= 0 && uint32_t(stored) < m_outputs.Count() && m_outputs[stored].usable &&
        m_outputs[stored].maxWidth != 0)
    {
        m_output = stored;
        return;
    }
    m_output = ChooseBestOutput();
    r_fullscreen_monitor.SetInt(m_output);
    if (m_output < 0)
    {
        win::MessageBoxA(nullptr, "DirectX 10 device not found!", "Corvane", win::MB_ICONERROR);
        m_device.Exit(1);
    }
}

int32_t CRenderer::ChooseBestOutput() const
{
    // Video memory first, then dedicated system memory, then shared memory;
    // ties to the first output.
    for (uint32_t SDisplayOutput::*memory :
         {&SDisplayOutput::videoMemoryMB, &SDisplayOutput::systemMemoryMB, &SDisplayOutput::sharedMemoryMB})
    {
        // Starts again at -1 for each kind of memory, so a kind decides only if a usable output
        // has some of it. With no video memory on two outputs but 128 and 256 MB of system memory,
        // the first round finds nothing and the second returns 1.
        int32_t best = -1;
        for (uint32_t i = 0; i < m_outputs.Count(); ++i)
        {
            const SDisplayOutput& output = m_outputs[i];
            if (!output.usable || output.maxWidth == 0 || output.*memory == 0)
                continue;
            if (best < 0 || output.*memory > m_outputs[best].*memory)
                best = int32_t(i);
        }
        if (best >= 0)
            return best;
    }
    return -1;
}

// The order is fixed: each list is filtered by the choice made before it, and the fallback a
// builder returns stands in for a setting that is still empty.
void CRenderer::RebuildDisplayOptions()
{
    BuildMonitorOptions();
    const int32_t monitor = r_fullscreen_monitor.GetInt();
    const int32_t fallback = BuildAspectOptions(monitor);
    // If the setting is empty and no mode matched the monitor's largest size, this is -1, which
    // the mode and refresh builders take as any aspect.
    const int32_t aspect = r_fullscreen_aspect.GetString().IsEmpty() ? fallback : r_fullscreen_aspect.GetInt();
    const String defaultMode = BuildModeOptions(monitor, aspect);
    const String mode = r_fullscreen_modes.GetString().IsEmpty() ? defaultMode : r_fullscreen_modes.GetString();
    BuildRefreshOptions(monitor, aspect, mode);
}

// Walks the modes rather than the outputs, so an output without a single mode is not offered, and
// the entries follow the order in which outputs first appear among the modes.
void CRenderer::BuildMonitorOptions()
{
    TDynArray<std::pair<String, UniString>> options;
    std::set<uint32_t> added;
    for (const SDisplayMode& mode : m_modes)
    {
        // The insert comes last and its result is false for an output already listed, which keeps
        // one entry per monitor however many modes it has.
        if (mode.output >= m_outputs.Count() || !m_outputs[mode.output].usable || !added.insert(mode.output).second)
            continue;
        options.PushBack({Text("%u", mode.output, 0), m_outputs[mode.output].name});
    }
    SetOptions(r_fullscreen_monitor, "Full screen monitors", options);
}

// Returns the aspect class of the monitor's largest mode, or -1 if no mode has exactly that size.
int32_t CRenderer::BuildAspectOptions(int32_t monitor)
{
    // A set, so that many modes of one class give one option, in ascending order of class.
    std::set<uint32_t> classes;
    int32_t fallback = -1;
    for (const SDisplayMode& mode : m_modes)
    {
        if (int32_t(mode.output) != monitor)
            continue;
        const uint32_t aspect = AspectClass(mode.width, mode.height);
        classes.insert(aspect);
        const SDisplayOutput& output = m_outputs[mode.output];
        if (mode.width == output.maxWidth && mode.height == output.maxHeight)
            fallback = int32_t(aspect);
    }
    // Only an empty default is filled, so a later call for another monitor leaves the first
    // default in place.
    if (r_fullscreen_aspect.GetDefault().IsEmpty() && fallback >= 0)
        r_fullscreen_aspect.SetDefault(Text("%d", uint32_t(fallback), 0));
    TDynArray<std::pair<String, UniString>> options;
    if (GetLocalization() != nullptr)
    {
        for (uint32_t aspect : classes)
        {
            char key[64];
            std::snprintf(key, sizeof(key), "UI_option_video_full_screen_aspect_%u", aspect);
            options.PushBack({Text("%u", aspect, 0), Localised(key)});
        }
    }
    SetOptions(r_fullscreen_aspect, "Full screen aspect", options);
    return fallback;
}

String CRenderer::BuildModeOptions(int32_t monitor, int32_t aspect)
{
    TDynArray<std::pair<String, UniString>> options;
    String fallback;
    for (const SDisplayMode& mode : m_modes)
    {
        // An aspect of -1 switches the aspect filter off; the monitor must match in either case.
        if (int32_t(mode.output) != monitor || (aspect != -1 && int32_t(AspectClass(mode.width, mode.height)) != aspect))
            continue;
        const String text = Text("%dx%d", mode.width, mode.height);
        options.PushBack({text, UniString(text)});
        const SDisplayOutput& output = m_outputs[mode.output];
        if (mode.width == output.maxWidth && mode.height == output.maxHeight)
            fallback = text;
    }
    // The largest mode is missing when the aspect filter removed it. The first mode listed then
    // serves, and with no modes at all the fallback stays empty.
    if (fallback.IsEmpty() && options.Count() != 0)
        fallback = options[0].first;
    if (r_fullscreen_modes.GetDefault().IsEmpty())
        r_fullscreen_modes.SetDefault(fallback);
    SetOptions(r_fullscreen_modes, "Full screen modes", options);
    // Fills in a setting that has no value yet, so that code reading the variable directly finds
    // the same mode that is returned here.
    if (r_fullscreen_modes.GetString().IsEmpty())
        r_fullscreen_modes.SetString(fallback);
    return fallback;
}

void CRenderer::BuildRefreshOptions(int32_t monitor, int32_t aspect, const String& modeText)
{
    // Set before the search, so 60/1 stands if the mode is not found or has no rate of exactly 60
    // Hz.
    m_preferredRefresh = SRefreshRate{60, 1};
    int width = 0;
    int height = 0;
    // Text that does not parse leaves width and height at 0, which matches no real mode, and the
    // list stays empty.
    std::sscanf(modeText.GetText(), "%dx%d", &width, &height);
    TDynArray<std::pair<String, UniString>> options;
    for (const SDisplayMode& mode : m_modes)
    {
        if (int32_t(mode.output) != monitor || int(mode.width) != width || int(mode.height) != height ||
            (aspect != -1 && int32_t(AspectClass(mode.width, mode.height)) != aspect))
            continue;
        options.PushBack({String("0/1"), Localised("UI_option_video_full_screen_refresh_rate_default")});
        for (const SRefreshRate& rate : mode.refreshRates)
        {
            // Rates are fractions: 59940/1000 gives the label 59.94Hz, while a zero denominator
            // gives 0.00Hz instead of a division by zero. The option's value keeps the exact
            // fraction, since the rounded label could not be turned back into it.
            const float hertz = rate.denominator != 0 ? float(rate.numerator) / float(rate.denominator) : 0.0f;
            char label[32];
            std::snprintf(label, sizeof(label), "%.2fHz", double(hertz));
            options.PushBack({Text("%u/%u", rate.numerator, rate.denominator), UniString(label)});
            // An exact comparison: 60/1 and 60000/1000 both pass, 59940/1000 does not. If several
            // pass, the last one stays.
            if (hertz == 60.0f)
                m_preferredRefresh = rate;
        }
        // The first mode of this size supplies the whole list; going on could add the default
        // entry twice.
        break;
    }
    if (r_fullscreen_refreshes.GetDefault().IsEmpty())
        r_fullscreen_refreshes.SetDefault(String("0/1"));
    SetOptions(r_fullscreen_refreshes, "Fullscreen refresh rates for current mode", options);
}

// Makes sure that the size and rate are ones the output listed. If both are found it returns with
// nothing changed; otherwise it corrects the members and writes the correction back to the
// settings.
void CRenderer::SelectFullScreenMode()
{
    if (m_output < 0 || uint32_t(m_output) >= m_outputs.Count())
        return;
    SRefreshRate wanted;
    std::sscanf(r_fullscreen_refreshes.GetPChar(), "%u/%u", &wanted.numerator, &wanted.denominator);
    // Reads the current output size on each call, so the same search serves again after the size
    // below has been replaced.
    auto findMode = [this]() -> const SDisplayMode* {
        for (const SDisplayMode& mode : m_modes)
            if (int32_t(mode.output) == m_output && mode.width == m_outputWidth && mode.height == m_outputHeight)
                return &mode;
        return nullptr;
    };
    const SDisplayMode* mode = findMode();
    if (mode != nullptr)
        for (const SRefreshRate& rate : mode->refreshRates)
            if (rate == wanted)
                return;
    // An unlisted size gives way to the output's largest one. The render size follows from the
    // output size, so it is updated before the search is repeated.
    if (mode == nullptr)
    {
        const SDisplayOutput& output = m_outputs[m_output];
        m_outputWidth = output.maxWidth;
        m_outputHeight = output.maxHeight;
        r_fullscreen_modes.SetString(Text("%dx%d", m_outputWidth, m_outputHeight));
        UpdateRenderSize();
        mode = findMode();
    }
    // Reached when the wanted rate is not listed for the mode, too. The mode's first rate is
    // taken, or 60/1 if there is no mode or it has no rates.
    m_refresh = mode != nullptr && mode->refreshRates.Count() != 0 ? mode->refreshRates[0] : SRefreshRate{60, 1};
    r_fullscreen_refreshes.SetString(Text("%u/%u", m_refresh.numerator, m_refresh.denominator));
}

// Creates the window, or restyles and moves the existing one, so a switch between windowed and
// full screen keeps the same handle.
void CRenderer::CreateWindow()
{
    // A class name can be registered once per module, so the flag outlives the window and a later
    // window reuses the class.
    if (!m_classRegistered)
    {
        win::WNDCLASSA windowClass;
        windowClass.style = 0;
        windowClass.lpfnWndProc = m_host.GetWindowProcedure();
        windowClass.hInstance = m_host.GetInstance();
        windowClass.hIcon = m_host.GetIcon();
        windowClass.lpszClassName = "Zub Class";
        win::RegisterClassA(&windowClass);
        m_classRegistered = true;
    }
    const bool windowed = m_fullScreen == 0;
    const win::DWORD style = !windowed                ? win::WS_POPUP | win::WS_SYSMENU
                             : IsFixedSizeWindow()     ? win::WS_CAPTION | win::WS_SYSMENU | win::WS_MINIMIZEBOX
                                                       : win::WS_OVERLAPPEDWINDOW;
    win::RECT rect{0, 0, int32_t(m_outputWidth), int32_t(m_outputHeight)};
    // Grows the rectangle by the caption and borders, so that the client area, not the whole
    // window, gets the output size. The left and top edges turn negative, hence the subtractions
    // below.
    if (windowed)
        win::AdjustWindowRect(&rect, style, win::FALSE);
    int x = 0;
    int y = 0;
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    const SDisplayOutput* output =
        m_output >= 0 && uint32_t(m_output) < m_outputs.Count() ? &m_outputs[m_output] : nullptr;
    if (windowed)
    {
        x = r_win_pos_x.GetInt();
        y = r_win_pos_y.GetInt();
    }
    else if ((m_fullScreen == 1 || m_fullScreen == 2) && output != nullptr)
    {
        x = output->desktopRect[0];
        y = output->desktopRect[1];
        // In this mode the window covers the output's largest size whatever the output size is; in
        // mode 1 it keeps the output size.
        if (m_fullScreen == 2)
        {
            width = int(output->maxWidth);
            height = int(output->maxHeight);
        }
    }
    // The handle is also checked with the system, because a window destroyed elsewhere leaves a
    // stale one; a new window is made in that case.
    if (m_window != nullptr && win::IsWindow(m_window))
    {
        if (windowed)
        {
            // On the way back from full screen the window goes to the output's desktop corner
            // rather than to the stored position.
            if (m_wasFullScreen != 0 && output != nullptr)
            {
                x = output->desktopRect[0];
                y = output->desktopRect[1];
            }
            else if (IsFixedSizeWindow())
                win::ShowWindow(m_window, win::SW_HIDE);
        }
        win::SetWindowFullScreen(m_window, windowed ? win::FALSE : win::TRUE);
        win::SetWindowLongA(m_window, win::GWL_STYLE, win::LONG(style));
        // Windows caches the frame, so a style set by SetWindowLongA takes full effect only with
        // SWP_FRAMECHANGED.
        win::SetWindowPos(m_window, nullptr, x, y, width, height, win::SWP_FRAMECHANGED);
    }
    else
    {
        const char* caption = m_host.IsSafeMode() ? "Corvane - Safe Mode" : "Corvane";
        m_window = win::CreateWindowExA(m_services.windowExStyle, "Zub Class", caption, style, x, y, width, height,
                                        nullptr, nullptr, m_host.GetInstance(), nullptr);
        if (m_window != nullptr && !windowed)
            win::SetWindowFullScreen(m_window, win::TRUE);
    }
    // The styles above do not include WS_VISIBLE, so a new window stays hidden until this call.
    if (m_window != nullptr)
        win::ShowWindow(m_window, win::SW_SHOW);
    // Updated after the test above has used the old value; the next call compares against it.
    m_wasFullScreen = windowed ? 0 : 1;
    if (windowed)
        FitWindowToWorkArea();
}

void CRenderer::FitWindowToWorkArea()
{
    // The fixed-size window takes the desktop's whole mode, and at its
    // stored place the lower right part, with the pages' buttons there,
    // would lie off the screen or under the desktop's panels.
    win::RECT area;
    win::RECT rect;
    if (m_window == nullptr || !win::SystemParametersInfoA(win::SPI_GETWORKAREA, 0, &area, 0) ||
        !win::GetWindowRect(m_window, &rect))
        return;
    // Capping the size at the work area also keeps the lower bound of each clamp below from
    // exceeding its upper bound, which std::clamp requires.
    const int32_t width = std::min(int32_t(m_outputWidth), area.right - area.left);
    const int32_t height = std::min(int32_t(m_outputHeight), area.bottom - area.top);
    // For a work area from 0 to 1920 and a width of 1280, a left edge at 1000 is pulled back to
    // 640.
    const int32_t x = std::clamp(rect.left, area.left, area.right - width);
    const int32_t y = std::clamp(rect.top, area.top, area.bottom - height);
    if (x == rect.left && y == rect.top && width == rect.right - rect.left && height == rect.bottom - rect.top)
        return;
    win::SetWindowPos(m_window, nullptr, x, y, width, height, win::SWP_NOZORDER);
    // A window that was only moved keeps its output size, so nothing that depends on the size has
    // to be told.
    if (uint32_t(width) == m_outputWidth && uint32_t(height) == m_outputHeight)
        return;
    m_outputWidth = uint32_t(width);
    m_outputHeight = uint32_t(height);
    UpdateRenderSize();
    UpdateHudRegion();
    m_host.PostViewportResized();
}

// Clearing the handle makes a second call do nothing and lets CreateWindow make a new window.
void CRenderer::DestroyWindow()
{
    if (m_window == nullptr)
        return;
    if (win::IsWindow(m_window))
    {
        win::ShowWindow(m_window, win::SW_HIDE);
        win::DestroyWindow(m_window);
    }
    m_window = nullptr;
}

bool CRenderer::CreateSwapChainOrWindow()
{
    const bool triple = r_tripple_buffering.GetInt() != 0;
    if (m_device.CreateSwapChain(m_outputWidth, m_outputHeight, m_refresh, m_fullScreen != 0, triple, m_window))
        return true;
    // Full screen is given up once; a second failure is not handled further.
    r_fullscreen.SetInt(0);
    // Has to follow the change of r_fullscreen and come before CreateWindow, which picks its style
    // from m_fullScreen. CreateWindow may also shrink the output size to the work area, so the
    // second attempt passes the members afresh.
    ReadDisplaySettings(false);
    CreateWindow();
    return m_device.CreateSwapChain(m_outputWidth, m_outputHeight, m_refresh, m_fullScreen != 0, triple, m_window);
}

// Runs in order of dependence: sizes and options, the checked full-screen mode, the swap chain,
// then the resources. The window is not made here except when full screen is given up.
void CRenderer::ApplyDisplayMode(bool withFlares)
{
    UpdateRenderSize();
    RebuildDisplayOptions();
    if (m_fullScreen != 0)
        SelectFullScreenMode();
    CreateSwapChainOrWindow();
    CreateRenderTargets();
    // The queries need the device's GPU interface, so without a device they are left alone and
    // m_queriesReady is not set.
    if (m_device.HasDevice())
    {
        m_queries.Init(m_device.GetGpu());
        m_queriesReady = true;
    }
    CreateBuiltinResources();
    if (withFlares)
        CreateFlareBuffers();
    UpdateHudRegion();
}
