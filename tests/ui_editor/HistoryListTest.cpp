// History lists: reading, recording (with the list rule of both recorders),
// the drop-downs built over them, and a value holding a comma.
#include "EditorKit.h"
#include "ui_controls/ControlKit.h"

#include "console/CVar.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/editor/HistoryList.h"
#include "ui/editor/UIControlEditCombo.h"

#include <gtest/gtest.h>

namespace
{
std::string Joined(const TDynArray<String>& entries)
{
    std::string text;
    for (uint32_t i = 0; i < entries.Count(); ++i)
        text += (i ? "|" : "") + std::string(entries[i].GetText());
    return text;
}

const char* kEleven = "a,b,c,d,e,f,g,h,i,j,k";

TEST(HistoryList, ReadingDropsEmptiesAndKeepsTheFirstTen)
{
    EXPECT_EQ(Joined(ReadHistoryList(String(""))), "");
    EXPECT_EQ(Joined(ReadHistoryList(String("a,,b,"))), "a|b");
    EXPECT_EQ(Joined(ReadHistoryList(String(",,"))), "");
    EXPECT_EQ(Joined(ReadHistoryList(String(kEleven))), "a|b|c|d|e|f|g|h|i|j");
}

TEST(HistoryList, RecordingPutsTheValueFirstOnce)
{
    struct SCase
    {
        const char* before;
        const char* value;
        const char* after;
    };
    const SCase cases[] = {
        {"", "x", "x"},
        {"a,b,,c", "b", "b,a,c"},
        {"a,b,c", "c", "c,a,b"},
        {kEleven, "new", "new,a,b,c,d,e,f,g,h,i,j"},
        {kEleven, "k", "k,a,b,c,d,e,f,g,h,i,j"},
        {"a,,b,", "", "a,b"},
        {kEleven, "", "a,b,c,d,e,f,g,h,i,j"},
        // Case counts.
        {"A,b", "a", "a,A,b"},
        // A value with a comma would read back as two entries: it only
        // cleans the list (and is not even taken out as an old entry).
        {"a,,b", "c:\\x,y.txt", "a,b"},
        {"a,b", "a,b", "a,b"},
    };
    CVar variable("test_history_record", "");
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(std::string(test.before) + " + " + test.value);
        variable.SetString(String(test.before));
        AddToHistory(variable, String(test.value), Ptr<CUIControl>());
        EXPECT_STREQ(variable.GetString().GetText(), test.after);
        variable.SetString(String(test.before));
        PushHistoryEntry(variable, String(test.value));
        EXPECT_STREQ(variable.GetString().GetText(), test.after);
    }
}

class HistoryControlsTest : public EditorTest
{
protected:
    CVar variable{"test_history_controls", ""};
};

TEST_F(HistoryControlsTest, DropDownsOfferTheFirstTenAndFollowEachRecord)
{
    CControlLog log;
    const Ptr<CUIControlComboBox> empty = CreateHistoryComboBox(variable, &log, true);
    EXPECT_TRUE(empty->IsDisabled());
    EXPECT_EQ(empty->GetOptions().Count(), 0u);
    EXPECT_FALSE(CreateHistoryComboBox(variable, nullptr, false)->IsDisabled());

    variable.SetString(String(kEleven));
    const Ptr<CUIControlComboBox> box = CreateHistoryComboBox(variable, nullptr, true);
    EXPECT_EQ(box->GetOptions().Count(), 10u);
    EXPECT_TRUE(box->GetValueText().IsEmpty());
    AddToHistory(variable, String("z"), Ptr<CUIControl>(box.Get()));
    EXPECT_EQ(String(box->GetOptions()[0].first), String("z"));
    EXPECT_EQ(box->GetOptions().Count(), 11u);

    const Ptr<CUIControlEditCombo> combo = CreateHistoryEditCombo(variable, nullptr, true);
    EXPECT_EQ(combo->GetBox()->GetOptions().Count(), 10u);
    EXPECT_TRUE(combo->GetValueText().IsEmpty());
    variable.SetString(String());
    AddToHistory(variable, String(), Ptr<CUIControl>(combo.Get()));
    EXPECT_EQ(combo->GetBox()->GetOptions().Count(), 0u);
    EXPECT_TRUE(combo->IsDisabled());
    // The combination never enters a window, whose clearing would release
    // its parts: its holder clears it.
    combo->Detach();

    // Any other control only follows the list's emptiness.
    Ptr<CUIControl> edit(new CUIControlLineEdit(UniString("x"), -1));
    AddToHistory(variable, String("first"), edit);
    EXPECT_FALSE(edit->IsDisabled());
    EXPECT_STREQ(variable.GetString().GetText(), "first");
}
} // namespace
