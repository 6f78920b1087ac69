#pragma once
// The timed events of a blend-tree controller and the queue that holds them.
//
// CBlendTreeTimedEvent: fired once by the controller's update when the game
// time reaches its due time; deleted after firing unless IsShared.
// CBlendTreeGlobalEvent: the loop-duration timer of a state (the base of
// the duration handler): on firing it raises {LOOP_END, EventId} to the
// controller's active machines and handlers when the game time is at or
// past the deadline its controller keeps in private value PrivateValue; an
// earlier entry of a deadline that was moved later fires without effect.
// Shared: the queue never deletes it (its state owns it).
//
// CTimedEventHeap: a binary min-heap by due time kept in array order as a
// complete tree. Push moves the new entry up while its time is not greater
// than its parent's; Pop moves the new root down until it is not greater
// than either child, exchanging it with the smaller child (the left one on
// a tie). Storage grows to twice plus two and is never shrunk.
//
// Threads: the thread that updates the controller.

#include "core/DynArray.h"
#include "core/Memory.h"

#include <cstdint>

class CBlendTreeController;

class CBlendTreeTimedEvent
{
public:
    virtual void Fire(CBlendTreeController& controller) = 0;
    virtual bool IsShared() const { return false; }
    virtual ~CBlendTreeTimedEvent() = default;
};

class CBlendTreeGlobalEvent : public CBlendTreeTimedEvent
{
public:
    CBlendTreeGlobalEvent(uint32_t privateValue, int32_t eventId) : PrivateValue(privateValue), EventId(eventId) {}
    void Fire(CBlendTreeController& controller) override;
    bool IsShared() const override { return true; }

    uint32_t PrivateValue;
    int32_t EventId;
};

class CTimedEventHeap
{
public:
    struct SEntry
    {
        float due;
        CBlendTreeTimedEvent* event;
    };

    void Push(float due, CBlendTreeTimedEvent* event);
    // The earliest entry removed; the heap must not be empty.
    SEntry Pop();
    bool IsEmpty() const { return m_entries.Count() == 0; }
    uint32_t Count() const { return m_entries.Count(); }
    // The earliest due time; the heap must not be empty.
    float GetEarliest() const { return m_entries[0].due; }
    // Array order (the root first).
    const SEntry& GetEntry(uint32_t index) const { return m_entries[index]; }
    void Clear() { m_entries.Clear(); }

private:
    TDynArray<SEntry, TaggedAllocator<MEMTAG_ANIMATION>> m_entries;
};
