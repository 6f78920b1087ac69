#pragma once
// The script keys the blend-tree definition readers read, as one table:
// the key, where it is read, its type and its default. The readers read
// every key through this table (ReadDefinitionKey*), so a key missing from
// the table, or a value of another type, reads as the table's default.
//
// Keys are script symbols, looked up without interning; the locomotion
// names ("idle", "walk", ...) and their direction suffixes are plain
// strings. Reads go through the VM (CScriptObject) on the thread that runs
// scripts; a value that is no table has no keys.

#include "script/ScriptObject.h"
#include "script/ScriptSymbol.h"

#include <array>
#include <cstddef>
#include <cstdint>

enum class EDefinitionKey : uint8_t
{
    Path,
    Animation,
    SpeedMultiplier,
    Loop,
    LoopResetsAnimation,
    LoopForever,
    LoopDuration,
    SynchronizeWithAttachment,
    AttachmentName,
    AttachmentAnimation,
    DisableIK,
    SignalOnInit,
    SignalOnExit,
    UseFloatTracks,
    IsStartingState,
    Type,
    Animations,
    MasterWeight,
    Remapped,
    Blend,
    TransitionsIn,
    BlendIn,
    NoDefaultTransitionsIn,
    BlendOut,
    Transitions,
    NoDefaultTransitions,
    SynchronizeWith,
    Target,
    Event,
    EventData,
    EventUseAnimationId,
    Signal,
    AnimationSignal,
    FreezeAnimation,
    RunAnimation,
    SynchronizeProgress,
    SynchronizeProgressInverted,
    SnapTo,
    MultiSignal,
    MultiSignalType,
    TransitionAnimation,
    Idle,
    Walk,
    WalkFront,
    Run,
    RunFront,
    Sprint,
    SprintFront,
    Count
};

// Where a key is read.
enum class EDefinitionKeyPlace : uint8_t
{
    DefinitionTable,
    StateTable,
    AnimationTable,
    BlendChildTable,
    AttachmentTable,
    TransitionTable,
    // A transition table, an "AnimationSignal" table or a "MultiSignal"
    // entry: the keys of one event.
    EventTable,
    MultiSignalEntry,
    LocomotionTable,
};

// The type a key must have; anything else reads as the default. Floats
// accept integers; integers and booleans accept only their own type.
enum class EDefinitionKeyType : uint8_t
{
    Bool,
    Int,
    Float,
    String,
    Table,
    Array,
    TableOrArray,
    StringOrTable,
};

struct SDefinitionKey
{
    EDefinitionKey key;
    // The key's text; symbol is EScriptSymbol::Count for plain strings.
    const char* name;
    EScriptSymbol symbol;
    EDefinitionKeyPlace place;
    EDefinitionKeyType type;
    // Bool, Int and Float keys: the value a missing key reads as; other
    // types read as null when missing (the readers then skip what the key
    // would have given, or use their caller's value, e.g. "Blend").
    float defaultValue;
};

namespace DefinitionKeysDetail
{
using P = EDefinitionKeyPlace;
using T = EDefinitionKeyType;
using K = EDefinitionKey;
using S = EScriptSymbol;
constexpr S kPlain = S::Count;
} // namespace DefinitionKeysDetail

