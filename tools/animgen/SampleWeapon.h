#pragma once
// The sample weapon: a box rifle rigged on its own, so that the weapon
// kind's controller animates it apart from the arms that hold it. Its
// model frame is the player's (x right, y ahead, z up) with the origin at
// the grip, where the player rig's "WeaponGrip" attachment holds it.
// Bones: "Grip" (the root, in the hand), "Receiver" above and behind it,
// "Barrel" and its "Muzzle" ahead, "Magazine" under the receiver with
// "MagazineBase" (not drawn) at its lower end; one attachment,
// "MuzzleFlash", just past the muzzle. Its clips (SampleWeaponPaths.h),
// each in a ".hkt" file of its own with its binding:
//   "idle"   a two-second loop of the rest pose;
//   "fire"   a quarter-second recoil of the barrel, eased back;
//   "reload" the magazine dropped out and pushed home again.
// Its skinned mesh (".qnsm", ".qns", ".qnd" beside the rig) is a rifle of
// boxes (SkinnedBoxes.h, MakeSampleWeaponBoxes) drawn with
// kSampleWeaponMaterial. Threads: any.

#include "physics/asset/KitAssetFile.h"
#include "platform/anim/Skeleton.h"
#include "tools/animgen/SampleWeaponPaths.h"
#include "tools/animgen/SkinnedBoxes.h"

#include <filesystem>
#include <string>
#include <vector>

// How far the "fire" clip drives the barrel back at its peak (m), and how
// far "reload" drops the magazine (m).
constexpr float kSampleWeaponRecoil = 0.08f;
constexpr float kSampleWeaponMagazineDrop = 0.3f;

anim::Skeleton MakeSampleWeaponSkeleton();
// The mesh's boxes, model space: a raked pistol grip around the origin, a
// slim receiver with a rear sight and a short stock, a trigger in its
// guard, a handguard, gas tube and front sight ahead, the thin barrel
// (following "Barrel") with its muzzle brake ("Muzzle"), and a curved
// magazine ("Magazine") ahead of the trigger guard.
std::vector<SBoneBox> MakeSampleWeaponBoxes();
SKitAsset MakeSampleWeaponRig();
// name: one of SampleWeaponClipNames; an unknown name gives an empty asset.
SKitAsset MakeSampleWeaponClip(const std::string& name);

// Writes the rig, the clips and the mesh under the program folder, each
// file whole or not at all; false, with error set, when one cannot be
// written.
bool WriteSampleWeapon(const std::filesystem::path& programFolder, std::string& error);
