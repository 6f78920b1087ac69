#pragma once

// The options pages' host for tests (menus/options/OptionsPageHost.h). The
// full-screen lists come from a small output table the test sets: each
// builder replaces the option list of its console variable as the
// renderer's builders do (an unknown monitor or a size no mode has gives an
// empty list; the largest mode is the default). Every call is logged
// ("monitors", "aspects 0", "modes 0 2", "rates 0 2 1920x1080", "speaker
// mode", "sound restart", "load options false"); the pad's connection is
// not (it is asked every frame).

#include "support/menus/MenuFakes.h"

#include "console/CVar.h"
#include "console/definitions/RendererVars.h"
#include "menus/options/OptionsPageHost.h"

#include <set>
#include <string>
#include <vector>

struct SFakeDisplayMode
{
    int32_t monitor;
    int32_t aspect;
    std::string size;
    // "60/1" ...
    std::vector<std::string> rates;
};

struct SFakeMonitor
{
    std::string name;
    // The monitor's largest mode.
    std::string desktop;
};

class CFakeOptionsHost : public IGameMenuOptionsHost
{
public:
    explicit CFakeOptionsHost(MenuLog& log) : m_log(log) {}

    void UpdateMonitorOptions() override
    {
        m_log.push_back("monitors");
        std::vector<std::pair<std::string, std::string>> options;
        for (size_t i = 0; i < monitors.size(); ++i)
            options.push_back({std::to_string(i), monitors[i].name});
        SetOptions(r_fullscreen_monitor, options);
    }
    int32_t UpdateAspectOptions(int32_t monitor) override
    {
        m_log.push_back("aspects " + std::to_string(monitor));
        std::set<int32_t> classes;
        int32_t desktop = -1;
        for (const SFakeDisplayMode& mode : modes)
            if (mode.monitor == monitor)
            {
                classes.insert(mode.aspect);
                if (mode.size == monitors[size_t(monitor)].desktop)
                    desktop = mode.aspect;
            }
        // (A monitor outside the list has no mode, so the table is never
        // indexed with it.)
        std::vector<std::pair<std::string, std::string>> options;
        for (int32_t aspect : classes)
            options.push_back({std::to_string(aspect), "aspect " + std::to_string(aspect)});
        const int32_t result = desktop >= 0 ? desktop : classes.empty() ? 0 : *classes.begin();
        // An empty value takes the result (the new list would otherwise
        // put its first entry there).
        const bool empty = r_fullscreen_aspect.GetString().IsEmpty();
        SetOptions(r_fullscreen_aspect, options);
        if (empty)
            r_fullscreen_aspect.SetInt(result);
        return result;
    }
    String UpdateResolutionOptions(int32_t monitor, int32_t aspect) override
    {
        m_log.push_back("modes " + std::to_string(monitor) + " " + std::to_string(aspect));
        std::vector<std::pair<std::string, std::string>> options;
        std::string result;
        for (const SFakeDisplayMode& mode : modes)
            if (mode.monitor == monitor && (aspect == -1 || mode.aspect == aspect))
            {
                options.push_back({mode.size, mode.size});
                // Only a listed monitor has modes.
                if (mode.size == monitors[size_t(monitor)].desktop)
                    result = mode.size;
            }
        if (result.empty() && !options.empty())
            result = options.front().first;
        const bool empty = r_fullscreen_modes.GetString().IsEmpty();
        SetOptions(r_fullscreen_modes, options);
        if (empty)
            r_fullscreen_modes.SetString(String(result.c_str()));
        return String(result.c_str());
    }
    void UpdateRefreshRateOptions(int32_t monitor, int32_t aspect, const String& resolution) override
    {
        m_log.push_back("rates " + std::to_string(monitor) + " " + std::to_string(aspect) + " " +
                        resolution.GetText());
        std::vector<std::pair<std::string, std::string>> options;
        for (const SFakeDisplayMode& mode : modes)
            if (mode.monitor == monitor && (aspect == -1 || mode.aspect == aspect) && mode.size == resolution.GetText())
            {
                options.push_back({"0/1", "Default"});
                for (const std::string& rate : mode.rates)
                    options.push_back({rate, rate + "Hz"});
                break;
            }
        SetOptions(r_fullscreen_refreshes, options);
    }

    bool GetSpeakerModeName(String& key) override
    {
        m_log.push_back("speaker mode");
        if (speakerModes.empty())
            return false;
        key = String(speakerModes.front().c_str());
        if (speakerModes.size() > 1)
            speakerModes.erase(speakerModes.begin());
        return true;
    }
    void RestartSoundEngine() override { m_log.push_back("sound restart"); }
    void LoadOptions(bool force) override { m_log.push_back(force ? "load options true" : "load options false"); }
    bool IsPadConnected() override { return padConnected; }

    // One output with modes of two aspect classes, one of them with two
    // rates; a second output with a single 4:3 mode.
    void UseTwoOutputs()
    {
        monitors = {{"Main", "1920x1080"}, {"Side", "1280x1024"}};
        modes = {{0, 2, "1280x720", {"60/1"}},
                 {0, 1, "1680x1050", {"60/1"}},
                 {0, 2, "1920x1080", {"60/1", "144/1"}},
                 {1, 0, "1280x1024", {"75/1"}}};
    }

    std::vector<SFakeMonitor> monitors;
    std::vector<SFakeDisplayMode> modes;
    // The keys GetSpeakerModeName gives in turn (the last one stays); empty:
    // no sound engine.
    std::vector<std::string> speakerModes{"sound_speakermode_stereo"};
    bool padConnected = true;

private:
    void SetOptions(CVar& variable, const std::vector<std::pair<std::string, std::string>>& options)
    {
        CVarDescriptor descriptor(variable.GetDescriptor().description, CVT_OPTIONS);
        for (const auto& [value, label] : options)
            descriptor.options.PushBack(CVarOption(UniString(value.c_str()), UniString(label.c_str())));
        variable.SetDescriptor(descriptor);
    }

    MenuLog& m_log;
};
