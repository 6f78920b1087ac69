#pragma once
// The animated meshes of the `map` stand-in's level description (its
// creatures and machines): the skinned-mesh stand-in placed from a "Rig",
// "Position" and "Heading", and the blend-tree controller its "BlendTree"
// gives (the definition table itself or the path of a script file
// returning it).
// Threads: main (the level's load).

#include "core/Vec3.h"

#include <cstdint>
#include <memory>

class CBlendTreeController;
class CBlendTreeFactory;
class CEntity;
class CScriptObject;
class CSkinnedMeshStandIn;
class CWorld;

// A three-number array as a point; false (point untouched) when it is not
// one.
bool ReadLevelPoint(const CScriptObject& value, Vec3& point);

// The description's mesh: made on its rig, attached, placed and turned by
// its heading (degrees about z), its skeleton run every frame. Null, said
// as "<what> <index>: it needs a Rig and a Position", without those. A rig
// that does not load still gives a mesh (its skeleton answers invalid).
CSkinnedMeshStandIn* MakeLevelAnimatedMesh(CWorld& world, const CScriptObject& description, const char* what,
                                           int64_t index);

// The definition table of a description's "BlendTree" (the table itself,
// or the path of a script file returning it) into table; false, said as
// "<what> <index>: ..." when the file does not load, and without a word
// when there is no table.
bool LoadLevelBlendTreeTable(const CScriptObject& blendTree, CScriptObject& table, const char* what, int64_t index);

// Makes the mesh its own agent (the agent id is the entity id: the tree's
// events carry it) and the factory's controller for it on the mesh's
// skeleton. Null, said through the message sink as "<what> <index>: ...",
// when the file does not load or the table gives no controller; null
// without a word when there is no table.
std::unique_ptr<CBlendTreeController> MakeLevelBlendTree(CBlendTreeFactory& factory, const CScriptObject& blendTree,
                                                         CEntity& mesh, const char* what, int64_t index);
