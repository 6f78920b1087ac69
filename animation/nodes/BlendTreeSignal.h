#pragma once
// CBlendTreeSignal: what nodes, state handlers and controllers raise to a
// skeleton's controller: a kind (an EAnimationEvents value), a value and a
// name. Equal when kind, value and the name's interned identity are.
//
// CBlendTreeController is the part of a skeleton's controller the nodes
// reach: animation leaves report the end of named one-shot animations
// through RaiseSignal. The controller runtime implements it. Threads: the
// thread that steps the world.

#include "core/String.h"

#include <cstdint>

// The signal kinds nodes raise (the script enum EAnimationEvents).
enum EAnimationEvents : int32_t
{
    ANIM_FINISHED = 3,
};

struct CBlendTreeSignal
{
    CBlendTreeSignal(int32_t signalKind, int32_t signalValue) : kind(signalKind), value(signalValue) {}
    CBlendTreeSignal(int32_t signalKind, const String& signalName) : kind(signalKind), value(-1), name(signalName) {}

    bool operator==(const CBlendTreeSignal& other) const
    {
        return kind == other.kind && value == other.value && name == other.name;
    }

    int32_t kind;
    int32_t value;
    String name;
};

class CBlendTreeController
{
public:
    virtual ~CBlendTreeController() = default;
    virtual void RaiseSignal(const CBlendTreeSignal& signal) = 0;
};
