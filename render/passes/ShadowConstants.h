#pragma once

// The shadow-map constant block (constant slot 0, 128 bytes), one layout for
// the sun's cascades, spot maps and point-map faces.

struct SShadowConstants
{
    float projection[16];   // the light's view-projection, transposed
    float light[4];         // light position (cascades: the negated sun direction), frame time
    float unused[4];        // zero
    float bias[4];          // depth bias, slope bias, view bias, 0
    float camera[4];        // camera position, 0
};
static_assert(sizeof(SShadowConstants) == 128, "the shadow block is 128 bytes");
