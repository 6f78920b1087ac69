#pragma once
// CBlendTreeEventHandlerDefinition: the base of every definition that reacts
// to blend-tree signals: state-machine definitions and custom event-handler
// definitions. Its identifier is -1 until the controller definition's Load
// numbers the sorted lists: machine i is i, custom handler j is j with bit
// 31 set (kHandlerIdBit). Threads: as the controller definition.

#include "core/String.h"

#include <cstdint>

// Marks a custom handler's identifier (the low 31 bits are its index).
constexpr uint32_t kHandlerIdBit = 0x80000000u;

class CBlendTreeEventHandlerDefinition
{
public:
    CBlendTreeEventHandlerDefinition(const String& name, bool activeAtStart)
        : m_name(name), m_activeAtStart(activeAtStart)
    {
    }
    virtual ~CBlendTreeEventHandlerDefinition() = default;
    CBlendTreeEventHandlerDefinition(const CBlendTreeEventHandlerDefinition&) = delete;
    CBlendTreeEventHandlerDefinition& operator=(const CBlendTreeEventHandlerDefinition&) = delete;

    // A nested machine or handler (its identifier) that runs while the
    // state of that index is current (or, for custom handlers, while they
    // are on).
    virtual void AddNestedFsm(uint32_t identifier, uint32_t stateIndex) = 0;

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    const String& GetName() const { return m_name; }
    bool IsActiveAtStart() const { return m_activeAtStart; }

private:
    uint32_t m_id = 0xFFFFFFFFu;
    String m_name;
    bool m_activeAtStart;
};
