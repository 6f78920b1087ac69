// The plays' input: which keys they capture, the hover and mouse-button
// events in their order, queued delivery and paused plays.
#include <algorithm>
#include <string>
#include <vector>

#include "AnimatixFixtures.h"
#include "console/definitions/DebugVars.h"

namespace
{
// A screen play of a tree with two overlapping buttons "a" (10..30) and
// "b" (20..40, both on y 0..20) and "far" (100..120); events delivered to
// the scripts are recorded as "script:object:event:param".
struct SInputRig : CAnimatixRig
{
    SInputRig()
    {
        CAnimatixObject::Handle root = MakeObject("root");
        root->timelineLength = 100.0f;
        root->timeline_loop = true;
        for (const char* id : {"a", "b", "far"})
            AddObject(*root, id);
        play = manager->StartObject(root, 0.0f, 0.0f, false, false);
        Layout();
    }
    void Layout()
    {
        CAnimatixObject* root = manager->GetById(play);
        // The root itself is never under the cursor.
        Place(*root, 640, 360, 0, 0);
        Place(*root->FindChild(String("a"), false), 20, 10, 20, 20);
        Place(*root->FindChild(String("b"), false), 30, 10, 20, 20);
        Place(*root->FindChild(String("far"), false), 110, 10, 20, 20);
    }
    // Moves the mouse to (x, y) in Animatix pixels (y up).
    void MoveTo(float x, float y)
    {
        mouse = Vec2(x, y);
        manager->OnMouseMove(Vec2(x, screen.viewportHeight - y));
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out = std::move(delivered);
        delivered.clear();
        return out;
    }
    int32_t play = -1;
};

using Events = std::vector<std::string>;
} // namespace

TEST(AnimatixInput, KeysCapturedWhileAnUnpausedPlayAsks)
{
    SInputRig rig;
    const std::vector<int32_t> listed{13, 32, 142, 143, 144, 145, 182, 183, 184, 185};
    const std::vector<int32_t> others{27, 65, 141, 146, 181, 186};
    struct SCase
    {
        bool capture, paused;
        bool listedTaken;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const SCase& c : cases)
    {
        rig.manager->SetCaptureKeys(rig.play, c.capture);
        rig.manager->SetPaused(rig.play, c.paused);
        for (int32_t key : listed)
            EXPECT_EQ(rig.manager->IsKeyCaptured(key), c.listedTaken) << key;
        for (int32_t key : others)
            EXPECT_FALSE(rig.manager->IsKeyCaptured(key)) << key;
        EXPECT_TRUE(rig.manager->IsKeyCaptured(164));
        EXPECT_TRUE(rig.manager->IsKeyCaptured(166));
    }
    // Without a script id the keys are still queued, with id -1.
    rig.manager->SetPaused(rig.play, false);
    rig.manager->SetCaptureKeys(rig.play, true);
    EXPECT_TRUE(rig.manager->OnKey(13, true));
    EXPECT_TRUE(rig.manager->OnKey(13, false));
    EXPECT_FALSE(rig.manager->OnKey(164, true)) << "no script id: no mouse";
    EXPECT_TRUE(rig.Take().empty()) << "queued, not delivered";
    rig.manager->DeliverEvents();
    EXPECT_EQ(rig.Take(), (Events{"-1:root:key_down:13", "-1:root:key_up:13"}));
}

TEST(AnimatixInput, HoverAndButtonsPostInOrder)
{
    SInputRig rig;
    rig.mouse = Vec2(15, 10);
    rig.manager->SetSquirrelId(rig.play, 7);
    // At once: "mouse_moved"; the rest waits for the delivery.
    EXPECT_EQ(rig.Take(), (Events{"7:root:mouse_moved:0"}));
    rig.manager->DeliverEvents();
    EXPECT_EQ(rig.Take(), (Events{"7:a:mouse_hover_in:0"}));

    rig.MoveTo(35, 10);
    rig.manager->DeliverEvents();
    EXPECT_EQ(rig.Take(), (Events{"7:root:mouse_moved:0", "7:b:mouse_hover_in:0", "7:a:mouse_hover_out:0"}));

    // Overlapping objects both get the press; the release reaches them
    // wherever the cursor is then.
    rig.MoveTo(25, 10);
    rig.Take();
    rig.manager->DeliverEvents();
    rig.Take();
    EXPECT_TRUE(rig.manager->OnKey(164, true));
    rig.MoveTo(110, 10);
    EXPECT_FALSE(rig.manager->OnKey(164, false));
    rig.manager->DeliverEvents();
    Events events = rig.Take();
    const auto count = [&](const std::string& what) { return std::count(events.begin(), events.end(), what); };
    EXPECT_EQ(count("7:a:mouse_down:0"), 1);
    EXPECT_EQ(count("7:b:mouse_down:0"), 1);
    EXPECT_EQ(count("7:a:mouse_up:0"), 1);
    EXPECT_EQ(count("7:b:mouse_up:0"), 1);
    EXPECT_EQ(count("7:far:mouse_up:0"), 0);

    // A missed left release comes with the next update; a right one never.
    rig.MoveTo(25, 10);
    rig.manager->DeliverEvents();
    rig.Take();
    rig.manager->OnKey(164, true);
    rig.manager->OnKey(166, true);
    rig.Frame(0.0f, 0.0f);
    rig.Layout();
    rig.manager->DeliverEvents();
    events = rig.Take();
    EXPECT_EQ(count("7:a:mouse_up:0"), 1);
    EXPECT_EQ(count("7:a:mouse_right_down:0"), 1);
    EXPECT_EQ(count("7:a:mouse_right_up:0"), 0);
}

