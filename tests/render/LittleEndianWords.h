#pragma once
// Files the render tests write byte by byte (the thumbnail index) hold their
// 32-bit words little-endian, whatever the machine's own order.

#include <cstdint>
#include <vector>

namespace render_test
{
inline void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
} // namespace render_test
