/*
 * Builds a window with a filter line, six quick-look buttons and a tree, and turns user actions
 * into calls on the script table's "q_World". A pressed button arrives in OnValueChanged, which
 * passes its style name to QuickLook; that picks the script function and reads its argument from
 * the filter. Items travel the other way, as callers add, rename and remove them through the
 * tree's ids. The object observes its own controls and window, so it must unregister from them
 * before it goes.
 */
#include "ui/editor/SquirrelTreeWindow.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "script/ScriptCall.h"
#include "script/ScriptObject.h"

namespace
{
// Everything, focus wrap included.
constexpr int32_t kTreeWindowStyle = 127;

// The style name is more than looks: QuickLook chooses the script function by it, so a changed
// style needs a matching test there.
struct SButton
{
    const char* caption;
    const char* style;
};
const SButton kButtons[6] = {{"by tag", "tag"},       {"by id", "id"},   {"by name", "name"},
                             {"near camera", "near"}, {"get all", "all"}, {"clear", "clear"}};

// The literal matches when the style name is its start (an empty style
// name matches the first literal tried).
bool StyleIs(const char* literal, const String& style)
{
    // Only the style's own length is compared, so "na" matches "name", while "tags" does not match
    // "tag".
    return std::strncmp(literal, style.GetText(), style.Length()) == 0;
}

CScriptCall& BeginWorldCall(CScriptCall& call, const char* function)
{
    // "q_World" is looked up anew for each call, so a table the scripts have replaced meanwhile is
    // the one used.
    return CScriptCall::Begin(CScriptObject::GetRootTable().GetValue("q_World"), call, function);
}
} // namespace

CSquirrelTreeWindow::CSquirrelTreeWindow(const String& caption, SHooks hooks) : m_hooks(std::move(hooks))
{
    m_grid = new CUIContainerGrid(-1.0f, -1);
    m_grid->SetSpacing(1.0f, 1.0f);
    m_grid->SetRowFlag(0, false);
    m_window = new CUIWindow(Ptr<CUIContainer>(m_grid.Get()), UniString(caption), kTreeWindowStyle, -1);
    m_window->SetObserver(this);
    m_window->Show(true, true);
    m_window->SetHeight(700.0f);
    m_window->SetWidth(650.0f);

    m_filterEdit = new CUIControlLineEdit(CONTROL_VALUE_TEXT, -1, -1);
    m_grid->AddItem(Ptr<CUIItem>(m_filterEdit.Get()), 0, 0, 1, 1, UniString(), -1);
    for (int32_t i = 0; i < 6; ++i)
    {
        m_buttons[i] = new CUIControlButton(UniString(kButtons[i].caption));
        m_buttons[i]->SetStyleName(String(kButtons[i].style));
        m_buttons[i]->AddObserver(this);
        m_grid->AddItem(Ptr<CUIItem>(m_buttons[i].Get()), 0, i + 1, 1, 1, UniString(), -1);
    }
    m_tree = new CUIControlTree();
    m_tree->AddObserver(this);
    // The tree's 7 covers the filter's column and the six button columns above it; another button
    // needs this number, the loop and both arrays changed.
    m_grid->AddItem(Ptr<CUIItem>(m_tree.Get()), 1, 0, 1, 7, UniString(), -1);
}

// The getters hand out references to the window and controls, which may therefore outlive this
// object. Unregistering first keeps them from calling an observer that is gone.
CSquirrelTreeWindow::~CSquirrelTreeWindow()
{
    for (Ptr<CUIControlButton>& button : m_buttons)
        button->RemoveObserver(this);
    m_tree->RemoveObserver(this);
    m_window->SetObserver(nullptr);
    m_window->Close();
}

int32_t CSquirrelTreeWindow::AddRootItem(const String& text)
{
    // Only a top-level item brings a hidden window back; AddSubItem leaves it hidden.
    if (!m_window->IsShown())
        m_window->Show(true, true);
    return m_tree->GetTree()->AddItem(text, -1);
}

int32_t CSquirrelTreeWindow::AddSubItem(const String& text, int32_t parent)
{
    return m_tree->GetTree()->AddItem(text, parent);
}

void CSquirrelTreeWindow::SetCaption(int32_t item, const String& text) { m_tree->GetTree()->SetItemText(item, text); }

void CSquirrelTreeWindow::RemoveItem(int32_t item)
{
    m_tree->GetTree()->RemoveItem(item, true);
    m_tree->GetTree()->InvalidateLayout();
}

bool CSquirrelTreeWindow::IsItemOpen(int32_t item) const { return m_tree->GetTree()->IsItemOpen(item); }

bool CSquirrelTreeWindow::IsVisible() const { return m_window->IsShown(); }

bool CSquirrelTreeWindow::Toggle() { return m_window->Show(!m_window->IsShown(), true); }

String CSquirrelTreeWindow::GetFilter() const { return m_filterEdit->GetValueString(); }

// Buttons are told apart by identity, so a report from another control starts no quick look.
void CSquirrelTreeWindow::OnValueChanged(const Ptr<CUIControl>& control)
{
    for (const Ptr<CUIControlButton>& button : m_buttons)
        if (button.Get() == control.Get())
            QuickLook(button->GetStyleName());
}

void CSquirrelTreeWindow::QuickLook(const String& styleName) const
{
    const String filter = GetFilter();
    CScriptCall call;
    // Each branch only prepares the call, and the single Call at the end runs it; an unknown style
    // returns before that. The id is parsed as decimal, so "12ab" asks for 12 and text without a
    // leading number asks for 0.
    if (StyleIs("clear", styleName))
        BeginWorldCall(call, "QuickLookNone");
    else if (StyleIs("id", styleName))
        BeginWorldCall(call, "QuickLookById").PushUInt(uint32_t(std::strtoul(filter.GetText(), nullptr, 10)));
    else if (StyleIs("tag", styleName))
        BeginWorldCall(call, "QuickLookByTag").PushString(filter.GetText());
    else if (StyleIs("name", styleName))
        BeginWorldCall(call, "QuickLookByName").PushString(filter.GetText());
    else if (StyleIs("all", styleName))
        BeginWorldCall(call, "QuickLook");
    else if (StyleIs("near", styleName))
    {
        const Vec3 camera = m_hooks.cameraPosition ? m_hooks.cameraPosition() : Vec3(0.0f, 0.0f, 0.0f);
        // An empty filter means a radius of 3, "-5" gives 5, and text that is no number gives 0.
        const float radius = filter.IsEmpty() ? 3.0f : std::fabs(float(std::strtod(filter.GetText(), nullptr)));
        BeginWorldCall(call, "QuickLookNear").PushFloat(camera.x).PushFloat(camera.y).PushFloat(camera.z).PushFloat(
            radius);
    }
    else
        return;
    call.Call();
}

// The script call carries no arguments, so the item and its new state reach only the hook.
void CSquirrelTreeWindow::OnItemOpenChanged(const Ptr<CUIControl>& control, int32_t itemId, bool open)
{
    if (m_hooks.itemOpenChanged)
        m_hooks.itemOpenChanged(itemId, open);
    CScriptCall call;
    BeginWorldCall(call, "QuickLookUpdate");
    call.Call();
}
