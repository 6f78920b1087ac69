/*
 * Builds ducking rules from comma-separated text and steps their volume envelopes.
 * ParseDuckingRule cuts the text with CFieldReader, converts the numbers with ReadNumber and
 * returns a rule only if every required field can be read. Envelope then moves that rule's state,
 * timer and level on each call. The timer counts up during attack and down during hold and
 * release.
 */
#include "media/SoundDucking.h"

#include <algorithm>
#include <charconv>
#include <cmath>

// One call runs the case of the state found on entry, so a new state acts from the next call. With
// attack 1 and dt 0.25, the first active call only leaves idle; the second gives timer 0.25 and
// level 1 - 0.25 * (1 - g).
bool CSoundDucking::Envelope(float dt, bool active)
{
    // Works on a copy, so the voice-over scale applies afresh to the parsed gain on each step
    // instead of piling up.
    float g = gain;
    if (voScale >= 0.0f)
    {
        // A voice-over volume of 0.71 or more ducks fully, 0 not at all.
        g = g + (1.0f - std::min(1.0f, voScale * 1.4084507f)) * (1.0f - g);
        // With gain 0.2 and a scale of 0.355 about half of the ducking remains: 0.2 + 0.5 * 0.8 =
        // 0.6.
        g = std::clamp(g, 0.0f, 1.0f);
        if (state == DUCK_HELD)
            level = g;
    }
    switch (state)
    {
    case DUCK_IDLE:
        if (active)
        {
            state = DUCK_ATTACK;
            level = 1.0f;
            timer = 0.0f;
        }
        break;
    case DUCK_ATTACK:
        if (!active)
        {
            // The release starts from the level reached, the same fraction of
            // its way. Without an attack there is no fraction: the next
            // release step ends it.
            state = DUCK_RELEASE;
            // With attack 2, release 4 and timer 0.5, a quarter of the attack is done, so the
            // release starts with 1 second left and the level does not jump.
            timer = attack > 0.0f && release > 0.0f ? std::clamp(timer / attack, 0.0f, 1.0f) * release : 0.0f;
        }
        else
        {
            timer += dt;
            // An attack of zero or less reaches the gain at once and never gets to the division
            // below.
            if (attack <= 0.0f || timer > attack)
            {
                timer = std::max(attack, 0.0f);
                level = g;
                state = DUCK_HELD;
            }
            else
                level = 1.0f - std::max(timer / attack, 0.0f) * (1.0f - g);
        }
        break;
    case DUCK_HELD:
        if (!active)
        {
            level = g;
            if (hold > 0.0f)
            {
                timer = hold;
                state = DUCK_HOLD;
            }
            else
            {
                state = DUCK_RELEASE;
                timer = release;
            }
        }
        break;
    case DUCK_RELEASE:
        if (!active)
        {
            timer -= dt;
            // The release runs from timer = release (level g) down to 0 (level 1). The check on
            // release also guards the division.
            if (timer >= 0.0f && release > 0.0f)
                level = 1.0f - (1.0f - g) * std::min(timer / release, 1.0f);
            else
            {
                level = 1.0f;
                state = DUCK_IDLE;
                timer = 0.0f;
            }
        }
        else if (release > 0.0f)
        {
            state = DUCK_ATTACK;
            // The reverse of the change from attack to release: 1 of 4 release seconds left
            // becomes 0.5 of a 2 second attack.
            timer = std::clamp(timer / release, 0.0f, 1.0f) * std::max(attack, 0.0f);
        }
        else
            state = DUCK_HELD;
        break;
    case DUCK_HOLD:
        if (active)
        {
            // A trigger that returns during hold goes straight back to held, because the level has
            // not started to rise.
            state = DUCK_HELD;
            timer = hold;
        }
        else
        {
            timer -= dt;
            if (timer < 0.0f)
            {
                state = DUCK_RELEASE;
                timer = release;
            }
        }
        break;
    default:
        break;
    }
    return true;
}

