#pragma once
// Played keys for a run of the program (CORV_PLAY_INPUT).

#include <string>

// Key presses as a player gives them, a few frames apart, counted from the
// main menu's first frame; a page that opens gets time for its window.
struct SKeyPlay
{
    SKeyPlay& Press(const char* key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            text += std::to_string(frame) + " key " + key + " down; " + std::to_string(frame + 1) + " key " + key +
                    " up; ";
            frame += 3;
        }
        return *this;
    }
    SKeyPlay& Wait(long frames)
    {
        frame += frames;
        return *this;
    }
    // The key held down for that many frames.
    SKeyPlay& Hold(const char* key, long frames)
    {
        text += std::to_string(frame) + " key " + key + " down; " + std::to_string(frame + frames) + " key " + key +
                " up; ";
        frame += frames + 1;
        return *this;
    }
    // The mouse moved by dx, dy (the player's look: ten units a degree at
    // the default sensitivity, right and down).
    SKeyPlay& Turn(int dx, int dy = 0)
    {
        text += std::to_string(frame) + " mouse " + std::to_string(dx) + " " + std::to_string(dy) + "; ";
        frame += 2;
        return *this;
    }
    // Main page to the options hub (its focus starts on "New game": down
    // past the disabled resume and load rows to "Profile", then "Options"),
    // then down the hub that many rows to a page.
    SKeyPlay& ToOptionsPage(int hubRow)
    {
        return Wait(20).Press("arrow_down", 2).Press("enter").Wait(40).Press("arrow_down", hubRow).Press("enter").Wait(40);
    }
    // Escape with changes asks to keep them; Enter answers OK.
    SKeyPlay& KeepChanges() { return Wait(10).Press("escape").Wait(25).Press("enter").Wait(25); }

    long frame = 0;
    std::string text;
};
