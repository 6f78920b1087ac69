// Arbitrary bytes as a player controller's saved state: its own block (the
// view's inertia and the bones' procedure rotations, LoadPlayer) and the
// base state after it, loaded into fresh running controllers on a
// code-built tree. Whatever the input: no access outside it, a refused
// player block changes nothing, the whole state loads and the controller
// steps on, and what it then saves loads back the same.
#include "ControllerFuzzRig.h"

#include "animation/controllers/PlayerBlendTreeController.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static controller_fuzz::TEnvironment<CBlendTreeControllerDefinition> environment;
    controller_fuzz::FuzzControllerState<CPlayerBlendTreeController>(
        environment, data, size, [](CPlayerBlendTreeController& player, BinarySerialization::CMemoryReader& reader) {
            return player.LoadPlayer(reader);
        });
    return 0;
}
