/*
 * Finds the fixed attribute location of a vertex semantic in a small table whose rows each cover a
 * run of consecutive indices.
 */
#include "platform/gpu/gl/GlVertexInputs.h"

#include <strings.h>

namespace gpu
{

namespace
{
struct SSemanticRow
{
    const char* name;
    uint32_t firstLocation;
    uint32_t indices;   // TEXCOORD0-5: six consecutive locations
};

constexpr SSemanticRow kSemantics[] = {
    {"POSITION", 0, 1},    {"TANGENT", 1, 1},       {"COLOR", 2, 1},     {"NORMAL", 3, 1},
    {"TEXCOORD", 4, 6},    {"BLENDWEIGHT", 10, 1},  {"BLENDINDICES", 11, 1}, {"BINORMAL", 12, 1},
};
constexpr uint32_t kIntegerLocation = 11;
} // namespace

int32_t GetGlVertexLocation(const char* semanticName, uint32_t semanticIndex)
{
    if (semanticName == nullptr)
        return -1;
    // The index is checked against its row: TEXCOORD5 gives 4 + 5 = 9, while TEXCOORD6 gives -1
    // instead of running into BLENDWEIGHT's 10.
    for (const SSemanticRow& row : kSemantics)
        if (strcasecmp(row.name, semanticName) == 0)
            return semanticIndex < row.indices ? int32_t(row.firstLocation + semanticIndex) : -1;
    return -1;
}

bool IsGlIntegerLocation(uint32_t location)
{
    return location == kIntegerLocation;
}

} // namespace gpu
