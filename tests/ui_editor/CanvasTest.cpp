// The canvas: its transforms and zoom, culling against the visible region,
// the clip; and the graph canvas over a small graph: selection, dragging
// and panning, the connect gesture, deletion requests, wheel zoom, double
// releases on the injected clock, fitting the view and replacing the graph.
#include "ui_controls/ControlKit.h"

#include "scene/graph/Graph.h"
#include "scene/graph/GraphItem.h"
#include "scene/reflection/ClassDescription.h"
#include "ui/UIGeometry.h"
#include "ui/UIKeys.h"
#include "ui/editor/UIControlCanvas.h"
#include "ui/editor/UIControlGraphCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace ui_keys;
// Two distinct colours let the draw queries pick out the test's own boxes, texts and blocks from
// the control's background.
constexpr uint32_t kFill = 0xFF102030u;
constexpr uint32_t kOutline = 0xFF405060u;

// Hands the content hook to a replaceable callback. The count rises even when no callback is set,
// so a test can tell that the hook ran although nothing was drawn.
class CDrawingCanvas : public CUIControlCanvas
{
public:
    void OnDrawContent() override
    {
        ++drawn;
        if (content)
            content(*this);
    }
    std::function<void(CUIControlCanvas&)> content;
    int drawn = 0;
};

class CanvasTest : public ControlTest
{
protected:
    CanvasTest() : canvas(new CDrawingCanvas()) {}
    // Draws the canvas at (100, 50), 200 by 100, within clip.
    CUIDrawQueries Draw(const Vec4& clip = Vec4())
    {
        // A new frame starts before each render, so the returned queries cover this render alone;
        // the culling cases count one box per draw and rely on that. The default clip, Vec4(),
        // restricts nothing.
        NextFrame();
        canvas->Render(Vec2(100.0f, 50.0f), Vec2(200.0f, 100.0f), clip);
        return Draws();
    }
    Ptr<CDrawingCanvas> canvas;
};

TEST_F(CanvasTest, TransformsAreInverseAndZoomKeepsItsPoint)
{
    // Drawing first gives the canvas its place and size, which the conversion to the screen and
    // the zoom about the centre depend on.
    Draw();
    canvas->SetViewOffset(Vec2(7.0f, -3.0f));
    canvas->SetZoom(1.5f);
    const Vec2 p(31.0f, 17.0f);
    // The two conversions do not share a space: ScreenToCanvas takes a point relative to the
    // control, while CanvasToScreen returns drawer coordinates. The round trip of (31, 17)
    // therefore gives the drawer point for (131, 67), with the control's corner added.
    const Vec2 expected = UIPointToScreen(p + Vec2(100.0f, 50.0f), false);
    EXPECT_NEAR(canvas->CanvasToScreen(canvas->ScreenToCanvas(p)).x, expected.x, 1e-3f);
    EXPECT_NEAR(canvas->CanvasToScreen(canvas->ScreenToCanvas(p)).y, expected.y, 1e-3f);

    // Back to zoom 1 and no offset, so the numbers below start from a known view. With a zero
    // offset, zooming about the origin leaves the offset at zero.
    canvas->SetViewOffset(Vec2());
    canvas->SetZoomAt(1.0f, Vec2());
    canvas->SetZoom(2.0f);
    // The offset is in canvas units and is added before scaling: the centre (100, 50) stays put
    // because (100 - 50) * 2 = 100 and (50 - 25) * 2 = 50.
    EXPECT_EQ(canvas->GetViewOffset(), Vec2(-50.0f, -25.0f)) << "about the centre of 200 by 100";
    const Vec2 under = canvas->ScreenToCanvas(Vec2(30.0f, 40.0f));
    // At zoom 2 with offset (-50, -25) the control point (30, 40) shows canvas point 30 / 2 + 50 =
    // 65, 40 / 2 + 25 = 45. Zooming out about it must leave (65, 45) there.
    canvas->SetZoomAt(0.5f, Vec2(30.0f, 40.0f));
    EXPECT_NEAR(canvas->ScreenToCanvas(Vec2(30.0f, 40.0f)).x, under.x, 1e-3f);
    EXPECT_NEAR(canvas->ScreenToCanvas(Vec2(30.0f, 40.0f)).y, under.y, 1e-3f);
    // A vector is scaled by the zoom, here 0.5, but the view offset does not enter.
    EXPECT_EQ(canvas->VectorToScreen(Vec2(1.0f, 2.0f)), Vec2(0.5f, -1.0f)) << "y turned for the drawer";
}

