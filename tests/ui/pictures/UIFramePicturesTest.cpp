// The forms manager's frame drawn through the real drawer and the shipped
// "generic" font on a renderer over the null GPU, its records read back and
// played with the built cache's programs on OpenGL, against a reviewed
// golden: an active and an inactive window with captions and frames, a
// shown hint, and an open context menu with its submenu.
#include "support/BuildPaths.h"
#include "support/DrawPictureRig.h"
#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UIMenu.h"
#include "ui/UIWindow.h"


namespace
{
class CPlainContent : public CUIContainer
{
public:
    bool Measure() override
    {
        const bool changed = CUIContainer::Measure();
        m_preferredSize = Vec2(170.0f, 40.0f);
        return changed;
    }
};

class CManualClocks : public IUIClocks
{
public:
    float GetRealTime() override { return now; }
    float now = 1.0f;
};

class CPointer : public IUIInput
{
public:
    Vec2 GetMousePosition() override { return mouse; }
    Vec2 mouse{300.0f, 170.0f};
};
} // namespace

TEST(UIFramePictures, WindowsAHintAndAMenuDrawnByTheFramePass)
{
    SDrawPictureRecorder recorder(build_paths::kDataRoot, 16384);

    CManualClocks clocks;
    CPointer pointer;
    SUIServices services;
    services.clocks = &clocks;
    services.input = &pointer;
    {
        CUIFormsManager forms(services, SUIDrawing{recorder.drawer.get(), recorder.fonts.get(), &recorder.resources->textures});
        forms.MakeCurrent();
        forms.Init();
        forms.SetEnabled(true);
        Ptr<CUIWindowSkin> skin(new CUIWindowSkin());
        skin->colours = forms.GetDefaultSkin()->colours;
        skin->lineHeight = forms.GetDefaultSkin()->lineHeight;
        skin->borderFactor = 1.0f;
        skin->transparency = 0.6f;
        skin->fonts[0] = skin->fonts[2] = String("generic");
        const std::pair<const char*, Vec2> placed[] = {{"Inactive", Vec2(6, 6)}, {"Active", Vec2(30, 30)}};
        std::vector<Ptr<CUIWindow>> windows;
        for (const auto& [caption, at] : placed)
        {
            Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(new CPlainContent()), UniString(caption)));
            window->SetSkin(skin);
            window->SetPosition(at);
            window->Show(true, true);
            windows.push_back(window);
        }
        windows.back()->Activate(true, true);
        const int32_t menu = forms.CreateMenuAt(Vec2(90, 92), true, Vec2(1, 1), nullptr);
        forms.AddMenuItem(menu, 1, String("Open"), -1);
        forms.AddMenuItem(menu, 2, String("Recent"), -1);
        forms.AddMenuItem(menu, 3, String("Quit"), -1);
        forms.AddMenuItem(menu, 21, String("a.txt"), 2);
        forms.AddMenuItem(menu, 22, String("b.txt"), 2);
        forms.ShowHint(UniString("A hint"), 0.0f, Vec2(6, 140));
        // Past its start: shown at full alpha.
        clocks.now = 2.0f;
        // The windows settle their layout in a few frames; the menu's rows
        // exist once it was drawn, and the pointer then opens "Recent".
        for (int frame = 0; frame < 4; ++frame)
        {
            ASSERT_TRUE(forms.Update());
            recorder.renderRig.Frame();
        }
        const CUIFormsManager::CMenuItem& root = *forms.FindMenu(menu)->root;
        pointer.mouse = Vec2(root.position.x + 6, root.rowExtents.Find(1)->value.x + 4);
        ASSERT_TRUE(forms.OnMouseMove(pointer.mouse));
        ASSERT_TRUE(forms.GetOpenMenuItem());
        ASSERT_TRUE(forms.Update());
        EXPECT_TRUE(ScreenFrameMatchesGolden("ui_frame", recorder, build_paths::kDataRoot));
        for (const Ptr<CUIWindow>& window : windows)
            window->Close();
    }
}
