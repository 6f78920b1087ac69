// The player's plays: ids and refusals, buckets, blends, fade-outs,
// finished timelines, resizes, the draw filter, world panels, sounds, the
// shutdown, and a second thread starting plays while the first draws.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AnimatixFixtures.h"
#include "console/definitions/DebugVars.h"
#include "console/definitions/RendererVars.h"

namespace
{
// A long looping tree; "short" ends after a second.
struct SPlayerRig : CAnimatixRig
{
    // The files are registered under the full path and extension, while the tests start them by
    // bare name. All but "short" loop, so a play of theirs ends just when a test stops it.
    SPlayerRig() : CAnimatixRig(true)
    {
        // Three trees that differ in nothing but their id, so a list of drawn ids shows the draw
        // order directly.
        for (const char* id : {"a", "b", "c"})
            AddFile(std::string("animatix\\") + id + ".aix",
                    std::string("<object id=\"") + id + "\" timeline_length=\"100\" timeline_loop=\"1\" />");
        // Without timeline_loop the play finishes once its time passes 1 s.
        AddFile("animatix\\short.aix", "<object id=\"short\" timeline_length=\"1\" />");
        AddFile("animatix\\panel.aix", "<object id=\"panel\" timeline_length=\"100\" timeline_loop=\"1\" />");
        // The video_filename gives the tree's root a movie, whose id the movie test reads from
        // state.videoId.
        AddFile("animatix\\movie.aix",
                "<object id=\"movie\" timeline_length=\"100\" timeline_loop=\"1\" video_filename=\"clip.avi\" />");
    }
    // Takes the order before the blend, the reverse of Start, because most tests set just the
    // order. The result is the play's id, or -1 when the name leads to no file.
    int32_t Play(const char* name, float order = 0.0f, float blendIn = 0.0f)
    {
        // The last argument, false here, is the one that would fit the canvas to the screen's
        // inner area instead of the whole viewport; the resize test calls Start directly for that.
        return manager->Start(String(name), blendIn, order, true, false);
    }
};

// A world panel the test steers.
struct SFakePanel : IAnimatixPanel
{
    // While this is false the manager skips the panel's play in a frame, so its time stands still.
    bool NeedsUpdate() override { return needsUpdate; }
    AABB GetLocalBounds() override { return local; }
    Matrix44 GetRenderMatrix() override { return Matrix44::Identity(); }
    AABB GetWorldBounds() override { return world; }
    // The position is written even when the answer is false. A caller that ignored the result
    // would still see a plausible cursor, which is what the first case of the panel hover test
    // relies on.
    bool GetCursor(Vec2& at) override
    {
        at = cursor;
        return hasCursor;
    }
    bool needsUpdate = true;
    // A face 2 x 2 units wide, large enough to be updated; the panel test shrinks it to reach the
    // limit for small panels.
    AABB local{Vec3(-1, -1, 0.5f), Vec3(1, 1, 0.5f)};
    // The centre is (11, 21, 31), far from the camera position (1, 2, 3) used in the sound tests,
    // so an expected position tells which of the two was taken.
    AABB world{Vec3(10, 20, 30), Vec3(12, 22, 32)};
    bool hasCursor = false;
    Vec2 cursor;
};

// Sets a console variable for the length of a scope and puts the old text back at its end, also
// when a failed ASSERT returns early. The variable is held by reference and has to outlive this
// object.
struct SCVarValue
{
    // The old text is copied into a std::string before the body sets the new one, so restoring it
    // does not depend on the variable's own buffer staying unchanged.
    SCVarValue(CVar& cvar, const char* value) : m_cvar(cvar), m_old(cvar.GetPChar())
    {
        m_cvar.SetString(String(value));
    }
    ~SCVarValue() { m_cvar.SetString(String(m_old.c_str())); }
    CVar& m_cvar;
    std::string m_old;
};
} // namespace

// Ids count up from the first one by successful starts: a refused name uses none, and a stopped
// play does not give its id back.
TEST(AnimatixPlayer, IdsAreNeverReusedAndMissingFilesRefused)
{
    SPlayerRig rig;
    const int32_t first = rig.Play("a");
    ASSERT_GE(first, 0);
    EXPECT_EQ(rig.Play("a.aix"), first + 1) << "a name ending in .aix loads the same file";
    EXPECT_EQ(rig.Play("b.aixx"), -1) << "every .aix goes, so this asks for bx";
    // The same name was refused a moment ago. That it now starts shows that a failed load is not
    // remembered, and the id first + 2 shows that the refusal took no number.
    rig.AddFile("animatix\\bx.aix", "<object id=\"bx\" />");
    EXPECT_EQ(rig.Play("b.aixx"), first + 2);
    EXPECT_EQ(rig.Play("missing"), -1);
    // The plays are first, first + 1 and first + 2; the refused starts left nothing behind.
    EXPECT_EQ(rig.manager->GetPlayCount(), 3u);
    EXPECT_TRUE(rig.manager->Stop(first, 0.0f));
    EXPECT_FALSE(rig.manager->Stop(first, 0.0f)) << "a stopped id has no play";
    EXPECT_EQ(rig.manager->GetById(first), nullptr);
    EXPECT_EQ(rig.Play("a"), first + 3) << "ids are not handed out twice";
    // Unknown and negative ids answer neutrally.
    for (int32_t id : {-1, -5, 1 << 30})
    {
        // The value 1 << 30 lies far above the few ids handed out here, so it stands for an id
        // that is well formed but unknown.
        EXPECT_FALSE(rig.manager->SetAlpha(id, 0.5f));
        EXPECT_EQ(rig.manager->GetDrawAlpha(id), 0.0f);
        EXPECT_FALSE(rig.manager->SetSize(id, -3.0f, -3.0f));
    }
}