TEST_F(CanvasTest, BoxesAndTextsOutsideTheVisibleRegionAreSkipped)
{
    struct SCase
    {
        const char* name;
        Vec2 corner;
        Vec2 opposite;
        bool drawn;
    };
    // The control spans canvas x 0..199, y 0..99 at zoom 1.
    const std::vector<SCase> cases = {
        {"inside", {10, 10}, {20, 20}, true},
        {"one corner on the region's edge", {199, 99}, {260, 160}, true},
        {"just outside", {201, 10}, {260, 20}, false},
        {"enclosing the whole region", {-10, -10}, {300, 300}, false},
        {"left of it", {-60, 10}, {-5, 20}, false},
    };
    // What decides is whether a corner given to DrawBox lies in the region. A corner at (199, 99)
    // is enough, while the box from (-10, -10) to (300, 300) covers the whole region with both
    // corners outside and is expected to be skipped.
    for (const SCase& c : cases)
    {
        // The callback refers to this turn's case by reference, so it is set again on each turn
        // and replaced after the loop before the next draw.
        canvas->content = [&](CUIControlCanvas& on) { on.DrawBox(kFill, kOutline, c.corner, c.opposite); };
        EXPECT_EQ(Draw().FilledRects(kFill).size(), c.drawn ? 1u : 0u) << c.name;
    }
    int texts = 0;
    canvas->content = [&](CUIControlCanvas& on) {
        on.DrawText(kFill, "inside", Vec2(10, 10), false);
        on.DrawText(kFill, "far", Vec2(500, 10), false);
        // The line starts at the same far point as the skipped text, so the two results differ by
        // the kind of drawing and not by place.
        on.DrawLine(kOutline, Vec2(500, 10), Vec2(600, 10));
    };
    Draw();
    for (const SUIText& text : Texts())
        texts += text.colour == kFill;
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(Draws().Lines().size(), 1u) << "lines are never culled";
}

TEST_F(CanvasTest, AClipMissingTheControlLeavesTheBackgroundAndAnEmptyRegion)
{
    canvas->content = [&](CUIControlCanvas& on) { on.DrawBox(kFill, kOutline, Vec2(10, 10), Vec2(20, 20)); };
    // The control covers x 100 to 300 and y 50 to 150, so a clip starting at (500, 500) shares no
    // point with it.
    const CUIDrawQueries draws = Draw(Vec4(500.0f, 500.0f, 600.0f, 600.0f));
    // The content hook still runs under an empty region; it is the box inside it that is skipped.
    EXPECT_EQ(canvas->drawn, 1);
    EXPECT_TRUE(canvas->IsRegionEmpty());
    EXPECT_EQ(draws.FilledRects().size(), 1u) << "the background only";
    EXPECT_TRUE(draws.FilledRects(kFill).empty());
    EXPECT_FALSE(draws.ClipEnabled()) << "clipping ends with the content";
}

