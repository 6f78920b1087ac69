// The containers' goals, each beside its yardstick:
// - a tree of 1,000 cells (grids of 5 x 10 inside a vertical ordered
//   container of 20): a frame (measure and draw) with nothing invalidated
//   against a full measure and layout of the whole tree (goal: at most 5 %),
//   and a frame after one leaf deep down invalidates its layout (goal: at
//   most 10 %: only that chain measures again);
// - 10,000 keys routed to the focused leaf under 8 nested containers
//   against the same under 2, in a window (goal: within 2 times).
// Headless: a forms manager without a drawer, so drawing is the walk alone.
//
// Figures (RelWithDebInfo; one pinned core of an 8-core AMD EPYC VM shared
// with seven builds, load average 45-50; medians of 5, the old and the new
// build run by turns, two rounds; instructions a frame from callgrind, which
// the load does not move):
//                            before                after
//   full measure and layout  113-129 us, 1,190k    119-121 us, 1,183k
//   nothing invalidated      5.6-6.0 %, 81.3k      5.4 %, 74.4k (6.3 %)
//   one deep invalidation    10.4-11.6 %, 164.5k   10.5-10.8 %, 157.5k (13.3 %)
// Gained: the caption colours (each a walk to the window and a skin lookup,
// twice a grid a frame) are taken only when a caption draws; the view's far
// edges are summed once; the layout rectangle is set inline.
//
// Neither goal is met. Where the idle frame goes (callgrind): 12 grids are
// drawn (600 cells at 92 instructions each: the walk and the pin that keeps
// a child whose drawing removes it alive 25, the culling test 25, the two
// virtual calls the drawing requires (IsFocusable, Render) with their
// callees 20, the placement and the render arguments the rest), 8 lie
// outside the view (400 cells at 31 each: their Update), and each drawn grid
// costs about 600 of its own (layout check, clip, base drawing). The full
// pass costs 1,160 instructions a cell; the idle frame's required work a
// cell (placement, cull, then Render or Update, every cell every frame) is
// 7.9 % of that for a drawn cell and 2.7 % for a culled one, so 5 % needs
// the drawn cell near 70 instructions.
// The deep invalidation cannot reach 10 %: beside the idle walk it measures
// and lays out again the invalidated grid's 50 cells and the root's 20 rows,
// at the full pass's own price per child (83k instructions, 1,190 a child),
// which is 70 / 1,020 = 7 % of the full pass by itself; 10 % would leave the
// idle walk 3 % (35 instructions a cell), below the two virtual calls, the
// cull and the walk the drawing requires.
#include "ui/UIContainerOrder.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindow.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kRows = 20;
constexpr int kCellRows = 5;
constexpr int kCellColumns = 10;
constexpr int kKeys = 10000;
const Vec2 kFrame(1280.0f, 720.0f);

// A control of a fixed size that takes every key.
class CBenchLeaf : public CUIItem
{
public:
    CBenchLeaf()
    {
        m_preferredSize = Vec2(40.0f, 12.0f);
        m_minimumSize = Vec2(20.0f, 12.0f);
    }
    bool IsFocusable() override { return true; }
    bool OnKey(int32_t, bool) override
    {
        ++keys;
        return true;
    }
    int64_t keys = 0;
};

// The element a window would be above the root: it takes no key.
class CBenchFrame : public CUIItem
{
public:
    bool IsFocusable() override { return false; }
};

struct SBenchForms
{
    SBenchForms() : forms(SUIServices(), SUIDrawing()) { forms.MakeCurrent(); }
    CUIFormsManager forms;
};

struct SCellTree
{
    SCellTree()
    {
        frame = new CBenchFrame();
        root = new CUIContainerOrder(0.0f, -1);
        root->SetParent(frame);
        for (int r = 0; r < kRows; ++r)
        {
            Ptr<CUIContainerGrid> grid(new CUIContainerGrid(2.0f, -1));
            for (int i = 0; i < kCellRows * kCellColumns; ++i)
            {
                Ptr<CUIItem> leaf(new CBenchLeaf());
                grid->AddItemAt(leaf, i / kCellColumns, i % kCellColumns, UniString(), -1);
                leaves.push_back(leaf);
            }
            root->Append(grid, UniString(), -1, true);
        }
        Frame();
    }
    ~SCellTree()
    {
        root->Clear();
        frame->Detach();
    }
    void Frame()
    {
        root->Measure();
        root->Render(Vec2(), kFrame, Vec4());
    }

    SBenchForms forms;
    Ptr<CUIItem> frame;
    Ptr<CUIContainerOrder> root;
    std::vector<Ptr<CUIItem>> leaves;
};

void FullMeasureAndLayout(benchmark::State& state)
{
    SCellTree tree;
    for (auto _ : state)
    {
        tree.root->InvalidateLayoutTree();
        tree.Frame();
    }
}
BENCHMARK(FullMeasureAndLayout);

void FrameNothingInvalidated(benchmark::State& state)
{
    SCellTree tree;
    for (auto _ : state)
        tree.Frame();
}
BENCHMARK(FrameNothingInvalidated);

void FrameAfterOneDeepInvalidation(benchmark::State& state)
{
    SCellTree tree;
    const Ptr<CUIItem> leaf = tree.leaves[tree.leaves.size() / 2];
    for (auto _ : state)
    {
        leaf->InvalidateLayout();
        tree.Frame();
    }
}
BENCHMARK(FrameAfterOneDeepInvalidation);

// Keys to the focused leaf under depth nested ordered containers, the
// content of a window as every root is in the program.
void RouteKeys(benchmark::State& state)
{
    SBenchForms forms;
    Ptr<CUIContainerOrder> root(new CUIContainerOrder(0.0f, -1));
    Ptr<CUIWindow> window(new CUIWindow(root, UniString()));
    Ptr<CUIContainerOrder> inner = root;
    for (int64_t level = 1; level < state.range(0); ++level)
    {
        Ptr<CUIContainerOrder> next(new CUIContainerOrder(0.0f, -1));
        inner->Append(next, UniString(), -1, true);
        inner = next;
    }
    Ptr<CBenchLeaf> leaf(new CBenchLeaf());
    inner->Append(leaf, UniString(), -1, true);
    root->Measure();
    root->Render(Vec2(), kFrame, Vec4());
    root->SetFocus(true, false);
    if (!leaf->IsFocused())
        state.SkipWithError("the leaf did not take the focus");
    for (auto _ : state)
        for (int k = 0; k < kKeys; ++k)
            benchmark::DoNotOptimize(root->OnKey(65, true));
    if (leaf->keys != int64_t(state.iterations()) * kKeys)
        state.SkipWithError("a key did not reach the leaf");
    root->Clear();
    window->Clear();
}
BENCHMARK(RouteKeys)->Arg(2)->Arg(8);
} // namespace
