#pragma once

// What a chunk pass lit by local lights asks of its draw record, for every
// drawer that makes such records itself (mesh particles, the water
// surface): the pass flag that marks it, the light query's answer bit that
// says the block holds lights, and the per-object constants it takes.

#include <cstdint>

// Draw-record pass flag: the pass is lit by local lights.
constexpr uint32_t kPassLitByLights = 0x400;
// Light value bit: the light block holds lights.
constexpr uint32_t kLightsInBlock = 2;
// Per-object constants of a lit pass: the directional strength and the
// local light block.
constexpr uint8_t kConstantDirectionalStrength = 62;
constexpr uint8_t kConstantLocalLights = 63;
constexpr uint32_t kLightBlockBytes = 240;