// A block or connection of the test graph, deletable or not, with an
// optional sub-graph, that logs its deletion.
class CTestBlock : public CGraphBlock
{
public:
    // The position belongs to the base class, so it is set in the body. When a death log is given
    // it must outlive the block, since the destructor writes to it.
    CTestBlock(std::string name, Vec2 at, bool deletable, std::vector<std::string>* deaths = nullptr)
        : m_name(std::move(name)), m_deletable(deletable), m_deaths(deaths)
    {
        m_editorPos = at;
    }
    ~CTestBlock() override
    {
        if (m_deaths != nullptr)
            m_deaths->push_back(m_name);
    }
    const char* GetClassName() const override { return "CTestBlock"; }
    const TPropertyList& GetProperties() const override
    {
        // The list is returned by reference, so it must outlive the call; a static also serves
        // every block.
        static const TPropertyList none;
        return none;
    }
    uint32_t GetColor() const override { return kFill; }
    String GetCaption() const override { return String(m_name.c_str()); }
    // This answer limits deletion requests, not lifetime: block B returns false and is still
    // destroyed together with its graph.
    bool CanDelete() const override { return m_deletable; }
    CGraph* GetSubGraph() const override { return subGraph; }
    // A plain pointer that the block does not delete. The test that sets it also resets it and
    // deletes the graph.
    CGraph* subGraph = nullptr;

private:
    std::string m_name;
    bool m_deletable;
    std::vector<std::string>* m_deaths;
};

// Logs no deletion, so the death lists the tests compare name blocks only.
class CTestConnection : public CGraphConnection
{
public:
    const char* GetClassName() const override { return "CTestConnection"; }
    const TPropertyList& GetProperties() const override
    {
        static const TPropertyList none;
        return none;
    }
    uint32_t GetColor() const override { return kOutline; }
};

// Adds just what a concrete graph class has to supply; storing the blocks and connections is left
// to CGraph.
class CTestGraph : public CGraph
{
public:
    const char* GetClassName() const override { return "CTestGraph"; }
    const TPropertyList& GetProperties() const override
    {
        static const TPropertyList none;
        return none;
    }
};

// Turns each notification into one string in a single list, so a test can check the order across
// kinds. It records requests without carrying them out: after a delete or connect request the
// graph is unchanged.
class CRequestLog : public CUIItemObserver
{
public:
    void OnSelectionChanged(const Ptr<CUIControl>&, int32_t count) override
    {
        log.push_back("selection " + std::to_string(count));
    }
    void OnConnect(const Ptr<CUIControl>&, CGraphItem* from, CGraphItem* to) override
    {
        log.push_back("connect " + std::string(from->GetCaption().GetText()) + " " + to->GetCaption().GetText());
    }
    void OnDeleteItems(const Ptr<CUIControl>&, const TDynArray<CGraphItem*>& items) override
    {
        // Gives "delete" followed by the caption of each item in the order received, for example
        // "delete A".
        std::string entry = "delete";
        for (CGraphItem* item : items)
            entry += " " + std::string(item->GetCaption().GetText());
        log.push_back(entry);
    }
    std::vector<std::string> log;
};

class GraphCanvasTest : public ControlTest
{
protected:
    GraphCanvasTest() : canvas(new CUIControlGraphCanvas())
    {
        // The list is static, and blocks of the previous test were logged after its fixture
        // members were gone, so those names are dropped here.
        deaths.clear();
        graph = new CTestGraph();
        a = new CTestBlock("A", Vec2(50, 50), true, &deaths);
        b = new CTestBlock("B", Vec2(250, 50), false, &deaths);
        link = new CTestConnection();
        link->m_from = a;
        link->m_to = b;
        // The ends must be set first, as the connection's position comes from them: with blocks at
        // x 50 and 250 it lies at 150.
        link->UpdatePosition();
        graph->AddBlock(a);
        graph->AddBlock(b);
        graph->AddConnection(link);
        // The second argument makes the canvas the owner of the graph. The raw pointers a, b and
        // link are valid only until the graph is replaced.
        canvas->SetGraph(graph, true);
        canvas->AddObserver(&requests);
        Add(canvas);
        Settle();
        // A first render gives the canvas its size of 400 by 300, which fitting the view needs.
        Frame();
    }
    // The canvas outlives the members of this fixture, so its pointer to the request log has to be
    // withdrawn before the log is destroyed.
    ~GraphCanvasTest() override { canvas->RemoveObserver(&requests); }
    // Draws at the origin, 400 by 300: control points are canvas points.
    void Frame()
    {
        NextFrame();
        canvas->Render(Vec2(), Vec2(400.0f, 300.0f), Vec4());
    }
    void Press(Vec2 at)
    {
        canvas->OnMouseButton(at, true);
    }
    // Only a release sets the clock, because double clicks are measured from release to release.
    // Times are in seconds.
    void Release(Vec2 at, float time)
    {
        clocks.realTime = time;
        canvas->OnMouseButton(at, false);
    }
    // Swapping empties the record, so each call returns what happened since the previous one; the
    // tests also call it to discard earlier entries.
    std::vector<std::string> Log()
    {
        std::vector<std::string> out;
        out.swap(requests.log);
        return out;
    }

