#pragma once

// The sound names the editor's sound dialog offers, from the sound engine of
// the moment (none before the application starts it: empty lists).
// Main thread.

#include <functional>

#include "ui/editor/SoundNames.h"

class CSoundEngine;

class CEditorSoundNames final : public ISoundNames
{
public:
    explicit CEditorSoundNames(std::function<CSoundEngine*()> engine) : m_engine(std::move(engine)) {}
    void ListEvents(std::vector<std::string>& out) override;
    void ListReverbPresets(std::vector<std::string>& out) override;

private:
    std::function<CSoundEngine*()> m_engine;
};
