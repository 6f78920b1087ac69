// The binding table made into rows: each row's binder is the template
// instance of its class, kind, signature, marks and target, which checks
// the target's C++ type against the signature while compiling.

#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiClasses.h"
#include "script/api/ScriptApiDispatch.h"
#include "script/api/ScriptApiNatives.h"
#include "script/api/ScriptApiAgentNatives.h"
#include "script/api/ScriptAgentViews.h"
#include "script/api/ScriptApiSystemNatives.h"
#include "script/api/ScriptApiPhysicsNatives.h"
#include "script/api/ScriptApiZoneMembers.h"
#include "script/api/ScriptApiMaterialUpdaters.h"
#include "script/api/ScriptApiAnimNodes.h"
#include "script/api/ScriptApiBehaviorNatives.h"
#include "script/api/ScriptApiAnimationCaches.h"
#include "script/api/ScriptApiAnimPathNatives.h"
#include "script/api/ScriptApiCurve2D.h"
#include "script/api/ScriptApiAnimatixNatives.h"
#include "script/api/ScriptApiCVar.h"
#include "script/api/ScriptApiDebugNatives.h"
#include "script/api/ScriptApiEntityKindNatives.h"
#include "script/api/ScriptApiEntityMaterialNatives.h"
#include "script/api/ScriptApiInputNatives.h"
#include "script/api/ScriptApiSceneNatives.h"
#include "script/api/ScriptApiNavigationNatives.h"
#include "script/api/ScriptApiSoundNatives.h"
#include "script/api/ScriptApiWorldNatives.h"
#include "script/api/ScriptApiEntityBodies.h"
#include "script/api/ScriptApiEntitySkinnedMesh.h"
#include "physics/HavokRes.h"
#include "physics/mesh/PhysicsShapeRes.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "resources/GeometryRes.h"
#include "resources/TextureRes.h"

#include <type_traits>

namespace
{
using namespace ScriptApiTargets;
using namespace ScriptApiNatives;
}

// The type flags each entity class's GetById needs (all of them set).
#define CORV_SCRIPT_API_KIND(Class, Flags)              \
    template <>                                         \
    struct ScriptApiNatives::SKindFlags<API_CLASS(Class)> \
    {                                                   \
        static constexpr uint32_t value = Flags;        \
    };
// A requirement of 0 asks for no flag at all, since any flags masked with 0 give 0, so every
// entity meets it. Where two flags are joined, as for the skinned mesh, both are needed: an entity
// with TYPE_MESH alone does not qualify. These specialisations have to stand before the row table,
// because the table instantiates the binders, and a specialisation declared after its template has
// already been instantiated for that class is an error. They are keyed by API_CLASS(Class), the
// same mapping the rows use for their class argument.
CORV_SCRIPT_API_KIND(CEntity, 0)
CORV_SCRIPT_API_KIND(CEntityOccluder, TYPE_OCCLUDER)
CORV_SCRIPT_API_KIND(CEntityAnimatix, TYPE_ANIMATIX)
CORV_SCRIPT_API_KIND(CEntityCable, TYPE_CABLE)
CORV_SCRIPT_API_KIND(CEntityEnvMap, TYPE_ENVMAP)
CORV_SCRIPT_API_KIND(CEntityFlare, TYPE_FLARE)
CORV_SCRIPT_API_KIND(CEntityFogVolume, TYPE_FOG_VOLUME)
CORV_SCRIPT_API_KIND(CEntityLight, TYPE_LIGHT)
CORV_SCRIPT_API_KIND(CEntityLightning, TYPE_LIGHTNING)
CORV_SCRIPT_API_KIND(CEntityMirror, TYPE_MIRROR)
CORV_SCRIPT_API_KIND(CEntityParticleEmitter, TYPE_PARTICLE_EMITTER)
CORV_SCRIPT_API_KIND(CEntityRainBox, TYPE_RAIN_BOX)
CORV_SCRIPT_API_KIND(CEntitySkinnedMesh, TYPE_MESH | TYPE_SKINNEDMESH)
#undef CORV_SCRIPT_API_KIND

const SScriptApiRow kScriptApiRows[] = {
#define CORV_SCRIPT_API_ROW(Class, Name, Kind, Result, Params, Target, Marks)                                  \
    {#Class,                                                                                                   \
     Name,                                                                                                     \
     EScriptApiKind::Kind,                                                                                     \
     Target::kind,                                                                                             \
     Marks,                                                                                                    \
     std::is_integral_v<Result> && std::is_unsigned_v<Result> && !std::is_same_v<Result, bool>,                \
     &ScriptApiRowBinder<API_CLASS(Class), EScriptApiKind::Kind, Result Params, Marks, Target>::Bind},
#include "script/api/ScriptApiTable.inc"
#undef CORV_SCRIPT_API_ROW
};
// Derived from the array, so it follows the .inc by itself, while the sum asserted below must be
// changed by hand: 1740 + 39 + 11 is 1790, and one row more or less stops the build. Swapping one
// row for another passes unnoticed. In each row, Result and Params written side by side form a
// function type, so bool and (float) become bool(float). The flag before the binder marks unsigned
// integer results: true for uint32_t, false for int32_t and float, and false for bool, which needs
// its own exclusion because the standard traits count it as an unsigned integral type.
const size_t kScriptApiRowCount = sizeof(kScriptApiRows) / sizeof(kScriptApiRows[0]);

// The table's size: 1,740 function names, 39 variables and 11 bound or
// registered constructors.
static_assert(sizeof(kScriptApiRows) / sizeof(kScriptApiRows[0]) == 1740 + 39 + 11, "one row per binding");
