#pragma once

// The collision layer of a ragdoll's stumps ("EPL_RagdollsAttachments" of
// physics/PhysicsLayers.h): the split puts the stumps it makes there, the
// unmerge the child's root body it hands back, and the instance and the
// penetration control put a stump back there whenever they restore layers,
// so all must agree.

#include <cstdint>

constexpr uint32_t kAttachmentLayer = 9;
