#pragma once

// The front end's 2D animation trees, built as objects and written with the
// objects' own writer, so that they read back by construction. Each root's
// id names this tool; nothing looks a root up by id.

#include <string>
#include <vector>

#include "animatix/AnimatixObject.h"

struct SUiTree
{
    // Below the data folder's "animatix" folder, "/" between folders
    // ("hud/loading.aix").
    std::string path;
    CAnimatixObject::Handle root;
};

// The description every tree takes its sprites from.
constexpr const char* kUiAtlasName = "ui\\atlas\\ui.hat";

// Every shipped tree: the start-up and loading screens, the letterbox,
// briefing, floating message and HUD overlays, the three window frames and
// the sample level's panel. The caller clears each root when done.
std::vector<SUiTree> BuildUiTrees();