// Plays are drawn by ascending order value and, inside one value, in the order they entered that
// bucket. Changing the value appends the play to the end of the new bucket.
TEST(AnimatixPlayer, BucketsDrawInOrderValueThenStartOrder)
{
    SPlayerRig rig;
    // Started as a, b, c with orders 1, 0, 1: b comes first by value, then a before c because it
    // started earlier.
    const int32_t a = rig.Play("a", 1.0f);
    rig.Play("b", 0.0f);
    rig.Play("c", 1.0f);
    EXPECT_EQ(rig.DrawnIds(), (std::vector<std::string>{"b", "a", "c"}));
    // Setting the value it already has succeeds without moving the play. Taking it out and adding
    // it again would put a behind c.
    EXPECT_TRUE(rig.manager->SetOrder(a, 1.0f));
    EXPECT_EQ(rig.DrawnIds(), (std::vector<std::string>{"b", "a", "c"})) << "the same value moves nothing";
    // Bucket 0 now holds b, a and bucket 1 holds c. The list looks the same as before, but a now
    // stands before c by value and not by start order.
    EXPECT_TRUE(rig.manager->SetOrder(a, 0.0f));
    EXPECT_EQ(rig.DrawnIds(), (std::vector<std::string>{"b", "a", "c"})) << "last in its new bucket";
    // With orders b 0, c 1 and a 2, a leaves bucket 0 and comes last.
    rig.manager->SetOrder(a, 2.0f);
    EXPECT_EQ(rig.DrawnIds(), (std::vector<std::string>{"b", "c", "a"}));

    // A play its host draws leaves the buckets' pass and draws alone when
    // the host asks; a play without a host is not drawn that way.
    EXPECT_TRUE(rig.manager->SetDrawnByHost(a, true));
    EXPECT_EQ(rig.DrawnIds(), (std::vector<std::string>{"b", "c"}));
    // Emptied so that the count below covers the hosted draws alone.
    rig.drawn.clear();
    EXPECT_TRUE(rig.manager->DrawHosted(a));
    ASSERT_EQ(rig.drawn.size(), 1u);
    EXPECT_EQ(rig.drawn[0].first, "a");
    // The id a + 1 belongs to b, a running play, so it is refused for lacking a host and not for
    // being unknown.
    EXPECT_FALSE(rig.manager->DrawHosted(a + 1)) << "not hosted";
    EXPECT_FALSE(rig.manager->DrawHosted(-1));
    EXPECT_EQ(rig.drawn.size(), 1u);
}

// Frame takes the game's time step first and the real one second. Blends advance by the second, so
// a zero game step still moves them while the play's own time rests.
TEST(AnimatixPlayer, BlendsRunOnRealTimeAlsoWhilePaused)
{
    SPlayerRig rig;
    rig.paused = true;
    // Blending in over 0.5 s, each real step of 0.25 s adds 0.25 / 0.5 = 0.5 to the factor, which
    // reaches 1 after two frames.
    const int32_t id = rig.Play("a", 0.0f, 0.5f);
    EXPECT_EQ(rig.manager->GetBlendFactor(id), 0.0f);
    rig.Frame(0.0f, 0.25f);
    EXPECT_FLOAT_EQ(rig.manager->GetBlendFactor(id), 0.5f);
    rig.Frame(0.0f, 0.25f);
    EXPECT_FLOAT_EQ(rig.manager->GetBlendFactor(id), 1.0f);
    EXPECT_FLOAT_EQ(rig.manager->FindPlaying(id)->m_time, 0.0f) << "game time stood still";
    rig.paused = false;

    // Fading out takes blendOut x the factor; the play goes in the frame
    // the factor reaches 0.
    struct SCase
    {
        // With a blend-out of 2 s, a factor of 1 takes 2 x 1 = 2 s, or 4 frames of 0.5 s, and a
        // factor of 0.5 takes 1 s, or 2 frames. A half blended play thus fades at the same rate,
        // in less time.
        float factor;
        int framesToEnd;
    } cases[] = {{1.0f, 4}, {0.5f, 2}};
    for (const SCase& c : cases)
    {
        const int32_t play = rig.Play("b", 0.0f, 1.0f);
        // The blend-in lasts 1 s, so steps of half the target reach it in exactly two frames: 0.5
        // and 1, or 0.25 and 0.5. These values are exact in binary, so the loop does not
        // overshoot.
        while (rig.manager->GetBlendFactor(play) < c.factor)
            rig.Frame(0.0f, 0.5f * c.factor);
        ASSERT_FLOAT_EQ(rig.manager->GetBlendFactor(play), c.factor);
        rig.manager->Stop(play, 2.0f);
        int frames = 0;
        // The limit of 10 frames turns a play that does not end into a failed check instead of an
        // endless loop.
        while (rig.manager->GetById(play) != nullptr && frames < 10)
        {
            rig.Frame(0.0f, 0.5f);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesToEnd) << c.factor;
    }
}

