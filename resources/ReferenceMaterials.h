#pragma once

// A small fixed set of material settings that covers the lit forms of the
// mesh families: opaque with both shadow passes (plain, alpha-tested,
// with fog and mood colour, instanced, skin), a forward-lit translucent and
// a sun-shaft blocker. The sample level's materials are unlit, so these are
// what puts the lit keys into the shader cache; the renderer's picture
// tests draw their scenes with them.

#include "core/DynArray.h"
#include "core/String.h"
#include "resources/ChunkPassPlan.h"

enum EReferenceMaterial : uint32_t
{
    REFERENCE_OPAQUE_LIT,          // kind 2, lit, biased and plain shadows
    REFERENCE_OPAQUE_ALPHA_TEST,   // the same with "USE_ALPHA_TEST"
    REFERENCE_OPAQUE_FOG_MOOD,     // the same with fog and mood colour
    REFERENCE_OPAQUE_INSTANCED,    // the same with instancing allowed
    REFERENCE_TRANSLUCENT_LIT,     // "translucent", lit, alpha blended
    REFERENCE_SUN_SHAFT_BLOCKER,   // "invisible_sun_shaft_blocker"
    REFERENCE_OPAQUE_SKIN,         // opaque lit, reading its skin profile
    REFERENCE_MATERIAL_COUNT
};

// The settings of one reference material.
const SChunkPassMaterial& GetReferenceMaterial(EReferenceMaterial which);

// Every shader path the plans of the reference materials ask for, plain
// and skinned (the shader cache tool's list; duplicates are possible).
void ListReferenceShaderPaths(TDynArray<String>& paths);
