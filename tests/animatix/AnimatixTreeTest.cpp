// The object tree: uids and orders, copies, searches, hit tests, timeline
// values, properties, the external animation, the video hooks and the
// texture and sound walks.
#include <atomic>
#include <string>
#include <vector>

#include "AnimatixFixtures.h"
#include "console/definitions/SystemVars.h"

namespace
{
CAnimatixObject::Handle Make(const char* id = "")
{
    return CAnimatixObject::Handle(new CAnimatixObject(String(id)));
}

// The local handle is gone on return, so the raw pointer stays valid only while the parent or
// another handle holds the child. After DeleteChild it must not be used.
CAnimatixObject* Add(CAnimatixObject& parent, const char* id = "")
{
    CAnimatixObject::Handle child = Make(id);
    parent.AddChild(child);
    return child.Get();
}

// Every object of the tree, depth first in child order, as "id" lines.
void Walk(const CAnimatixObject& object, std::vector<std::string>& out, const std::string& indent = "")
{
    // One leading space per level records the depth: a root with menu, item below it and back
    // gives "root", " menu", "  item", " back". Comparing two such lists checks names, nesting and
    // sibling order together.
    out.push_back(indent + object.id.GetText());
    for (int32_t uid : object.childOrder)
        Walk(*object.GetChild(uid), out, indent + " ");
}

std::atomic<int> s_destroyed{0};
class CCountedObject : public CAnimatixObject
{
public:
    using CAnimatixObject::CAnimatixObject;
    // The objects are released through CAnimatixObject handles, so the count depends on the base
    // destructor being virtual, which override enforces here.
    ~CCountedObject() override { ++s_destroyed; }
};
} // namespace

TEST(AnimatixTree, ChildrenGetUidsOrdersAndNames)
{
    STreeHold root(Make("root"));
    // Uids come from a running counter, so the expected values are relative to a peek made just
    // before the first child. Creating another object between the three additions would break the
    // sequence.
    const int32_t first = CAnimatixObject::PeekNextUid();
    CAnimatixObject* a = Add(*root.root, "a");
    CAnimatixObject* b = Add(*root.root);
    CAnimatixObject* c = Add(*root.root, "c");
    EXPECT_EQ(a->uid, first);
    EXPECT_EQ(b->uid, first + 1);
    EXPECT_EQ(c->uid, first + 2);
    // b was made with an empty id, so it is named after its uid: with first = 10 it becomes #11.
    EXPECT_EQ(std::string(b->id.GetText()), "#" + std::to_string(first + 1));
    EXPECT_EQ(a->order, 0);
    EXPECT_EQ(b->order, 1);
    EXPECT_EQ(c->order, 2);
    EXPECT_EQ(a->parent.Get(), root.root.Get());
    EXPECT_EQ(root->order, -1);
    // Deleting a child renumbers the rest.
    EXPECT_TRUE(root->DeleteChild(b));
    // c moves from 2 to 1 to close the gap, but its uid stays. Order is a position, uid an
    // identity.
    EXPECT_EQ(c->order, 1);
    EXPECT_EQ(root->childOrder, (std::vector<int32_t>{first, first + 2}));
}

TEST(AnimatixTree, CopiesAreDeepAndEqual)
{
    STreeHold source(Make("root"));
    source->reversed = true;
    source->reversedOriginal = true;
    source->SetAlpha(0.25f);
    CAnimatixObject* menu = Add(*source.root, "menu");
    Add(*menu, "item");
    Add(*source.root, "back")->sprite = String("arrow");
    STreeHold copy(source->Clone());
    // Equality covers values and structure but not identity: the copied menu has a uid of its own,
    // as checked below, and the trees still compare equal.
    EXPECT_TRUE(copy->IsEqual(*source.root));
    std::vector<std::string> mine, theirs;
    Walk(*source.root, mine);
    Walk(*copy.root, theirs);
    EXPECT_EQ(mine, theirs);
    EXPECT_TRUE(copy->reversed);
    EXPECT_FALSE(copy->rotation) << "a null track stays null";
    ASSERT_TRUE(copy->alpha);
    EXPECT_NE(copy->alpha.Get(), source->alpha.Get()) << "tracks are copied, not shared";
    CAnimatixObject* copiedMenu = copy->GetChild(copy->childOrder[0]);
    EXPECT_NE(copiedMenu->uid, menu->uid);
    EXPECT_EQ(copiedMenu->parent.Get(), copy.root.Get());
    // A change of the copy leaves the source alone and shows in IsEqual.
    copiedMenu->GetChild(copiedMenu->childOrder[0])->SetAlpha(1.0f);
    EXPECT_FALSE(copy->IsEqual(*source.root));
    EXPECT_FALSE(menu->GetChild(menu->childOrder[0])->alpha);
}

