/*
 * Builds two editor rows that hold a script-side name and turns clicks on their buttons into
 * actions or value changes. Both constructors put the starting name into the bound text first,
 * then into the value control, add the buttons and place the children last. A child's change
 * arrives in OnValueChanged, which compares the sender with the buttons it knows and takes what is
 * left as a history pick. The sound row's dialog answers later through OnDialogText, and its new
 * names go through SetTextAndNotify like those of the template row's SetValue.
 */
#include "ui/editor/UIControlTemplateChooser.h"

#include "script/ScriptCall.h"
#include "script/ScriptObject.h"
#include "ui/editor/UIDialogChooseSound.h"

namespace
{
void SetUp(CUIControlChooser& chooser, const String& initialValue)
{
    chooser.SetBoundText(UniString(initialValue));
}
} // namespace

String GetTemplateFile(const String& name)
{
    // Looked up on each call, so a table the scripts have replaced is seen at the next click.
    const CScriptObject templates = CScriptObject::GetRootTable().GetValue("q_Templates");
    if (templates.IsNull())
        return String();
    CScriptObject result;
    CScriptCall call;
    CScriptCall::Begin(templates, call, "GetTemplateFile").PushString(name.GetText()).GetResult(result);
    if (result.IsNull())
        return String();
    // A result that is not null may still give no text, so the pointer is tested before a String
    // is built from it.
    const char* text = result.ToString();
    return text != nullptr ? String(text) : String();
}

CUIControlTemplateChooser::CUIControlTemplateChooser(const String& initialValue, const String& historyVariable,
                                                     bool openButton)
{
    SetUp(*this, initialValue);
    MakeValueControl(historyVariable, true);
    m_value->SetValueFromText(UniString(initialValue));
    m_find = MakeButton("icon_find", "icon_find_ro", 0);
    if (openButton)
        m_open = MakeButton("icon_open", "icon_open_ro", 0);
    PlaceChildren();
}

void CUIControlTemplateChooser::Detach()
{
    CUIControlChooser::Detach();
    m_open = nullptr;
}

void CUIControlTemplateChooser::SetValue(const String& value) { SetTextAndNotify(UniString(value)); }

void CUIControlTemplateChooser::OnValueChanged(const Ptr<CUIControl>& control)
{
    CUIControl* sender = control.Get();
    // Asked first: a sender that belongs to the checkout question must not go on to the history
    // branch.
    if (TakeCheckoutOption(sender))
        return;
    if (m_open && sender == m_open.Get())
    {
        const String name = m_value->GetValueString();
        if (!name.IsEmpty())
            OpenFile(GetTemplateFile(name));
    }
    else
        TakeHistoryPick(sender);
}

CUIControlSoundChooser::CUIControlSoundChooser(int32_t kind, const String& initialValue,
                                               const String& historyVariable)
    : m_kind(kind)
{
    SetUp(*this, initialValue);
    MakeValueControl(historyVariable, true);
    m_value->SetValueFromText(UniString(initialValue));
    m_find = MakeButton("icon_find", "icon_find_ro", 0);
    m_clear = MakeButton("icon_trash", "icon_trash_ro", 0);
    PlaceChildren();
}

void CUIControlSoundChooser::OnValueChanged(const Ptr<CUIControl>& control)
{
    CUIControl* sender = control.Get();
    if (m_find && sender == m_find.Get())
        CUIDialogChooseSound::Create(GetWindow(), m_kind, m_value->GetValueString(), false, this);
    else if (m_clear && sender == m_clear.Get())
        SetTextAndNotify(UniString());
    else
        TakeHistoryPick(sender);
}

void CUIControlSoundChooser::OnDialogText(int32_t, const String& name) { SetTextAndNotify(UniString(name)); }
