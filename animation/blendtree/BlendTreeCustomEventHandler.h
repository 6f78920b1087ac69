#pragma once
// Custom event handlers: consumers of blend-tree signals that are not state
// machines. A controller definition lists their definitions beside its
// machine definitions; every controller makes one handler per definition
// (CreateHandler), offers signals to the active ones after its machines,
// and activates and deactivates them by identifier (bit 31 set).
//
// CBlendTreeCustomEventHandlerDefinition::Signal is the hook interface the
// handlers run (the kinds supply concrete hooks); MultiSignal chains two.
//
// Threads: the thread that updates the controller.

#include "animation/blendtree/BlendTreeEventHandlerDefinition.h"
#include "animation/nodes/BlendTreeSignal.h"

class CAnimNodeBuildContext;
class CBlendTreeController;
namespace BinarySerialization
{
class CMemoryReader;
class CMemoryWriter;
} // namespace BinarySerialization
class CBlendTreeCustomEventHandler;

class CBlendTreeEventHandler
{
public:
    virtual ~CBlendTreeEventHandler() = default;
    virtual bool HandleEvent(const CBlendTreeSignal& event, bool keepIfUnmatched) = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual bool IsActive() const = 0;
    // The handler's bytes in a saved controller state, and their reading
    // (flags only: what they switch comes back with the nodes' records;
    // nothing is run). Read values apply only when read whole. Base: the
    // active flag as one byte, read over without applying it.
    virtual void SaveState(BinarySerialization::CMemoryWriter& writer) const;
    virtual void LoadState(BinarySerialization::CMemoryReader& reader);
};

class CBlendTreeCustomEventHandlerDefinition : public CBlendTreeEventHandlerDefinition
{
public:
    class Signal
    {
    public:
        virtual void Fire(CBlendTreeCustomEventHandler& handler) = 0;
        virtual bool IsShared() const { return false; }
        virtual ~Signal() = default;
    };

    // First, then second; deletes the parts that are not shared.
    class MultiSignal final : public Signal
    {
    public:
        MultiSignal(Signal* a, Signal* b) : first(a), second(b) {}
        ~MultiSignal() override;
        void Fire(CBlendTreeCustomEventHandler& handler) override;
        Signal* first;
        Signal* second;
    };

    // Null-aware pairing (a runs first) and release unless shared.
    static Signal* Combine(Signal* a, Signal* b);
    static void Release(Signal* signal);

    CBlendTreeCustomEventHandlerDefinition(const String& name, bool activeAtStart)
        : CBlendTreeEventHandlerDefinition(name, activeAtStart)
    {
    }

    // Base: nothing.
    void AddNestedFsm(uint32_t identifier, uint32_t stateIndex) override {}
    // A new handler, inactive, for a controller whose nodes the context
    // holds (owned by the caller).
    virtual CBlendTreeCustomEventHandler* CreateHandler(CAnimNodeBuildContext& nodes,
                                                        CBlendTreeController& controller) const = 0;
};

class CBlendTreeCustomEventHandler : public CBlendTreeEventHandler
{
public:
    CBlendTreeCustomEventHandler(const CBlendTreeCustomEventHandlerDefinition& definition,
                                 CBlendTreeController& controller)
        : m_definition(definition), m_controller(controller)
    {
    }

    // Base: false.
    bool HandleEvent(const CBlendTreeSignal& event, bool keepIfUnmatched) override { return false; }
    void Activate() override { m_active = true; }
    void Deactivate() override { m_active = false; }
    bool IsActive() const override { return m_active; }
    // One byte: the active flag.
    void SaveState(BinarySerialization::CMemoryWriter& writer) const override;
    void LoadState(BinarySerialization::CMemoryReader& reader) override;

    const CBlendTreeCustomEventHandlerDefinition& GetDefinition() const { return m_definition; }
    CBlendTreeController& GetController() const { return m_controller; }

protected:
    const CBlendTreeCustomEventHandlerDefinition& m_definition;
    CBlendTreeController& m_controller;
    bool m_active = false;
};
