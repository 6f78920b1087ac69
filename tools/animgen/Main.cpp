// animgen PROGRAM_FOLDER: writes the sample creature (its rig, clips and
// the walk's companion events) into the program folder's
// data/characters/sample_creature/, the sample prop (its rig, clips and
// mesh) into data/props/sample_prop/, the sample flyer (its rig, clips and
// mesh) into data/characters/sample_flyer/, the sample ragdoll's and
// limb's skinned meshes beside their kit assets, the player's first-person
// rig (its clips and mesh) into data/characters/sample_player/, and the
// weapon it holds into data/weapons/sample_weapon/. The build runs it.
#include "tools/animgen/SampleCreature.h"
#include "tools/animgen/SampleFlyer.h"
#include "tools/animgen/SamplePlayer.h"
#include "tools/animgen/SampleProp.h"
#include "tools/animgen/SampleRagdollMesh.h"
#include "tools/animgen/SampleWeapon.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: animgen PROGRAM_FOLDER\n");
        return 2;
    }
    std::string error;
    if (!WriteSampleCreature(argv[1], error) || !WriteSampleProp(argv[1], error) ||
        !WriteSampleFlyer(argv[1], error) ||
        !WriteSampleRagdollMesh(argv[1], error) || !WriteSamplePlayer(argv[1], error) ||
        !WriteSampleWeapon(argv[1], error))
    {
        std::fprintf(stderr, "animgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
