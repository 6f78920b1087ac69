// Arbitrary bytes as an attachment controller's saved state: its own block
// (the parent's id) and the parent-following base state after it, loaded
// into fresh running controllers on a code-built tree. Whatever the input:
// no access outside it, the state loads and the controller steps on, and
// what it then saves loads back the same.
#include "ControllerFuzzRig.h"

#include "animation/controllers/AttachmentBlendTreeController.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static controller_fuzz::TEnvironment<CAttachmentBlendTreeControllerDefinition> environment;
    // Its own block has no reader of its own: the whole state is the test.
    controller_fuzz::FuzzControllerState<CAttachmentBlendTreeController>(
        environment, data, size, [](CAttachmentBlendTreeController&, BinarySerialization::CMemoryReader&) {
            return true;
        });
    return 0;
}
