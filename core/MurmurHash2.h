#pragma once

#include <cstdint>

// MurmurHash2, 32-bit (multiplier 0x5bd1e995, shift 24), over length bytes
// read in little-endian 4-byte blocks. The hash starts from seed ^ length.
// The intern tables hash with seed 0x8f4aa814; the file system and the
// resources with seed 0. Pure; any thread. Null data requires length 0.
uint32_t MurmurHash2(const void* data, int32_t length, uint32_t seed);
