// The forms manager's frame drawn through the real drawer and the shipped
// "generic" font on a renderer over the null GPU, its records read back and
// played with the built cache's programs on OpenGL, against a reviewed
// golden: an active and an inactive window with captions and frames, a
// shown hint, and an open context menu with its submenu.
#include "render/RendererFixture.h"

#include "filesystem/FileSystem.h"
#include "render/draw/LineRender.h"
#include "render/draw/LineTextTarget.h"
#include "resources/FontManager.h"
#include "resources/FontRes.h"
#include "resources/ResourceSystem.h"
#include "support/BuildPaths.h"
#include "support/DrawRecordReader.h"
#include "support/DrawReplay.h"
#include "support/GlShaderRig.h"
#include "support/GoldenImage.h"
#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UIMenu.h"
#include "ui/UIWindow.h"


namespace
{
using gpu_test::SDecodedDraw;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;

// The top-left 320 x 180 pixels of the drawer's screen (y up from its
// bottom edge) to clip space; registers 0-3 are the matrix's columns.
void ScreenView(float (&r)[38][4], float screenHeight)
{
    r[0][0] = 2.0f / kWidth;
    r[0][3] = -1.0f;
    r[1][1] = 2.0f / kHeight;
    r[1][3] = -1.0f - 2.0f * (screenHeight - kHeight) / kHeight;
    r[3][3] = 1.0f;
    r[37][0] = 1.0f;
}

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
    CRendererRig renderRig;
    CRenderer& renderer = renderRig.Make();
    CFileSystem files{String(build_paths::kProgramFolder)};
    CResourceSystem resources(files, renderer);
    resources.shaderCache.Load();
    resources.BuildTextureIndex();
    CLineRender drawer(renderer, &resources.shaders);
    drawer.Init(16384);
    CLineTextTarget text(drawer);
    CResourceManager<CFontRes> fontResources{String("generic")};
    CFontManager fonts(fontResources);
    fonts.Init(&resources.shaders);
    fonts.SetDrawTarget(&text);
    const float screenHeight = float(renderer.GetOutputHeight());

    CManualClocks clocks;
    CPointer pointer;
    SUIServices services;
    services.clocks = &clocks;
    services.input = &pointer;
    {
        CUIFormsManager forms(services, SUIDrawing{&drawer, &fonts, &resources.textures});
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
            renderRig.Frame();
        }
        const CUIFormsManager::CMenuItem& root = *forms.FindMenu(menu)->root;
        pointer.mouse = Vec2(root.position.x + 6, root.rowExtents.Find(1)->value.x + 4);
        ASSERT_TRUE(forms.OnMouseMove(pointer.mouse));
        ASSERT_TRUE(forms.GetOpenMenuItem());
        ASSERT_TRUE(forms.Update());
        const std::vector<SDecodedDraw> draws = gpu_test::CDrawRecordReader::MainFrame(renderer);
        ASSERT_FALSE(draws.empty());

        gl_test::CShaderRig rig(kWidth, kHeight, build_paths::kProgramFolder);
        ASSERT_TRUE(rig.ok) << rig.failure;
        rig.Clear(0.15f, 0.2f, 0.25f, 1.0f);
        std::vector<uint8_t> page;
        uint32_t pageWidth = 0, pageHeight = 0;
        ASSERT_TRUE(gl_test::LoadShippedFontPage(page, pageWidth, pageHeight));
        const gpu::ShaderResourceViewHandle pageView = rig.MakeTexture(pageWidth, pageHeight, page);
        float view[38][4] = {};
        ScreenView(view, screenHeight);
        for (const SDecodedDraw& draw : draws)
            gl_test::ReplayDraw(rig, draw, view, pageView);
        for (const std::string& problem : rig.Problems())
            ADD_FAILURE() << problem;
        EXPECT_TRUE(golden::MatchesGolden("ui_frame", rig.ReadTarget(), kWidth, kHeight, {2, 40}));
        for (const Ptr<CUIWindow>& window : windows)
            window->Close();
    }
    fonts.Shutdown();
    fontResources.Clear();
    drawer.Release();
}