TEST(AnimatixInput, ARefreshedHoverFollowsTheTreeUnderAStillCursor)
{
    SInputRig rig;
    rig.mouse = Vec2(15, 10);
    rig.manager->SetSquirrelId(rig.play, 7);
    rig.manager->DeliverEvents();
    rig.Take();
    // The objects moved under the cursor: a refresh posts the changes of
    // the hovered set, but no movement.
    CAnimatixObject* root = rig.manager->GetById(rig.play);
    Place(*root->FindChild(String("a"), false), 200, 10, 20, 20);
    Place(*root->FindChild(String("far"), false), 15, 10, 20, 20);
    EXPECT_TRUE(rig.manager->RefreshHover(root));
    EXPECT_TRUE(rig.Take().empty()) << "no mouse_moved";
    rig.manager->DeliverEvents();
    EXPECT_EQ(rig.Take(), (Events{"7:far:mouse_hover_in:0", "7:a:mouse_hover_out:0"}));
    Place(*root->FindChild(String("far"), false), 200, 10, 20, 20);
    EXPECT_FALSE(rig.manager->RefreshHover(root)) << "nothing under the cursor now";
    CAnimatixObject::Handle loose(new CAnimatixObject());
    EXPECT_FALSE(rig.manager->RefreshHover(loose.Get()));
}

TEST(AnimatixInput, PausedPlaysPostNothingAndLateEventsWait)
{
    SInputRig rig;
    rig.manager->SetSquirrelId(rig.play, 3);
    rig.manager->SetCaptureKeys(rig.play, true);
    rig.manager->OnKey(32, true);
    rig.manager->SetPaused(rig.play, true);
    rig.Take();
    rig.MoveTo(20, 10);
    EXPECT_FALSE(rig.manager->OnKey(32, true));
    EXPECT_FALSE(rig.manager->OnKey(164, true));
    EXPECT_TRUE(rig.Take().empty());
    // Queued before the pause: still delivered.
    rig.manager->DeliverEvents();
    EXPECT_EQ(rig.Take(), (Events{"3:root:key_down:32"}));

    // A handler's own events wait for the next delivery.
    rig.manager->SetPaused(rig.play, false);
    rig.onEvent = [&rig](const String& name) {
        if (name == "key_down")
            rig.manager->OnKey(32, false);
    };
    rig.manager->OnKey(32, true);
    rig.manager->DeliverEvents();
    EXPECT_EQ(rig.Take(), (Events{"3:root:key_down:32"}));
    EXPECT_EQ(rig.manager->GetQueuedEventCount(), 1u);
    rig.manager->DeliverEvents();
    EXPECT_EQ(rig.Take(), (Events{"3:root:key_up:32"}));
}

TEST(AnimatixInput, TheHoverDebugViewFillsTheHoveredObjects)
{
    SInputRig rig;
    rig.mouse = Vec2(15, 10);
    rig.manager->SetSquirrelId(rig.play, 1);
    const std::string old = d_animatix.GetPChar();
    rig.manager->Draw();
    EXPECT_TRUE(rig.rects.empty()) << "d_animatix 0";
    d_animatix.SetInt(1);
    rig.manager->SetVisible(rig.play, false);
    // The rectangle is the object's outline bounds (read once a frame).
    rig.manager->GetById(rig.play)->FindChild(String("a"), false)->state.outline = {
        {10, 0, 0, 0, 0, 0}, {30, 0, 0, 0, 0, 0}, {30, 20, 0, 0, 0, 0}, {10, 20, 0, 0, 0, 0}};
    ++rig.frame;
    rig.manager->Draw();
    d_animatix.SetString(String(old.c_str()));
    // "a" alone is under the cursor; drawn whether or not the play is.
    EXPECT_EQ(rig.rects, (std::vector<std::vector<float>>{{20, 10, 20, 20}}));
}
