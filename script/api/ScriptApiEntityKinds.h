#pragma once

// What the natives that create the placed entity kinds build with, and how
// many of each kind the scripts made. The kinds that draw through a shared
// context (lights and environment maps through the scene entities' context,
// lightnings and flares through the effects' context, emitters through the
// emitters' death queue) are made only when the program installed that
// context; without it their creation native answers null. Main thread.

#include <cstdint>

class CEffectContext;
class CEntityContext;
class CParticleEmitterEvents;

// Not owned; each must outlive the script API's use of it.
struct SScriptEntityKindServices
{
    CEntityContext* entities = nullptr;
    CEffectContext* effects = nullptr;
    CParticleEmitterEvents* emitterEvents = nullptr;
};

// The kinds the creation natives make, in the order the report names them.
enum class EScriptEntityKind : uint32_t
{
    Light,
    Flare,
    Lightning,
    Cable,
    RainBox,
    FogVolume,
    Occluder,
    Mirror,
    EnvMap,
    ParticleEmitter,
    Animatix,
    Count
};

// Entities each creation native made (failures not counted).
struct SScriptEntityKindCounts
{
    uint32_t made[uint32_t(EScriptEntityKind::Count)] = {};

    void Add(EScriptEntityKind kind) { ++made[uint32_t(kind)]; }
    uint32_t Get(EScriptEntityKind kind) const { return made[uint32_t(kind)]; }
    // The kind's name in the report ("light", "particle emitter", ...).
    static const char* Name(EScriptEntityKind kind);
};