TEST(AnimatixTree, FindChildSearchesChildrenThenTheExternalAnimation)
{
    STreeHold root(Make("root"));
    CAnimatixObject* hidden = Add(*root.root, "hidden");
    hidden->visible = false;
    Add(*hidden, "inner");
    CAnimatixObject::Handle external = Make("ext");
    Add(*external, "inner");
    root->state.externalObject = external;
    CAnimatixObject* inner = hidden->GetChild(hidden->childOrder[0]);
    // The second argument restricts the search to active objects. With false the hidden branch
    // counts too, and children come before the external animation, so the child's inner wins.
    EXPECT_EQ(root->FindChild(String("inner"), false).Get(), inner);
    EXPECT_EQ(root->FindChild(String("inner"), true).Get(), external->GetChild(external->childOrder[0]))
        << "below an invisible object only the external one is active";
    EXPECT_EQ(root->FindChild(String("root"), false).Get(), root.root.Get());
    EXPECT_FALSE(root->FindChild(String("none"), false));
}

TEST(AnimatixTree, HitTestsIncludeTheEdges)
{
    CAnimatixRig rig;
    STreeHold root(Make("root"));
    // Place takes the centre and the size: 50, 50, 100, 100 covers 0 to 100 on both axes, and the
    // button at 20, 30 with size 10, 20 covers x 15 to 25 and y 20 to 40.
    Place(*root.root, 50, 50, 100, 100);
    CAnimatixObject* button = Add(*root.root, "button");
    Place(*button, 20, 30, 10, 20);
    CAnimatixObject* hidden = Add(*root.root, "hidden");
    Place(*hidden, 20, 30, 10, 20);
    hidden->visible = false;
    struct SCase
    {
        Vec2 point;
        size_t count;
        bool hovered;
    } cases[] = {
        {Vec2(15, 20), 2, true},  // the bottom-left corner
        {Vec2(25, 40), 2, true},  // the top-right corner
        {Vec2(25.01f, 30), 1, false},
        {Vec2(100, 100), 1, false},
        {Vec2(100.5f, 0), 0, false},
    };
    for (const SCase& c : cases)
    {
        CAnimatixObject::ObjectSet set;
        root->CollectObjectsAt(c.point, set);
        EXPECT_EQ(set.size(), c.count) << c.point.x << "," << c.point.y;
        rig.mouse = c.point;
        EXPECT_EQ(button->IsHovered(), c.hovered) << c.point.x << "," << c.point.y;
        EXPECT_FALSE(hidden->IsHovered());
    }
}

TEST(AnimatixTree, TimelineValuesFollowTheParent)
{
    // A negative start or length is a fraction of the parent's length: -0.5 of 4 gives 2, and -2
    // of 4 gives 8. Without a parent a negative start becomes 0 and a negative length 10, so the
    // parent of length -3 counts as 10 in the third case.
    struct SCase
    {
        float parentLength, start, length;
        bool withParent;
        float expectedStart, expectedLength;
    } cases[] = {
        {4, 1, 2, true, 1, 2},      {4, -0.5f, -2, true, 2, 8}, {-3, -1, -1, true, 10, 10},
        {4, -0.5f, -2, false, 0, 10}, {4, 0, 0, true, 0, 0},
    };
    for (const SCase& c : cases)
    {
        STreeHold root(Make("root"));
        root->timelineLength = c.parentLength;
        CAnimatixObject::Handle child = Make("child");
        if (c.withParent)
            root->AddChild(child);
        child->timelineStart = c.start;
        child->timelineLength = c.length;
        EXPECT_EQ(child->GetTimelineStart(), c.expectedStart) << c.start;
        EXPECT_EQ(child->GetTimelineLength(), c.expectedLength) << c.length;
    }
}

