#include "tools/uidata/UiTrees.h"

#include "tools/uidata/UiTreeParts.h"

using namespace uitrees;

namespace
{
const Vec2 kFull(1.0f, 1.0f);
const Vec2 kCentre(0.5f, 0.5f);

// The progress strip of both loading screens: "progress_all" holding the
// bar and the marker "progress", which the engine moves along the strip.
Handle ProgressStrip(float length)
{
    Handle all = KeepFinal(Node("progress_all", length));
    all->base_size = Vec2(0.8f, 0.04f);
    all->SetPosition(0.5f, 0.1f);
    KeepFinal(Add(all, Sprite("progress_bar", "loading_bar_bg", length, Vec2(1.0f, 0.3f), kCentre)));
    KeepFinal(Add(all, Sprite("progress", "loading_marker", length, Vec2(-1.0f, 1.0f), Vec2(0.01f, 0.5f))));
    // The only moving part while a load runs: a ring turning once a second.
    Handle spinner = Loop(Add(all, Sprite("spinner", "loading_spinner", 1.0f, Vec2(-1.0f, 1.5f), Vec2(1.03f, 0.5f))));
    spinner->GetRotationCurve()->AddPlainKey(Vec2(0.0f, 0.0f), false, -1.0f);
    spinner->GetRotationCurve()->AddPlainKey(Vec2(1.0f, 1.0f), false, -1.0f);
    return all;
}

// A prompt that pulses while it shows; it starts hidden.
Handle Prompt(const char* id, const char* text, const Vec2& position)
{
    return Pulse(Hidden(Loop(Label(id, text, 2.0f, Vec2(0.8f, 0.05f), position))), 0.35f);
}

// The start-up screen of the application: the picture fades in, then holds.
Handle StartupScreen()
{
    Handle root = HeldRoot(1.0f);
    AlphaKeys(KeepFinal(Add(root, Sprite("bg_picture", "loading_bg", 1.0f, kFull, kCentre))),
              {Vec2(0.0f, 0.0f), Vec2(0.5f, 1.0f)});
    KeepFinal(Add(root, Sprite("logo", "loading_logo", 1.0f, Vec2(-4.0f, 0.12f), Vec2(0.5f, 0.6f))));
    Add(root, ProgressStrip(1.0f));
    Add(root, Prompt("press_any_key_to_start", "LOC:UI_message_press_any_key_to_start", Vec2(0.5f, 0.2f)));
    return root;
}

// The level loading screen: picture background (no video ships), hints,
// the progress strip and the prompts the load shows at its end.
Handle LoadingScreen()
{
    Handle root = HeldRoot(1.0f);
    KeepFinal(Add(root, Sprite("bg", "loading_black", 1.0f, kFull, kCentre)));
    KeepFinal(Add(root, Sprite("bg_picture", "loading_bg", 1.0f, kFull, kCentre)));
    Add(root, ProgressStrip(1.0f));
    // One hint at a time, a new one every loop.
    Handle hints = Loop(Add(root, Node("hints", 8.0f)));
    hints->random_child_visible = true;
    hints->base_size = Vec2(0.7f, 0.1f);
    hints->SetPosition(0.5f, 0.25f);
    for (const char* key : {"LOC:UI_loading_hint_1", "LOC:UI_loading_hint_2", "LOC:UI_loading_hint_3"})
    {
        Handle hint = Add(hints, WrappedText(key + 4, key, 8.0f, kFull, kCentre, 2));
        AlphaKeys(hint, {Vec2(0.0f, 0.0f), Vec2(0.1f, 1.0f), Vec2(0.9f, 1.0f), Vec2(1.0f, 0.0f)});
    }
    const Vec2 line(0.6f, 0.05f);
    Hidden(Add(root, Label("playgo_downloading", "LOC:UI_label_installing", 1.0f, line, Vec2(0.5f, 0.3f))));
    Hidden(Add(root, Label("playgo_skip_hint", "LOC:UI_message_installing_skip", 1.0f, line, Vec2(0.5f, 0.22f))));
    Add(root, Prompt("press_any_key_to_skip", "LOC:UI_message_any_key_to_continue", Vec2(0.5f, 0.18f)));
    Add(root, Prompt("press_any_key_to_skip_end", "LOC:UI_message_any_key_to_continue", Vec2(0.5f, 0.18f)));
    return root;
}

// Black bars over a playing video, its caption and the hold-to-skip ring
// whose "skip_value" grows with the hold.
Handle Letterbox()
{
    Handle root = HeldRoot(1.0f);
    KeepFinal(Add(root, Sprite("bar_top", "letterbox_bar", 1.0f, Vec2(1.0f, 0.12f), Vec2(0.5f, 0.94f))));
    KeepFinal(Add(root, Sprite("bar_bottom", "letterbox_bar", 1.0f, Vec2(1.0f, 0.12f), Vec2(0.5f, 0.06f))));
    FadeIn(Hidden(KeepFinal(Add(root, Label("text", "LOC:UI_message_hold_to_skip", 0.5f, Vec2(0.6f, 0.04f),
                                            Vec2(0.5f, 0.06f))))),
           1.0f);
    Handle skip = Hidden(KeepFinal(Add(root, Sprite("skip", "skip_ring_bg", 1.0f, Vec2(-1.0f, 0.06f),
                                                    Vec2(0.93f, 0.06f)))));
    Handle value = KeepFinal(Add(skip, Sprite("skip_value", "skip_ring", 1.0f, kFull, kCentre)));
    // Its timeline position is the hold's progress: the ring grows to full.
    value->scale = new CCurve2D();
    value->scale->AddPlainKey(Vec2(0.0f, 0.0f), false, -1.0f);
    value->scale->AddPlainKey(Vec2(1.0f, 1.0f), false, -1.0f);
    return root;
}

// A briefing panel: portrait, its text and one of two captions.
Handle Briefing()
{
    Handle root = HeldRoot(0.4f);
    Handle panel = FadeIn(KeepFinal(Add(root, Sprite("panel", "briefing_bg", 0.4f, Vec2(0.5f, 0.16f),
                                                     Vec2(0.5f, 0.85f)))),
                          0.9f);
    KeepFinal(Add(panel, Sprite("portrait_anim", "frame_anim_default", 0.4f, Vec2(-1.0f, 0.8f), Vec2(0.1f, 0.5f))));
    TopLeft(KeepFinal(Add(panel, WrappedText("text", "", 0.4f, Vec2(0.72f, 0.6f), Vec2(0.6f, 0.4f), 3))));
    const Vec2 captionSize(0.72f, 0.2f), captionAt(0.6f, 0.85f);
    TopLeft(Hidden(KeepFinal(Add(panel, Label("caption_hint", "LOC:UI_caption_hint", 0.4f, captionSize, captionAt)))));
    TopLeft(Hidden(
        KeepFinal(Add(panel, Label("caption_message", "LOC:UI_caption_message", 0.4f, captionSize, captionAt)))));
    return root;
}

// The box the floating messages type into, with the arrows that show more
// text is waiting.
Handle FloatingMessage()
{
    Handle root = HeldRoot(0.3f);
    Handle box = FadeIn(KeepFinal(Add(root, Sprite("box", "message_bg", 0.3f, Vec2(0.4f, 0.12f), Vec2(0.5f, 0.3f)))),
                        0.85f);
    TopLeft(KeepFinal(Add(box, WrappedText("text", "", 0.3f, Vec2(0.9f, 0.8f), kCentre, 3))));
    Pulse(Hidden(Loop(Add(box, Sprite("arrows", "arrow_down", 0.8f, Vec2(-1.0f, 0.2f), Vec2(0.96f, 0.12f))))), 0.3f);
    return root;
}

// The player's HUD: health bar, ammunition count and, under them, the wash
// the view takes when the player is hurt (hidden at the start).
Handle Hud()
{
    Handle root = HeldRoot(1.0f);
    Handle health = KeepFinal(Add(root, Sprite("health_bg", "hud_bar_bg", 1.0f, Vec2(0.2f, 0.025f), Vec2(0.14f, 0.06f))));
    KeepFinal(Add(health, Sprite("health", "hud_bar", 1.0f, Vec2(0.96f, 0.6f), kCentre)));
    KeepFinal(Add(root, Label("ammo", "", 1.0f, Vec2(0.12f, 0.04f), Vec2(0.9f, 0.06f))));
    Hidden(KeepFinal(Add(root, Sprite("hurt", "hud_hurt", 1.0f, kFull, kCentre))));
    return root;
}

// The prompt for what the player can use, under the crosshair and above
// the floating messages' box (a notice may come while the prompt shows): a
// small box of its own tree, played while there is something to use, whose
// text the scripts set as it starts (as the floating messages' box).
Handle UsePrompt()
{
    Handle root = HeldRoot(0.3f);
    Handle box = FadeIn(KeepFinal(Add(root, Sprite("box", "message_bg", 0.3f, Vec2(0.42f, 0.055f), Vec2(0.5f, 0.4f)))),
                        0.85f);
    KeepFinal(Add(box, Label("prompt", "", 0.3f, Vec2(0.92f, 0.7f), kCentre)));
    return root;
}

// The crosshair in the middle of the screen: a ring around a dot, white
// for the scripts to tint. A tree of its own: its outline, which the
// scripts switch, is the tree's.
Handle Crosshair()
{
    Handle root = HeldRoot(1.0f);
    Handle ring = KeepFinal(Add(root, Sprite("crosshair", "hud_crosshair", 1.0f, Vec2(-1.0f, 0.05f), kCentre)));
    Handle dot = KeepFinal(Add(ring, Sprite("crosshair_dot", "hud_crosshair_dot", 1.0f, Vec2(-1.0f, 0.2f), kCentre)));
    dot->color_from_parent = true;
    return root;
}

// A menu window frame of the given size (fractions of the canvas), centred.
// The UI window draws between the tree's layers, after everything gathered
// before its "window" object and over it; the walk takes children from the
// last to the first, so the later children of the root lie under the
// earlier ones: the window's content over the border (holding the caption
// bar), the border over the background. The caption bar sits above the
// "window" object, whose rectangle the UI window takes as its own: under an
// animated caption the window lays out no caption area of its own. The
// border has no picture: the window's skin outlines its rectangle. A
// dialog's frame (modal over a page) has a background the page does not
// show through and, under everything, the whole canvas dimmed, so the page
// below stays visible but recedes. Each part blends in (and, played
// backwards, out).
Handle WindowFrame(const Vec2& size, bool dialog = false)
{
    // Room for the caption font's line at every screen height.
    constexpr float kCaption = 0.055f;
    Handle root = HeldRoot(0.3f);
    Handle window = FadeIn(KeepFinal(Add(root, Node("window", 0.3f))), 1.0f);
    window->base_size = Vec2(size.x, size.y - kCaption);
    window->SetPosition(0.5f, 0.5f - kCaption * 0.5f);
    Handle border = FadeIn(KeepFinal(Add(root, Node("window_border", 0.3f))), 1.0f);
    border->base_size = size;
    border->SetPosition(0.5f, 0.5f);
    const float caption = kCaption / size.y;
    KeepFinal(Add(border, Sprite("window_caption", "window_caption", 0.3f, Vec2(1.0f, caption),
                                 Vec2(0.5f, 1.0f - caption * 0.5f))));
    FadeIn(KeepFinal(Add(root, Sprite("bg", dialog ? "dialog_bg" : "window_bg", 0.3f, size, kCentre))), 1.0f);
    if (dialog)
        FadeIn(KeepFinal(Add(root, Sprite("dim", "dialog_dim", 0.3f, kFull, kCentre))), 1.0f);
    return root;
}

// The achievements page's browse arrows ("button_left", "button_right")
// beside its window at half its height: a screen tree of their own, which
// the menu scripts play while the page shows and hear pressed (a window's
// frame is no play of theirs).
Handle AchievementsArrows()
{
    Handle root = HeldRoot(0.3f);
    KeepFinal(Add(root, Sprite("button_left", "arrow_left", 0.3f, Vec2(-1.0f, 0.06f), Vec2(0.1f, 0.5f))));
    KeepFinal(Add(root, Sprite("button_right", "arrow_right", 0.3f, Vec2(-1.0f, 0.06f), Vec2(0.9f, 0.5f))));
    return root;
}

// The HUD's saving icon: the loading ring turning once a second in the
// lower right corner while a save is written.
Handle SavingIcon()
{
    Handle root = Loop(Root(1.0f));
    Handle spinner = Add(root, Sprite("spinner", "loading_spinner", 1.0f, Vec2(-1.0f, 0.08f), Vec2(0.93f, 0.1f)));
    spinner->GetRotationCurve()->AddPlainKey(Vec2(0.0f, 0.0f), false, -1.0f);
    spinner->GetRotationCurve()->AddPlainKey(Vec2(1.0f, 1.0f), false, -1.0f);
    return root;
}

// The sample level's panel: a looping screen with a pulsing mark and a
// child that lights up under the cursor.
Handle SamplePanel()
{
    Handle root = Loop(Root(2.0f));
    Add(root, Sprite("bg", "panel_bg", 2.0f, kFull, kCentre));
    Add(root, Label("title", "LOC:levelname_sample", 2.0f, Vec2(0.8f, 0.2f), Vec2(0.5f, 0.75f)));
    Pulse(Add(root, Sprite("mark", "panel_mark", 2.0f, Vec2(-1.0f, 0.3f), Vec2(0.5f, 0.4f))), 0.4f);
    Add(root, Sprite("hover", "panel_hover", 2.0f, Vec2(0.9f, 0.9f), kCentre));
    return root;
}
} // namespace

