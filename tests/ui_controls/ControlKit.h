#pragma once

// Controls on the headless UI kit: a plain control (the base with no look
// of its own), an observer that logs what a control tells it, and a window
// whose grid holds the controls a test drives through the frame driver.

#include "support/ui/UITestKit.h"

#include "ui/UIContainerGrid.h"
#include "ui/UIItemObserver.h"
#include "ui/UIWindow.h"
#include "ui/controls/UIControl.h"

#include <string>
#include <vector>

class CPlainControl : public CUIControl
{
public:
    explicit CPlainControl(EControlValueType type) : CUIControl(type) {}
    const String& GetControlType() const override
    {
        static const String none;
        return none;
    }
    const char* GetClassName() const override { return "CPlainControl"; }
    bool Measure() override
    {
        if (!CUIItem::Measure())
            return false;
        m_preferredSize = m_minimumSize = Vec2(50, 20);
        return true;
    }
    void SetColorOverride(uint32_t colour) override { overrideColour = colour; }
    uint32_t overrideColour = 0;
};

// A control's text, narrowed for comparisons.
inline std::string Narrow(const UniString& text)
{
    return std::string(String(text).GetText());
}

// Logs "value", "click", "button down"/"button up", "char N", "key N
// down"/"key N up" in order, each prefixed by the name given.
class CControlLog : public CUIItemObserver
{
public:
    explicit CControlLog(std::string prefix = std::string()) : m_prefix(std::move(prefix)) {}
    void OnValueChanged(const Ptr<CUIControl>& control) override { Add("value"); }
    void OnClicked(const Ptr<CUIControl>& control) override { Add("click"); }
    void OnMouseButton(const Ptr<CUIControl>& control, Vec2 position, bool down) override
    {
        Add(down ? "button down" : "button up");
    }
    void OnChar(const Ptr<CUIControl>& control, int32_t character) override { Add("char " + std::to_string(character)); }
    void OnKey(const Ptr<CUIControl>& control, int32_t key, bool down) override
    {
        Add("key " + std::to_string(key) + (down ? " down" : " up"));
    }
    int Count(const std::string& entry) const
    {
        int n = 0;
        for (const std::string& e : log)
            n += e == m_prefix + entry;
        return n;
    }
    std::vector<std::string> log;

private:
    void Add(const std::string& entry) { log.push_back(m_prefix + entry); }
    std::string m_prefix;
};

// The UI kit alone, without ControlTest's window: for the control tests
// that build their own parents.
class BareControlTest : public UITest
{
};

// A shown, active window around a grid, with the test skin; controls go in
// one column, row by row, at the grid's default alignment.
class ControlTest : public UITest
{
protected:
    ControlTest()
    {
        grid = new CUIContainerGrid(0.0f, -1);
        window = new CUIWindow(Ptr<CUIContainer>(grid.Get()), UniString("Controls"));
        window->SetSkin(testSkin);
        window->Show(true, true);
        window->Activate(true, true);
    }
    ~ControlTest() override
    {
        if (window)
            window->Close();
    }
    // Adds the control in the next row (alignment -1: fill the cell).
    template <class T>
    Ptr<T> Add(Ptr<T> control, int32_t alignment = -1)
    {
        grid->AddItem(Ptr<CUIItem>(control.Get()), m_rows++, 0, 1, 1, UniString(), alignment);
        return control;
    }
    // Frames until the window's layout settled (three, as a window's first
    // draws need), through the frame driver.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            UIFrame();
    }
    // The control's top-left on screen and a point inside it (relative).
    static Vec2 At(const Ptr<CUIItem>& item, Vec2 offset = Vec2(2, 2)) { return item->GetScreenPosition() + offset; }

    Ptr<CUIContainerGrid> grid;
    Ptr<CUIWindow> window;

private:
    int32_t m_rows = 0;
};
