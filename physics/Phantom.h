#pragma once
// IPhantom: the engine object that owns a kit phantom (a physics trigger,
// a water volume). The kit phantom's user data points at it, so queries
// know what they hit. Threads: as its owner.

#include <cstdint>

enum EPhantomKind : int32_t
{
    PHANTOM_KIND_WATER = 0,
    PHANTOM_KIND_TRIGGER = 1,
};

class IPhantom
{
public:
    virtual int32_t GetPhantomKind() const = 0;
    // The agent or entity the phantom reports to (a water volume: its id).
    virtual uint32_t GetOwnerId() const = 0;
    virtual ~IPhantom() = default;
};
