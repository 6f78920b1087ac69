#pragma once

// Inputs that stand for several files of one resource: the input is a list
// of parts, each a u32 little-endian length and that many bytes; a length
// past the end takes what is left, and missing parts are empty.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct SFuzzPart
{
    const uint8_t* data;
    size_t size;
};

inline std::vector<SFuzzPart> SplitFuzzInput(const uint8_t* data, size_t size, size_t count)
{
    std::vector<SFuzzPart> parts;
    size_t position = 0;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t length = 0;
        for (int b = 0; b < 4 && position < size; ++b)
            length |= uint32_t(data[position++]) << (8 * b);
        const size_t taken = std::min<size_t>(length, size - position);
        parts.push_back({data + position, taken});
        position += taken;
    }
    return parts;
}
