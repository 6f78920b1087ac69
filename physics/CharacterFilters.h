#pragma once
// The temporary group filters of the characters' closest-point queries:
// one in which only EPL_CharacterGhost collides with EPL_CharacterGhost
// (characters standing on each other), and one in which only EPL_Player
// collides with the level's static geometry and player blockers
// (EPL_LevelStatic, EPL_LevelStaticObstaclesLowRes,
// EPL_LevelBlockerPlayerAndCharacter, EPL_LevelBlockerPlayer: a stance that
// would not fit). Made once, never changed; any thread may read them.

namespace kit
{
class GroupFilter;
}

const kit::GroupFilter& GetCharacterGhostFilter();
const kit::GroupFilter& GetPlayerStanceFilter();
