#pragma once

// Graph items: blocks (nodes) and connections (directed edges between two
// blocks). Every item has a canvas position ("editorPos", a property of
// every item class) and a selection flag, and draws and hit-tests itself on
// the graph canvas.

#include "core/Vec2.h"
#include "scene/graph/Object.h"

#include <cstdint>

class CGraph;
class IGraphCanvas;

class CGraphItem : public CObject
{
public:
    static constexpr uint8_t FLAG_SELECTED = 1;

    // Told, after the item was read, which graph owns it.
    virtual void SetGraph(CGraph* graph) { (void)graph; }
    virtual String GetCaption() const { return String(); }
    // A graph nested in the item; no class nests one.
    virtual CGraph* GetSubGraph() const { return nullptr; }
    // Fill colour, packed ARGB.
    virtual uint32_t GetColor() const = 0;
    virtual bool IsBlock() const = 0;
    virtual bool IsConnection() const = 0;
    virtual bool CanDelete() const { return false; }
    virtual bool IsVisible() const { return true; }
    virtual void Move(const Vec2& delta) { m_editorPos = m_editorPos + delta; }
    virtual void Draw(IGraphCanvas& canvas) const = 0;
    // Whether the canvas point lies on the item (edges included).
    virtual bool HitTest(IGraphCanvas& canvas, const Vec2& point) const = 0;

    bool IsSelected() const { return (m_flags & FLAG_SELECTED) != 0; }
    void SetSelected(bool selected) { m_flags = selected ? FLAG_SELECTED : 0; }

    Vec2 m_editorPos;
    uint8_t m_flags = 0;

    // Declares "editorPos" (every item class's first property).
    // probe: a default object of the class being described.
    static void DeclareItemProperties(CClassDescription& description, const CRTTIRegistry& registry,
                                      const CGraphItem& probe);
};

// A node: a captioned rectangle at least 60 units wide and 40 high.
class CGraphBlock : public CGraphItem
{
public:
    bool IsBlock() const override { return true; }
    bool IsConnection() const override { return false; }
    void Draw(IGraphCanvas& canvas) const override;
    bool HitTest(IGraphCanvas& canvas, const Vec2& point) const override;

private:
    float HalfWidth(IGraphCanvas& canvas, const String& caption) const;
};

// A directed edge, drawn as a curve through its own position with an arrow
// and a circle of radius 20 there.
class CGraphConnection : public CGraphItem
{
public:
    bool IsBlock() const override { return false; }
    bool IsConnection() const override { return true; }
    void Draw(IGraphCanvas& canvas) const override;
    bool HitTest(IGraphCanvas& canvas, const Vec2& point) const override;
    // editorPos becomes the midpoint of the two ends (both must be set).
    void UpdatePosition();

    CGraphBlock* m_from = nullptr;  // not owned
    CGraphBlock* m_to = nullptr;    // not owned
};
