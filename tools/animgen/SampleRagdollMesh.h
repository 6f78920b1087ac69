#pragma once
// The sample ragdoll's and its limb's skinned meshes: a box per bone of each
// asset's rig, written beside the asset ("data/physics/sample/ragdoll" and
// ".../limb" .qnsm, .qns, .qnd) and drawn with the sample ragdoll material. Threads:
// any.

#include <filesystem>
#include <string>

// Each file whole or not at all; false, with error set, when the
// conversion refuses the mesh or a file cannot be written.
bool WriteSampleRagdollMesh(const std::filesystem::path& programFolder, std::string& error);