// One row per EDefinitionKey, in its order.
inline constexpr std::array<SDefinitionKey, size_t(EDefinitionKey::Count)> kDefinitionKeys = [] {
    using namespace DefinitionKeysDetail;
    return std::array<SDefinitionKey, size_t(EDefinitionKey::Count)>{{
        {K::Path, "Path", S::Path, P::DefinitionTable, T::String, 0.0f},
        {K::Animation, "Animation", S::Animation, P::StateTable, T::StringOrTable, 0.0f},
        {K::SpeedMultiplier, "SpeedMultiplier", S::SpeedMultiplier, P::StateTable, T::Float, 1.0f},
        {K::Loop, "Loop", S::Loop, P::StateTable, T::Bool, 0.0f},
        {K::LoopResetsAnimation, "LoopResetsAnimation", S::LoopResetsAnimation, P::StateTable, T::Bool, 0.0f},
        {K::LoopForever, "LoopForever", S::LoopForever, P::StateTable, T::Bool, 0.0f},
        {K::LoopDuration, "LoopDuration", S::LoopDuration, P::StateTable, T::Float, 0.3f},
        {K::SynchronizeWithAttachment, "SynchronizeWithAttachment", S::SynchronizeWithAttachment, P::StateTable,
         T::Table, 0.0f},
        {K::AttachmentName, "Name", S::Name, P::AttachmentTable, T::String, 0.0f},
        {K::AttachmentAnimation, "Animation", S::Animation, P::AttachmentTable, T::String, 0.0f},
        {K::DisableIK, "DisableIK", S::DisableIK, P::StateTable, T::Bool, 0.0f},
        {K::SignalOnInit, "SignalOnInit", S::SignalOnInit, P::StateTable, T::String, 0.0f},
        {K::SignalOnExit, "SignalOnExit", S::SignalOnExit, P::StateTable, T::String, 0.0f},
        {K::UseFloatTracks, "UseFloatTracks", S::UseFloatTracks, P::StateTable, T::Bool, 0.0f},
        {K::IsStartingState, "IsStartingState", S::IsStartingState, P::StateTable, T::Bool, 0.0f},
        {K::Type, "Type", S::Type, P::AnimationTable, T::Int, 0.0f},
        {K::Animations, "Animations", S::Animations, P::AnimationTable, T::Array, 0.0f},
        {K::MasterWeight, "MasterWeight", S::MasterWeight, P::AnimationTable, T::Int, -1.0f},
        {K::Remapped, "Remapped", S::Remapped, P::BlendChildTable, T::Array, 0.0f},
        {K::Blend, "Blend", S::Blend, P::StateTable, T::Float, 0.0f},
        {K::TransitionsIn, "TransitionsIn", S::TransitionsIn, P::StateTable, T::TableOrArray, 0.0f},
        {K::BlendIn, "BlendIn", S::BlendIn, P::StateTable, T::Float, 0.0f},
        {K::NoDefaultTransitionsIn, "NoDefaultTransitionsIn", S::NoDefaultTransitionsIn, P::StateTable, T::Bool,
         0.0f},
        {K::BlendOut, "BlendOut", S::BlendOut, P::StateTable, T::Float, 0.0f},
        {K::Transitions, "Transitions", S::Transitions, P::StateTable, T::Array, 0.0f},
        {K::NoDefaultTransitions, "NoDefaultTransitions", S::NoDefaultTransitions, P::StateTable, T::Bool, 0.0f},
        {K::SynchronizeWith, "SynchronizeWith", S::SynchronizeWith, P::StateTable, T::String, 0.0f},
        {K::Target, "Target", S::Target, P::TransitionTable, T::String, 0.0f},
        {K::Event, "Event", S::Event, P::EventTable, T::Int, 3.0f},
        {K::EventData, "EventData", S::EventData, P::EventTable, T::String, 0.0f},
        {K::EventUseAnimationId, "EventUseAnimationId", S::EventUseAnimationId, P::EventTable, T::Bool, 0.0f},
        {K::Signal, "Signal", S::Signal, P::TransitionTable, T::String, 0.0f},
        {K::AnimationSignal, "AnimationSignal", S::AnimationSignal, P::TransitionTable, T::Table, 0.0f},
        {K::FreezeAnimation, "FreezeAnimation", S::FreezeAnimation, P::TransitionTable, T::Bool, 0.0f},
        {K::RunAnimation, "RunAnimation", S::RunAnimation, P::TransitionTable, T::Bool, 0.0f},
        {K::SynchronizeProgress, "SynchronizeProgress", S::SynchronizeProgress, P::TransitionTable, T::Bool, 0.0f},
        {K::SynchronizeProgressInverted, "SynchronizeProgressInverted", S::SynchronizeProgressInverted,
         P::TransitionTable, T::Bool, 0.0f},
        {K::SnapTo, "SnapTo", S::SnapTo, P::TransitionTable, T::Float, 0.0f},
        {K::MultiSignal, "MultiSignal", S::MultiSignal, P::TransitionTable, T::TableOrArray, 0.0f},
        {K::MultiSignalType, "Type", S::Type, P::MultiSignalEntry, T::String, 0.0f},
        {K::TransitionAnimation, "Animation", S::Animation, P::TransitionTable, T::String, 0.0f},
        {K::Idle, "idle", kPlain, P::LocomotionTable, T::String, 0.0f},
        {K::Walk, "walk", kPlain, P::LocomotionTable, T::String, 0.0f},
        {K::WalkFront, "walk_f", kPlain, P::LocomotionTable, T::String, 0.0f},
        {K::Run, "run", kPlain, P::LocomotionTable, T::String, 0.0f},
        {K::RunFront, "run_f", kPlain, P::LocomotionTable, T::String, 0.0f},
        {K::Sprint, "sprint", kPlain, P::LocomotionTable, T::String, 0.0f},
        {K::SprintFront, "sprint_f", kPlain, P::LocomotionTable, T::String, 0.0f},
    }};
}();

constexpr bool DefinitionKeysInOrder()
{
    for (size_t i = 0; i < kDefinitionKeys.size(); ++i)
        if (size_t(kDefinitionKeys[i].key) != i)
            return false;
    return true;
}
static_assert(DefinitionKeysInOrder(), "one row per EDefinitionKey, in its order");

inline const SDefinitionKey& GetDefinitionKey(EDefinitionKey key) { return kDefinitionKeys[size_t(key)]; }

// The value under key when table is a table holding one of the key's type;
// null otherwise.
CScriptObject ReadDefinitionKey(const CScriptObject& table, EDefinitionKey key);
// The same under a plain name (the direction entries "walk_b", ...): a
// string or null.
CScriptObject ReadDefinitionString(const CScriptObject& table, const char* name);
// Typed reads: the table's default (or fallback) when missing or mistyped.
bool ReadDefinitionBool(const CScriptObject& table, EDefinitionKey key);
int64_t ReadDefinitionInt(const CScriptObject& table, EDefinitionKey key);
float ReadDefinitionFloat(const CScriptObject& table, EDefinitionKey key);
float ReadDefinitionFloat(const CScriptObject& table, EDefinitionKey key, float fallback);
// The characters of a string key (valid while table holds it); null.
const char* ReadDefinitionText(const CScriptObject& table, EDefinitionKey key);
bool HasDefinitionKey(const CScriptObject& table, EDefinitionKey key);
