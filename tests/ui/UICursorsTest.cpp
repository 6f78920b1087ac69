// The UI's cursors: the arrow bitmap chosen by viewport height, the sizing
// cursor slot of a resize direction, the key-colour conversions, and the
// forms manager keeping the handles on the scripted window layer and on
// none at all (a layer without cursors: every handle null).
#include "UIWindowKit.h"

#include "app/EventManager.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"
#include "platform/win/WinConstants.h"
#include "ui/UICursors.h"

namespace
{
// The program's side: one arrow bitmap per size and the shared cursor.
class CFakeCursors : public IUICursors
{
public:
    // Hands back the same bitmap for each index, so a test learns the chosen size from what was
    // recorded in asked. With arrows false it returns null, which drives the manager to its
    // fallback, the standard arrow.
    const win::SBitmapPixels* GetArrow(int32_t index) override
    {
        asked.push_back(index);
        return arrows ? &arrow : nullptr;
    }
    void SetSharedCursor(win::HCURSOR cursor) override { shared = cursor; }
    win::HCURSOR GetSharedCursor() override { return shared; }

    bool arrows = true;
    win::SBitmapPixels arrow{2, 1, {0xFF000000u, 0xFFFFFFFFu}};
    std::vector<int32_t> asked;
    // Keeps the last handle passed in. A test can null it by hand and see afterwards whether the
    // manager set it again.
    win::HCURSOR shared = nullptr;
};

// The size is fixed at 3 x 3, so callers must pass nine pixels, row by row.
win::SBitmapPixels Bitmap(std::vector<uint32_t> rgba)
{
    return win::SBitmapPixels{3, 3, std::move(rgba)};
}
} // namespace

TEST(UICursors, TheArrowBitmapFollowsTheViewportHeight)
{
    // The heights sit on both sides of each threshold: 767 still gives 0 while 768 gives 1, and
    // likewise at 1024 and 1200.
    const std::pair<float, int32_t> cases[] = {{600, 0}, {767, 0},  {768, 1},  {1023, 1},
                                               {1024, 2}, {1199, 2}, {1200, 3}, {2160, 3}};
    for (const auto& [height, index] : cases)
        EXPECT_EQ(ArrowIndexForHeight(height), index) << height;
}

TEST(UICursors, EachResizeDirectionHasItsSizingCursor)
{
    // Y grows downwards, so (-1, -1) is the top-left corner. Diagonals with equal signs share the
    // NWSE slot, those with opposite signs the NESW one.
    const std::pair<Vec2, int32_t> cases[] = {
        {Vec2(0, 0), UI_CURSOR_ARROW},      {Vec2(0, -1), UI_CURSOR_SIZE_NS},   {Vec2(0, 1), UI_CURSOR_SIZE_NS},
        {Vec2(-1, 0), UI_CURSOR_SIZE_WE},   {Vec2(1, 0), UI_CURSOR_SIZE_WE},    {Vec2(-1, -1), UI_CURSOR_SIZE_NWSE},
        {Vec2(1, 1), UI_CURSOR_SIZE_NWSE},  {Vec2(1, -1), UI_CURSOR_SIZE_NESW}, {Vec2(-1, 1), UI_CURSOR_SIZE_NESW},
    };
    for (const auto& [direction, slot] : cases)
        EXPECT_EQ(CursorIndexForDirection(direction), slot) << direction.x << "," << direction.y;
}

