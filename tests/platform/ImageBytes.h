#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Overwrites four bytes of an image file's bytes (a header field) in place.
inline void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}
