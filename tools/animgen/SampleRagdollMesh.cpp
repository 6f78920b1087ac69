#include "tools/animgen/SampleRagdollMesh.h"

#include "tools/animgen/SkinnedBoxes.h"
#include "tools/hktool/KitAssetFixtures.h"
#include "tools/levelgen/SampleKitAssets.h"
#include "tools/levelgen/WholeFile.h"

bool WriteSampleRagdollMesh(const std::filesystem::path& programFolder, std::string& error)
{
    SSkinnedMeshFiles mesh;
    const std::string stem = SampleKitAssetPath("ragdoll");
    return BuildSkinnedBoxes(MakeRagdollRig(), "sample_ragdoll", kSampleRagdollMaterial, mesh, error) &&
           WriteWhole(programFolder / (stem + ".qnsm"), mesh.description, error) &&
           WriteWhole(programFolder / (stem + ".qns"), mesh.vertices, error) &&
           WriteWhole(programFolder / (stem + ".qnd"), mesh.decals, error);
}
