#pragma once

// What the graphics, audio, game and controls options pages reach beyond
// the menu manager's own services: the renderer's full-screen option lists,
// the sound engine's speaker mode and restart, the reload of the option
// lists after a language change, and the pad's connection. The program
// fills it over the renderer, the sound service and the input; the tests
// fake it. The neutral answers describe a machine with no display modes, no
// sound engine and no pad. Main thread only.

#include "core/String.h"

#include <cstdint>

class IGameMenuOptionsHost
{
public:
    virtual ~IGameMenuOptionsHost() = default;

    // ---- Full-screen lists: each replaces the option list of one of
    // r_fullscreen_monitor, r_fullscreen_aspect, r_fullscreen_modes and
    // r_fullscreen_refreshes for the given monitor (an index outside the
    // list gives empty lists), aspect class (-1: any) and resolution text.
    virtual void UpdateMonitorOptions() {}
    // The aspect class of the monitor's largest mode, or the lowest class
    // found; 0 when the monitor has no mode.
    virtual int32_t UpdateAspectOptions(int32_t monitor) { return 0; }
    // The largest mode's "WxH" among the matching modes, else the first; the
    // empty text when none matches.
    virtual String UpdateResolutionOptions(int32_t monitor, int32_t aspect) { return String(); }
    virtual void UpdateRefreshRateOptions(int32_t monitor, int32_t aspect, const String& resolution) {}

    // ---- Sound
    // The key of the output's speaker mode ("sound_speakermode_stereo" ...);
    // false when no sound engine runs.
    virtual bool GetSpeakerModeName(String& key) { return false; }
    // Makes the sound engine anew (it reads s_sound_forcestereo when it
    // starts); blocks the frame.
    virtual void RestartSoundEngine() {}

    // ---- Options and input
    // The translation table and option lists of s_language again, unless
    // (not forced) the language is the one loaded last.
    virtual void LoadOptions(bool force) {}
    // The pad of the first user is connected (its last poll).
    virtual bool IsPadConnected() { return false; }
};
