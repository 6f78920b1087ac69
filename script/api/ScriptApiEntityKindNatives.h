#pragma once

// The natives that create the placed entity kinds, and the outlined methods
// of those kinds' script classes (a member whose arguments the binding
// cannot hand over as they stand: texts made into engine strings, answers
// a script ignores dropped, resources taken from the script API's state).
//
// Creation: each native allocates its kind (which registers it in the
// world), applies its arguments and attaches it to the world, except
// CreateEmptyEmitter, whose emitter stays unattached until its own Create.
// Without a world, or without the context the kind draws through
// (ScriptApiEntityKinds.h), nothing is made and the answer is null. Main
// thread.

#include <cstdint>

#include "core/Vec3.h"
#include "script/ScriptObject.h"

class CEntityAnimatix;
class CEntityCable;
class CEntityEnvMap;
class CEntityFlare;
class CEntityFogVolume;
class CEntityLight;
class CEntityLightning;
class CEntityMirror;
class CEntityOccluder;
class CEntityParticleEmitter;
class CEntityRainBox;

namespace ScriptApiNatives
{
// ---- Creation

// Render layer 1 is stored as 0 (lights live in layers 0 and 2).
CEntityLight* LightCreate(int32_t renderLayer, float viewDistance);
CEntityFlare* FlareCreate(int32_t renderLayer, float viewDistance);
CEntityLightning* LightningCreate();
CEntityCable* CableCreate();
CEntityRainBox* RainBoxCreate();
CEntityFogVolume* FogVolumeCreate();
CEntityOccluder* OccluderCreate();
CEntityMirror* MirrorCreate();
CEntityEnvMap* EnvMapCreate();
// Not attached: the emitter's Create builds its storage and attaches it.
CEntityParticleEmitter* EmitterCreateEmpty(int32_t renderLayer);
// A panel of the object on the mesh's texture layout (chunk group: empty =
// all), render layer stored as a byte; it plays through the scene entities'
// context's 2D animation manager.
CEntityAnimatix* AnimatixCreate(const char* object, const char* mesh, const char* chunkGroup, bool renderOnMesh,
                                int32_t renderLayer);

// Reads the lightning template table into the lightning (nothing for a
// null lightning or a value that is not a table).
void LightningSetTemplate(CEntityLightning* lightning, CScriptObject table);

// ---- CEntityLight
void LightSetProjectorTex(CEntityLight* light, const char* path);
bool LightLoad(CEntityLight* light);
bool LightUnload(CEntityLight* light);

// ---- CEntityLightning (a bolt index outside the bolts changes nothing)
void LightningSetTexture(CEntityLightning* lightning, const char* name);
void LightningCreateBolts(CEntityLightning* lightning);
void LightningSetStartFx(CEntityLightning* lightning, int32_t bolt, int32_t effect);
void LightningSetEndFx(CEntityLightning* lightning, int32_t bolt, int32_t effect);
void LightningClearStartFx(CEntityLightning* lightning, int32_t bolt);
void LightningClearEndFx(CEntityLightning* lightning, int32_t bolt);
void LightningAddSegmentFx(CEntityLightning* lightning, int32_t bolt, int32_t effect);
void LightningClearSegmentFx(CEntityLightning* lightning, int32_t bolt);
Vec3 LightningGetRandFromCone(float x, float y, float z, float minAngle, float maxAngle);

// ---- CEntityFlare
void FlareSetTexture(CEntityFlare* flare, const char* path);
void FlareSetVolumetricTexture(CEntityFlare* flare, const char* path);
void FlareSetVolumetricNoiseTexture(CEntityFlare* flare, int32_t layer, const char* path);
void FlareSetLensFlareParams(CEntityFlare* flare, const char* name, float intensity);
// Appends the bare texture names of the named lens-flare definition to the
// script array; nothing for an unknown name or without a scene.
void FlareGetLensFlareTextureArray(const char* name, CScriptObject array);

// ---- CEntityEnvMap
void EnvMapSetEnvMapName(CEntityEnvMap* probe, const char* name);
void EnvMapSetAreaModifierName(CEntityEnvMap* probe, const char* name);
void EnvMapSetMapState(CEntityEnvMap* probe, const char* state);

// ---- CEntityOccluder
void OccluderRebuild(CEntityOccluder* occluder, const char* name);
void OccluderSetActive(CEntityOccluder* occluder, bool active);

// ---- CEntityCable (its curve from the script API's curves)
void CableSetCurve(CEntityCable* cable, int32_t curveId);
// Samples the curve again.
void CableRebuild(CEntityCable* cable);

// ---- CEntityRainBox (textures from the script API's texture manager)
void RainBoxSetSplashTexture(CEntityRainBox* box, const char* path);
void RainBoxSetFallTexture(CEntityRainBox* box, const char* path);
void RainBoxSetSizeX(CEntityRainBox* box, float value);
void RainBoxSetSizeY(CEntityRainBox* box, float value);
void RainBoxSetSizeZ(CEntityRainBox* box, float value);
void RainBoxSetFallTextureTileX(CEntityRainBox* box, float value);
void RainBoxSetFallTextureTileY(CEntityRainBox* box, float value);
void RainBoxSetSplashTextureTileX(CEntityRainBox* box, float value);
void RainBoxSetSplashTextureTileY(CEntityRainBox* box, float value);

// ---- CEntityParticleEmitter
void EmitterSetSpawnCurve(CEntityParticleEmitter* emitter, const char* text);
void EmitterSetSpeedCurve(CEntityParticleEmitter* emitter, const char* text);
void EmitterSetSizeCurve(CEntityParticleEmitter* emitter, const char* text);
void EmitterSetColorCurve(CEntityParticleEmitter* emitter, const char* text);
void EmitterSetEmitterTintCurve(CEntityParticleEmitter* emitter, const char* text);
void EmitterSetEmitterTintPowerCurve(CEntityParticleEmitter* emitter, const char* text);
void EmitterSetGeometry(CEntityParticleEmitter* emitter, const char* path);
void EmitterSetTextureDiffuse(CEntityParticleEmitter* emitter, const char* path);
void EmitterSetTextureNormal(CEntityParticleEmitter* emitter, const char* path);
void EmitterSetTrailsNum(CEntityParticleEmitter* emitter, int32_t trails);
void EmitterSetMasterEmitterEntityId(CEntityParticleEmitter* emitter, int32_t index);
void EmitterSetColorBase(CEntityParticleEmitter* emitter, int32_t argb);
void EmitterSetColorRGBARandomness(CEntityParticleEmitter* emitter, int32_t argb);
void EmitterSetLight(CEntityParticleEmitter* emitter, int32_t index, float fr, float fg, float fb, float br,
                     float bg, float bb, float intensity, float elevation, float azimuth);
}
