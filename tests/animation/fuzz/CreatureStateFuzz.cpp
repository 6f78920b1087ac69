// Arbitrary bytes as a creature controller's saved state (an NPC's, the
// creature kinds' reading is shared): its own block (the look-at chain,
// LoadLookAt) and the base state after it, loaded into fresh running
// controllers on a code-built tree. Whatever the input: no
// access outside it, a refused look-at block changes nothing, the whole
// state loads and the controller steps on, and what it then saves loads
// back the same.
#include "ControllerFuzzRig.h"

#include "animation/controllers/NPCBlendTreeController.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static controller_fuzz::TEnvironment<CBlendTreeControllerDefinition> environment;
    controller_fuzz::FuzzControllerState<CNPCBlendTreeController>(
        environment, data, size, [](CNPCBlendTreeController& creature, BinarySerialization::CMemoryReader& reader) {
            return creature.LoadLookAt(reader);
        });
    return 0;
}