TEST(AnimatixTree, VisibilityFollowsTheTimeline)
{
    // The object runs from 1 to 3. Time 0.5 is too early unless beforeStart is set, 1.0 is inside
    // because the start is inclusive, and 3.5 is too late unless keepFinal is set. At 2.0 with a
    // repeat of 2, one finished loop leaves it visible and two hide it.
    struct SCase
    {
        float time;
        bool beforeStart;
        int32_t keepFinal;
        int32_t repeat, loops;
        bool visible;
    } cases[] = {
        {0.5f, false, 0, 0, 0, false}, {0.5f, true, 0, 0, 0, true}, {1.0f, false, 0, 0, 0, true},
        {3.5f, false, 0, 0, 0, false}, {3.5f, false, 1, 0, 0, true}, {2.0f, false, 0, 2, 2, false},
        {2.0f, false, 0, 2, 1, true},
    };
    for (const SCase& c : cases)
    {
        STreeHold o(Make("o"));
        o->timelineStart = 1.0f;
        o->timelineLength = 2.0f;
        o->localTime = c.time;
        o->timeline_visible_before_start = c.beforeStart;
        o->timeline_keep_final_visible = c.keepFinal;
        o->timeline_loops_repeat = c.repeat;
        o->loopCount = c.loops;
        EXPECT_EQ(o->IsVisible(), c.visible) << c.time;
        o->state.enabled = false;
        EXPECT_FALSE(o->IsVisible());
    }
}

TEST(AnimatixTree, PropertiesBoundsAndPause)
{
    CAnimatixRig rig;
    STreeHold o(Make("o"));
    EXPECT_TRUE(o->SetProperty(String("texture"), String("ui\\a.dds")));
    EXPECT_EQ(o->sprite, String("ui\\a.dds")) << "stored unchanged";
    EXPECT_TRUE(o->SetProperty(String("size_x"), String("12.5")));
    // Text that is no number still counts as handled: the call returns true and the value becomes
    // 0. An unknown property name such as colour returns false.
    EXPECT_TRUE(o->SetProperty(String("size_y"), String("many")));
    EXPECT_EQ(o->base_size.x, 12.5f);
    EXPECT_EQ(o->base_size.y, 0.0f);
    EXPECT_FALSE(o->SetProperty(String("colour"), String("1")));
    // Bounds: once a frame, over the outline.
    o->state.outline = {{10, 20}, {30, 20}, {30, 60}};
    EXPECT_EQ(o->GetSize(), Vec2(20, 40));
    EXPECT_EQ(o->GetCenter(), Vec2(20, 40));
    o->state.outline.clear();
    EXPECT_EQ(o->GetSize(), Vec2(20, 40)) << "the same frame keeps them";
    // The bounds are cached by frame number, so a changed outline shows up once the frame has
    // moved on, not before.
    ++rig.frame;
    // An empty outline does not give size 0 but a hugely negative width, which users of the size
    // have to allow for.
    EXPECT_NEAR(o->GetSize().x, -199999.8f, 0.1f);
    // Pausing twice changes nothing the second time; resuming adds the
    // paused time to the offset.
    o->inputTime = 2.0f;
    o->localTime = 1.0f;
    o->SetPaused(true);
    o->inputTime = 5.0f;
    o->SetPaused(true);
    EXPECT_EQ(o->pausedInputTime, 2.0f);
    o->SetPaused(false);
    // The offset moves by the saved input time minus the present one, 2 - 5 = -3. Had the second
    // pause overwritten the saved 2, the result would be 0 and the paused time would be lost.
    EXPECT_EQ(o->state.timeOffset, -3.0f);
    EXPECT_EQ(o->pausedLocalTime, 1.0f);
}

