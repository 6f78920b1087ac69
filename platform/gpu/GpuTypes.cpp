/*
 * Answers name and index-width queries for object kinds from a table, and names feature levels
 * with a switch; values outside the known ones get a fallback instead of an error.
 */
#include "platform/gpu/GpuTypes.h"

namespace gpu
{

namespace
{
struct SKindRow
{
    const char* name;
    uint32_t indexBits;
};
// Expanded from the same list as ObjectKind, so a kind's value is its row index.
const SKindRow kKinds[] = {
#define GPU_KIND_ROW(kind, bits) {#kind, bits},
    GPU_OBJECT_KINDS(GPU_KIND_ROW)
#undef GPU_KIND_ROW
};
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == size_t(ObjectKind::Count));
} // namespace

const char* GetKindName(ObjectKind kind)
{
    return kind < ObjectKind::Count ? kKinds[size_t(kind)].name : "?";
}

uint32_t GetKindIndexBits(ObjectKind kind)
{
    return kind < ObjectKind::Count ? kKinds[size_t(kind)].indexBits : 0;
}

const char* GetFeatureLevelName(FeatureLevel level)
{
    switch (level)
    {
    case FeatureLevel::Level_10_0: return "10.0";
    case FeatureLevel::Level_10_1: return "10.1";
    case FeatureLevel::Level_11_0: return "11.0";
    case FeatureLevel::Level_11_1: return "11.1";
    default: return "none";
    }
}

} // namespace gpu