    // Outlives the fixture: the forms of the base fixture release the
    // canvas, and with it the owned graph whose blocks log here, after the
    // members of this one are gone.
    static inline std::vector<std::string> deaths;
    Ptr<CUIControlGraphCanvas> canvas;
    CTestGraph* graph;
    CTestBlock* a;
    CTestBlock* b;
    CTestConnection* link;
    CRequestLog requests;
};

TEST_F(GraphCanvasTest, PressesSelectCtrlTogglesAndEmptySpacePans)
{
    EXPECT_FALSE(Draws().FilledRects(kFill).empty()) << "the blocks draw through the canvas";
    Log();
    Press(Vec2(50, 50));
    // Pressing an unselected block without ctrl first clears the selection and then adds the
    // block, and each step is reported, even when nothing was selected before.
    EXPECT_EQ(Log(), (std::vector<std::string>{"selection 0", "selection 1"}));
    EXPECT_TRUE(a->IsSelected());
    input.keysDown = {kKeyCtrl};
    Press(Vec2(250, 50));
    EXPECT_EQ(canvas->GetSelection().Count(), 2u);
    Press(Vec2(50, 50));
    EXPECT_FALSE(a->IsSelected()) << "a ctrl press on a selected block deselects it";
    EXPECT_EQ(canvas->GetSelection().Count(), 1u);
    input.keysDown.clear();
    // The release times 10 and 20 are far apart, so these releases cannot count as a double click.
    Release(Vec2(50, 50), 10.0f);

    Press(Vec2(150, 200));
    EXPECT_EQ(canvas->GetSelection().Count(), 0u);
    canvas->OnMouseMove(Vec2(160, 205), Vec2());
    // At zoom 1 the mouse went from (150, 200) to (160, 205), and the offset takes that
    // difference.
    EXPECT_EQ(canvas->GetViewOffset(), Vec2(10, 5)) << "nothing selected: the view pans";
    Release(Vec2(160, 205), 20.0f);
    canvas->OnMouseMove(Vec2(170, 205), Vec2());
    EXPECT_EQ(canvas->GetViewOffset(), Vec2(10, 5)) << "no drag after the release";
}

TEST_F(GraphCanvasTest, DraggingMovesTheSelectionByTheZoomedDelta)
{
    canvas->SetZoomAt(0.5f, Vec2());
    // At zoom 0.5 about the origin the block at canvas (50, 50) appears at (25, 25).
    Press(Vec2(25, 25));
    ASSERT_TRUE(a->IsSelected());
    canvas->OnMouseMove(Vec2(35, 30), Vec2());
    // The mouse moved by (10, 5), which is (20, 10) in canvas units at zoom 0.5, so the block goes
    // from (50, 50) to (70, 60).
    EXPECT_EQ(a->m_editorPos, Vec2(70, 60));
    EXPECT_EQ(canvas->GetViewOffset(), Vec2());
}

TEST_F(GraphCanvasTest, TheConnectGestureAsksOnlyForAnotherBlock)
{
    Press(Vec2(50, 50));
    Log();
    // With C held, a press asks for a connection from the selected block to the pressed one
    // instead of changing the selection.
    input.keysDown = {kKeyC};
    Press(Vec2(50, 50));
    EXPECT_TRUE(Log().empty()) << "the selected block itself";
    Press(Vec2(250, 50));
    EXPECT_EQ(Log(), (std::vector<std::string>{"connect A B"}));
    EXPECT_TRUE(a->IsSelected()) << "the selection stays";
    input.keysDown = {kKeyC, kKeyCtrl};
    Press(Vec2(250, 50));
    EXPECT_EQ(canvas->GetSelection().Count(), 2u) << "with ctrl it is a selecting press";
    input.keysDown.clear();
}

