// The question and container dialogs: the button row each set of captions
// builds and its initial focus, the answers of the buttons and of Escape
// and pad B (two-button dialogs only), one answer for a double press, the
// open-dialog count after every way out, the owner refocused, and the
// question text fitted by font steps.
#include "DialogKit.h"

#include "ui/UIContainerOrder.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

namespace
{
struct SRowCase
{
    const char* captions[3];
    // The row's columns from the left: a button index, or -1 for a spacer.
    std::vector<int> row;
    // The focused button; -1 for none.
    int focus;
    // What Escape answers; -1 for nothing.
    int escape;
};

// The row from the left as button indexes, spacers -1 and others -2.
std::vector<int> RowOf(const CUIDialogContainer& dialog)
{
    std::vector<std::pair<int, int>> cells;
    const Ptr<CUIContainerOrder>& row = dialog.GetButtonRow();
    if (!row)
        return {};
    for (const Ptr<CUIItem>& child : row->GetChildren())
    {
        int kind = -2;
        for (int i = 0; i < 3; ++i)
            if (dialog.GetButton(i) && child.Get() == static_cast<CUIItem*>(dialog.GetButton(i).Get()))
                kind = i;
        if (kind == -2 && dynamic_cast<CUIControlLabel*>(child.Get()) != nullptr)
            kind = -1;
        cells.emplace_back(row->FindCell(child)->column, kind);
    }
    std::sort(cells.begin(), cells.end());
    std::vector<int> out;
    for (const auto& cell : cells)
        out.push_back(cell.second);
    return out;
}
} // namespace

TEST_F(DialogTest, CaptionsBuildTheRowTheFocusAndTheEscapeAnswer)
{
    const SRowCase cases[] = {
        {{"Yes", "No", ""}, {0, 1}, 0, 1},
        {{"OK", "", ""}, {-1, 0, -1}, 0, -1},
        {{"", "", ""}, {}, -1, -1},
        {{"", "", "Close"}, {2}, 2, -1},
        {{"A", "B", "C"}, {0, 1, 2}, 0, -1},
        {{"", "No", ""}, {1}, 1, -1},
    };
    for (const SRowCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.captions[0]) + "|" + c.captions[1] + "|" + c.captions[2]);
        log.log.clear();
        Ptr<CUIDialogQuestion> dialog = CUIDialogQuestion::Create(
            Ptr<CUIItem>(opener.Get()), UniString("Question"), UniString("Sure?"), UniString(c.captions[0]),
            UniString(c.captions[1]), UniString(c.captions[2]), &log, testSkin, Ptr<CUIItem>());
        EXPECT_EQ(OpenDialogs(), 1);
        EXPECT_EQ(RowOf(*dialog), c.row);
        EXPECT_TRUE(dialog->IsModal() && dialog->IsShown() && dialog->IsActive());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dialog->GetButton(i) && dialog->GetButton(i)->IsFocused(), i == c.focus) << i;
        EXPECT_EQ(dialog->WantsKey(27), true);

        for (int32_t key : {27, 183})
        {
            Key(key);
            if (c.escape >= 0)
                break;
        }
        if (c.escape >= 0)
        {
            EXPECT_EQ(log.log, std::vector<std::string>{"answer " + std::to_string(c.escape)});
            EXPECT_TRUE(dialog->IsDialogClosed());
        }
        else
        {
            EXPECT_TRUE(log.log.empty());
            EXPECT_EQ(OpenDialogs(), 1);
            dialog->Answer(0);
            UIFrame();
        }
        EXPECT_EQ(OpenDialogs(), 0);
        EXPECT_FALSE(forms->IsRegistered(Ptr<CUIWindow>(dialog.Get()))) << "destroyed at the frame's end";
        EXPECT_TRUE(opener->IsFocused()) << "the owner has the focus back";
    }
}