TEST(AnimatixPlayer, AFadeToZeroOfNoLengthStopsAtOnce)
{
    SPlayerRig rig;
    // Blending in, still at factor 0: a blended stop has nothing to fade.
    const int32_t id = rig.Play("a", 0.0f, 1.0f);
    ASSERT_EQ(rig.manager->GetBlendFactor(id), 0.0f);
    // The fade would last 3 s x factor 0 = 0 s, so the play is gone before any frame runs.
    EXPECT_TRUE(rig.manager->Stop(id, 3.0f));
    EXPECT_EQ(rig.manager->GetById(id), nullptr);

    SFakePanel panel;
    const CAnimatixObject::Handle object = rig.manager->LoadForEntity(String("panel"), {{0, 0}, {64, 32}});
    ASSERT_TRUE(object);
    // The same situation for a world panel: it starts with a blend-in of 1 s and is stopped while
    // its factor is still 0.
    const int32_t play = rig.manager->StartOnEntity(object.Get(), 1.0f, Vec2(64, 32), &panel, false);
    EXPECT_TRUE(rig.manager->StopOnEntity(object.Get(), 3.0f));
    EXPECT_EQ(rig.manager->GetById(play), nullptr);
    rig.manager->RemoveObject(object.Get());
}

// The end of a timeline is acted on in the frame that passes it, so a finished play is neither
// found by id nor drawn afterwards.
TEST(AnimatixPlayer, AFinishedTimelineStopsItsPlayThatFrame)
{
    SPlayerRig rig;
    const int32_t id = rig.Play("short");
    // After this frame the time is 0.6 of 1 s; the next one brings it to 1.2 and ends the play.
    rig.Frame(0.6f, 0.6f);
    EXPECT_NE(rig.manager->GetById(id), nullptr);
    rig.Frame(0.6f, 0.6f);
    EXPECT_EQ(rig.manager->GetById(id), nullptr);
    EXPECT_TRUE(rig.DrawnIds().empty());
    // A looping one wraps its time.
    const int32_t loop = rig.Play("a");
    // The 150 s are wrapped by the length of 100 to 50. The real step is 0, so the movement comes
    // from game time alone.
    rig.Frame(150.0f, 0.0f);
    EXPECT_FLOAT_EQ(rig.manager->FindPlaying(loop)->m_time, 50.0f);
    // Engine time runs while the game's stands.
    rig.manager->SetUseEngineTime(loop, true);
    // With the game step at 0 and a real step of 2, the time goes from 50 to 52, which shows that
    // the play has changed clocks.
    rig.Frame(0.0f, 2.0f);
    EXPECT_FLOAT_EQ(rig.manager->FindPlaying(loop)->m_time, 52.0f);
    rig.manager->SetPaused(loop, true);
    // Both clocks move here, so the pause holds whichever one the play follows.
    rig.Frame(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(rig.manager->FindPlaying(loop)->m_time, 52.0f) << "paused";
}

// A play keeps its own time, and the tree's localTime follows it when the tree is updated.
// Rewinding changes the first and leaves the second until the next frame; restarting resets both
// at once.
TEST(AnimatixPlayer, RewindRestartAndTogglePause)
{
    SPlayerRig rig;
    const int32_t id = rig.Play("a");
    CAnimatixObject* root = rig.manager->GetById(id);
    rig.Frame(30.0f, 30.0f);
    EXPECT_FLOAT_EQ(root->localTime, 30.0f);

    // Rewinding moves the play's time only; the tree catches up at the
    // next update.
    EXPECT_TRUE(rig.manager->Rewind(id));
    EXPECT_FLOAT_EQ(rig.manager->FindPlaying(id)->m_time, 0.0f);
    EXPECT_FLOAT_EQ(root->localTime, 30.0f);
    // The tree lands on 2 and not on 32: the update sets it from the rewound play time instead of
    // adding to its old value.
    rig.Frame(2.0f, 2.0f);
    EXPECT_FLOAT_EQ(root->localTime, 2.0f);
    rig.Frame(3.0f, 3.0f);
    // This form finds the play from its root object instead of an id.
    EXPECT_TRUE(rig.manager->RewindObject(root));
    EXPECT_FLOAT_EQ(rig.manager->FindPlaying(id)->m_time, 0.0f);
    // Moves play and tree away from 0, so that the zeros checked after the restart come from the
    // restart.
    rig.Frame(4.0f, 4.0f);
    // A restart rewinds the tree's timelines as well.
    EXPECT_TRUE(rig.manager->RestartObject(root));
    EXPECT_FLOAT_EQ(rig.manager->FindPlaying(id)->m_time, 0.0f);
    EXPECT_FLOAT_EQ(root->localTime, 0.0f);

    EXPECT_TRUE(rig.manager->TogglePause(root));
    EXPECT_TRUE(rig.manager->FindPlaying(id)->m_paused);
    rig.Frame(5.0f, 5.0f);
    EXPECT_FLOAT_EQ(rig.manager->FindPlaying(id)->m_time, 0.0f) << "paused";
    EXPECT_TRUE(rig.manager->TogglePause(root));
    rig.Frame(5.0f, 5.0f);
    EXPECT_FLOAT_EQ(rig.manager->FindPlaying(id)->m_time, 5.0f) << "running again";

    // Nothing to act on: an unknown id or object, or a panel tree that is
    // registered but not playing (it cannot be paused).
    CAnimatixObject::Handle loose(new CAnimatixObject());
    const CAnimatixObject::Handle panel = rig.manager->LoadForEntity(String("panel"), {{0, 0}, {8, 0}, {8, 8}});
    ASSERT_TRUE(panel);
    EXPECT_FALSE(rig.manager->Rewind(-1));
    EXPECT_FALSE(rig.manager->RewindObject(loose.Get()));
    EXPECT_FALSE(rig.manager->RestartObject(loose.Get()));
    EXPECT_FALSE(rig.manager->TogglePause(loose.Get()));
    EXPECT_FALSE(rig.manager->TogglePause(panel.Get()));
    // The refused calls have not paused the play that is running.
    EXPECT_FALSE(rig.manager->FindPlaying(id)->m_paused);
    rig.manager->RemoveObject(panel.Get());
}

// Two plays of the same file run side by side and differ just in their script id, so a single
// report shows that the second play's child is kept quiet.
TEST(AnimatixPlayer, AFinishedChildIsReportedOnlyToAPlayWithAScriptId)
{
    SPlayerRig rig;
    rig.AddFile("animatix\\parent.aix", "<object id=\"parent\" timeline_length=\"100\" timeline_loop=\"1\">"
                                         "<object id=\"kid\" timeline_length=\"1\" /></object>");
    const int32_t heard = rig.Play("parent");
    rig.Play("parent");
    rig.manager->SetSquirrelId(heard, 7);
    // Drops whatever was reported while starting, so that what follows comes from the two frames
    // below.
    rig.delivered.clear();
    rig.Frame(0.5f, 0.5f);
    // The child's time goes from 0.5 to 1.5 and passes its length of 1, while the looping parent
    // runs on.
    rig.Frame(1.0f, 1.0f);
    rig.manager->DeliverEvents();
    std::vector<std::string> finished;
    // Other kinds of events may be delivered as well, so just the finished ones are compared.
    for (const std::string& event : rig.delivered)
        if (event.find(":child_finished:") != std::string::npos)
            finished.push_back(event);
    EXPECT_EQ(finished, (std::vector<std::string>{"7:kid:child_finished:0"})) << "none with script id -1";
}

// The depth is measured with a ray along the camera's view, and that ray is cast just when there
// is an active camera with stereo on. Without it the distance becomes 0.
TEST(AnimatixPlayer, TheCrosshairSetsTheStereoDepth)
{
    const struct
    {
        const char* what;
        bool camera, stereo;
        std::optional<Vec3> hit;
        // With the convergence at 2 and a wall at 4, the distance is 4 - 2 = 2, counted from the
        // ray's start. With no hit it is 10, although the ray itself is just 8 long.
        float distance;
        size_t rays;
    } cases[] = {
        {"no camera", false, true, std::nullopt, 0.0f, 0},
        {"stereo off", true, false, Vec3(0, 0, -4), 0.0f, 0},
        {"nothing in the way", true, true, std::nullopt, 10.0f, 1},
        {"a wall 4 away", true, true, Vec3(0, 0, -4), 2.0f, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SPlayerRig rig;
        const int32_t id = rig.Play("a");
        // A value that none of the cases expects, so a distance of 0 must have been written and is
        // not a leftover.
        rig.manager->SetStereoDist(id, 5.0f);
        rig.camera.active = c.camera;
        rig.camera.stereo = c.stereo;
        rig.camera.position = Vec3(0, 0, 0);
        rig.camera.direction = Vec3(0, 0, -1);
        rig.camera.stereoConvergence = 2.0f;
        rig.rayHit = c.hit;
        // True means that the play exists: it is also returned without a camera or stereo, where
        // no ray is cast.
        EXPECT_TRUE(rig.manager->SetStereoDepthCrosshair(id));
        EXPECT_FLOAT_EQ(rig.manager->GetStereoDist(id), c.distance);
        ASSERT_EQ(rig.rays.size(), c.rays);
        if (c.rays == 1)
        {
            // From the convergence point to 10 along the view, through the
            // level's geometry and creatures.
            EXPECT_EQ(rig.rays[0].from, Vec3(0, 0, -2));
            EXPECT_EQ(rig.rays[0].to, Vec3(0, 0, -10));
            EXPECT_EQ(rig.rays[0].filter, 0x44052A1Eu);
        }
    }
    SPlayerRig rig;
    EXPECT_FALSE(rig.manager->SetStereoDepthCrosshair(-1));
}

// A fading tree needs no play of its own: FadeOut puts it in a draw bucket under a negative id,
// and it leaves the bucket when its alpha reaches 0.
TEST(AnimatixPlayer, FadeOutsWaitForTheirDelay)
{
    SPlayerRig rig;
    struct SCase
    {
        // With a duration of 1 and a delay of 0.5, the first frame uses up half the delay and
        // draws at 1. The second ends the delay and already fades by its whole 0.25 s, giving
        // 0.75, so the tree is gone in the fifth frame. With no duration it disappears in the
        // frame that ends the delay.
        float duration, delay;
        std::vector<float> alphas; // drawn after each frame of 0.25 s; -1: gone
    } cases[] = {
        {1.0f, 0.5f, {1.0f, 0.75f, 0.5f, 0.25f, -1.0f}},
        {0.0f, 0.5f, {1.0f, -1.0f}},
        {0.0f, 0.0f, {-1.0f}},
    };
    for (const SCase& c : cases)
    {
        CAnimatixObject::Handle tree = MakeObject("fading");
        rig.manager->FadeOut(tree, c.duration, c.delay, 3.0f);
        const std::vector<int32_t> bucket = rig.manager->GetBucket(3.0f);
        // Also shows that the previous case left nothing in this bucket, since the rig is shared
        // by the cases.
        ASSERT_EQ(bucket.size(), 1u);
        EXPECT_LT(bucket[0], 0) << "fade-out ids are negative";
        std::vector<float> alphas;
        for (size_t frame = 0; frame < c.alphas.size(); ++frame)
        {
            rig.Frame(0.25f, 0.25f);
            rig.drawn.clear();
            rig.manager->Draw();
            // Nothing drawn is recorded as -1, which keeps a tree that has gone apart from one
            // drawn with an alpha of 0.
            alphas.push_back(rig.drawn.empty() ? -1.0f : rig.drawn[0].second);
        }
        EXPECT_EQ(alphas, c.alphas) << c.duration << " " << c.delay;
        EXPECT_TRUE(rig.manager->GetBucket(3.0f).empty());
    }
}

// A tree still fading at the shutdown (a loading screen's last frames) is
// cleared with the plays: it must not keep its atlas past the textures.
TEST(AnimatixPlayer, TheShutdownClearsTreesStillFadingOut)
{
    SPlayerRig rig;
    CAnimatixObject::Handle tree = MakeObject("fading");
    AddObject(*tree, "child");
    rig.manager->FadeOut(tree, 1.0f, 0.0f, 3.0f);
    rig.manager->Shutdown();
    // The test still holds a handle to the root, so the children are gone because the tree was
    // cleared and not because it was freed.
    EXPECT_TRUE(tree->children.empty());
    rig.Frame(0.25f, 0.25f);
    rig.drawn.clear();
    rig.manager->Draw();
    EXPECT_TRUE(rig.drawn.empty());
}

// The owner of a fading tree may drop the canvas it updated the tree under
// at once: no object of the tree keeps a link to it.
TEST(AnimatixPlayer, AFadingTreeKeepsNoLinkToItsCanvas)
{
    SPlayerRig rig;
    CAnimatixObject::Handle tree = MakeObject("fading");
    CAnimatixObject* child = AddObject(*tree, "child");
    CAnimatixObject* grandchild = AddObject(*child, "grandchild");
    {
        // The canvas lives in this inner scope and is destroyed before the links are checked, as
        // when an owner drops it right after FadeOut.
        CAnimatixObject::CState canvas = ScreenCanvas();
        tree->Update(false, 0.0f, canvas, nullptr);
        // Confirms that the update had spread the link down to the lowest object; otherwise the
        // null checks below would prove nothing.
        ASSERT_EQ(grandchild->playContext, &canvas);
        rig.manager->FadeOut(tree, 1.0f, 0.0f, 3.0f);
    }
    EXPECT_EQ(tree->playContext, nullptr);
    EXPECT_EQ(child->playContext, nullptr);
    EXPECT_EQ(grandchild->playContext, nullptr);
}

// A resize recomputes size and position of screen plays, from the whole viewport or from its inner
// area depending on how they were started. Outlines and world panels keep what they had.
TEST(AnimatixPlayer, ViewportResizesFollowTheFlags)
{
    SPlayerRig rig;
    const int32_t screen = rig.Play("a");
    rig.manager->SetSize(screen, 100.0f, 50.0f);
    const int32_t safe = rig.manager->Start(String("b"), 0.0f, 0.0f, false, true);
    const CAnimatixObject::Handle panel = rig.manager->LoadForEntity(String("panel"), {{0, 0}, {64, 32}});
    SFakePanel fake;
    const int32_t onPanel = rig.manager->StartOnEntity(panel.Get(), 0.0f, Vec2(64, 32), &fake, false);
    // A copy and not a reference, so it still holds the old outline after the resize.
    const auto before = rig.manager->FindPlaying(screen)->m_canvas.outline;

    // The viewport is 800 x 600, and its inner area starts at (10, 20) and measures 780 x 560.
    rig.screen = SAnimatixScreen{800.0f, 600.0f, 10.0f, 20.0f, 780.0f, 560.0f};
    rig.manager->OnEvent(String("eventViewportResized"));
    const CAnimatixManager::CPlaying* s = rig.manager->FindPlaying(screen);
    EXPECT_EQ(s->m_canvas.size, Vec2(800.0f, 600.0f)) << "the viewport's size again, despite SetSize";
    EXPECT_EQ(s->m_canvas.position, Vec2(400.0f, 300.0f));
    EXPECT_EQ(s->m_canvas.outline.size(), before.size());
    EXPECT_EQ(s->m_canvas.outline[1].x, before[1].x) << "outlines are never recomputed";
    EXPECT_EQ(rig.manager->FindPlaying(safe)->m_canvas.size, Vec2(780.0f, 560.0f));
    // The centre of the inner area is 10 + 390 = 400 and 20 + 280 = 300, the same point as the
    // viewport's centre, so just the size tells the two plays apart.
    EXPECT_EQ(rig.manager->FindPlaying(safe)->m_canvas.position, Vec2(400.0f, 300.0f));
    EXPECT_EQ(rig.manager->FindPlaying(onPanel)->m_canvas.size, Vec2(64.0f, 32.0f)) << "panels do not follow";
    // SetSize -1 is the viewport's size; SetPosition is relative to it.
    rig.manager->SetSize(screen, -1.0f, 7.0f);
    rig.manager->SetPosition(screen, 0.25f, 1.0f);
    EXPECT_EQ(s->m_canvas.size, Vec2(800.0f, 7.0f));
    // Relative to the viewport, not to the play's own size: 0.25 x 800 = 200 and 1 x 600 = 600,
    // although the play is just 7 high.
    EXPECT_EQ(s->m_canvas.position, Vec2(200.0f, 600.0f));
    // The panel is declared after the rig and is destroyed before it, so the tree is removed from
    // the manager while the panel still exists.
    rig.manager->RemoveObject(panel.Get());
}

// Each case gets its own rig. Loading is governed by the same flag as the pause, a video has its
// own flag, and the console variable switches drawing off whatever the flags say.
TEST(AnimatixPlayer, DrawFilter)
{
    struct SCase
    {
        const char* what;
        bool visible, paused, loading, video, drawInPause, drawInVideo;
        const char* drawCVar;
        bool drawn;
    } cases[] = {
        {"plain", true, false, false, false, true, false, "1", true},
        {"invisible", false, false, false, false, true, false, "1", false},
        {"paused, drawn in pause", true, true, false, false, true, false, "1", true},
        {"paused", true, true, false, false, false, false, "1", false},
        {"loading", true, false, true, false, false, false, "1", false},
        {"loading, drawn in pause", true, false, true, false, true, false, "1", true},
        {"video", true, false, false, true, true, false, "1", false},
        {"video, drawn in video", true, false, false, true, true, true, "1", true},
        {"switched off", true, false, false, false, true, true, "0", false},
    };
    for (const SCase& c : cases)
    {
        SPlayerRig rig;
        // Restored at the end of each case, so the "0" of the last one does not reach the fade-out
        // check below or other tests.
        const SCVarValue draw(r_draw_animatix, c.drawCVar);
        const int32_t id = rig.Play("a");
        rig.manager->SetVisible(id, c.visible);
        rig.manager->SetDrawInPause(id, c.drawInPause);
        rig.manager->SetDrawInVideo(id, c.drawInVideo);
        rig.manager->SetAlpha(id, 0.5f);
        rig.paused = c.paused;
        rig.loading = c.loading;
        rig.videoPlaying = c.video;
        rig.drawn.clear();
        // The result is true even when the filter lets nothing through, so the drawn list has to
        // be checked separately.
        EXPECT_TRUE(rig.manager->Draw());
        EXPECT_EQ(rig.drawn.size(), c.drawn ? 1u : 0u) << c.what;
        if (c.drawn && !rig.drawn.empty())
        {
            // The filter decides between drawn and not drawn; a play that passes it keeps its own
            // alpha.
            EXPECT_FLOAT_EQ(rig.drawn[0].second, 0.5f) << c.what;
        }
    }
    // A fade-out is hidden by a video.
    SPlayerRig rig;
    rig.manager->FadeOut(MakeObject("fading"), 1.0f, 0.0f, 0.0f);
    rig.videoPlaying = true;
    EXPECT_TRUE(rig.DrawnIds().empty());
}

// A panel's tree is first registered by LoadForEntity, without a play or an id. StartOnEntity
// gives it a play, StopOnEntity ends that, and depending on the blend the registration survives
// the stop or goes with it.
TEST(AnimatixPlayer, WorldPanelsPlayThroughTheirRegistration)
{
    SPlayerRig rig;
    SFakePanel panel;
    EXPECT_FALSE(rig.manager->LoadForEntity(String("missing"), {{0, 0}}));
    const CAnimatixObject::Handle object =
        rig.manager->LoadForEntity(String("panel"), {{2, 4}, {66, 4}, {66, 36}, {2, 36}});
    ASSERT_TRUE(object);
    EXPECT_EQ(object->base_size, Vec2(1.0f, 1.0f));
    EXPECT_EQ(rig.manager->GetPlayCount(), 0u) << "registered without an id";
    const int32_t id = rig.manager->StartOnEntity(object.Get(), 0.0f, Vec2(64, 32), &panel, false);
    ASSERT_GE(id, 0);
    EXPECT_EQ(rig.manager->StartOnEntity(object.Get(), 0.0f, Vec2(64, 32), &panel, false), id) << "one id";
    EXPECT_TRUE(rig.DrawnIds().empty()) << "panels draw themselves";
    EXPECT_TRUE(rig.manager->IsPrepared(object.Get()));

    // Skips: a panel nobody sees, and one too small on screen.
    rig.Frame(1.0f, 1.0f);
    const float time = rig.manager->FindPlaying(id)->m_time;
    panel.needsUpdate = false;
    rig.Frame(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(rig.manager->FindPlaying(id)->m_time, time);
    panel.needsUpdate = true;
    rig.camera.active = true;
    panel.local = AABB(Vec3(-0.001f, -0.001f, 0.5f), Vec3(0.001f, 0.001f, 0.5f));
    rig.Frame(1.0f, 1.0f);
    // The face is now 0.002 units wide. Size on screen needs a view to measure from, which is why
    // the camera was made active first.
    EXPECT_FLOAT_EQ(rig.manager->FindPlaying(id)->m_time, time) << "too small";
    panel.local = AABB(Vec3(-0.5f, -0.5f, 0.5f), Vec3(0.5f, 0.5f, 0.5f));
    rig.Frame(1.0f, 1.0f);
    // One second is added and not three: the time of skipped frames is lost and not caught up
    // later.
    EXPECT_FLOAT_EQ(rig.manager->FindPlaying(id)->m_time, time + 1.0f);

    // The cursor relative to the canvas; screen plays have none.
    EXPECT_EQ(rig.manager->GetCursorPosition(id), Vec3(0, 0, 0));
    panel.hasCursor = true;
    panel.cursor = Vec2(16, 24);
    // The cursor is divided by the canvas size: 16 / 64 = 0.25 and 24 / 32 = 0.75. The third
    // component is 1 when there is a cursor and 0 when there is none.
    EXPECT_EQ(rig.manager->GetCursorPosition(id), Vec3(0.25f, 0.75f, 1.0f));
    EXPECT_EQ(rig.manager->GetCursorPosition(rig.Play("a")), Vec3(0, 0, 0));

    // Stopped without blend: registered still, a new id on the next start.
    rig.manager->SetSquirrelId(id, 7);
    EXPECT_TRUE(rig.manager->StopOnEntity(object.Get(), 0.0f));
    EXPECT_EQ(rig.manager->GetById(id), nullptr);
    // The script id brings the hover up to date (the panel has its cursor),
    // the stop tells the scripts the panel is off.
    EXPECT_EQ(rig.panelChanges, (std::vector<std::pair<int32_t, bool>>{{id, true}, {id, false}}));
    const int32_t again = rig.manager->StartOnEntity(object.Get(), 0.0f, Vec2(64, 32), &panel, false);
    EXPECT_GT(again, id);
    // With a blend: it runs on until the fade ends, then the registration
    // goes too.
    EXPECT_TRUE(rig.manager->StopOnEntity(object.Get(), 1.0f));
    EXPECT_NE(rig.manager->GetById(again), nullptr);
    // The play is at full blend, so its fade takes 1 s x 1, exactly this real step; the game's
    // time may stand still meanwhile.
    rig.Frame(0.0f, 1.0f);
    EXPECT_EQ(rig.manager->GetById(again), nullptr);
    // The faded stop has removed the registration, so the tree can't be started again without a
    // new load, although the handle still keeps it alive.
    EXPECT_EQ(rig.manager->StartOnEntity(object.Get(), 0.0f, Vec2(64, 32), &panel, false), -1);
    rig.manager->RemoveObject(object.Get());
    EXPECT_FALSE(rig.manager->StopOnEntity(object.Get(), 0.0f));
}

// A play starts one sound at a time unless told otherwise, and adds its suffix and range to what
// it starts. The position is the camera's for a screen play and the panel's for a world panel.
TEST(AnimatixPlayer, SoundsOneAtATimeWithSuffixRangeAndPosition)
{
    SPlayerRig rig;
    rig.camera.active = true;
    rig.camera.position = Vec3(1, 2, 3);
    const int32_t id = rig.Play("a");
    CAnimatixObject& root = *rig.manager->GetById(id);
    rig.manager->SetSoundSuffix(id, String("_x"));
    rig.manager->SetSoundRange(id, 25.0f);
    EXPECT_TRUE(rig.manager->PlayObjectSound(root, String("click")));
    // Marks the first sound as still running, which is what makes the next request fail.
    rig.playSounds.playing.insert(1);
    EXPECT_FALSE(rig.manager->PlayObjectSound(root, String("second"))) << "the first still plays";
    rig.manager->SetAllowOnlyOneSound(id, false);
    EXPECT_TRUE(rig.manager->PlayObjectSound(root, String("second")));
    // Two and not three: the refused request reached the sound system with nothing.
    ASSERT_EQ(rig.playSounds.started.size(), 2u);
    EXPECT_EQ(rig.playSounds.started[0].event, "click_x");
    EXPECT_EQ(rig.playSounds.started[0].position, Vec3(1, 2, 3));
    EXPECT_EQ(rig.playSounds.started[0].range, 25.0f);
    // Disabling stops what plays; a stop stops it too.
    rig.manager->SetSoundEnabled(id, false);
    EXPECT_EQ(rig.playSounds.stopped, (std::vector<uint64_t>{1, 2}));
    EXPECT_FALSE(rig.manager->PlayObjectSound(root, String("off")));

    // A panel's sounds come from its box's centre.
    SFakePanel panel;
    const CAnimatixObject::Handle object = rig.manager->LoadForEntity(String("panel"), {{0, 0}, {8, 8}});
    rig.manager->StartOnEntity(object.Get(), 0.0f, Vec2(8, 8), &panel, true);
    EXPECT_TRUE(rig.manager->PlayObjectSound(*object, String("hum")));
    // The middle of the world box from (10, 20, 30) to (12, 22, 32). The camera is active as well,
    // so the panel takes precedence over it.
    EXPECT_EQ(rig.playSounds.started.back().position, Vec3(11, 21, 31));
    rig.manager->RemoveObject(object.Get());
}

// A movie in a tree is heard where the play's sounds are: at its world
// panel's centre, else at the active camera, else at the origin.
TEST(AnimatixPlayer, MoviesAreHeardWhereThePlaysSoundsAre)
{
    struct SCase
    {
        bool panel;
        bool camera;
        Vec3 heardAt;
    };
    // The first case has both a panel and a camera, so it shows which one wins; the others take
    // away one source after the other.
    for (const SCase& c : {SCase{true, true, Vec3(11, 21, 31)}, SCase{false, true, Vec3(1, 2, 3)},
                           SCase{false, false, Vec3(0, 0, 0)}})
    {
        SPlayerRig rig;
        SFakePanel panel;
        rig.camera.active = c.camera;
        rig.camera.position = Vec3(1, 2, 3);
        CAnimatixObject::Handle object;
        if (c.panel)
        {
            object = rig.manager->LoadForEntity(String("movie"), {{0, 0}, {8, 0}, {8, 8}, {0, 8}});
            ASSERT_TRUE(object);
            ASSERT_GE(rig.manager->StartOnEntity(object.Get(), 0.0f, Vec2(8, 8), &panel, true), 0);
        }
        else
            object = rig.manager->GetById(rig.Play("movie"));
        // The movie is opened during a frame's update, so its id can be read just after this one.
        rig.Frame(0.1f, 0.1f);
        const int32_t video = object->state.videoId;
        // An id of 0 means that no movie was opened, and the lookup below would then find nothing
        // useful.
        ASSERT_NE(video, 0) << "panel " << c.panel << ", camera " << c.camera;
        EXPECT_EQ(rig.video.movies[video].soundPosition, c.heardAt) << "panel " << c.panel << ", camera " << c.camera;
        if (c.panel)
            rig.manager->RemoveObject(object.Get());
    }
}

TEST(AnimatixPlayer, ShutdownLeavesNothing)
{
    SPlayerRig rig;
    const int32_t id = rig.Play("a");
    // This handle keeps the tree alive past the shutdown, so that its cleared state can be looked
    // at.
    CAnimatixObject::Handle root(rig.manager->GetById(id));
    root->AddChild(MakeObject("child"));
    SFakePanel panel;
    const CAnimatixObject::Handle object = rig.manager->LoadForEntity(String("panel"), {{0, 0}, {8, 8}});
    object->AddChild(MakeObject("inner"));
    rig.manager->Shutdown();
    EXPECT_EQ(rig.manager->GetPlayCount(), 0u);
    EXPECT_EQ(rig.manager->GetById(id), nullptr);
    EXPECT_FALSE(rig.manager->StopOnEntity(object.Get(), 0.0f));
    EXPECT_EQ(root->FindChild(String("child"), false), nullptr) << "cleared";
    EXPECT_EQ(object->FindChild(String("inner"), false), nullptr) << "panels' trees cleared too";
    EXPECT_TRUE(rig.DrawnIds().empty());
    // The manager destroyed at exit, after the shutdown, has nothing left to
    // let go of.
    const int32_t rootRefs = root->GetRefCount();
    const int32_t panelRefs = object->GetRefCount();
    // Destroyed here instead of with the rig, while both handles still live. Letting go of the
    // trees a second time would lower the counts taken above.
    rig.manager.reset();
    EXPECT_EQ(root->GetRefCount(), rootRefs);
    EXPECT_EQ(object->GetRefCount(), panelRefs);
}

// Starting, fading and stopping on one thread overlaps with updating, drawing, keys and event
// delivery on the other. The final count shows that no play was lost or left over.
TEST(AnimatixPlayer, ALoadingThreadStartsAndStopsPlaysWhileTheMainThreadDraws)
{
    SPlayerRig rig;
    // Loaded once up front: the prototype cache is not what is tested.
    rig.manager->PreLoad(rig.manager->AnimatixPath(String("a")));
    std::atomic<bool> done{false};
    std::thread loading([&rig, &done] {
        for (int i = 0; i < 300; ++i)
        {
            // The orders 0, 1 and 2 in turn spread the plays over three buckets, so the buckets
            // change while they are being drawn.
            const int32_t id = rig.manager->Start(String("a"), 0.0f, float(i % 3), false, false);
            rig.manager->SetAlpha(id, 0.5f);
            // Of the 300 plays, every second one is stopped: 75 with a fade of 0.1 s and 75 at
            // once. The other 150 loop and stay.
            if (i % 2 == 0)
                rig.manager->Stop(id, i % 4 == 0 ? 0.1f : 0.0f);
        }
        done = true;
    });
    while (!done)
    {
        rig.Frame(0.01f, 0.05f);
        rig.manager->Draw();
        rig.manager->OnKey(13, true);
        rig.manager->DeliverEvents();
    }
    loading.join();
    // A fade of 0.1 s needs two real steps of 0.05 s, so five frames are enough to finish those
    // begun just before the thread ended.
    for (int frame = 0; frame < 5; ++frame)
        rig.Frame(0.01f, 0.05f);
    EXPECT_EQ(rig.manager->GetPlayCount(), 150u) << "the unstopped half plays on";
}

// The mouse stays at (10, 10), over both trees, for the whole test. The answers for the panel's
// tree change with the panel's cursor alone.
TEST(AnimatixPlayer, AHoverTestOnAPanelReadsThePanelsCursor)
{
    SPlayerRig rig;
    const CAnimatixObject::Handle object = rig.manager->LoadForEntity(String("panel"), {{0, 0}, {64, 32}});
    // A child finds the panel through its tree's root.
    CAnimatixObject::Handle child(new CAnimatixObject(String("spot")));
    object->AddChild(child);
    SFakePanel panel;
    rig.manager->StartOnEntity(object.Get(), 0.0f, Vec2(64, 32), &panel, false);
    const int32_t screen = rig.Play("a");
    rig.Frame(0.1f, 0.1f);
    // The mouse is over both trees; the panel's tree asks its panel.
    rig.mouse = Vec2(10, 10);
    EXPECT_TRUE(rig.manager->GetById(screen)->IsHovered()) << "a screen tree takes the mouse";
    const struct
    {
        bool hasCursor;
        Vec2 cursor;
        // In the first case the position would hit, but the panel reports no cursor, so nothing is
        // hovered. In the last one (100, 100) lies outside the 64 x 32 canvas, although the mouse
        // is still inside.
        bool hovered;
    } cases[] = {{false, Vec2(10, 10), false}, {true, Vec2(10, 10), true}, {true, Vec2(100, 100), false}};
    for (const auto& c : cases)
    {
        panel.hasCursor = c.hasCursor;
        panel.cursor = c.cursor;
        EXPECT_EQ(object->IsHovered(), c.hovered) << c.hasCursor << " " << c.cursor.x;
        EXPECT_EQ(child->IsHovered(), c.hovered) << c.hasCursor << " " << c.cursor.x;
    }
    rig.manager->RemoveObject(object.Get());
}