std::vector<SUiTree> BuildUiTrees()
{
    return {
        {"hud/loading_menu.aix", StartupScreen()},
        {"dn/hud/loading_menu.aix", StartupScreen()},
        {"hud/loading.aix", LoadingScreen()},
        {"hud/letterbox_video.aix", Letterbox()},
        {"hud/briefing.aix", Briefing()},
        {"hud/floating_message.aix", FloatingMessage()},
        {"hud/hud.aix", Hud()},
        {"hud/crosshair.aix", Crosshair()},
        {"hud/use_prompt.aix", UsePrompt()},
        {"hud/menu_window_1x1_big.aix", WindowFrame(Vec2(0.5f, 0.7f))},
        // The big pages' frame: the statistics pages' rows and their button
        // rows fit it at every height the menu skin is made for.
        {"hud/menu_window_3x2_big.aix", WindowFrame(Vec2(0.75f, 0.82f))},
        // The dialogs' frame: their questions wrap at 0.65 of the screen's
        // width, which the frame's window holds with its margins.
        {"hud/menu_window_3x1_medium.aix", WindowFrame(Vec2(0.74f, 0.32f), true)},
        // The achievements page's frame is the big one; its arrows play on
        // their own.
        {"hud/menu_window_3x2_big_achievements.aix", WindowFrame(Vec2(0.75f, 0.82f))},
        {"hud/achievements_arrows.aix", AchievementsArrows()},
        {"hud/saving.aix", SavingIcon()},
        {"screens/sample_panel.aix", SamplePanel()},
    };
}