TEST_F(GraphCanvasTest, DelAsksToDeleteTheDeletableSelectedItems)
{
    input.keysDown = {kKeyCtrl};
    Press(Vec2(50, 50));
    Press(Vec2(250, 50));
    input.keysDown.clear();
    Log();
    canvas->OnKey(kKeyDelete, true);
    // The selection is emptied before the request is sent, so an observer has to take the items
    // from the list it is given. B was selected too but is left out because it cannot be deleted.
    EXPECT_EQ(Log(), (std::vector<std::string>{"selection 0", "delete A"}));
    Press(Vec2(250, 50));
    Log();
    canvas->OnKey(kKeyDelete, true);
    EXPECT_EQ(Log(), (std::vector<std::string>{"selection 0"})) << "nothing deletable: no request";
    EXPECT_FALSE(b->IsSelected());
}

TEST_F(GraphCanvasTest, TheWheelZoomsAboutTheMouseWithinItsLimits)
{
    // Key events carry no position, so the canvas zooms about the last mouse position it was told.
    canvas->OnMouseMove(Vec2(100, 80), Vec2());
    canvas->OnKey(kKeyWheelUp, true);
    EXPECT_EQ(canvas->GetZoom(), 1.0f) << "never above 1";
    const Vec2 under = canvas->ScreenToCanvas(Vec2(100, 80));
    canvas->OnKey(kKeyWheelDown, true);
    canvas->OnKey(kKeyWheelDown, false);
    // Each step down multiplies the zoom by 0.8, and two steps give 0.8 * 0.8 = 0.64.
    EXPECT_FLOAT_EQ(canvas->GetZoom(), 0.64f) << "a press and a release each zoom";
    EXPECT_NEAR(canvas->ScreenToCanvas(Vec2(100, 80)).x, under.x, 1e-3f);
    EXPECT_NEAR(canvas->ScreenToCanvas(Vec2(100, 80)).y, under.y, 1e-3f);
    // About 390 steps of 0.8 already reach the smallest normal float, so 2000 steps run well past
    // the point where the canvas has to refuse one.
    for (int i = 0; i < 2000; ++i)
        canvas->OnKey(kKeyWheelDown, true);
    EXPECT_GT(canvas->GetZoom(), 0.0f) << "steps that would leave the normal floats are not taken";
    EXPECT_TRUE(std::isfinite(canvas->GetViewOffset().x) && std::isfinite(canvas->GetViewOffset().y));
    const float smallest = canvas->GetZoom();
    canvas->OnKey(kKeyWheelUp, true);
    EXPECT_GT(canvas->GetZoom(), smallest) << "and the view zooms back";
}

TEST_F(GraphCanvasTest, DoubleReleasesEnterAndLeaveSubGraphs)
{
    Release(Vec2(150, 200), 1.0f);
    // Two releases 0.29 s apart on empty space would leave a sub-graph, but the root entry stays
    // on the stack.
    Release(Vec2(150, 200), 1.29f);
    EXPECT_EQ(canvas->GetStack().Count(), 1u) << "at the root nothing is left";

    CTestGraph* inner = new CTestGraph();
    inner->AddBlock(new CTestBlock("inner", Vec2(10, 10), true));
    a->subGraph = inner;
    Press(Vec2(50, 50));
    Release(Vec2(50, 50), 5.0f);
    Press(Vec2(50, 50));
    // The second release on A comes 0.2 s after the first and enters its sub-graph, whose stack
    // entry remembers A as the parent.
    Release(Vec2(50, 50), 5.2f);
    ASSERT_EQ(canvas->GetStack().Count(), 2u);
    EXPECT_EQ(canvas->GetGraph(), inner);
    EXPECT_EQ(canvas->GetStack()[1].parentItem, a);
    // The texts come from the last render, so the entered graph has to be drawn before its caption
    // can be looked for.
    Frame();
    bool captioned = false;
    for (const SUIText& text : Texts())
        captioned |= text.text == "A" && text.colour == 0xFFFFFFFFu;
    EXPECT_TRUE(captioned) << "the parent's caption in white";
    Press(Vec2(300, 250));
    Release(Vec2(300, 250), 9.0f);
    Press(Vec2(300, 250));
    Release(Vec2(300, 250), 9.5f);
    EXPECT_EQ(canvas->GetStack().Count(), 2u) << "0.5 s apart is no double click";
    // This release is 0.1 s after the one at 9.5, which failed to pair with 9.0 but still starts a
    // new pair. No press is needed in between.
    Release(Vec2(300, 250), 9.6f);
    EXPECT_EQ(canvas->GetStack().Count(), 1u);
    // The canvas has left the inner graph and the block does not own it, so the test unlinks it
    // first and then deletes it.
    a->subGraph = nullptr;
    delete inner;
}

