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
// Second round (instructions a frame from callgrind, the old and the new
// build; in brackets the time ratio: each run's medians of 5 in process
// time, the old and the new build run by turns, six runs each on five
// shared cores at load average 24-28, the median of the six ratios):
//                            before               after
//   full measure and layout  1,186k               1,179k
//   nothing invalidated      77.7k (6.5 %) [5.3 %]     55.5k (4.7 %) [4.4 %]
//   one deep invalidation    161.4k (13.6 %) [11.0 %]  140.9k (11.9 %) [10.7 %]
// Gained: a culled grid no longer walks its cells to give each an Update
// that does nothing (an element's own Update marks it as such and
// containers pass such children over; a container whose children are all
// such answers at once until its children change): 12.4k a frame; and a
// grid keeps its culling answers while its children, their cells, its
// scroll offset and its view stay, so a drawn cell no longer repeats the
// four-sided test: 12k a frame.
//
// The idle frame meets its goal, in instructions and in time (the single
// ratios ranged 3.1-5.2 %, one of six above 5 %). The deep invalidation
// does not (6.8-18.1 %, four of six above 10 %).
// Where the idle frame goes now (callgrind): 600 drawn cells at 76
// instructions each (the walk with the pin that keeps a child whose
// drawing removes it alive, the index and the version check 23; the
// placement with the IsFocusable call that decides it 15; the visible and
// near-view flags 4; the Render call with its arguments and the element's
// own Render 20; the drawer and caption checks and the register spills
// around the two calls the rest), 45.6k; 12 drawn grids at about 600 each
// (their layout check, the base drawing, the children's clip, the scroll
// offset), 7.2k; the root's walk of its 20 grids and the 8 culled grids'
// answers, 2.5k. The deep invalidation adds 85.4k to that: the invalidated
// grid's 50 cells and the root's 20 rows measured and laid out again at
// 1,220 instructions a child, the full pass's own price (1,156 a child).
// That work alone is 7.2 % of the full pass, so 10 % leaves the idle walk
// 2.8 % (33k, 55 instructions a drawn cell), below the walk, the two
// virtual calls and the placement the drawing requires of every cell.
// Making measure and layout cheaper does not help: it shrinks the full
// pass by the same share as the re-measured chain.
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
        root->Detach();
        frame->CUIItem::Detach();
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
    root->Detach();
    window->Detach();
}
BENCHMARK(RouteKeys)->Arg(2)->Arg(8);
} // namespace
