// The controls of an options window drawn by the forms manager's frame
// through the real drawer and the shipped "generic" font, their records
// read back and played with the built cache's programs on OpenGL, against
// a reviewed golden: a focused line edit with a selection and its cursor,
// a list box with a scroll bar and a note, a combo box with its drop-down
// open, and a line edit with slider.
#include "support/BuildPaths.h"
#include "support/DrawPictureRig.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIFormsManager.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlLineEditWithSlider.h"
#include "ui/controls/UIControlListBox.h"

namespace
{
class CPointer : public IUIInput
{
public:
    Vec2 GetMousePosition() override { return Vec2(319.0f, 179.0f); }
};

TDynArray<UniString> Rows(std::initializer_list<const char*> texts)
{
    TDynArray<UniString> out;
    for (const char* text : texts)
        out.PushBack(UniString(text));
    return out;
}
} // namespace

TEST(ControlPictures, AnOptionsWindowOfTheControls)
{
    SDrawPictureRecorder recorder(build_paths::kDataRoot, 16384);

    CPointer pointer;
    SUIServices services;
    services.input = &pointer;
    {
        CUIFormsManager forms(services, SUIDrawing{recorder.drawer.get(), recorder.fonts.get(), &recorder.resources->textures});
        forms.MakeCurrent();
        forms.Init();
        forms.SetEnabled(true);
        const Ptr<CUIWindowSkin> defaults = forms.GetDefaultSkin();
        Ptr<CUIWindowSkin> skin(new CUIWindowSkin());
        skin->colours = defaults->colours;
        skin->lineHeight = defaults->lineHeight;
        skin->secondLineMetric = defaults->secondLineMetric;
        skin->listMetric = defaults->listMetric;
        skin->gap = defaults->gap;
        skin->borderFactor = 1.0f;
        skin->transparency = 0.6f;
        skin->fonts[0] = skin->fonts[2] = String("generic");

        Ptr<CUIContainerGrid> grid(new CUIContainerGrid(2.0f, -1));
        Ptr<CUIControlLineEdit> edit(new CUIControlLineEdit(UniString("Hello world"), 5));
        Ptr<CUIControlListBox> list(new CUIControlListBox(
            Rows({"Easy", "Normal", "Hard", "Brutal", "Custom"}), UniString("Hard")));
        list->SetRowLimits(2, 3);
        list->SetItemNote(UniString("Normal"), UniString("new"));
        TDynArray<UniString> sizes = Rows({"Small", "Medium", "Large"});
        Ptr<CUIControlComboBox> combo(new CUIControlComboBox(sizes, UniString("Medium")));
        Ptr<CUIControlLineEditWithSlider> volume(
            new CUIControlLineEditWithSlider(CONTROL_VALUE_INT, 40.0f, 0.0f, 100.0f, false, 2, -1, false));
        combo->dropDownRows = 3;
        // Two columns, the combo box's drop-down opening into the free cell
        // below it, the line edit with slider across both at the bottom.
        grid->AddItemAt(Ptr<CUIItem>(edit.Get()), 0, 0, UniString(), -1);
        grid->AddItemAt(Ptr<CUIItem>(list.Get()), 1, 0, UniString(), -1);
        grid->AddItemAt(Ptr<CUIItem>(combo.Get()), 0, 1, UniString(), -1);
        grid->AddItem(Ptr<CUIItem>(volume.Get()), 2, 0, 1, 2, UniString(), -1);
        Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(grid.Get()), UniString(), UI_WINDOW_BORDER));
        window->SetSkin(skin);
        window->SetPosition(Vec2(2, 2));
        window->Show(true, true);
        window->Activate(true, true);
        for (int frame = 0; frame < 3; ++frame)
        {
            ASSERT_TRUE(forms.Update());
            recorder.renderRig.Frame();
        }
        combo->ToggleDropDown();
        ASSERT_TRUE(combo->IsDropDownOpen());
        ASSERT_TRUE(edit->GrabFocus());
        edit->SetCursor(5);
        edit->SetSelection(0, 5);
        for (int frame = 0; frame < 2; ++frame)
        {
            ASSERT_TRUE(forms.Update());
            recorder.renderRig.Frame();
        }
        ASSERT_TRUE(forms.Update());
        ASSERT_TRUE(list->IsScrollBarShown());
        EXPECT_TRUE(ScreenFrameMatchesGolden("ui_controls", recorder, build_paths::kDataRoot));
        combo->ToggleDropDown();
        forms.DestroyDeferredItems();
        window->Close();
    }
}
