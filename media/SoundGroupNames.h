#pragma once

// The sound engine's event groups and categories by name, one list built by
// the program's start-up list (globals/) and released at exit. The engine's
// category code compares the names it reads from the sound banks with these
// texts. See core/ConstantGroup.h.

#include "core/ConstantGroupList.h"
#include "core/String.h"

#include <cstdint>

#define CORV_SOUND_GROUP_NAMES(X)   \
    X(Ambient, "ambient")           \
    X(Cutscene, "cutscene")         \
    X(Explosion, "explosion")       \
    X(Footstep, "footstep")         \
    X(Gui, "gui")                   \
    X(GuiVO, "guiVO")               \
    X(Hits, "hits")                 \
    X(Music, "music")               \
    X(MusicCombat, "musiccombat")   \
    X(Player, "player")             \
    X(Weapon, "weapon")

CORV_DECLARE_CONSTANT_GROUP(SoundGroupNames, ESoundGroupName, String, char, CORV_SOUND_GROUP_NAMES)

