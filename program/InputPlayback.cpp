/*
 * Turns a text of timed events into key, mouse and character input and pushes it to the
 * application when its frame comes. Parse splits the text, reads each event and sorts the result;
 * the constructor deals the events into two queues, and OnFrame advances each queue's own frame
 * count and plays what is due. Playing relies on the order Parse leaves, because a queue stops at
 * its first event that is not yet due.
 */
#include "program/InputPlayback.h"

#include "app/System.h"
#include "input/KeyNames.h"
#include "program/UncountedFrames.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace
{
constexpr int32_t kEnterKey = 13;
constexpr int32_t kTabKey = 9;
constexpr long kMotionLimit = 100000;

bool ReadNumber(const std::string& word, long& value)
{
    char* end = nullptr;
    value = std::strtol(word.c_str(), &end, 10);
    // The whole word must be the number: for "12x" strtol stops at the x, which is not the
    // terminator, so the word is refused. An empty word would leave end on the terminator and
    // needs its own test.
    return !word.empty() && *end == '\0';
}

int32_t KeyCode(const std::string& name)
{
    // The match is exact, case included. An unknown name gives -1, which ReadEvent refuses.
    for (const SKeyNameRow& row : KeyNameTable)
        if (name == row.name)
            return row.code;
    return -1;
}

// The events of the list: split at each ';' that no backslash escapes (the
// escape stays for the text's own reading).
std::vector<std::string> SplitEvents(const std::string& text)
{
    // Starts with one empty event so that back() is valid from the first character; an empty text
    // gives one blank event, which Parse skips.
    std::vector<std::string> events(1);
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size())
        {
            // The pair is copied and stepped over as one, so in "\\;" the second backslash does
            // not escape the ';' and the event ends there. A lone backslash at the very end is
            // copied as an ordinary character.
            events.back() += text.substr(i, 2);
            ++i;
        }
        else if (text[i] == ';')
            events.emplace_back();
        else
            events.back() += text[i];
    }
    return events;
}