TEST_F(GraphCanvasTest, FitViewCentresTheVisibleItemsAtMostAtZoomOne)
{
    canvas->FitView();
    // Blocks at x 50 and 250, the connection at 150; all at y 50.
    EXPECT_FLOAT_EQ(canvas->GetZoom(), 1.0f);
    // The offset brings the middle of the items, (150, 50), to the middle of the control, (200,
    // 150), giving (50, 100). The zoom stays at 1 since 0.85 * 400 / 200 = 1.7 is above the limit.
    EXPECT_EQ(canvas->GetViewOffset(), Vec2(-150.0f + 200.0f, -50.0f + 150.0f));
    b->m_editorPos = Vec2(1050, 50);
    canvas->FitView();
    // The items now span x 50 to 1050, so 1000 units have to fit in 85 percent of the width of
    // 400: zoom 0.34.
    EXPECT_FLOAT_EQ(canvas->GetZoom(), 0.85f * 400.0f / 1000.0f);
    a->m_flags = 2;
    // The mask keeps the items whose flags match, here A alone, so the view is centred on (50,
    // 50).
    canvas->FitViewMasked(2);
    EXPECT_FLOAT_EQ(canvas->GetZoom(), 1.0f) << "one item: its extent is a point";
    EXPECT_EQ(canvas->GetViewOffset(), Vec2(-50.0f + 200.0f, -50.0f + 150.0f));
    canvas->SetGraph(nullptr, true);
    canvas->FitView();
    EXPECT_EQ(canvas->GetViewOffset(), Vec2());
}

TEST_F(GraphCanvasTest, ReplacingTheGraphDropsTheSelectionAndOnlyOwnedGraphs)
{
    // The button is not released, so the graph is replaced in the middle of a drag.
    Press(Vec2(50, 50));
    ASSERT_EQ(canvas->GetSelection().Count(), 1u);
    // This graph lives on the stack, so the canvas must not delete it and has to let go of it
    // before the test returns.
    CTestGraph borrowed;
    borrowed.AddBlock(new CTestBlock("C", Vec2(0, 0), true, &deaths));
    canvas->SetGraph(&borrowed, false);
    EXPECT_EQ(deaths, (std::vector<std::string>{"A", "B"})) << "the owned root went";
    EXPECT_EQ(canvas->GetSelection().Count(), 0u);
    EXPECT_FALSE(canvas->IsDragging());
    // A move and a delete key after the replacement must not reach the destroyed blocks through a
    // leftover drag or selection.
    canvas->OnMouseMove(Vec2(80, 80), Vec2());
    canvas->OnKey(kKeyDelete, true);
    EXPECT_EQ(Log().back(), "selection 0") << "no request for items of the old graph";
    canvas->SetGraph(nullptr, true);
    EXPECT_EQ(deaths.size(), 2u) << "a borrowed graph stays its owner's";
    // Even without a graph the stack keeps its root entry, so code reading entry 0 finds one.
    EXPECT_EQ(canvas->GetStack().Count(), 1u);
    EXPECT_TRUE(canvas->GetStack()[0].owned);
}
} // namespace
