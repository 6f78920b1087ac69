// Dialogs and the colour controls drawn by the forms manager's frame
// through the real drawer and the shipped "generic" font, played on OpenGL
// against reviewed goldens: a two-button question dialog over an inactive
// window, and a colour swatch's open pick window with its picker.
#include "support/BuildPaths.h"
#include "support/DrawPictureRig.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlColor.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

#include <memory>

namespace
{
// Every query returns the same point, so hover state cannot differ between runs and the frames
// stay comparable with the goldens.
class CDialogPicturePointer : public IUIInput
{
public:
    Vec2 GetMousePosition() override { return Vec2(319.0f, 179.0f); }
};

// The default skin's colours and metrics on the shipped "generic" font.
Ptr<CUIWindowSkin> DialogPictureSkin(const CUIFormsManager& forms)
{
    const Ptr<CUIWindowSkin> defaults = forms.GetDefaultSkin();
    Ptr<CUIWindowSkin> skin(new CUIWindowSkin());
    skin->colours = defaults->colours;
    skin->lineHeight = defaults->lineHeight;
    skin->secondLineMetric = defaults->secondLineMetric;
    skin->listMetric = defaults->listMetric;
    skin->gap = defaults->gap;
    // The border factor and transparency are fixed here rather than copied, so the pictures do not
    // follow a change to these two defaults, while they do follow the colours and metrics copied
    // above.
    skin->borderFactor = 1.0f;
    skin->transparency = 0.6f;
    for (String& font : skin->fonts)
        font = String("generic");
    return skin;
}

// The recorder, a pointer parked in the corner and an enabled forms manager
// drawing through them (destroyed before the recorder).
struct SDialogPictureRig
{
    // The members below are constructed before this body runs, but the forms manager is made here
    // because services.input must point at the pointer first.
    SDialogPictureRig()
    {
        services.input = &pointer;
        forms = std::make_unique<CUIFormsManager>(
            services, SUIDrawing{recorder.drawer.get(), recorder.fonts.get(), &recorder.resources->textures});
        forms->MakeCurrent();
        forms->Init();
        forms->SetEnabled(true);
    }
    // The forms manager is handed raw pointers to this member's drawer, fonts and textures.
    // Members are destroyed in reverse order of declaration, so this one has to stay above forms.
    SDrawPictureRecorder recorder{build_paths::kDataRoot, 16384};
    CDialogPicturePointer pointer;
    SUIServices services;
    std::unique_ptr<CUIFormsManager> forms;
};

// A failed ASSERT returns from this helper only; the calling test goes on to its own checks.
void DrawFrames(CUIFormsManager& forms, SDrawPictureRecorder& recorder, int count)
{
    for (int frame = 0; frame < count; ++frame)
    {
        ASSERT_TRUE(forms.Update());
        forms.DestroyDeferredItems();
        recorder.renderRig.Frame();
    }
    // One more update than frames: a count of 2 gives three updates and two frames, so the state
    // is brought up to date after the last frame.
    ASSERT_TRUE(forms.Update());
}
} // namespace

TEST(DialogPictures, AQuestionOverAnInactiveWindow)
{
    SDialogPictureRig rig;
    SDrawPictureRecorder& recorder = rig.recorder;
    CUIFormsManager& forms = *rig.forms;
    {
        // The inner scope releases the skin, the window and the dialog before the rig destroys the
        // forms manager.
        const Ptr<CUIWindowSkin> skin = DialogPictureSkin(forms);

        Ptr<CUIContainerGrid> grid(new CUIContainerGrid(2.0f, -1));
        grid->AddItemAt(Ptr<CUIItem>(new CUIControlLabel(UniString("Video settings changed."))), 0, 0, UniString(), -1);
        grid->AddItemAt(Ptr<CUIItem>(new CUIControlLabel(UniString("Resolution 1280 x 720"))), 1, 0, UniString(), -1);
        Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(grid.Get()), UniString("Options")));
        window->SetSkin(skin);
        window->SetPosition(Vec2(4, 4));
        window->Show(true, true);
        window->Activate(true, true);
        // The window is updated and drawn while still active, before the dialog takes the
        // activation from it.
        DrawFrames(forms, recorder, 2);

        Ptr<CUIDialogQuestion> question = CUIDialogQuestion::Create(
            Ptr<CUIItem>(window.Get()), UniString("Confirm"), UniString("Keep these settings?\nThey apply at once."),
            UniString("Yes"), UniString("No"), UniString(), nullptr, skin, Ptr<CUIItem>());
        // An explicit position keeps the picture independent of where a new dialog is placed.
        question->SetPosition(Vec2(40, 24));
        DrawFrames(forms, recorder, 3);
        // Activation is asserted before the picture is compared, so a wrong active window is
        // reported as such and not as a golden mismatch.
        ASSERT_TRUE(question->IsActive());
        ASSERT_FALSE(window->IsActive());
        EXPECT_TRUE(ScreenFrameMatchesGolden("ui_dialog_question", recorder, build_paths::kDataRoot));
        forms.Clear();
    }
}

TEST(DialogPictures, ASwatchWithItsPickWindowOpen)
{
    SDialogPictureRig rig;
    SDrawPictureRecorder& recorder = rig.recorder;
    CUIFormsManager& forms = *rig.forms;
    {
        const Ptr<CUIWindowSkin> skin = DialogPictureSkin(forms);

        Ptr<CUIContainerGrid> grid(new CUIContainerGrid(2.0f, -1));
        Ptr<CUIControlColor> swatch(new CUIControlColor(true, false, SPackedColor{0xC0E08020u, 1.0f}, 6));
        grid->AddItemAt(Ptr<CUIItem>(swatch.Get()), 0, 0, UniString("Tint"), -1);
        Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(grid.Get()), UniString(), UI_WINDOW_BORDER));
        window->SetSkin(skin);
        window->SetPosition(Vec2(2, 2));
        window->Show(true, true);
        window->Activate(true, true);
        DrawFrames(forms, recorder, 2);

        // The pick window is opened by a direct call, without a simulated click, so the parked
        // pointer need not move.
        swatch->OpenPickWindow();
        ASSERT_TRUE(swatch->GetPickWindow());
        DrawFrames(forms, recorder, 3);
        EXPECT_TRUE(ScreenFrameMatchesGolden("ui_color_pick", recorder, build_paths::kDataRoot));
        forms.Clear();
        // Items waiting for deferred destruction go now, while the local pointers and the rig are
        // still alive.
        forms.DestroyDeferredItems();
    }
}
