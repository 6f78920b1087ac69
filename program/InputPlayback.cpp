#include "program/InputPlayback.h"

#include "app/System.h"
#include "input/KeyNames.h"
#include "program/UncountedFrames.h"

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
        const bool framed = w.size() >= 3 && ReadNumber(w[0], played.frame) && played.frame > 0;
        bool ok = framed && w.size() == 4;
        if (framed && w.size() == 3 && w[1] == "text")
        {
            played.kind = SPlayedInput::EKind::Character;
            for (unsigned char c : w[2])
            {
                played.a = c;
                out.push_back(played);
            }
            continue;
        }
        if (ok && w[1] == "key")
        {
            played.a = KeyCode(w[2]);
            ok = played.a >= 0 && (w[3] == "down" || w[3] == "up");
            played.b = w[3] == "down" ? 1 : 0;
        }
        else if (ok && w[1] == "mouse")
        {
            played.kind = SPlayedInput::EKind::Mouse;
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
                    "\" is none of \"FRAME key NAME down|up\", \"FRAME mouse DX DY\" and \"FRAME text CHARACTERS\"";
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
    if (IsUncountedFrame(system))
        return;
    ++m_mainMenuFrames;
    for (; m_next < m_events.size() && m_events[m_next].frame <= m_mainMenuFrames; ++m_next)
    {
        const SPlayedInput& e = m_events[m_next];
        switch (e.kind)
        {
        case SPlayedInput::EKind::Key:
            system.PushInputEvent(ESET_KEY, e.a, e.b, 0);
            break;
        case SPlayedInput::EKind::Mouse:
            system.PushInputEvent(ESET_MOUSE, e.a, e.b, 0);
            break;
        case SPlayedInput::EKind::Character:
            system.PushInputEvent(ESET_CHAR, e.a, 0, 0);
            break;
        }
    }
}
