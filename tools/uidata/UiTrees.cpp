#include "tools/uidata/UiTrees.h"

#include "tools/uidata/UiTreeParts.h"

using namespace uitrees;

namespace
{
// The progress strip of both loading screens: "progress_all" holding the
// bar and the marker "progress", which the engine moves along the strip.
Handle ProgressStrip(float length)
{
    Handle all = Node("progress_all", length);
    all->base_size = Vec2(0.8f, 0.04f);
    all->SetPosition(0.5f, 0.1f);
    KeepFinal(all);
    KeepFinal(Add(all, Sprite("progress_bar", "loading_bar_bg", length, Vec2(1.0f, 0.3f), Vec2(0.5f, 0.5f))));
    Handle marker = Add(all, Sprite("progress", "loading_marker", length, Vec2(-1.0f, 1.0f), Vec2(0.01f, 0.5f)));
    KeepFinal(marker);
    // The only moving part while a load runs: a ring turning once a second.
    Handle spinner = Add(all, Sprite("spinner", "loading_spinner", 1.0f, Vec2(-1.0f, 1.5f), Vec2(1.03f, 0.5f)));
    Loop(spinner);
    spinner->GetRotationCurve()->AddPlainKey(Vec2(0.0f, 0.0f), false, -1.0f);
    spinner->GetRotationCurve()->AddPlainKey(Vec2(1.0f, 1.0f), false, -1.0f);
    return all;
}

// A prompt that pulses while it shows; it starts hidden.
Handle Prompt(const char* id, const char* text, const Vec2& position)
{
    Handle prompt = Label(id, text, 2.0f, Vec2(0.8f, 0.05f), position);
    Loop(prompt);
    Hidden(prompt);
    AlphaKeys(prompt, {Vec2(0.0f, 0.35f), Vec2(0.5f, 1.0f), Vec2(1.0f, 0.35f)});
    return prompt;
}

// The start-up screen of the application (4 s of fade-in, then held).
Handle StartupScreen()
{
    Handle root = Root(1.0f);
    KeepFinal(root);
    Handle picture = Add(root, Sprite("bg_picture", "loading_bg", 1.0f, Vec2(1.0f, 1.0f), Vec2(0.5f, 0.5f)));
    KeepFinal(picture);
    AlphaKeys(picture, {Vec2(0.0f, 0.0f), Vec2(0.5f, 1.0f)});
    KeepFinal(Add(root, Sprite("logo", "loading_logo", 1.0f, Vec2(-4.0f, 0.12f), Vec2(0.5f, 0.6f))));
    Add(root, ProgressStrip(1.0f));
    Add(root, Prompt("press_any_key_to_start", "LOC:UI_message_press_any_key_to_start", Vec2(0.5f, 0.2f)));
    return root;
}

// The level loading screen: picture background (no video ships), hints,
// the progress strip and the prompts the load shows at its end.
Handle LoadingScreen()
{
    Handle root = Root(1.0f);
    KeepFinal(root);
    KeepFinal(Add(root, Sprite("bg", "loading_black", 1.0f, Vec2(1.0f, 1.0f), Vec2(0.5f, 0.5f))));
    KeepFinal(Add(root, Sprite("bg_picture", "loading_bg", 1.0f, Vec2(1.0f, 1.0f), Vec2(0.5f, 0.5f))));
    Add(root, ProgressStrip(1.0f));
    // One hint at a time, a new one every loop.
    Handle hints = Add(root, Node("hints", 8.0f));
    Loop(hints);
    hints->random_child_visible = true;
    hints->base_size = Vec2(0.7f, 0.1f);
    hints->SetPosition(0.5f, 0.25f);
    for (const char* key : {"LOC:UI_loading_hint_1", "LOC:UI_loading_hint_2", "LOC:UI_loading_hint_3"})
    {
        Handle hint = Add(hints, Label(key + 4, key, 8.0f, Vec2(1.0f, 1.0f), Vec2(0.5f, 0.5f)));
        AlphaKeys(hint, {Vec2(0.0f, 0.0f), Vec2(0.1f, 1.0f), Vec2(0.9f, 1.0f), Vec2(1.0f, 0.0f)});
        hint->text_auto_split = true;
    }
    Hidden(Add(root, Label("playgo_downloading", "LOC:UI_label_installing", 1.0f, Vec2(0.6f, 0.05f),
                           Vec2(0.5f, 0.3f))));
    Hidden(Add(root, Label("playgo_skip_hint", "LOC:UI_message_installing_skip", 1.0f, Vec2(0.6f, 0.05f),
                           Vec2(0.5f, 0.22f))));
    Add(root, Prompt("press_any_key_to_skip", "LOC:UI_message_any_key_to_continue", Vec2(0.5f, 0.18f)));
    Add(root, Prompt("press_any_key_to_skip_end", "LOC:UI_message_any_key_to_continue", Vec2(0.5f, 0.18f)));
    return root;
}

// Black bars over a playing video, its caption and the hold-to-skip ring
// whose "skip_value" grows with the hold.
Handle Letterbox()
{
    Handle root = Root(1.0f);
    KeepFinal(root);
    KeepFinal(Add(root, Sprite("bar_top", "letterbox_bar", 1.0f, Vec2(1.0f, 0.12f), Vec2(0.5f, 0.94f))));
    KeepFinal(Add(root, Sprite("bar_bottom", "letterbox_bar", 1.0f, Vec2(1.0f, 0.12f), Vec2(0.5f, 0.06f))));
    Handle text = Add(root, Label("text", "LOC:UI_message_hold_to_skip", 0.5f, Vec2(0.6f, 0.04f), Vec2(0.5f, 0.06f)));
    KeepFinal(text);
    Hidden(text);
    AlphaKeys(text, {Vec2(0.0f, 0.0f), Vec2(1.0f, 1.0f)});
    Handle skip = Add(root, Sprite("skip", "skip_ring_bg", 1.0f, Vec2(-1.0f, 0.06f), Vec2(0.93f, 0.06f)));
    KeepFinal(skip);
    Hidden(skip);
    Handle value = Add(skip, Sprite("skip_value", "skip_ring", 1.0f, Vec2(1.0f, 1.0f), Vec2(0.5f, 0.5f)));
    KeepFinal(value);
    // Its timeline position is the hold's progress: the ring grows to full.
    value->scale = new CCurve2D();
    value->scale->AddPlainKey(Vec2(0.0f, 0.0f), false, -1.0f);
    value->scale->AddPlainKey(Vec2(1.0f, 1.0f), false, -1.0f);
    return root;
}

// A briefing panel: portrait, its text and one of two captions.
Handle Briefing()
{
    Handle root = Root(0.4f);
    KeepFinal(root);
    Handle panel = Add(root, Sprite("panel", "briefing_bg", 0.4f, Vec2(0.5f, 0.16f), Vec2(0.5f, 0.85f)));
    KeepFinal(panel);
    AlphaKeys(panel, {Vec2(0.0f, 0.0f), Vec2(1.0f, 0.9f)});
    KeepFinal(Add(panel, Sprite("portrait_anim", "frame_anim_default", 0.4f, Vec2(-1.0f, 0.8f), Vec2(0.1f, 0.5f))));
    Handle text = Add(panel, Label("text", "", 0.4f, Vec2(0.72f, 0.6f), Vec2(0.6f, 0.4f)));
    KeepFinal(text);
    text->text_auto_split = true;
    text->text_font = String("generic");
    for (const char* id : {"caption_hint", "caption_message"})
    {
        Handle caption = Add(panel, Label(id, id[8] == 'h' ? "LOC:UI_caption_hint" : "LOC:UI_caption_message", 0.4f,
                                          Vec2(0.72f, 0.2f), Vec2(0.6f, 0.85f)));
        KeepFinal(caption);
        Hidden(caption);
    }
    return root;
}

// The box the floating messages type into, with the arrows that show more
// text is waiting.
Handle FloatingMessage()
{
    Handle root = Root(0.3f);
    KeepFinal(root);
    Handle box = Add(root, Sprite("box", "message_bg", 0.3f, Vec2(0.4f, 0.12f), Vec2(0.5f, 0.3f)));
    KeepFinal(box);
    AlphaKeys(box, {Vec2(0.0f, 0.0f), Vec2(1.0f, 0.85f)});
    Handle text = Add(box, Label("text", "", 0.3f, Vec2(0.9f, 0.8f), Vec2(0.5f, 0.5f)));
    KeepFinal(text);
    text->text_font = String("generic");
    Handle arrows = Add(box, Sprite("arrows", "arrow_down", 0.8f, Vec2(-1.0f, 0.2f), Vec2(0.96f, 0.12f)));
    Loop(arrows);
    Hidden(arrows);
    AlphaKeys(arrows, {Vec2(0.0f, 0.3f), Vec2(0.5f, 1.0f), Vec2(1.0f, 0.3f)});
    return root;
}

// The player's HUD: crosshair, health bar and ammunition count.
Handle Hud()
{
    Handle root = Root(1.0f);
    KeepFinal(root);
    KeepFinal(Add(root, Sprite("crosshair", "hud_crosshair", 1.0f, Vec2(-1.0f, 0.03f), Vec2(0.5f, 0.5f))));
    Handle health = Add(root, Sprite("health_bg", "hud_bar_bg", 1.0f, Vec2(0.2f, 0.025f), Vec2(0.14f, 0.06f)));
    KeepFinal(health);
    KeepFinal(Add(health, Sprite("health", "hud_bar", 1.0f, Vec2(0.96f, 0.6f), Vec2(0.5f, 0.5f))));
    KeepFinal(Add(root, Label("ammo", "", 1.0f, Vec2(0.12f, 0.04f), Vec2(0.9f, 0.06f))));
    return root;
}

// A menu window frame: "window" (which frames the UI window) holding its
// background, border and caption bar, each blending in and out.
Handle WindowFrame(const Vec2& size)
{
    Handle root = Root(0.3f);
    KeepFinal(root);
    Handle window = Add(root, Node("window", 0.3f));
    window->base_size = size;
    KeepFinal(window);
    AlphaKeys(window, {Vec2(0.0f, 0.0f), Vec2(1.0f, 1.0f)});
    struct SPart
    {
        const char* id;
        const char* sprite;
        Vec2 size, position;
    };
    for (const SPart& part : {SPart{"bg", "window_bg", Vec2(1.0f, 1.0f), Vec2(0.5f, 0.5f)},
                              SPart{"window_border", "window_border", Vec2(1.0f, 1.0f), Vec2(0.5f, 0.5f)},
                              SPart{"window_caption", "window_caption", Vec2(1.0f, 0.08f), Vec2(0.5f, 0.96f)}})
    {
        Handle object = Add(window, Sprite(part.id, part.sprite, 0.3f, part.size, part.position));
        KeepFinal(object);
        AlphaKeys(object, {Vec2(0.0f, 0.0f), Vec2(1.0f, 1.0f)});
    }
    return root;
}

// The sample level's panel: a looping screen with a pulsing mark and a
// child that lights up under the cursor.
Handle SamplePanel()
{
    Handle root = Root(2.0f);
    Loop(root);
    Add(root, Sprite("bg", "panel_bg", 2.0f, Vec2(1.0f, 1.0f), Vec2(0.5f, 0.5f)));
    Add(root, Label("title", "LOC:levelname_sample", 2.0f, Vec2(0.8f, 0.2f), Vec2(0.5f, 0.75f)));
    Handle mark = Add(root, Sprite("mark", "panel_mark", 2.0f, Vec2(-1.0f, 0.3f), Vec2(0.5f, 0.4f)));
    AlphaKeys(mark, {Vec2(0.0f, 0.4f), Vec2(0.5f, 1.0f), Vec2(1.0f, 0.4f)});
    Add(root, Sprite("hover", "panel_hover", 2.0f, Vec2(0.9f, 0.9f), Vec2(0.5f, 0.5f)));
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
        {"hud/menu_window_1x1_big.aix", WindowFrame(Vec2(0.5f, 0.7f))},
        {"hud/menu_window_3x2_big.aix", WindowFrame(Vec2(0.75f, 0.7f))},
        {"hud/menu_window_3x1_medium.aix", WindowFrame(Vec2(0.6f, 0.3f))},
        {"screens/sample_panel.aix", SamplePanel()},
    };
}

