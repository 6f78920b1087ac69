#pragma once
// The sample level's particle emitters, made by the map stand-in through the
// emitter's own setters (the ones the scripts' natives will bind) until the
// level scripts make them: the description's "ParticleEmitters" ([{
// Position = [x, y, z], ParticlesMax, Rate (particles per second), LifeTime =
// [min, max], Speed, Cone (degrees), Size, AlwaysSimulate, DeathEvents,
// ColorCurve (a colour curve text), Physics (the share of particles that
// may cast collision rays), Bounciness = [min, max], Wind (the share of
// the scene's wind that moves the particles), Geometry (a mesh path: the
// particles are drawn as instances of that mesh) }]; Position is required, the rest keep
// the emitter's defaults). Bad entries are said once each and skipped.
// Main thread.

#include "core/DynArray.h"

#include <cstdint>

class CParticleEmitterEvents;
class CScriptObject;
class CWorld;

// Makes, creates and attaches one emitter per entry; appends their world
// indices to placed. Returns how many were made.
uint32_t MakeLevelParticleEmitters(CWorld& world, const CScriptObject& emitters, CParticleEmitterEvents& events,
                                   TDynArray<uint32_t>& placed);
