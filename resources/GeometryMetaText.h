#pragma once

#include "core/String.h"

#include <cstdint>

// The ".meta" text twin of a generated water mesh (written, never read): one
// mesh "Mesh01" of one chunk, vertex format 1, bounds (-500, -500, -5) to
// (500, 500, 5), lines ending in CR LF.
String FormatWaterMetaText(uint32_t vertexCount, uint32_t indexCount, uint32_t triangleCount,
                           const String& materialName);