TEST_F(DialogTest, EachButtonAnswersOnceAndTheCountComesBackOnEveryPath)
{
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        log.log.clear();
        Ptr<CUIDialogQuestion> dialog = CUIDialogQuestion::Create(
            Ptr<CUIItem>(opener.Get()), UniString("Q"), UniString("Which?"), UniString("A"), UniString("B"),
            UniString("C"), &log, testSkin, Ptr<CUIItem>());
        dialog->dialogId = 7;
        dialog->GetButton(i)->Press();
        dialog->GetButton(i)->Press();
        EXPECT_EQ(log.log, std::vector<std::string>{"7 answer " + std::to_string(i)});
        EXPECT_EQ(OpenDialogs(), 0);
        UIFrame();
    }

    // A container dialog around any content, cleared away unanswered by the
    // forms manager: nothing is reported, the count comes back.
    log.log.clear();
    Ptr<CUIDialogContainer> container = CUIDialogContainer::Create(
        Ptr<CUIItem>(opener.Get()), UniString("Box"), Ptr<CUIItem>(new CUIControlLabel(UniString("Body"))), true,
        UniString("OK"), UniString("Cancel"), UniString(), &log, Ptr<CUIWindowSkin>(), Ptr<CUIItem>());
    EXPECT_STREQ(container->GetClassName(), "CUIDialogContainer");
    EXPECT_EQ(OpenDialogs(), 1);
    const Ptr<CUIControlButton> ok = container->GetButton(0);
    forms->Clear();
    EXPECT_EQ(OpenDialogs(), 0);
    EXPECT_FALSE(container->GetButton(0)) << "the buttons are let go";
    ok->Press();
    EXPECT_TRUE(log.log.empty()) << "a cleared dialog has forgotten its observer";

    // Destroyed by its last handle without ever being shown an answer.
    {
        Ptr<CUIDialogQuestion> dialog = CUIDialogQuestion::Create(
            Ptr<CUIItem>(), UniString(), UniString("Gone"), UniString("OK"), UniString(), UniString(), nullptr,
            testSkin, Ptr<CUIItem>());
        EXPECT_EQ(OpenDialogs(), 1);
        dialog->Answer(3);
        EXPECT_EQ(OpenDialogs(), 1) << "an index above 2 is ignored";
        dialog->GetButton(0)->Press();
        EXPECT_EQ(OpenDialogs(), 0) << "no observer: closed all the same";
        UIFrame();
    }
    EXPECT_EQ(OpenDialogs(), 0);
}

TEST_F(DialogTest, TheQuestionFitsByFontStepsThenByJoiningItsParagraphs)
{
    const float height = forms->GetSafeRegion().w;
    ASSERT_GT(height, 0.0f);
    testSkin->fonts[0] = String("tobrin_40");

    // Short: the first font, the paragraphs kept.
    Ptr<CUIDialogQuestion> shortOne = CUIDialogQuestion::Create(
        Ptr<CUIItem>(), UniString(), UniString("One\nTwo"), UniString("OK"), UniString(), UniString(), nullptr,
        testSkin, Ptr<CUIItem>());
    EXPECT_STREQ(shortOne->GetTextFont().GetText(), "tobrin_40");
    EXPECT_EQ(Narrow(shortOne->GetDisplayedText()), "One\nTwo");
    EXPECT_EQ(Narrow(shortOne->GetTextLabel()->GetValueText()), "One\nTwo");

    // Many one-word paragraphs never fit line by line: three steps down
    // keep them, then the fourth font shows them joined on one line.
    std::string many;
    const int lines = int(0.15f * height / 37.0f) + 2;
    for (int i = 0; i < lines; ++i)
        many += i == 0 ? "w" : "\nw";
    Ptr<CUIDialogQuestion> tall = CUIDialogQuestion::Create(
        Ptr<CUIItem>(), UniString(), UniString(many.c_str()), UniString("OK"), UniString(), UniString(), nullptr,
        testSkin, Ptr<CUIItem>());
    EXPECT_STREQ(tall->GetTextFont().GetText(), "tobrin_37");
    EXPECT_EQ(Narrow(tall->GetDisplayedText()).find('\n'), std::string::npos);

    // A font without a size cannot step: the text shows as it is.
    testSkin->fonts[0] = String("generic");
    Ptr<CUIDialogQuestion> plain = CUIDialogQuestion::Create(
        Ptr<CUIItem>(), UniString(), UniString(many.c_str()), UniString("OK"), UniString(), UniString(), nullptr,
        testSkin, Ptr<CUIItem>());
    EXPECT_STREQ(plain->GetTextFont().GetText(), "generic");
    EXPECT_EQ(Narrow(plain->GetDisplayedText()), many);
    forms->Clear();
}
