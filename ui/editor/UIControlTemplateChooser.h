#pragma once

// CUIControlTemplateChooser: the name of a script template as an editor
// property row; its open button asks the scripts' q_Templates.GetTemplateFile
// for the template's file and hands it to the desktop (with the checkout
// question of the file chooser). The name is typed or picked in an edit
// combo over the history variable when it names one. The find button does
// nothing. CUIControlSoundChooser holds a sound event (kind 0) or reverb
// preset (kind 1) name, picked in the sound dialog or the history, and
// emptied by its clear button. Main thread only.

#include "ui/editor/UIControlChooser.h"

class CUIControlTemplateChooser : public CUIControlChooser
{
public:
    CUIControlTemplateChooser(const String& initialValue, const String& historyVariable, bool openButton);
    const char* GetClassName() const override { return "CUIControlTemplateChooser"; }
    // The chooser's clear step, then the open button goes too: it is the
    // template chooser's last child member.
    void Detach() override;
    // The value is set and the observers hear it.
    void SetValue(const String& value);

    void OnValueChanged(const Ptr<CUIControl>& control) override;
    using CUIControl::OnValueChanged;
};

class CUIControlSoundChooser : public CUIControlChooser
{
public:
    CUIControlSoundChooser(int32_t kind, const String& initialValue, const String& historyVariable);
    const char* GetClassName() const override { return "CUIControlSoundChooser"; }

    void OnValueChanged(const Ptr<CUIControl>& control) override;
    void OnDialogText(int32_t dialogId, const String& name) override;
    using CUIControl::OnValueChanged;

private:
    int32_t m_kind = 0;
};

// The file q_Templates.GetTemplateFile gives for the template; empty when
// the table, the function or a text result is missing.
String GetTemplateFile(const String& name);