TEST(AnimatixTree, ClearBreaksTheCycle)
{
    s_destroyed = 0;
    {
        CAnimatixObject::Handle root(new CCountedObject(String("root")));
        for (int i = 0; i < 3; ++i)
        {
            // Parent and child hold counted handles to each other, so dropping the outer handle
            // alone would not free them. The external object gets the same kind of link below, and
            // Clear must undo both.
            CAnimatixObject::Handle child(new CCountedObject());
            root->AddChild(child);
            child->AddChild(CAnimatixObject::Handle(new CCountedObject()));
        }
        root->state.externalObject = new CCountedObject(String("external"));
        root->state.externalObject->parent = root;
        root->Clear();
    }
    // One root, three children, three grandchildren and one external object make 8. The count is
    // read after the block, once the outer handle is gone too.
    EXPECT_EQ(s_destroyed.load(), 8);
}

TEST(AnimatixTree, RewindStartsOver)
{
    STreeHold root(Make("root"));
    CAnimatixObject* child = Add(*root.root, "child");
    child->localTime = 3.0f;
    child->loopCount = 2;
    child->paused = true;
    child->state.enabled = false;
    child->state.lastLoopCount = 4;
    root->RewindTimeline(false);
    EXPECT_EQ(child->localTime, 0.0f);
    EXPECT_EQ(child->loopCount, 0);
    EXPECT_FALSE(child->paused);
    EXPECT_TRUE(child->state.enabled);
    // -1 matches no loop number, so the first loop after a rewind counts as new even though
    // loopCount is 0 again.
    EXPECT_EQ(child->state.lastLoopCount, -1);
}

TEST(AnimatixTree, ExternalAnimationsReloadPerLoopAndChoice)
{
    CAnimatixRig rig;
    rig.AddFile("animatix\\ext.aix", "<object id=\"e0\"><object id=\"go\" /></object>");
    rig.AddFile("animatix\\ext_1.aix", "<object id=\"e1\" />");
    rig.AddFile("animatix\\ext_2.aix", "<object id=\"e2\" />");
    STreeHold o(Make("host"));
    // Pool 3 picks the file or one of its two variants, the generator's way.
    o->external_animatix = String("ext.aix");
    o->external_animatix_random_pool = 3;
    rig.manager->GetRandom().Seed(7);
    // A second generator with the same seed predicts the choices. The two stay in step as long as
    // each choice draws one number and nothing else draws from the manager's generator.
    CCrtRandom expected(7);
    std::vector<std::string> picked;
    for (int loop = 0; loop < 6; ++loop)
    {
        o->RewindTimeline(false);
        o->UpdateExternalAnimatix();
        // The draw is scaled to the pool: 20000 gives 3 * 20000 / 32768 = 1.83, cut to 1, which
        // means ext_1.aix. A result of 0 stands for the plain file without a suffix.
        const int k = int(3.0f * float(expected.Next()) / 32768.0f);
        ASSERT_TRUE(o->state.externalObject);
        EXPECT_EQ(std::string(o->state.externalObject->id.GetText()), "e" + std::to_string(k));
        EXPECT_EQ(o->state.externalObject->parent.Get(), o.root.Get());
        o->UpdateExternalAnimatix();
        EXPECT_EQ(std::string(o->state.externalObject->id.GetText()), "e" + std::to_string(k)) << "once a choice";
    }
    // With repeat: once per new loop, never within one.
    o->external_animatix_random_pool = 1;
    o->external_animatix_random_repeat = true;
    o->state.lastLoopCount = 0;
    o->loopCount = 0;
    // Each load is a new copy, whose child gets a new uid.
    const auto loadedUid = [&o] {
        const CAnimatixObject& external = *o->state.externalObject;
        return external.childOrder.empty() ? -1 : external.childOrder[0];
    };
    o->UpdateExternalAnimatix();
    const int32_t before = loadedUid();
    o->UpdateExternalAnimatix();
    EXPECT_EQ(loadedUid(), before) << "same loop";
    // loopCount now differs from the loop of the last load, and that difference triggers the
    // reload.
    o->loopCount = 1;
    o->UpdateExternalAnimatix();
    EXPECT_NE(loadedUid(), before) << "a new loop reloads";
    EXPECT_EQ(std::string(o->state.externalObject->id.GetText()), "e0");
    // A cleared name drops the object; a missing file is not retried until
    // the choice changes.
    o->external_animatix_random_repeat = false;
    o->external_animatix = String();
    o->UpdateExternalAnimatix();
    EXPECT_FALSE(o->state.externalObject);
    o->external_animatix = String("missing");
    o->UpdateExternalAnimatix();
    EXPECT_FALSE(o->state.externalObject);
    // The file now exists, yet the failed load counts as done for this name, so the next update
    // does not look for it again.
    rig.AddFile("animatix\\missing.aix", "<object id=\"late\" />");
    o->UpdateExternalAnimatix();
    EXPECT_FALSE(o->state.externalObject) << "no retry without a new choice";
    o->external_animatix = String("ext");
    o->UpdateExternalAnimatix();
    ASSERT_TRUE(o->state.externalObject);
    EXPECT_EQ(std::string(o->state.externalObject->id.GetText()), "e0");
}

