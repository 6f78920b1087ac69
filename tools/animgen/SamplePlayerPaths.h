#pragma once
// Where the sample player's first-person rig is, as engine paths without
// their extension: what tools/animgen writes and the level's scripts load.
// Header only, so the level generator names them without linking the
// rig's generator. Any thread.

#include <string>
#include <vector>

// "data/characters/sample_player/sample_player": the rig.
inline std::string SamplePlayerRigPath() { return "data/characters/sample_player/sample_player"; }
// The clip names: standing still, walking, running, sprinting, crouching,
// turning in place, firing once, reloading.
inline std::vector<std::string> SamplePlayerClipNames()
{
    return {"idle", "walk", "run", "sprint", "crouch", "turn", "fire", "reload"};
}
// "data/characters/sample_player/animations/NAME".
inline std::string SamplePlayerClipPath(const std::string& clip)
{
    return "data/characters/sample_player/animations/" + clip;
}
// The material of the rig's skinned mesh.
constexpr const char* kSamplePlayerMaterial = "sample_player";
inline std::string SamplePlayerMaterialPath()
{
    return "data/characters/sample_player/materials/" + std::string(kSamplePlayerMaterial);
}
