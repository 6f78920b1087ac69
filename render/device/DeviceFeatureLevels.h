#pragma once

// The feature-level lists the device is created with, the first that the
// adapter accepts. The display listing judges an output usable by the same
// lists, so that it never offers an adapter CreateDevice would refuse.

#include "platform/gpu/GpuTypes.h"

inline constexpr gpu::FeatureLevel kLevelsWith11_1[] = {gpu::FeatureLevel::Level_11_1, gpu::FeatureLevel::Level_11_0,
                                                        gpu::FeatureLevel::Level_10_1, gpu::FeatureLevel::Level_10_0};
// Runtimes that do not know 11.1 refuse any list that names it.
inline constexpr gpu::FeatureLevel kLevelsWithout11_1[] = {gpu::FeatureLevel::Level_11_0,
                                                           gpu::FeatureLevel::Level_10_1,
                                                           gpu::FeatureLevel::Level_10_0};