TEST(UICursors, TheKeyColourSplitsIntoMaskAndColourAndGoesTransparent)
{
    // Black is the key, on red, green and blue only: an alpha-less black
    // and an opaque one are both keyed; a near-black is not.
    const uint32_t red = 0xFF0000FFu, nearBlack = 0xFF000001u;
    // Alpha is the high byte and red the low one. The keyed pixels are at indices 0, 2 and 6;
    // index 4 differs from the key by one step of red.
    const win::SBitmapPixels bitmap = Bitmap({0xFF000000u, red, 0x00000000u, red, nearBlack, red, 0xFF000000u, red, red});
    win::SBitmapPixels mask, colour;
    SplitBitmapMask(bitmap, 0, mask, colour);
    const uint32_t W = 0xFFFFFFFFu, B = 0xFF000000u;
    // White marks a keyed pixel. Windows ANDs the screen with the mask and then XORs the colour
    // in, so white paired with black leaves the screen showing through.
    EXPECT_EQ(mask.rgba, (std::vector<uint32_t>{W, B, W, B, B, B, W, B, B}));
    // Index 2 came in with zero alpha and leaves as opaque black, like the other keyed pixels.
    EXPECT_EQ(colour.rgba, (std::vector<uint32_t>{B, red, B, red, nearBlack, red, B, red, red}));
    EXPECT_EQ(mask.width, 3);
    EXPECT_EQ(colour.height, 3);
    const win::SBitmapPixels cursor = CursorPixelsFromBitmap(bitmap, 0);
    // In the single-bitmap form the keyed pixels become 0, alpha included, and the rest keep their
    // values.
    EXPECT_EQ(cursor.rgba, (std::vector<uint32_t>{0, red, 0, red, nearBlack, red, 0, red, red}));

    // Both outputs still hold nine pixels from the split above, so finding them empty proves that
    // old contents are dropped.
    SplitBitmapMask(win::SBitmapPixels(), 0, mask, colour);
    EXPECT_TRUE(mask.rgba.empty());
    EXPECT_EQ(BuildCursorFromBitmap(win::SBitmapPixels(), 0, 0, 0), nullptr) << "an empty bitmap gives none";
}

class UIFormsCursors : public UIWindowTest
{
protected:
    UIFormsCursors() { services.cursors = &cursors; }
    // This class's members are destroyed before those of its base, so the manager must go here,
    // while the cursors and backend it uses still exist. The backend is then uninstalled so that
    // no pointer to it outlives it.
    ~UIFormsCursors() override
    {
        forms.reset();
        win::InstallBackend(nullptr);
    }
    void WithBackend()
    {
        // Must come before the new manager, which loads its sizing cursors through whichever
        // backend is installed at that moment.
        win::InstallBackend(&backend);
        FreshManager();
    }
    // An active resizable window at (100, 100), 200 x 100.
    Ptr<CUIWindow> Resizable()
    {
        Ptr<CUIWindow> window = Window("R", -1, Vec2(200, 100));
        window->SetStyleFlags(window->GetStyleFlags() | UI_WINDOW_RESIZABLE);
        window->Show(true, true);
        window->Activate(true, true);
        UIFrame();
        window->SetUserSize(Vec2(200, 100));
        // The window now covers x 100 to 300 and y 100 to 200, the rectangle the pointer positions
        // in the tests rely on.
        window->SetPosition(Vec2(100, 100));
        return window;
    }
    CFakeCursors cursors;
    win::ScriptedBackend backend;
};

