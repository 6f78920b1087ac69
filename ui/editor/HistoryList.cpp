/*
 * Keeps recently chosen values as comma-separated text in a console variable and mirrors them into
 * combo boxes. ReadHistoryList turns the text into entries, and Record reads through it, moves the
 * value to the front and writes the text back. The public functions either record a value or build
 * a control from the entries.
 */
#include "ui/editor/HistoryList.h"

#include <cstring>

#include "console/CVar.h"
#include "core/StringOps.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/editor/UIControlEditCombo.h"

TDynArray<String> ReadHistoryList(const String& text)
{
    TDynArray<String> pieces;
    SplitString(text, String(","), pieces);
    TDynArray<String> entries;
    // The limit counts kept entries, not pieces: ",,a,b" yields a and b, and the empty pieces use
    // up none of the 10.
    for (uint32_t i = 0; i < pieces.Count() && entries.Count() < kHistoryShownEntries; ++i)
        if (!pieces[i].IsEmpty())
            entries.PushBack(pieces[i]);
    return entries;
}

namespace
{
// With "a,b,c" stored, recording "c" removes it and inserts it in front, giving "c,a,b". A new
// value on ten entries makes eleven, and the next read drops the last.
TDynArray<String> Record(CVar& variable, const String& value)
{
    TDynArray<String> entries = ReadHistoryList(variable.GetString());
    for (uint32_t i = 0; i < entries.Count(); ++i)
        if (entries[i] == value)
        {
            entries.RemoveAt(i);
            break;
        }
    if (!value.IsEmpty() && std::strchr(value.GetText(), ',') == nullptr)
        entries.Insert(0, value);
    variable.SetString(String::Join(String(","), entries));
    return entries;
}
} // namespace

void AddToHistory(CVar& variable, const String& value, const Ptr<CUIControl>& control)
{
    const TDynArray<String> entries = Record(variable, value);
    if (!control)
        return;
    // An edit combo takes its options through its inner box, so it is tested separately from a
    // plain combo box.
    if (auto* combo = dynamic_cast<CUIControlEditCombo*>(control.Get()))
        combo->GetBox()->SetOptions(entries);
    else if (auto* box = dynamic_cast<CUIControlComboBox*>(control.Get()))
        box->SetOptions(entries);
    control->SetDisabled(entries.Count() == 0);
}

void PushHistoryEntry(CVar& variable, const String& entry) { Record(variable, entry); }

Ptr<CUIControlComboBox> CreateHistoryComboBox(const CVar& variable, CUIItemObserver* observer, bool disableWhenEmpty)
{
    const TDynArray<String> entries = ReadHistoryList(variable.GetString());
    Ptr<CUIControlComboBox> box(new CUIControlComboBox(entries, String()));
    if (disableWhenEmpty && entries.Count() == 0)
        box->SetDisabled(true);
    if (observer != nullptr)
        box->AddObserver(observer);
    return box;
}

Ptr<CUIControlEditCombo> CreateHistoryEditCombo(const CVar& variable, CUIItemObserver* observer,
                                                bool disableWhenEmpty)
{
    const TDynArray<String> entries = ReadHistoryList(variable.GetString());
    TDynArray<UniString> texts;
    for (uint32_t i = 0; i < entries.Count(); ++i)
        texts.PushBack(UniString(entries[i]));
    Ptr<CUIControlEditCombo> combo(new CUIControlEditCombo(texts, UniString()));
    if (disableWhenEmpty && entries.Count() == 0)
        combo->SetDisabled(true);
    if (observer != nullptr)
        combo->AddObserver(observer);
    return combo;
}