// One code point of UTF-8 at text[at], advancing at; false when the bytes
// are not UTF-8.
bool DecodeUtf8(const std::string& text, size_t& at, uint32_t& code)
{
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t first = byte(at);
    // The high bits of the first byte give the length, so 0xE2 starts three bytes. A continuation
    // byte such as 0x80 fits no pattern and gives 0.
    size_t length = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return false;
    code = length == 1 ? first : length == 2 ? first & 0x1F : length == 3 ? first & 0x0F : first & 0x07;
    for (size_t i = 1; i < length; ++i)
    {
        if ((byte(at + i) & 0xC0) != 0x80)
            return false;
        // Each further byte adds six bits: for C3 A9 the code starts as 0x03 and becomes (0x03 <<
        // 6) | 0x29 = 0xE9.
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not text.
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length: C0 80 decodes to 0, which is below the 0x80 that two bytes
    // must reach, and is refused. The position moves only after this test.
    if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return false;
    at += length;
    return true;
}

// The typed characters of a text event, appended to out at the event's
// frame; false when the text does not read.
bool ReadText(const std::string& text, SPlayedInput played, std::vector<SPlayedInput>& out)
{
    // played is a copy that already holds the event's frame and count; the two lambdas change only
    // its kind and values, so the whole text falls on one frame.
    const auto type = [&](int32_t character) {
        played.kind = SPlayedInput::EKind::Character;
        played.a = character;
        played.b = 0;
        out.push_back(played);
    };
    const auto stroke = [&](int32_t key) {
        played.kind = SPlayedInput::EKind::Key;
        played.a = key;
        played.b = 1;
        out.push_back(played);
        type(key);
        // type() has set the kind to Character, so it must be set back before the release is
        // added.
        played.kind = SPlayedInput::EKind::Key;
        played.a = key;
        played.b = 0;
        out.push_back(played);
    };
    for (size_t at = 0; at < text.size();)
    {
        if (text[at] != '\\')
        {
            uint32_t code = 0;
            if (!DecodeUtf8(text, at, code))
                return false;
            if (code >= 0x10000)
            {
                // A character past 0xFFFF becomes two UTF-16 units: 0x1F600 less 0x10000 is
                // 0xF600, whose upper bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
                type(int32_t(0xD800 + ((code - 0x10000) >> 10)));
                type(int32_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
            }
            else
                type(int32_t(code));
            continue;
        }
        if (at + 1 >= text.size())
            return false;
        const char escaped = text[at + 1];
        at += 2;
        switch (escaped)
        {
        case 'n': stroke(kEnterKey); break;
        case 't': stroke(kTabKey); break;
        case ';':
        case '\\': type(escaped); break;
        case 'u':
        {
            if (at + 4 > text.size())
                return false;
            const std::string digits = text.substr(at, 4);
            // Checked beforehand because strtol would also accept a sign or leading blanks, or
            // stop early at a wrong digit.
            if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return false;
            type(int32_t(std::strtol(digits.c_str(), nullptr, 16)));
            at += 4;
            break;
        }
        default: return false;
        }
    }
    return true;
}

// One event (not blank) appended to out; false when it does not parse.
bool ReadEvent(const std::string& event, std::vector<SPlayedInput>& out)
{
    std::stringstream words(event);
    std::vector<std::string> w;
    for (std::string word; words >> word;)
        w.push_back(word);
    if (w.size() < 2)
        return false;
    SPlayedInput played;
    std::string frame = w[0];
    if (frame[0] == '@')
    {
        played.fromStartup = true;
        frame.erase(0, 1);
    }
    if (!ReadNumber(frame, played.frame) || played.frame <= 0)
        return false;
    if (w[1] == "text")
    {
        // Everything after "text" and the one blank that follows it.
        const size_t word = event.find("text", event.find(w[0]) + w[0].size());
        // The 5 is "text" and one blank, so any further blanks are typed. With nothing after the
        // word the result is empty and the event is refused.
        const std::string typed = event.size() > word + 5 ? event.substr(word + 5) : std::string();
        return !typed.empty() && ReadText(typed, played, out);
    }
    if (w.size() != 4)
        return false;
    if (w[1] == "key")
    {
        // The kind is left at its default, Key.
        played.a = KeyCode(w[2]);
        played.b = w[3] == "down" ? 1 : 0;
        if (played.a < 0 || (w[3] != "down" && w[3] != "up"))
            return false;
    }
    else if (w[1] == "mouse" || w[1] == "pointer")
    {
        played.kind = w[1] == "mouse" ? SPlayedInput::EKind::Mouse : SPlayedInput::EKind::Pointer;
        long x = 0, y = 0;
        if (!ReadNumber(w[2], x) || !ReadNumber(w[3], y) || std::labs(x) > kMotionLimit || std::labs(y) > kMotionLimit)
            return false;
        // A motion may be negative, but a position in the window may not.
        if (played.kind == SPlayedInput::EKind::Pointer && (x < 0 || y < 0))
            return false;
        played.a = int32_t(x);
        played.b = int32_t(y);
    }
    else
        return false;
    out.push_back(played);
    return true;
}
} // namespace

bool CInputPlayback::Parse(const std::string& text, std::vector<SPlayedInput>& out, std::string& error)
{
    out.clear();
    for (const std::string& event : SplitEvents(text))
    {
        const size_t first = event.find_first_not_of(" \t\r\n");
        if (first == std::string::npos)
            continue;
        if (!ReadEvent(event, out))
        {
            const size_t last = event.find_last_not_of(" \t\r\n");
            error = "the event \"" + event.substr(first, last - first + 1) +
                    "\" is none of \"FRAME key NAME down|up\", \"FRAME mouse DX DY\", \"FRAME pointer X Y\" and "
                    "\"FRAME text CHARACTERS\" (FRAME a number from 1, or @ and one)";
            // Events are appended as they are read, and a text that fails midway may have added
            // some characters already, so everything is dropped.
            out.clear();
            return false;
        }
    }
    // The sort must be stable: events of one frame keep their written order, which also keeps a
    // stroke's press, character and release in sequence. Events counted from the main menu come
    // first.
    std::stable_sort(out.begin(), out.end(), [](const SPlayedInput& x, const SPlayedInput& y) {
        return x.fromStartup != y.fromStartup ? !x.fromStartup : x.frame < y.frame;
    });
    return true;
}

CInputPlayback::CInputPlayback(std::vector<SPlayedInput> events)
{
    // Appending keeps the sorted order within each queue.
    for (SPlayedInput& e : events)
        (e.fromStartup ? m_fromStartup : m_fromMainMenu).events.push_back(e);
}

void CInputPlayback::OnFrame(CSystem& system)
{
    if (IsUncountedFrame(system))
        return;
    // This count goes on running at the main menu, while the other one advances only there.
    ++m_fromStartup.frames;
    PlayDue(system, m_fromStartup);
    if (system.GetStartupState() != CSystem::STARTUP_MAIN_MENU)
        return;
    ++m_fromMainMenu.frames;
    PlayDue(system, m_fromMainMenu);
}

void CInputPlayback::PlayDue(CSystem& system, SQueue& queue)
{
    // Everything due is played in this one frame. next stays where the loop stopped, so no event
    // is played twice.
    for (; queue.next < queue.events.size() && queue.events[queue.next].frame <= queue.frames; ++queue.next)
    {
        const SPlayedInput& e = queue.events[queue.next];
        ++m_played;
        switch (e.kind)
        {
        case SPlayedInput::EKind::Key:
            system.PushInputEvent(ESET_KEY, e.a, e.b, 0);
            break;
        case SPlayedInput::EKind::Mouse:
        case SPlayedInput::EKind::Pointer:
            system.PushInputEvent(ESET_MOUSE, e.a, e.b, 0);
            break;
        case SPlayedInput::EKind::Character:
            system.PushInputEvent(ESET_CHAR, e.a, 0, 0);
            break;
        }
    }
}
