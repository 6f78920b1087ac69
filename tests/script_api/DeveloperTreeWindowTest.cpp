// The developer tree window's model: indices as adds hand them out and
// never again, sub-items going with their item, refused indices, the shown
// and expanded flags.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "script/api/DeveloperTreeWindow.h"

namespace
{
// The window's items as "caption(sub, sub) caption", expanded ones marked
// with "+".
std::string Outline(const CDeveloperTreeWindow& window, const std::vector<int32_t>& items)
{
    // Depth-first: each item's caption is written before its sub-items, and siblings keep the
    // order the window returns them in. The function recurses once per level, so it suits only the
    // shallow trees of the table.
    std::string text;
    for (int32_t item : items)
    {
        if (!text.empty())
            text += " ";
        text += window.GetCaption(item).GetText();
        // The mark comes between the caption and the bracket, so an expanded "a" holding "b" reads
        // "a+(b)".
        if (window.IsItemOpen(item))
            text += "+";
        const std::vector<int32_t> subs = window.GetSubItems(item);
        if (!subs.empty())
            text += "(" + Outline(window, subs) + ")";
    }
    return text;
}

// The answers of a case's operations as text, in the order they ran.
class CAnswers
{
public:
    // Each answer ends with a space, so the expected texts do too. The two overloads keep an index
    // of 1 distinct from true, which reads as a word.
    void operator()(int32_t value) { m_text += std::to_string(value) + " "; }
    void operator()(bool value) { m_text += value ? "true " : "false "; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// One row of the table: the operations to run on a fresh window, then the answers they must record
// and the outline and visibility they must leave behind.
struct STreeCase
{
    const char* what;
    std::function<void(CDeveloperTreeWindow&, CAnswers&)> run;
    const char* answers;
    const char* outline;
    bool visible;
};

TEST(DeveloperTreeWindow, OperationsOverATable)
{
    const STreeCase cases[] = {
        {"indices count up over roots and sub-items",
         [](CDeveloperTreeWindow& w, CAnswers& say) {
             // Indices follow the order of the adds, not the place in the tree: a is 0, b 1, c 2,
             // d 3 and e 4, though the outline lists d and e before c.
             say(w.AddRootItem(String("a")));
             say(w.AddSubItem(String("b"), 0));
             say(w.AddRootItem(String("c")));
             say(w.AddSubItem(String("d"), 1));
             say(w.AddSubItem(String("e"), 0));
         },
         "0 1 2 3 4 ", "a(b(d) e) c", true},
        {"a parent that names no item adds nothing",
         [](CDeveloperTreeWindow& w, CAnswers& say) {
             w.AddRootItem(String("a"));
             // Index 1 is the next to be handed out but names nothing yet. The three refused adds
             // use up no index, so b still gets 1.
             say(w.AddSubItem(String("x"), 1));
             say(w.AddSubItem(String("x"), -1));
             say(w.AddSubItem(String("x"), 1 << 30));
             say(w.AddSubItem(String("b"), 0));
         },
         "-1 -1 -1 1 ", "a(b)", true},
        {"removing an item removes its sub-items and their indices stay unused",
         [](CDeveloperTreeWindow& w, CAnswers& say) {
             w.AddRootItem(String("a"));
             w.AddSubItem(String("b"), 0);
             w.AddSubItem(String("c"), 1);
             w.AddRootItem(String("d"));
             // Removing b (1) takes c (2) with it, so each later call on 2 is refused. The next
             // add gets 4 rather than a freed index, leaving a, d and e.
             say(w.RemoveItem(1));
             say(w.HasItem(2));
             say(w.SetCaption(2, String("x")));
             say(w.RemoveItem(2));
             say(w.SetItemOpen(2, true));
             say(w.AddSubItem(String("y"), 2));
             say(w.AddSubItem(String("e"), 0));
             // The cast selects the int32_t overload; an unsigned count would convert equally well
             // to bool and make the call ambiguous.
             say(int32_t(w.GetItemCount()));
         },
         "true false false false false -1 4 3 ", "a(e) d", true},
        {"removing a root removes its whole tree",
         [](CDeveloperTreeWindow& w, CAnswers& say) {
             w.AddRootItem(String("a"));
             w.AddSubItem(String("b"), 0);
             w.AddSubItem(String("c"), 1);
             say(w.RemoveItem(0));
             say(w.RemoveItem(0));
             say(int32_t(w.GetItemCount()));
         },
         "true false 0 ", "", true},
        {"captions change, empty ones too; unknown items are refused",
         [](CDeveloperTreeWindow& w, CAnswers& say) {
             w.AddRootItem(String("a"));
             w.AddSubItem(String("b"), 0);
             say(w.SetCaption(0, String("level")));
             // The emptied b is still an item, so the outline keeps its brackets: "level()".
             say(w.SetCaption(1, String()));
             say(w.SetCaption(7, String("x")));
             say(w.SetCaption(-1, String("x")));
         },
         "true true false false ", "level()", true},
        {"items start collapsed; the user's expanding is kept per item",
         [](CDeveloperTreeWindow& w, CAnswers& say) {
             w.AddRootItem(String("a"));
             w.AddSubItem(String("b"), 0);
             say(w.IsItemOpen(0));
             say(w.SetItemOpen(0, true));
             say(w.IsItemOpen(0));
             say(w.IsItemOpen(1));
             // An unknown item reads as collapsed; only the refused SetItemOpen after it tells the
             // two apart.
             say(w.IsItemOpen(5));
             say(w.SetItemOpen(5, true));
         },
         "false true true false false false ", "a+(b)", true},
        {"toggling hides and shows; only a root item shows a hidden window",
         [](CDeveloperTreeWindow& w, CAnswers& say) {
             say(w.IsVisible());
             w.Toggle();
             say(w.IsVisible());
             // The window is hidden here, and the root item brings it back. The sub-item added
             // after the next toggle does not, and the last two toggles cancel out, so the case
             // ends hidden.
             w.AddRootItem(String("a"));
             say(w.IsVisible());
             w.Toggle();
             w.AddSubItem(String("b"), 0);
             say(w.IsVisible());
             w.Toggle();
             w.Toggle();
             say(w.IsVisible());
         },
         "true false true false false ", "a(b)", false},
    };
    for (const STreeCase& c : cases)
    {
        // A new window for each row makes indices start at 0 and visibility start as shown.
        CDeveloperTreeWindow window(String("objects"));
        CAnswers answers;
        c.run(window, answers);
        EXPECT_EQ(answers.Text(), c.answers) << c.what;
        EXPECT_EQ(Outline(window, window.GetRootItems()), c.outline) << c.what;
        EXPECT_EQ(window.IsVisible(), c.visible) << c.what;
        EXPECT_EQ(window.GetTitle(), String("objects")) << c.what;
    }
}

TEST(DeveloperTreeWindow, ADeepChainIsRemovedWhole)
{
    // Deeper than a recursive removal's stack would take.
    CDeveloperTreeWindow window(String("deep"));
    int32_t item = window.AddRootItem(String("0"));
    // Each item becomes the parent of the next, so item i sits under i - 1 and the last, 199999,
    // under 199998.
    for (int i = 1; i < 200000; ++i)
        item = window.AddSubItem(String("n"), item);
    ASSERT_EQ(window.GetItemCount(), 200000u);
    EXPECT_EQ(window.GetParent(item), item - 1);
    EXPECT_TRUE(window.RemoveItem(0));
    EXPECT_EQ(window.GetItemCount(), 0u);
    EXPECT_TRUE(window.GetRootItems().empty());
}
}
