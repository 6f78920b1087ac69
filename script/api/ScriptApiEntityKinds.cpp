// The natives that create the placed entity kinds, and the outlined
// methods of their script classes.
#include "script/api/ScriptApiEntityKinds.h"

#include "entities/EntityAnimatix.h"
#include "entities/EntityCable.h"
#include "entities/EntityEnvMap.h"
#include "entities/EntityFlare.h"
#include "entities/EntityFogVolume.h"
#include "entities/EntityLight.h"
#include "entities/EntityLightning.h"
#include "entities/EntityMirror.h"
#include "entities/EntityOccluder.h"
#include "entities/EntityParticleEmitter.h"
#include "entities/EntityRainBox.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiEntityKindNatives.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiTextArgument.h"
#include "render/LensFlareLibrary.h"
#include "render/SceneRenderParams.h"
#include "world/World.h"

namespace
{
// One row of the table below, pairing a kind with the text that Name returns for it.
struct SKindName
{
    EScriptEntityKind kind;
    const char* name;
};
// Name indexes this table by the enum's value and does not look at the kind field, so the rows
// must stand in the order of EScriptEntityKind: Lightning is 2, and row 2 reads "lightning". A
// kind inserted in the enum needs its row at the same position.
constexpr SKindName kKindNames[] = {
    {EScriptEntityKind::Light, "light"},
    {EScriptEntityKind::Flare, "flare"},
    {EScriptEntityKind::Lightning, "lightning"},
    {EScriptEntityKind::Cable, "cable"},
    {EScriptEntityKind::RainBox, "rain box"},
    {EScriptEntityKind::FogVolume, "fog volume"},
    {EScriptEntityKind::Occluder, "occluder"},
    {EScriptEntityKind::Mirror, "mirror"},
    {EScriptEntityKind::EnvMap, "environment map"},
    {EScriptEntityKind::ParticleEmitter, "particle emitter"},
    {EScriptEntityKind::Animatix, "animatix panel"},
};
// Checks the number of rows only; their order has to be kept by hand.
static_assert(sizeof(kKindNames) / sizeof(kKindNames[0]) == size_t(EScriptEntityKind::Count), "one name per kind");
} // namespace

// Bounds-checked, unlike Add and Get, which index the counters directly. Count itself and any
// value beyond it give an empty string rather than a read past the table.
const char* SScriptEntityKindCounts::Name(EScriptEntityKind kind)
{
    return uint32_t(kind) < uint32_t(EScriptEntityKind::Count) ? kKindNames[uint32_t(kind)].name : "";
}

