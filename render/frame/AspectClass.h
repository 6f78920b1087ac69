#pragma once

#include <cstdint>

// The aspect class of a display size (r = width / height; first match wins,
// bounds inclusive): 0 for 4:3 or 5:4 within 5 %, 1 for 16:10, 2 for 16:9 or
// 15:9, 3 for anything else (a zero height too). The 5:4 range is tested in
// single precision, the others in double precision.
uint32_t AspectClass(uint32_t width, uint32_t height);
