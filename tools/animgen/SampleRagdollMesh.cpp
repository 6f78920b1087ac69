/*
 * Builds box meshes for the ragdoll's rig and the limb's and writes each at its physics asset's
 * path.
 */
#include "tools/animgen/SampleRagdollMesh.h"

#include "tools/animgen/AnimgenFiles.h"
#include "tools/animgen/SkinnedBoxes.h"
#include "tools/hktool/KitAssetFixtures.h"
#include "tools/levelgen/SampleKitAssets.h"
#include "tools/levelgen/WholeFile.h"

bool WriteSampleRagdollMesh(const std::filesystem::path& programFolder, std::string& error)
{
    SSkinnedMeshFiles mesh, limb;
    // The chain stops at the first failure, and the ragdoll's files are written before the limb is
    // built, so they stay if the limb fails.
    return BuildSkinnedBoxes(MakeRagdollRig(), "sample_ragdoll", kSampleRagdollMaterial, mesh, error) &&
           WriteAnimgenMesh(programFolder, SampleKitAssetPath("ragdoll"), mesh, error) &&
           BuildSkinnedBoxes(MakeRagdollRig(kSampleLimbColumn), "sample_limb", kSampleRagdollMaterial, limb, error) &&
           WriteAnimgenMesh(programFolder, SampleKitAssetPath("limb"), limb, error);
}
