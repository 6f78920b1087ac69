#pragma once

// Elements that count what the UI asks of them: Measure (and how often it
// found work), SetSize (and how often it was accepted), Render, Update, and
// their own destruction (through a counter the test owns, so it outlives
// the element). A spy measures and sizes its children the way a container
// does, in children-set order, so a tree of spies exercises lazy layout.

#include "render/draw/LineRender.h"
#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UIItem.h"
#include "ui/UIItemObserver.h"

#include <functional>
#include <string>
#include <vector>

// The input that reaches a spy element, in its own coordinates; the
// handlers answer answersInput (entering answers false).
template <class Base>
class TSpyInput : public Base
{
public:
    bool OnKey(int32_t key, bool down) override
    {
        keys.push_back(key);
        return answersInput;
    }
    bool OnChar(int32_t character) override
    {
        chars.push_back(character);
        return answersInput;
    }
    bool OnMouseButton(const Vec2& position, bool down) override
    {
        buttons.push_back({position, down});
        return answersInput;
    }
    bool OnMouseMove(const Vec2& position, const Vec2& movement) override
    {
        moves.push_back(position);
        return answersInput;
    }
    bool OnMouseEnter(const Vec2& position) override
    {
        ++enters;
        return false;
    }
    void OnMouseLeave() override { ++leaves; }

    struct SButton
    {
        Vec2 position;
        bool down;
    };
    std::vector<int32_t> keys;
    std::vector<int32_t> chars;
    std::vector<SButton> buttons;
    std::vector<Vec2> moves;
    int enters = 0;
    int leaves = 0;
    bool answersInput = true;
};

class CSpyItem : public TSpyInput<CUIItem>
{
public:
    explicit CSpyItem(bool focusable = true, int* destroyed = nullptr)
        : m_focusable(focusable)
        , m_destroyed(destroyed)
    {
    }
    ~CSpyItem() override
    {
        if (m_destroyed != nullptr)
            ++*m_destroyed;
    }
    const char* GetClassName() const override { return "CSpyItem"; }

    bool IsFocusable() override { return m_focusable; }
    bool Measure() override
    {
        ++measures;
        for (TSet<Ptr<CUIItem>>::Iterator it(GetChildren()); !it.AtEnd(); it.Next())
            (*it)->Measure();
        if (!CUIItem::Measure())
            return false;
        ++measured;
        return true;
    }
    bool SetSize(const Vec2& size) override
    {
        ++sizes;
        const bool changed = CUIItem::SetSize(size);
        if (changed)
            ++sized;
        for (TSet<Ptr<CUIItem>>::Iterator it(GetChildren()); !it.AtEnd(); it.Next())
            (*it)->SetSize(size);
        return changed;
    }
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override
    {
        CUIItem::Render(position, size, clip);
        ++renders;
    }
    void Update() override { ++updates; }
    void OnStateChanged() override { ++stateChanges; }
    void OnObserverAdded(CUIItemObserver*) override { ++observersAdded; }
    bool IsActive() override { return active >= 0 ? active != 0 : CUIItem::IsActive(); }
    bool CanTakeFocus(bool focus, bool scroll) override { return takesFocus; }
    void ScrollIntoView(const Vec2& position, const Vec2& size, bool horizontal, bool vertical) override
    {
        ++scrolls;
        CUIItem::ScrollIntoView(position, size, horizontal, vertical);
    }
    void OnChildFocused(Ptr<CUIItem> child, bool flag) override { focusedChildren.push_back(child.Get()); }
    bool OnChildEvent(int32_t key, bool down) override
    {
        if (key == takesKey)
            return true;
        return CUIItem::OnChildEvent(key, down);
    }
    void Detach() override
    {
        ++clears;
        if (onClear)
            onClear();
        CUIItem::Detach();
    }

    int measures = 0;
    int measured = 0;
    int sizes = 0;
    int sized = 0;
    int renders = 0;
    int updates = 0;
    int stateChanges = 0;
    int observersAdded = 0;
    int scrolls = 0;
    int clears = 0;
    // -1: ask the parent; 0 or 1: the answer.
    int active = -1;
    bool takesFocus = true;
    std::vector<CUIItem*> focusedChildren;
    std::function<void()> onClear;
    // A key this spy consumes when a child offers it up (-1: none).
    int32_t takesKey = -1;

private:
    bool m_focusable;
    int* m_destroyed;
};

// An observer that writes what it hears into a shared log ("A gained"...).
class CLoggingObserver : public CUIItemObserver
{
public:
    CLoggingObserver(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    void OnFocusGained(const Ptr<CUIItem>&) override
    {
        m_log.push_back(m_name + " gained");
        if (onGained)
            onGained();
    }
    void OnFocusLost(const Ptr<CUIItem>&) override { m_log.push_back(m_name + " lost"); }

    std::function<void()> onGained;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// A container that records the window side of the element protocol: the
// sizes it is given, where it is drawn, and the input that reaches it (in
// its own coordinates). Its measured size is preferred, set by the test.
class CSpyContainer : public TSpyInput<CUIContainer>
{
public:
    explicit CSpyContainer(Vec2 preferredSize = Vec2(100.0f, 50.0f)) : preferred(preferredSize) {}
    const char* GetClassName() const override { return "CSpyContainer"; }

    bool Measure() override
    {
        const bool changed = CUIContainer::Measure();
        if (changed)
            ++measured;
        m_preferredSize = preferred;
        return changed;
    }
    bool SetSize(const Vec2& size) override
    {
        sizes.push_back(size);
        return CUIContainer::SetSize(size);
    }
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override
    {
        CUIItem::Render(position, size, clip);
        const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
        const CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr;
        renders.push_back({position, size, clip, lines != nullptr ? lines->alphaScale : 1.0f});
    }
    void Detach() override
    {
        ++clears;
        CUIContainer::Detach();
    }

    struct SRender
    {
        Vec2 position;
        Vec2 size;
        Vec4 clip;
        // The drawer's global alpha while the content drew.
        float alpha = 1.0f;
    };
    Vec2 preferred;
    int measured = 0;
    int clears = 0;
    std::vector<Vec2> sizes;
    std::vector<SRender> renders;
};
