#pragma once

// What the audio and game options pages ask the scripts' world object
// "q_World": whether a level runs, and the world's difficulty. A missing
// object or function, or a failed call, reads as the front end (no area,
// difficulty 0, no katana). Main thread (the script thread).

#include <cstdint>

// q_World.GetArea() gives a value that is not null.
bool IsLevelLoaded();
// q_World.GetDifficulty().
int32_t QueryWorldDifficulty();
// q_World.SetDifficulty(difficulty).
void SetWorldDifficulty(int32_t difficulty);
// q_World.qm_User.IsKatanaEnabled().
bool IsKatanaEnabled();
