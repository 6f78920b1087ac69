#pragma once
// Where the sample prop's files are, as engine paths without their
// extension: what tools/animgen writes and the sample level lists. Header
// only, so the level generator names them without linking the prop's
// generator. Any thread.

#include <string>
#include <vector>

// "data/props/sample_prop/sample_prop": the rig.
inline std::string SamplePropRigPath() { return "data/props/sample_prop/sample_prop"; }
// The clip names: the lid resting shut (a loop), the lid swinging open
// (once).
inline std::vector<std::string> SamplePropClipNames() { return {"closed", "open"}; }
// "data/props/sample_prop/animations/NAME".
inline std::string SamplePropClipPath(const std::string& clip) { return "data/props/sample_prop/animations/" + clip; }
// The material of the prop's skinned mesh: its name in the mesh, and the
// path the material resource looks it up by.
constexpr const char* kSamplePropMaterial = "sample_prop";
inline std::string SamplePropMaterialPath() { return "data/props/sample_prop/materials/" + std::string(kSamplePropMaterial); }
