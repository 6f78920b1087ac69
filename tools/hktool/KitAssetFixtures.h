#pragma once
// The kit assets the tests, the sample level and hktool build, made here
// once so each reader sees the same content. Each returns a whole asset
// (shapes, bodies, constraints, systems, physics data, animation objects)
// that follows every rule of the format. Threads: any.

#include "physics/asset/KitAssetFile.h"
#include "platform/anim/Skeleton.h"

#include <cstdint>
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
// That asset's three-bone rig ("pelvis" 1 above the origin, "spine" 0.3
// and "head" 0.4 above it), for meshes skinned to it.
anim::Skeleton MakeRagdollRig();
// The bones of a three-bone ragdoll in a column: their names, root first,
// and the heights of their bodies above the origin (rising).
struct SRagdollColumn
{
    const char* names[3];
    float heights[3];
};
// The same asset and rig over other bones: the rig's bones stand at the
// column's heights, the bodies' capsules centred on them.
SKitAsset MakeRagdollAsset(const SRagdollColumn& column);
anim::Skeleton MakeRagdollRig(const SRagdollColumn& column);
// A single dynamic crate in a system of its own (the sample level's
// premade crate).
SKitAsset MakePremadeBodyAsset();
// One part of the breakable box: its body (and mesh) name, the centre and
// half sizes of its box in the model frame (standing on the origin), its
// mass and its number of direct children (pre-order part tree).
struct SBreakableBoxPart
{
    const char* name;
    float centre[3];
    float half[3];
    float mass;
    uint32_t childCount;
};
// The breakable box: a shootable 1 m cube "sbox" made of four pieces
// ("piece0" .. "piece3", quarter columns), in the order of its part tree.
std::vector<SBreakableBoxPart> BreakableBoxParts();
// A dynamic body per breakable-box part, in one system "breakable" (the
// sample level's breakable object).
SKitAsset MakeBreakableBoxAsset();
// Physics data only: a fixed box, a dynamic box, a dynamic box already
// carrying property 1 (value 7) and a dynamic body without volume (a
// multi-sphere), in one system; no animation objects.
SKitAsset MakePhysicsOnlyAsset();

// The names above without "Make" and "Asset", lower-case with '_'
// ("hinge_system", "shootable_part", "ragdoll", "premade_body",
// "breakable_box", "physics_only").
std::vector<std::string> KitAssetFixtureNames();
// The fixture of that name; false when there is none.
bool MakeKitAssetFixture(const std::string& name, SKitAsset& out);
