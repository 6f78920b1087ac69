#pragma once
// Where the sample weapon's files are, as engine paths without their
// extension: what tools/animgen writes and the level's scripts load.
// Header only, so the level generator names them without linking the
// weapon's generator. Any thread.

#include <string>
#include <vector>

// "data/weapons/sample_weapon/sample_weapon": the rig.
inline std::string SampleWeaponRigPath() { return "data/weapons/sample_weapon/sample_weapon"; }
// The clip names: held still (a loop), one shot, a magazine change.
inline std::vector<std::string> SampleWeaponClipNames() { return {"idle", "fire", "reload"}; }
// "data/weapons/sample_weapon/animations/NAME".
inline std::string SampleWeaponClipPath(const std::string& clip)
{
    return "data/weapons/sample_weapon/animations/" + clip;
}
// The weapon blend tree the level's player runs the weapon with.
inline std::string SampleWeaponBlendTreePath() { return "gameplay/const/SampleWeaponBlendTree.nut"; }
// The material of the weapon's skinned mesh.
constexpr const char* kSampleWeaponMaterial = "sample_weapon";
inline std::string SampleWeaponMaterialPath()
{
    return "data/weapons/sample_weapon/materials/" + std::string(kSampleWeaponMaterial);
}
