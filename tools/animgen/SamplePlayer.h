#pragma once
// The sample player's first-person rig: box arms holding a box weapon, in
// the camera's own frame (x right, y up, looking down -z, the origin at the
// eyes), so the level stands it where the camera stands and it is seen
// ahead of the eyes, the weapon in the lower right. Bones: "Root",
// "RightArm" and "RightHand" on the grip, "LeftArm", "LeftForearm" and
// "LeftHand" reaching up to the barrel, "Weapon" and its "Muzzle"; one attachment,
// "MuzzleFlash", at the barrel's end. Its clips (SamplePlayerPaths.h), each
// in a ".hkt" file of its own with its binding:
//   "idle"   a two-second sway of the whole rig;
//   "walk", "run", "sprint"  one-stride bobs, larger and faster in turn;
//   "crouch" the rig lowered and steadied;
//   "turn"   a sideways lag, as when turning in place;
//   "fire"   a quarter-second kick back and up;
//   "reload" the weapon tipped down and back while the left hand drops.
// Its skinned mesh (".qnsm", ".qns", ".qnd" beside the rig) is one box per
// bone (SkinnedBoxes.h). Threads: any.

#include "physics/asset/KitAssetFile.h"
#include "tools/animgen/SamplePlayerPaths.h"

#include <filesystem>
#include <string>

SKitAsset MakeSamplePlayerRig();
// name: one of SamplePlayerClipNames; an unknown name gives an empty asset.
SKitAsset MakeSamplePlayerClip(const std::string& name);

// Writes the rig, the clips and the mesh under the program folder, each
// file whole or not at all; false, with error set, when one cannot be
// written.
bool WriteSamplePlayer(const std::filesystem::path& programFolder, std::string& error);