std::string_view TrimDuckingField(std::string_view text)
{
    // The cast keeps bytes of 0x80 and above, as in UTF-8 text, from counting as negative and
    // being trimmed.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace
{
// A decimal number filling the field (blanks around it allowed); false for
// anything else, also for infinities and non-numbers.
bool ReadNumber(std::string_view field, float& value)
{
    field = TrimDuckingField(field);
    if (field.empty())
        return false;
    // std::from_chars does not accept a leading plus sign.
    if (field.front() == '+')
        field.remove_prefix(1);
    float read = 0.0f;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), read, std::chars_format::general);
    // The end check refuses trailing text, so "3dB" is not read as 3.
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

// The fields of a rule text from position, each up to the next comma; the
// character after each comma is skipped.
class CFieldReader
{
public:
    CFieldReader(std::string_view text, size_t position) : m_text(text), m_position(position) {}

    bool AtEnd() const { return m_position >= m_text.size(); }

    // The next field up to a comma; with toEnd the rest of the text.
    bool Next(std::string_view& field, bool toEnd)
    {
        // A position equal to the size still yields one empty field; only a position beyond it
        // means that nothing is left.
        if (m_position > m_text.size())
            return false;
        const size_t comma = toEnd ? std::string_view::npos : m_text.find(',', m_position);
        if (comma == std::string_view::npos)
        {
            field = m_text.substr(m_position);
            m_position = m_text.size() + 1;
            return true;
        }
        field = m_text.substr(m_position, comma - m_position);
        // In "a, b" the comma is at 1 and the next field starts at 3. A comma as the last
        // character puts the position past the end, so no field follows it.
        m_position = comma + 2;
        return true;
    }

private:
    // Only a view is kept: the text must outlive the reader and the fields it hands out.
    std::string_view m_text;
    size_t m_position;
};
} // namespace

std::unique_ptr<CSoundDucking> ParseDuckingRule(std::string_view text, int start, bool groupForm)
{
    // Start -2 gives 0 and a comma at 7 gives 9. The 64-bit sum cannot overflow for a large start.
    const int64_t from = int64_t(start) + 2;
    if (from < 0 || size_t(from) > text.size())
        return nullptr;
    CFieldReader fields(text, size_t(from));
    std::string_view target, decibels, attack, hold, release;
    float values[4] = {};
    if (!fields.Next(target, false) || !fields.Next(decibels, false) || !fields.Next(attack, false) ||
        !fields.Next(hold, false) || !fields.Next(release, false))
        return nullptr;
    if (!ReadNumber(decibels, values[0]) || !ReadNumber(attack, values[1]) || !ReadNumber(hold, values[2]) ||
        !ReadNumber(release, values[3]))
        return nullptr;
    auto rule = std::make_unique<CSoundDucking>();
    rule->target = std::string(TrimDuckingField(target));
    // Decibels become a linear factor: -20 gives 0.1, and -80 gives 0.0001, which counts as
    // silence. Positive values are capped at 1, so a rule cannot amplify.
    float gain = std::pow(10.0f, values[0] * 0.05f);
    if (gain <= 0.001f)
        gain = 0.0f;
    else if (gain > 1.0f)
        gain = 1.0f;
    rule->gain = gain;
    rule->attack = values[1];
    rule->hold = values[2];
    rule->release = values[3];
    std::string_view optional;
    // A text that ends in a comma and one blank is at its end here and simply has no limit.
    // Otherwise the whole rest must be one number, so surplus fields refuse the rule.
    if (!fields.AtEnd() && fields.Next(optional, true))
    {
        float limit = 0.0f;
        if (!ReadNumber(optional, limit))
            return nullptr;
        if (groupForm)
            rule->maxActiveTime = limit;
        else
            rule->maxDuration = rule->remainingDuration = limit;
    }
    return rule;
}
