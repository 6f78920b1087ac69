#pragma once
// CBlendTreeSignal: the one event record of the animation system, what
// nodes, state handlers, controllers and scripts raise to a skeleton's
// controller: a kind (an EAnimationEvents value), a value and a name.
// Equal when kind, value and the name's interned identity are.
//
// IBlendTreeReport is the part of a skeleton's controller the nodes reach:
// animation leaves report the end of named one-shot animations through
// ReportSignal. The blend-tree controller implements it. Threads: the
// thread that steps the world.

#include "core/String.h"

#include <cstdint>

// The signal kinds (the script enum EAnimationEvents). Kind 7 is a pose
// request and has no member; 0 marks no event. The members are named
// through the enum (EAnimationEvents::PLAY): other enums share the names.
namespace AnimationEvents
{
enum EAnimationEvents : int32_t
{
    PLAY = 1,
    STOP = 2,
    ANIM_FINISHED = 3,
    SET_ANIMSET = 4,
    // A transition key only: nothing in the engine raises it.
    LOOP_RENEW = 5,
    LOOP_END = 6,
    TURN = 8,
    CUSTOM = 9,
};
} // namespace AnimationEvents
using AnimationEvents::EAnimationEvents;

// The kind of a pose request (the controller's SetPose).
constexpr int32_t kAnimationEventPose = 7;

struct CBlendTreeSignal
{
    // No event (kind 0).
    CBlendTreeSignal() : kind(0), value(0) {}
    CBlendTreeSignal(int32_t signalKind, int32_t signalValue) : kind(signalKind), value(signalValue) {}
    CBlendTreeSignal(int32_t signalKind, const String& signalName) : kind(signalKind), value(-1), name(signalName) {}
    CBlendTreeSignal(int32_t signalKind, int32_t signalValue, const String& signalName)
        : kind(signalKind), value(signalValue), name(signalName)
    {
    }

    bool operator==(const CBlendTreeSignal& other) const
    {
        return kind == other.kind && value == other.value && name == other.name;
    }
    bool IsEmpty() const { return kind == 0; }

    int32_t kind;
    int32_t value;
    String name;
};

// A signal looked up without a hold of its own on the name: what raising a
// signal needs to find a machine's transition. Taking a String's count costs
// the process-wide handle lock twice, so a signal raised and gone within one
// call borrows the caller's name instead; the caller keeps the name alive
// for the call. ToSignal makes the holding record where one is kept.
struct SBlendTreeSignalKey
{
    // The signal's own fields, borrowed.
    SBlendTreeSignalKey(const CBlendTreeSignal& signal) : kind(signal.kind), value(signal.value), name(&signal.name) {}
    SBlendTreeSignalKey(int32_t signalKind, int32_t signalValue, const String& signalName)
        : kind(signalKind), value(signalValue), name(&signalName)
    {
    }
    // No name: the empty one.
    SBlendTreeSignalKey(int32_t signalKind, int32_t signalValue)
        : kind(signalKind), value(signalValue), name(&NoName())
    {
    }

    CBlendTreeSignal ToSignal() const { return CBlendTreeSignal(kind, value, *name); }

    // The empty name, made once (its count taken once, not per signal).
    static const String& NoName()
    {
        static const String empty;
        return empty;
    }

    int32_t kind;
    int32_t value;
    const String* name;
};

// The order of transition keys: kind (signed), then value (unsigned), then
// the name's interned identity. Within one run this is a strict weak order
// consistent with ==, which is all bisection needs.
inline bool SignalKeyLess(const CBlendTreeSignal& a, const CBlendTreeSignal& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind;
    if (a.value != b.value)
        return uint32_t(a.value) < uint32_t(b.value);
    return a.name < b.name;
}
// The same order between a stored key and a borrowed one.
inline bool SignalBeforeKey(const CBlendTreeSignal& a, const SBlendTreeSignalKey& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind;
    if (a.value != b.value)
        return uint32_t(a.value) < uint32_t(b.value);
    return a.name < *b.name;
}
inline bool SignalKeyEqual(const CBlendTreeSignal& a, const SBlendTreeSignalKey& b)
{
    return a.kind == b.kind && a.value == b.value && a.name == *b.name;
}

class IBlendTreeReport
{
public:
    virtual ~IBlendTreeReport() = default;
    virtual void ReportSignal(const CBlendTreeSignal& signal) = 0;
    // An animation's look-control event: whether the animation allows the
    // look-at (base: nothing to switch).
    virtual void ReportLookAtControl(bool enabled) {}
};
