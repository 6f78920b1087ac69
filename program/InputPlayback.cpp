#include "program/InputPlayback.h"

#include "app/System.h"
#include "input/KeyNames.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace
{
bool ReadNumber(const std::string& word, long& value)
{
    char* end = nullptr;
    value = std::strtol(word.c_str(), &end, 10);
    return !word.empty() && *end == '\0';
}

int32_t KeyCode(const std::string& name)
{
    for (const SKeyNameRow& row : KeyNameTable)
        if (name == row.name)
            return row.code;
    return -1;
}
} // namespace

bool CInputPlayback::Parse(const std::string& text, std::vector<SPlayedInput>& out, std::string& error)
{
    out.clear();
    std::stringstream events(text);
    std::string event;
    while (std::getline(events, event, ';'))
    {
        std::stringstream words(event);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        SPlayedInput played;
        long dx = 0, dy = 0;
        bool ok = w.size() == 4 && ReadNumber(w[0], played.frame) && played.frame > 0;
        if (ok && w[1] == "key")
        {
            played.a = KeyCode(w[2]);
            ok = played.a >= 0 && (w[3] == "down" || w[3] == "up");
            played.b = w[3] == "down" ? 1 : 0;
        }
        else if (ok && w[1] == "mouse")
        {
            played.key = false;
            ok = ReadNumber(w[2], dx) && ReadNumber(w[3], dy) && std::labs(dx) <= 100000 && std::labs(dy) <= 100000;
            played.a = int32_t(dx);
            played.b = int32_t(dy);
        }
        else
            ok = false;
        if (!ok)
        {
            const size_t first = event.find_first_not_of(" \t");
            const size_t last = event.find_last_not_of(" \t");
            error = "the event \"" + event.substr(first, last - first + 1) +
                    "\" is neither \"FRAME key NAME down|up\" nor \"FRAME mouse DX DY\"";
            out.clear();
            return false;
        }
        out.push_back(played);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const SPlayedInput& x, const SPlayedInput& y) { return x.frame < y.frame; });
    return true;
}

void CInputPlayback::OnFrame(CSystem& system)
{
    if (m_next >= m_events.size() || system.GetStartupState() != CSystem::STARTUP_MAIN_MENU)
        return;
    if (system.GetServices().saves != nullptr && system.GetServices().saves->IsSaving())
        return;
    ++m_mainMenuFrames;
    for (; m_next < m_events.size() && m_events[m_next].frame <= m_mainMenuFrames; ++m_next)
    {
        const SPlayedInput& e = m_events[m_next];
        if (e.key)
            system.PushInputEvent(ESET_KEY, e.a, e.b, 0);
        else
            system.PushInputEvent(ESET_MOUSE, e.a, e.b, 0);
    }
}
