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
// How high above the feet the rig holds the eyes, where the level's player
// stands the camera (crouched, the "crouch" clip lowers them to 0.95 m).
constexpr float kSamplePlayerEyeHeight = 1.6f;
// The attachment on the right hand that holds the weapon's grip.
constexpr const char* kSamplePlayerWeaponAttachment = "WeaponGrip";
// The player blend tree the level's player runs the rig with.
inline std::string SamplePlayerBlendTreePath() { return "gameplay/const/SamplePlayerBlendTree.nut"; }
// The material of the rig's skinned mesh.
constexpr const char* kSamplePlayerMaterial = "sample_player";
inline std::string SamplePlayerMaterialPath()
{
    return "data/characters/sample_player/materials/" + std::string(kSamplePlayerMaterial);
}
