#pragma once
// Where the sample flyer's files are, as engine paths without their
// extension: what tools/animgen writes and the sample level lists. Header
// only, so the level generator names them without linking the flyer's
// generator. Any thread.

#include <string>
#include <vector>

// "data/characters/sample_flyer/sample_flyer": the rig.
inline std::string SampleFlyerRigPath() { return "data/characters/sample_flyer/sample_flyer"; }
// The clip names: wings held out still (a glide), wings beating (both loops).
inline std::vector<std::string> SampleFlyerClipNames() { return {"glide", "beat"}; }
// "data/characters/sample_flyer/animations/NAME".
inline std::string SampleFlyerClipPath(const std::string& clip)
{
    return "data/characters/sample_flyer/animations/" + clip;
}
// The material of the flyer's skinned mesh: its name in the mesh, and the
// path the material resource looks it up by.
constexpr const char* kSampleFlyerMaterial = "sample_flyer";
inline std::string SampleFlyerMaterialPath()
{
    return "data/characters/sample_flyer/materials/" + std::string(kSampleFlyerMaterial);
}