TEST(AnimatixTree, ForceStartReachesTheNamedObjectOfTheExternalAnimation)
{
    CAnimatixRig rig;
    rig.AddFile("animatix\\ext.aix", "<object id=\"e0\"><object id=\"go\" /></object>");
    STreeHold o(Make("host"));
    o->external_animatix = String("ext");
    o->external_animatix_force_start = String("go");
    o->UpdateExternalAnimatix();
    ASSERT_TRUE(o->state.externalObject);
    EXPECT_TRUE(o->FindChild(String("go"), false)) << "found after the children";
}

TEST(AnimatixTree, VideoHooksReachThePlayingInstances)
{
    CAnimatixRig rig;
    STreeHold root(Make("root"));
    CAnimatixObject* screen = Add(*root.root, "screen");
    CAnimatixObject* ended = Add(*root.root, "ended");
    // The start shifts the seek below: a seek to 3 reaches this video as 3 - 1 = 2, while the
    // video of ended gets 3.
    screen->timelineStart = 1.0f;
    CScriptedVideo::SMovie movie;
    movie.frames = 2;
    screen->state.videoId = rig.video.Start(movie);
    ended->state.videoId = rig.video.Start(movie);
    rig.video.Step();
    // Only playing instances get pause, resume and stop.
    const int playing = screen->state.videoId;
    // The scripted video is marked as ended while the object keeps its id, so holding an id is not
    // enough for the hooks; they have to know whether the instance plays.
    rig.video.movies[ended->state.videoId].playing = false;
    root->SetPaused(true);
    EXPECT_TRUE(rig.video.movies[playing].paused);
    root->SetPaused(false);
    root->SeekVideo(3.0f, true);
    root->StopVideo(true);
    // The log also fixes the order, screen before ended as in childOrder. The seek reaches the
    // ended instance too, unlike pause, resume and stop.
    EXPECT_EQ(rig.video.log, (std::vector<std::string>{"Pause " + std::to_string(playing),
                                                       "Resume " + std::to_string(playing),
                                                       "Seek " + std::to_string(playing) + " 2",
                                                       "Seek " + std::to_string(ended->state.videoId) + " 3",
                                                       "Stop " + std::to_string(playing) + " 0"}));
    EXPECT_FALSE(rig.video.IsPlaying(playing));
}

TEST(AnimatixTree, ScriptedVideoCountsLoopsAndHoldsTheLastFrame)
{
    CScriptedVideo video;
    CScriptedVideo::SMovie movie;
    movie.frames = 2;
    movie.segments = 2;
    const int id = video.Start(movie);
    std::vector<int> loops;
    // Two segments of two frames last four steps, so the fourth step ends the movie, which then
    // holds its last frame without playing.
    for (int i = 0; i < 4; ++i)
    {
        video.Step();
        loops.push_back(video.GetLoopCount(id));
    }
    EXPECT_EQ(loops, (std::vector<int>{0, -1, -1, 1}));
    EXPECT_FALSE(video.IsPlaying(id));
    EXPECT_TRUE(video.IsHoldingLastFrame(id));
}

