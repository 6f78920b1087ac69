#pragma once

// History lists: a text console variable holding recently chosen values,
// separated by "," (no quoting), most recent first. Reading drops empty
// entries and keeps the first 10; recording a value puts it first, so the
// stored text holds at most 11 entries. Entries compare case-sensitively.
//
// A value holding "," cannot be an entry (it would read back as two): it is
// not recorded, and the update only cleans the list.
//
// Main thread (console variables and controls).

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"

class CVar;
class CUIControl;
class CUIControlComboBox;
class CUIControlEditCombo;
class CUIItemObserver;

constexpr uint32_t kHistoryShownEntries = 10;

// The entries of a history text: split at ",", empties dropped, at most the
// first 10.
TDynArray<String> ReadHistoryList(const String& text);

// Records value in the variable (see above) and stores the list. A given
// control that is an edit combo or a combo box gets the entries as its
// options; any given control is disabled exactly when the list is empty.
void AddToHistory(CVar& variable, const String& value, const Ptr<CUIControl>& control);
// AddToHistory for the variable alone.
void PushHistoryEntry(CVar& variable, const String& entry);

// A combo box over the variable's entries with the empty value; observed by
// observer (may be null); disabled when disableWhenEmpty and there is no
// entry.
Ptr<CUIControlComboBox> CreateHistoryComboBox(const CVar& variable, CUIItemObserver* observer, bool disableWhenEmpty);
// The same as an edit combo with an empty text.
Ptr<CUIControlEditCombo> CreateHistoryEditCombo(const CVar& variable, CUIItemObserver* observer,
                                                bool disableWhenEmpty);