TEST_F(UIFormsCursors, InitLoadsTheSizingCursorsAndTheArrowIsBuiltForTheViewport)
{
    WithBackend();
    // Comparing the whole log also shows that no arrow is loaded yet; its slot is filled by
    // UpdateDefaultCursor.
    EXPECT_EQ(backend.Log(), (std::vector<std::string>{"LoadCursor IDC_SIZENS", "LoadCursor IDC_SIZEWE",
                                                       "LoadCursor IDC_SIZENWSE", "LoadCursor IDC_SIZENESW"}));
    for (int32_t slot = UI_CURSOR_SIZE_NS; slot < UI_CURSOR_COUNT; ++slot)
        EXPECT_NE(forms->GetCursorHandle(slot), nullptr);
    backend.ClearLog();
    forms->UpdateDefaultCursor();
    EXPECT_EQ(cursors.asked, std::vector<int32_t>{0}) << "720 pixels high";
    EXPECT_EQ(forms->GetArrowIndex(), 0);
    const win::HCURSOR arrow = forms->GetCursorHandle(UI_CURSOR_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(cursors.shared, arrow);
    EXPECT_EQ(win::GetCursor(), arrow);
    // The log was cleared before the update, so a lone SetCursor means the arrow was built from
    // the bitmap and not loaded.
    EXPECT_EQ(backend.Log(), std::vector<std::string>{"SetCursor"});

    // A viewport change rebuilds it; without a bitmap the standard arrow.
    cursors.arrows = false;
    forms->OnEvent(String("eventViewportResized"), nullptr, 0, 0.0f);
    EXPECT_NE(forms->GetCursorHandle(UI_CURSOR_ARROW), arrow);
    EXPECT_EQ(backend.Log().back(), "SetCursor");
    // The entry before the last, since the replacement has to be loaded before it can be set.
    EXPECT_EQ(backend.Log()[backend.Log().size() - 2], "LoadCursor IDC_ARROW");
    EXPECT_EQ(cursors.shared, forms->GetCursorHandle(UI_CURSOR_ARROW));

    // Enabling takes the system's cursor as the one chosen last.
    forms->SetEnabled(false);
    // Changed behind the disabled manager's back, so it can learn of this cursor only when it is
    // enabled again.
    win::SetCursor(forms->GetCursorHandle(UI_CURSOR_SIZE_NS));
    forms->SetEnabled(true);
    Ptr<CUIWindow> window = Resizable();
    cursors.shared = nullptr;
    // A point on the top edge, whose direction (0, -1) asks for the very slot the system already
    // shows.
    QueueMove(Vec2(150, 100));
    UIFrame();
    EXPECT_EQ(forms->GetCurrentCursor(), UI_CURSOR_SIZE_NS);
    EXPECT_EQ(cursors.shared, nullptr) << "the system shows that cursor already";
}

TEST_F(UIFormsCursors, ThePointerOverAnEdgeGetsItsSizingCursorWithOrWithoutHandles)
{
    // An edge reaches a little outside the window: y 202 is two pixels below the bottom and still
    // sizes, while (96, 96) lies four pixels off the corner and returns to the arrow.
    const std::pair<Vec2, int32_t> moves[] = {
        {Vec2(150, 150), UI_CURSOR_ARROW},     {Vec2(100, 150), UI_CURSOR_SIZE_WE},
        {Vec2(150, 202), UI_CURSOR_SIZE_NS},   {Vec2(299, 199), UI_CURSOR_SIZE_NWSE},
        {Vec2(101, 200), UI_CURSOR_SIZE_NESW}, {Vec2(96, 96), UI_CURSOR_ARROW},
    };
    for (bool handles : {true, false})
    {
        SCOPED_TRACE(handles ? "the scripted layer" : "no cursors at all");
        if (handles)
            WithBackend();
        else
        {
            // The first pass left the scripted backend installed, so it has to be removed before
            // the new manager loads its cursors.
            win::InstallBackend(nullptr);
            FreshManager();
        }
        // Fills the arrow's slot, which the first move's expectation reads.
        forms->UpdateDefaultCursor();
        Ptr<CUIWindow> window = Resizable();
        for (const auto& [point, slot] : moves)
        {
            QueueMove(point);
            UIFrame();
            EXPECT_EQ(forms->GetCurrentCursor(), slot) << point.x << "," << point.y;
            // A null handle leaves the shared cursor as it is.
            EXPECT_EQ(cursors.shared, handles ? forms->GetCursorHandle(slot) : nullptr);
        }
        // The last window stepping down gives the pointer the arrow.
        QueueMove(Vec2(100, 150));
        UIFrame();
        // No frame runs between this call and the check, so the arrow has to come from the
        // deactivation itself.
        window->Activate(false, true);
        EXPECT_EQ(cursors.shared, forms->GetCursorHandle(UI_CURSOR_ARROW));
        forms->SetResizeCursor(Vec2(1, -1));
        EXPECT_EQ(forms->GetCurrentCursor(), UI_CURSOR_SIZE_NESW) << "the same rule without a caller";
        window->Close();
        // The old manager goes before the next pass swaps the backend its handles came from.
        forms.reset();
    }
}