TEST(AnimatixTree, TextureAndSoundWalks)
{
    CAnimatixRig rig;
    rig.AddFile("textures\\hud.tai", "a.dds hud_atlas.dds, 0, 2D, 0, 0, 0, 0.5, 0.5\n");
    rig.AddFile("animatix\\fx.aix", "<object sprite=\"spark\" sound0=\"fx_snd\" />");
    rig.AddFile("animatix\\fx_1.aix", "<object sprite=\"spark_b\" />");
    // This file names itself as its external animation, so the walk must notice the repetition to
    // come to an end; self is listed once.
    rig.AddFile("animatix\\loop.aix", "<object sprite=\"self\" external_animatix=\"loop\" />");
    rig.AddFile("animatix\\screen.aix",
                "<object sprite=\"bg\" sprite_mask=\"m\" sound0=\"click\" sound1=\"hover\">"
                "<object atlas=\"hud.tai\" sprite=\"a\"><object sprite=\"hidden_by_atlas\" /></object>"
                "<object sprite=\"flame\" sprite_random_pool=\"3\" sprite_refr=\"r\" sprite_normal=\"n\" "
                "sprite_base_mask=\"bm\" />"
                "<object external_animatix=\"fx.aix\" external_animatix_random_pool=\"2\" />"
                "<object external_animatix=\"loop\" />"
                "</object>");
    // The 12 names are 2 from the outer object, 1 atlas, 3 flame variants, 3 further textures of
    // the flame object, 2 from fx and its variant, and 1 from loop. The atlas replaces its
    // sprite's name, and the child of the atlas object adds nothing.
    const int32_t count = rig.manager->CountUsedTextures(String("screen"));
    std::vector<std::string> names;
    for (int32_t i = 0; i < rig.manager->GetUsedTextureCount(); ++i)
        names.emplace_back(rig.manager->GetUsedTexture(i).GetText());
    EXPECT_EQ(count, 12);
    // The walk's order: the object's own names, then each child's, an
    // external file's where its object stands.
    EXPECT_EQ(names, (std::vector<std::string>{"bg", "m", "hud_atlas", "flame", "flame_1", "flame_2", "r", "n", "bm",
                                               "spark", "spark_b", "self"}));
    EXPECT_EQ(rig.sounds, (std::vector<std::string>{"click", "hover", "fx_snd"}));
    // Outside the last count: the empty String.
    EXPECT_TRUE(rig.manager->GetUsedTexture(12).IsEmpty());
    EXPECT_TRUE(rig.manager->GetUsedTexture(-1).IsEmpty());
    // A name without a file gives 0 and also empties the earlier list, so the names must be read
    // before the next count.
    EXPECT_EQ(rig.manager->CountUsedTextures(String("nothing")), 0);
    EXPECT_EQ(rig.manager->GetUsedTextureCount(), 0);
}

TEST(AnimatixTree, TheTextureWalkTakesALocalisedAtlasInTheLanguagesFile)
{
    CAnimatixRig rig;
    rig.AddFile("textures\\hud.tai", "a.dds hud_atlas.dds, 0, 2D, 0, 0, 0, 0.5, 0.5\n");
    rig.AddFile("textures\\hud_de.tai", "a.dds hud_atlas_de.dds, 0, 2D, 0, 0, 0, 0.5, 0.5\n");
    rig.AddFile("animatix\\loading.aix", "<object><object atlas=\"hud.tai\" atlas_localised=\"1\" sprite=\"a\" />"
                                         "<object atlas=\"hud.tai\" sprite=\"a\" /></object>");
    // The language is a variable shared with other tests, so it is put back at the end. A failing
    // EXPECT does not leave the test, so the restore is still reached.
    const String language = s_language.GetString();
    // Two objects use the same atlas, one of them localised. With the default language both lead
    // to hud_atlas, listed once; with DE the localised one takes hud_de.tai and there are two
    // names.
    const struct
    {
        const char* language;
        std::vector<std::string> names;
    } cases[] = {
        {s_language_default.GetPChar(), {"hud_atlas"}},
        {"DE", {"hud_atlas_de", "hud_atlas"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        s_language.SetString(String(c.language));
        rig.manager->CountUsedTextures(String("loading"));
        std::vector<std::string> names;
        for (int32_t i = 0; i < rig.manager->GetUsedTextureCount(); ++i)
            names.emplace_back(rig.manager->GetUsedTexture(i).GetText());
        EXPECT_EQ(names, c.names);
    }
    s_language.SetString(language);
}
