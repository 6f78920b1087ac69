// A window's kept drawing on real controls: two twin windows, one drawn as
// it runs (its kept records given again while nothing changed) and one
// made to draw anew every frame, must give the same records frame by frame
// (the same draws, byte for byte; the order of a copy is its original's);
// the first gives its kept records exactly while nothing that shows
// changed, and draws after each kind of change.
#include "ControlKit.h"

#include "support/DrawRecordReader.h"
#include "ui/UIColors.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIKeys.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIControlLineEdit.h"

#include <algorithm>
#include <functional>
#include <string>

namespace
{
struct STwin
{
    Ptr<CUIWindow> window;
    Ptr<CUIControlLabel> label;
    Ptr<CUIControlButton> button;
    Ptr<CUIControlLineEdit> edit;
};

// A record as bytes: its states, clip, texture, constants and vertices.
std::string Bytes(const gpu_test::SDecodedDraw& draw)
{
    std::string out;
    auto add = [&out](const void* bytes, size_t length) { out.append(static_cast<const char*>(bytes), length); };
    add(&draw.list, sizeof(draw.list));
    add(&draw.topology, sizeof(draw.topology));
    out += draw.key;
    add(&draw.blend, 1);
    add(&draw.depthStencil, 1);
    add(&draw.rasterizer, 1);
    add(draw.scissor, sizeof(draw.scissor));
    add(&draw.texture, sizeof(draw.texture));
    for (const auto& [id, bytes] : draw.constants)
    {
        out += char(id);
        out.append(bytes.begin(), bytes.end());
    }
    if (!draw.vertices.empty())
        add(draw.vertices.data(), draw.vertices.size() * sizeof(draw.vertices[0]));
    return out;
}

// The same records, in any order: the twins' containers walk their
// children in an order of their own (by address), and a window gives its
// kept records in the order they were drawn.
bool SameDraws(const std::vector<gpu_test::SDecodedDraw>& a, const std::vector<gpu_test::SDecodedDraw>& b)
{
    std::vector<std::string> x, y;
    for (const auto& draw : a)
        x.push_back(Bytes(draw));
    for (const auto& draw : b)
        y.push_back(Bytes(draw));
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

class KeptDrawing : public UITest
{
public:
    KeptDrawing()
    {
        testSkin->echo = true;
        testSkin->echoAlphaFactor = 0.5f;
        testSkin->echoOffset = Vec2(2.2f, 1.8f);
        kept = Make();
        fresh = Make();
        // Neither is active, so both draw alike (one active window only).
        for (int frame = 0; frame < 3; ++frame)
            Step();
    }
    ~KeptDrawing() override
    {
        kept.window->Close();
        fresh.window->Close();
    }

    STwin Make()
    {
        STwin twin;
        Ptr<CUIContainerOrder> content(new CUIContainerOrder(true, 4.0f, -1));
        twin.label = new CUIControlLabel(UniString(u"Name"));
        twin.button = new CUIControlButton(UniString(u"OK"));
        twin.edit = new CUIControlLineEdit(UniString(u"abc"), 12);
        content->Append(Ptr<CUIItem>(twin.label.Get()), UniString(), -1, true);
        content->Append(Ptr<CUIItem>(twin.button.Get()), UniString(), -1, true);
        content->Append(Ptr<CUIItem>(twin.edit.Get()), UniString(), -1, true);
        twin.window = new CUIWindow(Ptr<CUIContainer>(content.Get()), UniString(u"Twin"), -1, -1);
        twin.window->SetSkin(testSkin);
        twin.window->Show(true, true);
        return twin;
    }

    // One frame: the clocks moved by dt, then each twin drawn in a frame
    // of its own (the fresh one made to draw anew). Whether the kept twin
    // gave its kept records; the two frames' records must be the same.
    bool Step(float dt = 0.1f)
    {
        clocks.Advance(dt);
        NextFrame();
        kept.window->Render(Vec2(), Vec2(), Vec4());
        const std::vector<gpu_test::SDecodedDraw> a = gpu_test::CDrawRecordReader::MainFrame(*renderer);
        NextFrame();
        fresh.window->MarkContentChanged();
        fresh.window->Render(Vec2(), Vec2(), Vec4());
        EXPECT_FALSE(fresh.window->GaveKeptContent());
        const std::vector<gpu_test::SDecodedDraw> b = gpu_test::CDrawRecordReader::MainFrame(*renderer);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(SameDraws(a, b)) << "the kept twin's records differ from a fresh draw";
        lastDraws = a;
        return kept.window->GaveKeptContent();
    }

    void Both(const std::function<void(STwin&)>& change)
    {
        change(kept);
        change(fresh);
    }

    STwin kept;
    STwin fresh;
    std::vector<gpu_test::SDecodedDraw> lastDraws;
};
} // namespace

TEST_F(KeptDrawing, AnUnchangedWindowGivesItsLastRecordsAgain)
{
    const uint64_t drawn = forms->GetContentsDrawn(), given = forms->GetContentsGivenAgain();
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_TRUE(Step()) << "frame " << frame;
    EXPECT_EQ(forms->GetContentsGivenAgain(), given + 5);
    EXPECT_EQ(forms->GetContentsDrawn(), drawn + 5) << "the fresh twin only";
    // The echo is copied anew from the records given: a fraction of a
    // pixel moves nothing, a whole pixel moves the copy alone.
    const std::vector<gpu_test::SDecodedDraw> before = lastDraws;
    testSkin->echoOffset = Vec2(2.4f, 1.6f);
    EXPECT_TRUE(Step());
    EXPECT_TRUE(SameDraws(before, lastDraws));
    testSkin->echoOffset = Vec2(3.2f, 1.8f);
    EXPECT_TRUE(Step());
    EXPECT_FALSE(SameDraws(before, lastDraws));
}

// Each change draws the window anew in the next frame (the records then
// match a fresh draw), and the frames after give the new records again.
TEST_F(KeptDrawing, EveryKindOfChangeDrawsAnewOnce)
{
    struct SCase
    {
        const char* what;
        std::function<void(KeptDrawing&)> change;
    };
    const SCase cases[] = {
        {"a caption set", [](KeptDrawing& t) { t.Both([](STwin& w) { w.button->SetValueFromText(UniString(u"Go")); }); }},
        {"a label's public colour written",
         [](KeptDrawing& t) {
             t.Both([](STwin& w) {
                 w.label->textColour = 0xFF123456u;
                 w.label->ownTextColour = true;
             });
         }},
        {"a button's public look written", [](KeptDrawing& t) { t.Both([](STwin& w) { w.button->heldDownLook = 1.0f; }); }},
        {"a control disabled", [](KeptDrawing& t) { t.Both([](STwin& w) { w.button->SetDisabled(true); }); }},
        {"the focus moved", [](KeptDrawing& t) { t.Both([](STwin& w) { w.edit->SetFocus(true, false); }); }},
        {"a character typed",
         [](KeptDrawing& t) { t.Both([](STwin& w) { w.edit->OnChar('x'); }); }},
        {"the pointer moved", [](KeptDrawing& t) { t.input.mouse = Vec2(640, 360); }},
        {"a skin colour changed",
         [](KeptDrawing& t) { t.testSkin->colours.Insert(String("Primary"))->value = 0xFF00FF00u; }},
        {"the window moved",
         [](KeptDrawing& t) { t.Both([](STwin& w) { w.window->SetPosition(Vec2(100, 120)); }); }},
        {"a child added",
         [](KeptDrawing& t) {
             t.Both([](STwin& w) {
                 static_cast<CUIContainerOrder*>(w.window->GetContent().Get())
                     ->Append(Ptr<CUIItem>(new CUIControlLabel(UniString(u"More"))), UniString(), -1, true);
             });
         }},
        {"the layout asked again", [](KeptDrawing& t) { t.Both([](STwin& w) { w.label->SetMargin(6.0f); }); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Settled: a layout change takes a second frame (a size learnt in
        // one frame is used in the next), a blinking caret turns now and
        // then; a few frames give the kept records again.
        bool settled = false;
        for (int frame = 0; frame < 4 && !settled; ++frame)
            settled = Step();
        ASSERT_TRUE(settled);
        const std::vector<gpu_test::SDecodedDraw> before = lastDraws;
        c.change(*this);
        EXPECT_FALSE(Step());
        EXPECT_FALSE(SameDraws(before, lastDraws)) << "the change shows";
    }
}

// A focused line edit's caret blinks on the clocks: the window draws where
// the caret appears or goes and gives its kept records in between; the
// blink's clock runs on through the frames given again (the fresh twin's
// caret, drawn every frame, agrees frame by frame).
TEST_F(KeptDrawing, TheCaretsBlinkDrawsOnlyWhereItTurns)
{
    Both([](STwin& w) { w.edit->SetFocus(true, false); });
    const uint32_t caret = ScaleAlpha(TestSkinColor("Cursor"), testSkin->transparency);
    int drawn = 0, given = 0, turns = 0;
    bool shown = true;
    for (int frame = 0; frame < 40; ++frame)
    {
        const bool wasGiven = Step(0.05f);
        const bool nowShown = !Draws().FilledRects(caret).empty();
        if (frame > 0 && nowShown != shown)
        {
            ++turns;
            EXPECT_FALSE(wasGiven) << "frame " << frame << ": the caret turned";
        }
        shown = nowShown;
        (wasGiven ? given : drawn) += 1;
    }
    EXPECT_GE(turns, 5) << "3 cycles of 0.6 s in 2 s, two turns each";
    EXPECT_GT(given, 2 * drawn);
}

// A press waits for its release, which the draw checks every frame: the
// window draws while a button is held down.
TEST_F(KeptDrawing, AHeldPressDrawsEveryFrameUntilItsRelease)
{
    input.keysDown.insert(ui_keys::kKeyMouseLeft);
    Both([](STwin& w) { w.button->pressed = true; });
    EXPECT_FALSE(Step());
    EXPECT_FALSE(Step());
    input.keysDown.clear();
    EXPECT_FALSE(Step()) << "released in this draw";
    bool given = Step();
    if (!given)
        given = Step();
    EXPECT_TRUE(given);
}