namespace ScriptApiNatives
{
namespace
{
// May be null. The creation natives use the result untested because they first require a world
// from CurrentWorld; the setters further down, which do not ask for a world, test it before use.
CScriptApiState* State() { return CScriptApiState::GetCurrent(); }

// The made entity counted and handed back (attached unless told).
template <class K>
K* Made(CWorld& world, K* entity, EScriptEntityKind kind, bool attach = true)
{
    // Passed as false where the kind's own factory has already attached the entity, and for the
    // empty emitter, which has to stay unattached until its Create runs.
    if (attach)
        entity->AttachToWorld(world);
    // Calls that lacked a world or a context have returned before this point, so they are not
    // counted. An emitter counts here although it is not attached yet.
    State()->entityKindCounts.Add(kind);
    return entity;
}

// An entity of a kind that needs only its world.
template <class K>
K* MakePlain(EScriptEntityKind kind)
{
    // The constructor takes the world by reference, so the world must be known before anything is
    // allocated. The entity is handed out as a raw pointer, and nothing in these natives deletes
    // it.
    CWorld* world = CurrentWorld();
    return world ? Made(*world, new K(*world), kind) : nullptr;
}
} // namespace

// ---- Creation

CEntityLight* LightCreate(int32_t renderLayer, float viewDistance)
{
    CWorld* world = CurrentWorld();
    // The context is looked up only when there is a world, so the one null test below covers both
    // a missing world and a missing context, and *world may be dereferenced after it.
    CEntityContext* context = world ? State()->entityKinds.entities : nullptr;
    if (!context)
        return nullptr;
    // Create attaches the light itself.
    CEntityLight* light = CEntityLight::Create(*world, *context, renderLayer, viewDistance);
    // The false keeps Made from attaching the light a second time; it only counts it here.
    return Made(*world, light, EScriptEntityKind::Light, false);
}

CEntityFlare* FlareCreate(int32_t renderLayer, float viewDistance)
{
    CWorld* world = CurrentWorld();
    // Flares and lightnings draw through the effects' context, not the scene entities' one, so
    // scripts can make lights while these two kinds still answer null.
    CEffectContext* context = world ? State()->entityKinds.effects : nullptr;
    if (!context)
        return nullptr;
    CEntityFlare* flare = CEntityFlare::CreateFlare(*world, *context, renderLayer, viewDistance);
    return Made(*world, flare, EScriptEntityKind::Flare, false);
}

CEntityLightning* LightningCreate()
{
    CWorld* world = CurrentWorld();
    CEffectContext* context = world ? State()->entityKinds.effects : nullptr;
    if (!context)
        return nullptr;
    // CreateLightning gets no template or texture; a script supplies those afterwards through
    // LightningSetTemplate and LightningSetTexture, and builds the bolts with
    // LightningCreateBolts.
    return Made(*world, CEntityLightning::CreateLightning(*world, *context), EScriptEntityKind::Lightning, false);
}

CEntityCable* CableCreate() { return MakePlain<CEntityCable>(EScriptEntityKind::Cable); }
CEntityRainBox* RainBoxCreate()
{
    // Its frame records go through the scene entities' context (none
    // without one: the box is made all the same).
    CWorld* world = CurrentWorld();
    // Unlike the light and the environment map, the box does not need the context: the pointer is
    // passed on even when it is null, and only a missing world makes the answer null.
    return world ? Made(*world, new CEntityRainBox(*world, State()->entityKinds.entities), EScriptEntityKind::RainBox)
                 : nullptr;
}
CEntityFogVolume* FogVolumeCreate() { return MakePlain<CEntityFogVolume>(EScriptEntityKind::FogVolume); }
CEntityOccluder* OccluderCreate() { return MakePlain<CEntityOccluder>(EScriptEntityKind::Occluder); }
CEntityMirror* MirrorCreate() { return MakePlain<CEntityMirror>(EScriptEntityKind::Mirror); }

CEntityEnvMap* EnvMapCreate()
{
    CWorld* world = CurrentWorld();
    CEntityContext* context = world ? State()->entityKinds.entities : nullptr;
    if (!context)
        return nullptr;
    return Made(*world, CEntityEnvMap::CreateEnvMap(*world, *context), EScriptEntityKind::EnvMap, false);
}

CEntityParticleEmitter* EmitterCreateEmpty(int32_t renderLayer)
{
    CWorld* world = CurrentWorld();
    // The emitter is built with the death queue by reference, so without an installed queue none
    // can be made.
    CParticleEmitterEvents* events = world ? State()->entityKinds.emitterEvents : nullptr;
    if (!events)
        return nullptr;
    // The cast does not clamp the layer: -1 would reach the emitter as 4294967295.
    auto* emitter = new CEntityParticleEmitter(*world, *events, uint32_t(renderLayer));
    return Made(*world, emitter, EScriptEntityKind::ParticleEmitter, false);
}

CEntityAnimatix* AnimatixCreate(const char* object, const char* mesh, const char* chunkGroup, bool renderOnMesh,
                                int32_t renderLayer)
{
    CWorld* world = CurrentWorld();
    CEntityContext* context = world ? State()->entityKinds.entities : nullptr;
    if (!context)
        return nullptr;
    // Create attaches the panel itself.
    CEntityAnimatix* panel = CEntityAnimatix::Create(*world, *context, Text(object), Text(mesh), Text(chunkGroup),
                                                     renderOnMesh, renderLayer);
    return Made(*world, panel, EScriptEntityKind::Animatix, false);
}

void LightningSetTemplate(CEntityLightning* lightning, CScriptObject table)
{
    // A script can pass any value as the template, so the type is tested here and a wrong one
    // leaves the lightning as it was.
    if (lightning && table.IsTable())
        lightning->SetTemplate(table);
}

// ---- CEntityLight

void LightSetProjectorTex(CEntityLight* light, const char* path) { light->SetProjectorTex(Text(path)); }
// The wrappers of script class methods from here on dereference their object untested, so the
// binding must hand them an existing one; only LightningSetTemplate above accepts null.
bool LightLoad(CEntityLight* light) { return light->Load(); }
bool LightUnload(CEntityLight* light) { return light->Unload(); }

// ---- CEntityLightning

void LightningSetTexture(CEntityLightning* lightning, const char* name) { lightning->SetTexture(Text(name)); }
// Named apart from the creation native: this one runs Create on a lightning that already exists.
void LightningCreateBolts(CEntityLightning* lightning) { lightning->Create(); }
void LightningSetStartFx(CEntityLightning* lightning, int32_t bolt, int32_t effect)
{
    lightning->SetStartFx(bolt, effect);
}
void LightningSetEndFx(CEntityLightning* lightning, int32_t bolt, int32_t effect)
{
    lightning->SetEndFx(bolt, effect);
}
void LightningClearStartFx(CEntityLightning* lightning, int32_t bolt) { lightning->ClearStartFx(bolt); }
void LightningClearEndFx(CEntityLightning* lightning, int32_t bolt) { lightning->ClearEndFx(bolt); }
void LightningAddSegmentFx(CEntityLightning* lightning, int32_t bolt, int32_t effect)
{
    lightning->AddSegmentFx(bolt, effect);
}
void LightningClearSegmentFx(CEntityLightning* lightning, int32_t bolt) { lightning->ClearSegmentFx(bolt); }
Vec3 LightningGetRandFromCone(float x, float y, float z, float minAngle, float maxAngle)
{
    // A static helper that needs no lightning; the script's three loose numbers are packed into
    // the direction vector it expects.
    return CEntityLightning::GetRandFromCone(Vec3(x, y, z), minAngle, maxAngle);
}

// ---- CEntityFlare

void FlareSetTexture(CEntityFlare* flare, const char* path) { flare->SetTexture(Text(path)); }
void FlareSetVolumetricTexture(CEntityFlare* flare, const char* path) { flare->SetVolumetricTexture(Text(path)); }
void FlareSetVolumetricNoiseTexture(CEntityFlare* flare, int32_t layer, const char* path)
{
    flare->SetVolumetricNoiseTexture(layer, Text(path));
}
void FlareSetLensFlareParams(CEntityFlare* flare, const char* name, float intensity)
{
    flare->SetLensFlareParams(Text(name), intensity);
}
// Works without a flare, by name alone. The array is passed by value but stands for the script's
// own array, so the script sees the appended names.
void FlareGetLensFlareTextureArray(const char* name, CScriptObject array)
{
    // The definitions are the scene's: its parameters hold the library.
    CScriptApiState* state = CScriptApiState::GetCurrent();
    // Each link of this chain may be missing, and a null at one step carries through to the
    // definition, so the single test at the end covers no state, no scene, no library and an
    // unknown name.
    CSceneRenderParams* scene = state != nullptr ? state->GetRender().scene : nullptr;
    ILensFlareLibrary* library = scene != nullptr ? scene->GetServices().flares : nullptr;
    const ILensFlareDefinition* definition = library != nullptr ? library->Find(Text(name)) : nullptr;
    if (definition == nullptr)
        return;
    // The names are gathered as engine strings first, then each is turned into a script string;
    // entries already in the array stay in front of them.
    std::vector<String> names;
    definition->AppendTextureNames(names);
    for (const String& texture : names)
        array.ArrayAppend(CScriptObject::CreateString(texture.GetText()));
}

// ---- CEntityEnvMap

void EnvMapSetEnvMapName(CEntityEnvMap* probe, const char* name) { probe->SetEnvMapName(Text(name)); }
void EnvMapSetAreaModifierName(CEntityEnvMap* probe, const char* name) { probe->SetAreaModifierName(Text(name)); }
void EnvMapSetMapState(CEntityEnvMap* probe, const char* state) { probe->SetMapState(Text(state)); }

// ---- CEntityOccluder

void OccluderRebuild(CEntityOccluder* occluder, const char* name) { occluder->Rebuild(Text(name)); }
void OccluderSetActive(CEntityOccluder* occluder, bool active) { occluder->SetActive(active); }

// ---- CEntityCable

void CableSetCurve(CEntityCable* cable, int32_t curveId)
{
    // Without a state or its curves the call is dropped and the cable keeps the curve it had.
    if (const CCurvesManager* curves = State() ? State()->GetCurves() : nullptr)
        cable->SetCurve(curveId, *curves);
}

void CableRebuild(CEntityCable* cable) { cable->Create(); }

// ---- CEntityRainBox

void RainBoxSetSplashTexture(CEntityRainBox* box, const char* path)
{
    // Without a state the call still goes through, with a null texture manager, unlike
    // CableSetCurve, which skips the call.
    box->SetSplashTexture(Text(path), State() ? State()->GetResources().textures : nullptr);
}
void RainBoxSetFallTexture(CEntityRainBox* box, const char* path)
{
    box->SetFallTexture(Text(path), State() ? State()->GetResources().textures : nullptr);
}
// The first argument picks the axis: 0 for X, 1 for Y, 2 for Z.
void RainBoxSetSizeX(CEntityRainBox* box, float value) { box->SetSize(0, value); }
void RainBoxSetSizeY(CEntityRainBox* box, float value) { box->SetSize(1, value); }
void RainBoxSetSizeZ(CEntityRainBox* box, float value) { box->SetSize(2, value); }
void RainBoxSetFallTextureTileX(CEntityRainBox* box, float value)
{
    // The box takes both tile factors together, so the other one is read back and passed
    // unchanged: with tiles (2, 3), setting X to 5 stores (5, 3).
    box->SetFallTextureTile(value, box->GetFallTextureTile()[1]);
}
void RainBoxSetFallTextureTileY(CEntityRainBox* box, float value)
{
    box->SetFallTextureTile(box->GetFallTextureTile()[0], value);
}
void RainBoxSetSplashTextureTileX(CEntityRainBox* box, float value)
{
    // Same read-back as for the fall texture, on the splash texture's own pair.
    box->SetSplashTextureTile(value, box->GetSplashTextureTile()[1]);
}
void RainBoxSetSplashTextureTileY(CEntityRainBox* box, float value)
{
    box->SetSplashTextureTile(box->GetSplashTextureTile()[0], value);
}

// ---- CEntityParticleEmitter

void EmitterSetSpawnCurve(CEntityParticleEmitter* emitter, const char* text) { emitter->SetSpawnCurve(Text(text)); }
void EmitterSetSpeedCurve(CEntityParticleEmitter* emitter, const char* text) { emitter->SetSpeedCurve(Text(text)); }
void EmitterSetSizeCurve(CEntityParticleEmitter* emitter, const char* text) { emitter->SetSizeCurve(Text(text)); }
void EmitterSetColorCurve(CEntityParticleEmitter* emitter, const char* text) { emitter->SetColorCurve(Text(text)); }
void EmitterSetEmitterTintCurve(CEntityParticleEmitter* emitter, const char* text)
{
    emitter->SetEmitterTintCurve(Text(text));
}
void EmitterSetEmitterTintPowerCurve(CEntityParticleEmitter* emitter, const char* text)
{
    emitter->SetEmitterTintPowerCurve(Text(text));
}
void EmitterSetGeometry(CEntityParticleEmitter* emitter, const char* path) { emitter->SetGeometry(Text(path)); }
void EmitterSetTextureDiffuse(CEntityParticleEmitter* emitter, const char* path)
{
    // As with the rain box, a missing state means a null texture manager, not a skipped call.
    emitter->SetTextureDiffuse(Text(path), State() ? State()->GetResources().textures : nullptr);
}
void EmitterSetTextureNormal(CEntityParticleEmitter* emitter, const char* path)
{
    emitter->SetTextureNormal(Text(path), State() ? State()->GetResources().textures : nullptr);
}
void EmitterSetTrailsNum(CEntityParticleEmitter* emitter, int32_t trails)
{
    // Negative counts become 0 before the cast; otherwise -1 would turn into 4294967295 trails.
    emitter->SetTrailsNum(uint32_t(trails < 0 ? 0 : trails));
}
void EmitterSetMasterEmitterEntityId(CEntityParticleEmitter* emitter, int32_t index)
{
    // Not clamped, unlike the trail count: -1 arrives as 4294967295.
    emitter->SetMasterEmitterEntityId(uint32_t(index));
}
// Scripts hand colours over as signed integers; the cast keeps the bit pattern, so -1 arrives as
// 0xFFFFFFFF.
void EmitterSetColorBase(CEntityParticleEmitter* emitter, int32_t argb) { emitter->SetColorBase(uint32_t(argb)); }
void EmitterSetColorRGBARandomness(CEntityParticleEmitter* emitter, int32_t argb)
{
    emitter->SetColorRGBARandomness(uint32_t(argb));
}
void EmitterSetLight(CEntityParticleEmitter* emitter, int32_t index, float fr, float fg, float fb, float br,
                     float bg, float bb, float intensity, float elevation, float azimuth)
{
    // A negative index is dropped before the cast could make it a huge one; the upper bound is
    // left to the emitter.
    if (index >= 0)
        emitter->SetLight(uint32_t(index), fr, fg, fb, br, bg, bb, intensity, elevation, azimuth);
}
}
