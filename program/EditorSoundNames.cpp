/*
 * Forwards the editor's two name queries to the current sound engine, leaving the caller's list
 * untouched while there is none.
 */
#include "program/EditorSoundNames.h"

#include "media/SoundEngine.h"

void CEditorSoundNames::ListEvents(std::vector<std::string>& out)
{
    if (CSoundEngine* engine = m_engine ? m_engine() : nullptr)
        engine->ListEvents(out);
}

void CEditorSoundNames::ListReverbPresets(std::vector<std::string>& out)
{
    if (CSoundEngine* engine = m_engine ? m_engine() : nullptr)
        engine->ListReverbPresets(out);
}
