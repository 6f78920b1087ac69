#pragma once
// Where the sample creature's files are, as engine paths without their
// extension: what tools/animgen writes and the sample level lists. Header
// only, so the level generator names them without linking the creature's
// generator. Any thread.

#include <string>
#include <vector>

// "data/characters/sample_creature/sample_creature": the rig.
inline std::string SampleCreatureRigPath() { return "data/characters/sample_creature/sample_creature"; }
// The clip names: a breathing loop, a stride, a one-shot aim, and the
// killed creature lying still on its back.
inline std::vector<std::string> SampleCreatureClipNames() { return {"idle", "walk", "aim", "dead"}; }
// "data/characters/sample_creature/animations/NAME".
inline std::string SampleCreatureClipPath(const std::string& clip)
{
    return "data/characters/sample_creature/animations/" + clip;
}
// The material of the creature's skinned mesh: its name in the mesh, and
// the path the material resource looks it up by (the level generator puts
// it into the material cache beside the sample level's).
constexpr const char* kSampleCreatureMaterial = "sample_creature";
inline std::string SampleCreatureMaterialPath()
{
    return "data/characters/sample_creature/materials/" + std::string(kSampleCreatureMaterial);
}
