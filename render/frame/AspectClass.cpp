/*
 * Sorts a display size into a class by the first ratio range that holds it; the ranges overlap, so
 * the order of the tests matters.
 */
#include "render/frame/AspectClass.h"

uint32_t AspectClass(uint32_t width, uint32_t height)
{
    if (height == 0)
        return 3;
    const double r = double(width) / double(height);
    const float rf = float(width) / float(height);
    if ((r >= 1.2666666666666666 && r <= 1.4) || (rf >= 1.1875f && rf <= 1.3125f))
        return 0;
    // 1280 x 768 (1.667) also lies in the 15:9 range below, but ends here as 1.
    if (r >= 1.52 && r <= 1.6800000000000002)
        return 1;
    if ((r >= 1.6888888888888887 && r <= 1.8666666666666667) || (r >= 1.5833333333333333 && r <= 1.7500000000000002))
        return 2;
    return 3;
}
