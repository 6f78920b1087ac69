#pragma once

// Typed handles: every object the sound layer hands out is a 64-bit value,
// never a pointer. The value packs the kind of object, the system that made
// it, a generation and an index:
//
//   bits 60..63  kind (1 .. 15; 0 is no handle)
//   bits 48..59  serial of the event system (1 .. 4095)
//   bits 24..47  generation of the slot or table the index names
//   bits  0..23  index (meaning per kind)
//
// A call checks all four before it touches anything, so a stale handle (its
// object released or its slot handed out again), a handle of another system
// or another kind, or a made-up value answers ERR_INVALID_HANDLE and is never
// followed. The value 0 is no handle; no live object has it. An event's value
// is also the sound id scripts keep.

#include <cstdint>

namespace audio
{

enum class HandleKind : uint32_t
{
    None = 0,
    Event = 1,          // an event instance (index: slot)
    EventInfo = 2,      // an info-only event (index: project slot << 16 | template)
    EventGroup = 3,     // index: project slot << 16 | group
    EventProject = 4,   // index: project slot
    EventCategory = 5,  // index: category
    EventParameter = 6, // index: event slot << 4 | parameter
    ChannelGroup = 7,   // index: event slot
    Channel = 8,        // index: event slot
    Sound = 9,          // index: project slot << 16 | sample
    SyncPoint = 10,     // index: project slot << 16 | sync point
};

constexpr uint64_t kHandleIndexBits = 24;
constexpr uint64_t kHandleGenerationBits = 24;
constexpr uint64_t kHandleSerialBits = 12;
constexpr uint32_t kHandleIndexMask = (1u << kHandleIndexBits) - 1;
constexpr uint32_t kHandleGenerationMask = (1u << kHandleGenerationBits) - 1;
constexpr uint32_t kHandleSerialMask = (1u << kHandleSerialBits) - 1;

constexpr uint64_t PackHandle(HandleKind kind, uint32_t serial, uint32_t generation, uint32_t index)
{
    return (uint64_t(kind) << 60) | (uint64_t(serial & kHandleSerialMask) << 48) |
           (uint64_t(generation & kHandleGenerationMask) << 24) | uint64_t(index & kHandleIndexMask);
}
constexpr HandleKind HandleKindOf(uint64_t value) { return HandleKind(value >> 60); }
constexpr uint32_t HandleSerialOf(uint64_t value) { return uint32_t(value >> 48) & kHandleSerialMask; }
constexpr uint32_t HandleGenerationOf(uint64_t value) { return uint32_t(value >> 24) & kHandleGenerationMask; }
constexpr uint32_t HandleIndexOf(uint64_t value) { return uint32_t(value) & kHandleIndexMask; }

// One handle type per kind of object, so the compiler keeps them apart; the
// raw value crosses into scripts and back through value.
template <class Tag>
struct Handle
{
    uint64_t value = 0;

    constexpr Handle() = default;
    constexpr explicit Handle(uint64_t raw) : value(raw) {}
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(Handle a, Handle b) { return a.value == b.value; }
    friend constexpr bool operator!=(Handle a, Handle b) { return a.value != b.value; }
};

struct EventTag;
struct EventGroupTag;
struct EventProjectTag;
struct EventCategoryTag;
struct EventParameterTag;
struct ChannelGroupTag;
struct ChannelTag;
struct SoundTag;
struct SyncPointTag;

// An event: an instance (from getEvent modes 0 and 1) or an info-only event
// (mode 4), which answers queries and cannot start.
using Event = Handle<EventTag>;
using EventGroup = Handle<EventGroupTag>;
using EventProject = Handle<EventProjectTag>;
using EventCategory = Handle<EventCategoryTag>;
using EventParameter = Handle<EventParameterTag>;
using ChannelGroup = Handle<ChannelGroupTag>;
using Channel = Handle<ChannelTag>;
using Sound = Handle<SoundTag>;
using SyncPoint = Handle<SyncPointTag>;

} // namespace audio
