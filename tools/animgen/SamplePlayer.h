#pragma once
// The sample player's first-person rig: box arms on a body that stands
// where the player stands (the model's x right, y ahead, z up, the origin
// at the feet); the weapon is a rig of its own (SampleWeapon.h) hung on
// the right hand. "Root" at the feet turns the bones' frame (x up, y
// ahead, z to the left) into the model's, so that the player controller's
// look rotations turn "Spine", "Spine1", "Neck" and "Head" about their x
// (the view's yaw) and -z (its pitch). Those four stand at the eyes
// (kSamplePlayerEyeHeight above the feet), so looking up and down swings
// the arms about the eyes and the weapon stays in view. Below "Spine1":
// "RightArm" and "RightHand" on the grip, "LeftShoulder", "LeftForearm"
// and "LeftHand" reaching up under the barrel. One attachment,
// kSamplePlayerWeaponAttachment, on the right hand: where the weapon's
// grip is held, in the model's frame while the hand rests. Its clips
// (SamplePlayerPaths.h), each in a ".hkt" file of its own with its
// binding; the legs' clips move "Spine" (the eyes' point), the upper
// body's move what lies below "Spine1":
//   "idle"   a two-second sway;
//   "walk", "run", "sprint"  one-stride bobs, larger and faster in turn;
//   "crouch" the eyes lowered to the crouched player's and steadied;
//   "turn"   a sideways lag, as when turning in place;
//   "fire"   a quarter-second kick back and up;
//   "reload" the right hand tipping the weapon down and back while the
//            left hand drops.
// Its skinned mesh (".qnsm", ".qns", ".qnd" beside the rig) is one box per
// arm and hand bone (SkinnedBoxes.h); the body has none. Threads: any.

#include "physics/asset/KitAssetFile.h"
#include "platform/anim/Skeleton.h"
#include "tools/animgen/SamplePlayerPaths.h"

#include <filesystem>
#include <string>

anim::Skeleton MakeSamplePlayerSkeleton();
SKitAsset MakeSamplePlayerRig();
// name: one of SamplePlayerClipNames; an unknown name gives an empty asset.
SKitAsset MakeSamplePlayerClip(const std::string& name);

// Writes the rig, the clips and the mesh under the program folder, each
// file whole or not at all; false, with error set, when one cannot be
// written.
bool WriteSamplePlayer(const std::filesystem::path& programFolder, std::string& error);
