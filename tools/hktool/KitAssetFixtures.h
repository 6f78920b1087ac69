#pragma once
// The kit assets the tests, the sample level and hktool build, made here
// once so each reader sees the same content. Each returns a whole asset
// (shapes, bodies, constraints, systems, physics data, animation objects)
// that follows every rule of the format. Threads: any.

#include "physics/asset/KitAssetFile.h"

#include <string>
#include <vector>

// Two boxes joined by a hinge that breaks at 500: a fixed frame and a
// swinging door, one system "door" (the sample level's two-part breakable
// object).
SKitAsset MakeHingeSystemAsset();
// One dynamic body "part" whose list shape has three box children, each with
// its own filter word, in a system "shootable".
SKitAsset MakeShootablePartAsset();
// A three-bone rig ("pelvis", "spine", "head") with an idle clip, its
// binding, an attachment on the head and a skin; a three-bone ragdoll
// skeleton, three capsule bodies joined by two ragdoll constraints, their
// system and ragdoll instance, and both mappers (rig to ragdoll and back;
// the second with a chain and an unmapped bone).
SKitAsset MakeRagdollAsset();
// A single dynamic crate in a system of its own (the sample level's
// premade crate).
SKitAsset MakePremadeBodyAsset();
// Physics data only: a fixed box, a dynamic box, a dynamic box already
// carrying property 1 (value 7) and a dynamic body without volume (a
// multi-sphere), in one system; no animation objects.
SKitAsset MakePhysicsOnlyAsset();

// The names above without "Make" and "Asset", lower-case with '_'
// ("hinge_system", "shootable_part", "ragdoll", "premade_body",
// "physics_only").
std::vector<std::string> KitAssetFixtureNames();
// The fixture of that name; false when there is none.
bool MakeKitAssetFixture(const std::string& name, SKitAsset& out);
