/*
 * Keeps one table of material settings, built on first use, and serves it in two ways.
 * GetReferenceMaterial hands out a single row, while ListReferenceShaderPaths runs each row
 * through the chunk pass planner and collects the joined shader paths.
 */
#include "resources/ReferenceMaterials.h"

namespace
{
SChunkPassMaterial Opaque(uint8_t flags, uint8_t flags2, const char* custom)
{
    SChunkPassMaterial m;
    m.shaderType = 2;
    m.flags = flags;
    m.flags2 = flags2;
    m.shaderName = String("opaque");
    m.customParams = String(custom);
    return m;
}

SChunkPassMaterial Named(const char* name, uint8_t flags, uint32_t alphaMode, uint8_t kind)
{
    SChunkPassMaterial m;
    m.shaderType = kind;
    m.flags = flags;
    m.alphaMode = alphaMode;
    m.shaderName = String(name);
    return m;
}

// Rows are picked by enum value, so their order must follow EReferenceMaterial; the assertion
// below checks only their number.
const SChunkPassMaterial* Table()
{
    static const SChunkPassMaterial table[] = {
        Opaque(0x1C, 0, ""),
        Opaque(0x1C, 0, "USE_ALPHA_TEST"),
        Opaque(0x1F, 0, ""),
        Opaque(0x1C, 0x01, ""),
        // Kind 0: the translucent bucket, tested against the depth (kind 2
        // draws only behind what is there).
        Named("translucent", 0x10, 0, 0),
        Named("invisible_sun_shaft_blocker", 0, 0, 2),
        Opaque(0x1C, 0, "USE_SKIN_SUBDERMAL_COLOR,USE_TRANSLUCENCY"),
    };
    static_assert(sizeof(table) / sizeof(table[0]) == REFERENCE_MATERIAL_COUNT);
    return table;
}
} // namespace

// A value past the table gives row 0, the plain opaque one. The reference stays valid because the
// table is static.
const SChunkPassMaterial& GetReferenceMaterial(EReferenceMaterial which)
{
    return Table()[which < REFERENCE_MATERIAL_COUNT ? uint32_t(which) : 0u];
}

void ListReferenceShaderPaths(TDynArray<String>& paths)
{
    for (uint32_t i = 0; i < REFERENCE_MATERIAL_COUNT; ++i)
        for (uint8_t skinned = 0; skinned < 2; ++skinned)
        {
            // Only the first flag differs between the two rounds: 0 for plain, 1 for skinned.
            const uint8_t flags[SChunkPassPlan::kPassCount] = {skinned, 0, 0, 0, 0, 0};
            const SChunkPassPlan plan = CChunkPassPlanner::Build(Table()[i], flags);
            for (const auto& block : plan.shaderPaths)
                for (const auto& pass : block)
                    for (const std::vector<String>& path : pass)
                        if (!path.empty())
                            paths.PushBack(CChunkPassPlanner::JoinShaderPath(path));
        }
}
