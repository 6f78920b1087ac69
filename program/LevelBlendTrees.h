#pragma once
// The blend-tree controller a level description gives a mesh of the `map`
// stand-in (its creatures and machines): the description's "BlendTree" is
// the definition table itself or the path of a script file returning it.
// Threads: main (the level's load).

#include <cstdint>
#include <memory>

class CBlendTreeController;
class CBlendTreeFactory;
class CEntity;
class CScriptObject;

// Makes the mesh its own agent (the agent id is the entity id: the tree's
// events carry it) and the factory's controller for it on the mesh's
// skeleton. Null, said through the message sink as "<what> <index>: ...",
// when the file does not load or the table gives no controller; null
// without a word when there is no table.
std::unique_ptr<CBlendTreeController> MakeLevelBlendTree(CBlendTreeFactory& factory, const CScriptObject& blendTree,
                                                         CEntity& mesh, const char* what, int64_t index);
