#pragma once
// The sample creature: a sixteen-bone biped rig (root, pelvis, spine,
// "Spine1", "Neck", "Head", hip, knee and foot per leg, arm and hand per
// side) with an attachment on the right hand ("RightHandWeapon") and one
// float slot ("Blink"), and four clips, each in a ".hkt" file of its own
// with its binding:
//   "idle": a two-second breathing loop;
//   "walk": a one-second stride whose reference frame moves forward (+y) at
//           kSampleWalkSpeed, with its companion "walk.nut" naming two
//           foot-down events;
//   "aim":  a one-shot raising both arms to a held pose while the float
//           slot ramps from 0 to 1;
//   "dead": a killed creature's still pose, lying on its back tipped over
//           about its feet, the pelvis kSampleFallLift above the floor.
// Its skinned mesh ("sample_creature.qnsm", ".qns", ".qnd" beside the rig)
// is one box per bone, rigidly skinned (SkinnedBoxes.h), drawn with the
// material kSampleCreatureMaterial. Every value comes from a formula here. The pelvis, a child of the root,
// carries the walk's bob: bones further down have their translation locked
// when the rig loads.
//
// Threads: any.

#include "physics/asset/KitAssetFile.h"
#include "tools/animgen/SampleCreaturePaths.h"

#include <filesystem>
#include <string>
#include <vector>

constexpr float kSampleWalkSpeed = 1.4f; // metres per second
constexpr float kSampleFallLift = 0.12f; // metres

SKitAsset MakeSampleCreatureRig();
// name: one of SampleCreatureClipNames; an unknown name gives an empty asset.
SKitAsset MakeSampleCreatureClip(const std::string& name);
// The walk's companion event file.
std::string SampleCreatureWalkEvents();

// The skinned mesh's three files; false, with error set, when the
// conversion refuses it.
bool MakeSampleCreatureMesh(struct SSkinnedMeshFiles& out, std::string& error);

// Writes the rig, the clips, the walk's events and the mesh under the
// program folder, each file whole or not at all; false, with error set,
// when one cannot be written.
bool WriteSampleCreature(const std::filesystem::path& programFolder, std::string& error);
