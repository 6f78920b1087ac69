#pragma once
// The sample level's kit assets (".hkt"): a premade crate ("crate"), a
// breakable box of four pieces ("breakable"), a three-bone ragdoll
// ("ragdoll"), a floating crate ("floater"), the box's rig ("box_rig"), a
// premade barrel ("barrel") and a limb for the ragdoll ("limb"), made by
// the hktool builder. levelgen writes their XML
// sources into a folder of the build tree; the build turns each into
// "data/physics/sample/NAME.hkt" with hktool, and the level's description
// lists them ("KitAssets").

#include "tools/hktool/KitAssetFixtures.h"

#include <filesystem>
#include <string>
#include <vector>

std::vector<std::string> SampleKitAssetNames();
// "data/physics/sample/NAME": the asset's engine path, without ".hkt".
std::string SampleKitAssetPath(const std::string& name);
// Writes FOLDER/NAME.xml for each asset, whole or not at all; false, with
// error set, when one cannot be written.
bool WriteSampleKitAssetSources(const std::filesystem::path& folder, std::string& error);

// The material of the sample ragdoll's skinned mesh (tools/animgen writes
// the mesh beside the asset, "data/physics/sample/ragdoll"): its name in the
// mesh, and the path the material resource looks it up by.
constexpr const char* kSampleRagdollMaterial = "sample_ragdoll";
inline std::string SampleRagdollMaterialPath()
{
    return "data/physics/sample/materials/" + std::string(kSampleRagdollMaterial);
}

// The limb: a ragdoll of three bones whose root is named for the ragdoll's
// bone it hangs on when merged ("spine"), then "neck" and "head", standing
// where the ragdoll's own spine and head stand (its skinned mesh beside
// it, "data/physics/sample/limb", in the ragdoll's material).
constexpr SRagdollColumn kSampleLimbColumn = {{"spine", "neck", "head"}, {1.3f, 1.55f, 1.8f}};
