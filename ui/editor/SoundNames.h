#pragma once

// Where the sound dialog finds the names it offers: the program installs
// its sound engine's lists here (the editor library does not link the sound
// system). Without a source the lists are empty. Main thread.

#include <string>
#include <vector>

class ISoundNames
{
public:
    virtual ~ISoundNames() = default;
    // "project/group/.../event" of every event of every loaded project.
    virtual void ListEvents(std::vector<std::string>& out) = 0;
    virtual void ListReverbPresets(std::vector<std::string>& out) = 0;
};

// Not owned; null removes the source.
void SetSoundNames(ISoundNames* names);
ISoundNames* GetSoundNames();
