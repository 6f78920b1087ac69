#pragma once
// CSoundDucking: one ducking rule. While its trigger sounds, its envelope
// lowers the level of its target category to the rule's gain (attack), keeps
// it there (held, then hold after the trigger stops) and brings it back to 1
// (release). The sound engine keeps the rules of its global project and of
// scripts per trigger category; sound instances keep the "#duck" rules of
// their event.
//
// Rule texts come from the sound banks (outside data): ParseDuckingRule stays
// within the text and refuses what it cannot read.

#include <cstdint>
#include <memory>
#include <string_view>
#include <string>

enum EDuckingState : uint32_t
{
    DUCK_IDLE = 0,
    DUCK_ATTACK = 1,
    DUCK_HELD = 2,
    DUCK_RELEASE = 3,
    DUCK_HOLD = 5,
};

class CSoundDucking
{
public:
    // One step of the envelope: dt real seconds, active while the trigger
    // sounds. Always true. Attack, release or VO scale of any value give a
    // finite level between the gain and 1.
    bool Envelope(float dt, bool active);

    std::string target;
    float gain = 1.0f;
    float attack = 0.0f;
    float hold = 0.0f;
    float release = 0.0f;
    float timer = 0.0f;
    float level = 1.0f;
    // Trigger-category rules only; -1 none.
    float maxActiveTime = -1.0f;
    // Instance rules only; -1 none.
    float maxDuration = -1.0f;
    float remainingDuration = -1.0f;
    // Instance rules of "guiVO" sounds only; -1 none.
    float voScale = -1.0f;
    uint32_t state = DUCK_IDLE;
};

// A rule from its text. start: the position of the comma before the target
// field (the group form, whose trigger precedes it), or -2 for the instance
// form (the target starts the text). Fields after the target: gain in
// decibels, attack, hold, release seconds, and optionally the max active
// time (group form) or max duration (instance form). Each separator is a
// comma and the one character after it. Null when a field is missing or a
// number cannot be read (a malformed rule gives no rule).
std::unique_ptr<CSoundDucking> ParseDuckingRule(std::string_view text, int start, bool groupForm);

// Blanks and control characters trimmed from both ends.
std::string_view TrimDuckingField(std::string_view text);
