// The control type tags as the editor's controls report them: the classes
// with a tag of their own answer the tag list's body; the others answer the
// empty text, which matches no tag ("controlProperties" included).

#include "ui_controls/ControlKit.h"

#include "ui/UINames.h"
#include "ui/controls/UIControlTree.h"
#include "ui/editor/UIControlCanvas.h"
#include "ui/editor/UIControlColorCurve.h"
#include "ui/editor/UIControlIndicators.h"
#include "ui/editor/UIControlNoScrollTextArea.h"
#include "ui/editor/UIControlSimpleCurveEditor.h"
#include "ui/editor/UIControlTextArea.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using ControlTagsTest = ControlTest;

TEST_F(ControlTagsTest, EachClassReportsItsTagOrTheEmptyText)
{
    struct SCase
    {
        const char* label;
        std::function<Ptr<CUIControl>()> make;
        const char* tag;  // null: no tag of its own
    };
    const SCase cases[] = {
        {"no-scroll text area",
         [] { return Ptr<CUIControl>(new CUIControlNoScrollTextArea(false, Ptr<CUIControlTextArea>())); },
         "controlTextArea"},
        {"canvas", [] { return Ptr<CUIControl>(new CUIControlCanvas()); }, "controlCanvas"},
        {"text area", [] { return Ptr<CUIControl>(new CUIControlTextArea(4, 20)); }, nullptr},
        {"simple curve editor", [] { return Ptr<CUIControl>(new CUIControlSimpleCurveEditor(true)); }, nullptr},
        {"colour curve", [] { return Ptr<CUIControl>(new CUIControlColorCurve()); }, nullptr},
        {"indicators", [] { return Ptr<CUIControl>(new CUIControlIndicators()); }, nullptr},
        {"tree", [] { return Ptr<CUIControl>(new CUIControlTree()); }, nullptr},
    };
    for (const SCase& c : cases)
    {
        const Ptr<CUIControl> control = c.make();
        const String tag = control->GetControlType();
        // Dropped as an owner drops it: a composite holds its parts in
        // parent references only its pre-destroy hook undoes.
        control->Detach();
        if (c.tag != nullptr)
        {
            EXPECT_EQ(tag.GetText(), String(c.tag).GetText()) << c.label;
            continue;
        }
        EXPECT_TRUE(tag.IsEmpty()) << c.label;
        for (uint32_t i = 0; i < ControlTypeTags.Count(); ++i)
            EXPECT_FALSE(tag == String(ControlTypeTags.GetText(EControlTypeTag(i)))) << c.label;
    }
}
} // namespace
