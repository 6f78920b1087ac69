// HUD messages: queueing ticker lines, the ticker frame by frame (typing,
// scrolling, fading, "MessageShown"), clearing, the QMenu texts that feed
// it, briefings with and without voice-over or file, floating messages, and
// the pause and loading rules of the frame.

#include "support/menus/MenuHarness.h"

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixText.h"
#include "console/definitions/GameVars.h"
#include "filesystem/localisation/Localization.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

const char* const kHudScripts = R"(
function AgentEvent(id, code, name) { ::__menuNote("event " + id + " " + code + " " + name); }
::q_World.qm_User.allowBriefing <- true;
::q_World.qm_User.AllowBriefing <- function() { return allowBriefing; };
::q_World.StringToSoundName <- function(key) { return key + "_vo"; };
)";

// Gives each test a started manager with fixed random draws, hints switched on and a clock that
// moves only through Frame(). The helpers turn the log, the queue and the lines on screen into
// plain strings to compare.
class HudMessagesTest : public ::testing::Test
{
protected:
    HudMessagesTest()
    {
        EXPECT_TRUE(h.Run(kHudScripts));
        h.Start();
        // Fixes the random draws the ticker's timing depends on, so the frame counts in the tests
        // give the same result on every run.
        h.manager->SeedHud(7);
        g_enable_hints.SetInt(1);
    }
    // The variable is global and some tests switch it off. The destructor restores it even when an
    // ASSERT leaves a test early.
    ~HudMessagesTest() override { g_enable_hints.SetInt(1); }

    // One frame of dt seconds of game time: the HUD's update, then the
    // world tick's delivery of agent events.
    void Frame(float dt)
    {
        // The step and the clock move together, so both ways of measuring time agree. The draws
        // are cleared before the update and hold this frame's only.
        h.hud.gameDelta = dt;
        h.hud.gameTime += dt;
        h.hud.draws.clear();
        h.manager->UpdateHudMessages();
        // Delivery follows the update, so an event sent during this frame is in the log when
        // Frame() returns.
        h.manager->DeliverAgentEvents();
    }
    // Takes the whole log and keeps the lines that begin with "event". The other lines are gone
    // afterwards, so a test that needs them has to read the log itself.
    std::vector<std::string> Events()
    {
        std::vector<std::string> out;
        for (const std::string& line : h.TakeLog())
            if (line.rfind("event", 0) == 0)
                out.push_back(line);
        return out;
    }
    // Writes each entry as text|script id|spacing times ten|kind. A spacing of 1.5 becomes 15,
    // which avoids comparing floats; the digits after the first decimal are cut off.
    std::vector<std::string> Queued() const
    {
        std::vector<std::string> out;
        for (const auto& entry : h.manager->GetMessageQueue())
            out.push_back(CFakeHudHost::Narrow(entry.value.m_text) + "|" + std::to_string(entry.value.m_scriptId) + "|" +
                          std::to_string(int(entry.value.m_spacing * 10.0f)) + "|" +
                          std::to_string(entry.value.m_kind));
        return out;
    }
    // Place 0 is the newest line, and higher places hold older ones.
    std::string Place(int32_t place) const { return CFakeHudHost::Narrow(h.manager->GetMessageLine(place).m_text); }

    // Declared before the harness, which is given its address: members are built in this order and
    // destroyed in reverse, so the texts outlive their user.
    CLocalization texts;
    CMenuHarness h{CMenuHarness::EAnswer::OnTick, nullptr, &texts};
};

TEST_F(HudMessagesTest, AMessageIsSplitIntoParagraphsAndWrappedWithTheIdOnItsLastLine)
{
    // 720 px high: lines wrap at 0.7 * 720 px, 50 characters of the fake.
    const std::u16string longParagraph = u"one two three four five six seven eight nine ten eleven";
    // The two line breaks give three paragraphs. In the middle one the words up to "ten" take 48
    // characters, and " eleven" would make 55, over the limit of 50, so it wraps there.
    h.manager->QueueMessage(UniString((u"first\n" + longParagraph + u"\nlast").c_str()), 0, 12);
    // Only the very last line carries id 12 and the wider spacing 15. The others have -1 and 11,
    // also at the end of a paragraph, so the script hears of the message once.
    const std::vector<std::string> expected = {
        "first|-1|11|0",
        "one two three four five six seven eight nine ten|-1|11|0",
        "eleven|-1|11|0",
        "last|12|15|0",
    };
    EXPECT_EQ(Queued(), expected);
}

TEST_F(HudMessagesTest, QMenuTextsQueueTheirKinds)
{
    texts.SetString(String("UI_prefix_hint"), UniString(u"Hint: "));
    texts.SetString(String("UI_message_objective_added"), UniString(u"New objective"));
    texts.SetString(String("UI_message_objective_completed"), UniString(u"Done"));
    // Only the title is supplied for this text, so %s is filled while %d and %n must come out as
    // they are. Treating them as real conversions would read arguments that were never passed.
    texts.SetString(String("UI_msg_achiev_unlocked"), UniString(u"Unlocked %s %d %n"));
    texts.SetString(String("UI_msg_achiev_unlocked_tier"), UniString(u"%ls at %ls, 100%%"));
    texts.SetString(String("UI_difficulty_3"), UniString(u"Hard"));
    texts.SetString(String("ach_title"), UniString(u"Bold"));
    CGameMenuManager& m = *h.manager;
    m.AddHint(UniString(u"jump"), 4);
    // With hints off AddHint queues nothing, which is why "duck" is absent from the expected
    // lines.
    g_enable_hints.SetInt(0);
    m.AddHint(UniString(u"duck"), 5);
    m.ObjectiveAdded(UniString(u"Find it"), String("Available"));
    // The status is compared exactly: lower case, a trailing space or another status adds nothing.
    m.ObjectiveAdded(UniString(u"Lower"), String("available"));
    m.ObjectiveAdded(UniString(u"Blank"), String("Available "));
    m.ObjectiveAdded(UniString(u"Wrong"), String("Completed"));
    m.ObjectiveChanged(UniString(u"Find it"), String("Completed"));
    // A change is announced for "Completed" but not for "Available".
    m.ObjectiveChanged(UniString(u"Other"), String("Available"));
    m.AchievementUnlockedMessage(String("ach_title"), -1);
    // Tier 7 is cut down to 3, so the name comes from UI_difficulty_3. The call before it has tier
    // -1 and takes the text without a tier.
    m.AchievementUnlockedMessage(String("ach_title"), 7);
    const std::vector<std::string> expected = {
        "Hint: jump|4|15|1",
        "New objective|-1|11|3",
        "Find it|-1|15|3",
        "Done|-1|11|3",
        "Find it|-1|15|3",
        // A translation's conversions take only the texts given.
        "Unlocked Bold %d %n|-1|15|4",
        "Bold at Hard, 100%|-1|15|4",
    };
    EXPECT_EQ(Queued(), expected);
}

// A negative tier reports the plain name. Otherwise every tier from 0 up to the given one is
// reported, at most up to 3: tier 1 gives two calls, tier 7 gives four. Locking follows the same
// pattern.
TEST_F(HudMessagesTest, AchievementsGoToTheUserServiceByTierForItsCurrentUser)
{
    h.userService.activeUser = 2;
    struct SRow
    {
        bool unlocked;
        const char* name;
        int32_t tier;
        std::vector<std::string> calls;
    };
    const SRow rows[] = {
        {true, "plain", -1, {"plain unlocked 2"}},
        {true, "t", 0, {"t_tier0 unlocked 2"}},
        {true, "t", 1, {"t_tier0 unlocked 2", "t_tier1 unlocked 2"}},
        {true, "t", 7, {"t_tier0 unlocked 2", "t_tier1 unlocked 2", "t_tier2 unlocked 2", "t_tier3 unlocked 2"}},
        {false, "plain", -3, {"plain locked 2"}},
        {false, "t", 2, {"t_tier0 locked 2", "t_tier1 locked 2", "t_tier2 locked 2"}},
    };
    for (const SRow& row : rows)
    {
        // Empties the log so that the calls read below belong to this row alone.
        h.TakeLog();
        if (row.unlocked)
            h.manager->AchievementUnlocked(String(row.name), String("ach_text"), row.tier);
        else
            h.manager->AchievementLocked(String(row.name), row.tier);
        std::vector<std::string> calls;
        // Keeps the service's achievement lines and cuts off the prefix, which is 20 characters
        // long with its trailing space.
        for (const std::string& line : h.TakeLog())
            if (line.rfind("service achievement ", 0) == 0)
                calls.push_back(line.substr(20));
        EXPECT_EQ(calls, row.calls) << row.name << " " << row.tier << " " << row.unlocked;
    }
    EXPECT_TRUE(h.manager->GetMessageQueue().Empty()) << "nothing is shown";
}

// The plain text and its LOC key must give the same time, which shows that the key is translated
// before the words are timed. An empty text still gets the base time of 2 s.
TEST_F(HudMessagesTest, TextTimeTranslatesALocKeyAndTimesTheWords)
{
    texts.SetString(String("UI_three"), UniString(u"ab abc abcdef"));
    SAnimatixServices services;
    services.localization = &texts;
    CAnimatixManager animatix(services);
    // The manager made here is local, so the one that was current before is kept and put back at
    // the end. Otherwise a pointer to a destroyed object would stay behind.
    CAnimatixManager* previous = CAnimatixManager::SetCurrent(&animatix);
    struct SRow
    {
        const char16_t* text;
        float seconds;
    };
    const SRow rows[] = {
        {u"ab abc abcdef", 2.9f},
        {u"LOC:UI_three", 2.9f},
        // A key without translation is timed as the key itself.
        {u"LOC:UI_missing", 2.5f},
        {u"", 2.0f},
    };
    for (const SRow& row : rows)
        EXPECT_FLOAT_EQ(h.manager->GetTextDefaultTime(UniString(row.text)), row.seconds)
            << CFakeHudHost::Narrow(UniString(row.text));
    CAnimatixManager::SetCurrent(previous);
}

// Runs 400 frames of 0.03 s, 12 s in all, noting each change of state and what is on screen when
// an event arrives.
TEST_F(HudMessagesTest, TheTickerTypesScrollsAndTellsTheScriptOnceAfterTheLastLine)
{
    h.manager->QueueMessage(UniString(u"alpha\nbeta\ngamma"), 0, 9);
    std::vector<int32_t> states;
    std::vector<std::string> events;
    std::string shownWith;
    // Frames of one ticker step each.
    for (int32_t frame = 0; frame < 400; ++frame)
    {
        Frame(0.03f);
        // A state is noted only when it differs from the last one noted, so the list shows the
        // transitions whatever number of frames each state lasts.
        if (states.empty() || states.back() != h.manager->GetTickerState())
            states.push_back(h.manager->GetTickerState());
        for (const std::string& e : Events())
        {
            events.push_back(e);
            // Read in the very frame the event arrives, since the lines fade and go later on.
            shownWith = Place(0) + "/" + Place(1) + "/" + Place(2);
        }
    }
    EXPECT_EQ(events, std::vector<std::string>({"event 9 19 MessageShown"}));
    // Sent when the last line is released, all three on screen.
    EXPECT_EQ(shownWith, "gamma/beta/alpha");
    // The first two lines pass through 1, 2 and 0. The last goes from 1 straight to 0, with no
    // line left in the queue to make room for.
    EXPECT_EQ(states, std::vector<int32_t>({1, 2, 0, 1, 2, 0, 1, 0}));
    EXPECT_EQ(h.manager->GetHudLinesShown(), 3);
}

// A key's cap in a ticker line: drawn with its attributes, and typed whole
// once its first unit is reached, never a part of a cap.
TEST_F(HudMessagesTest, AKeysCapIsDrawnWithItsAttributesAndTypedWhole)
{
    h.manager->QueueMessage(UniString(u"Hit <BTN>\u00ACE\u00AC</BTN> now"), 0, -1);
    ASSERT_EQ(Queued().size(), 1u);
    std::vector<std::string> typed;
    for (int i = 0; i < 200; ++i)
    {
        Frame(0.01f);
        // Collects each new stage of the typed text once. The draw of the cursor "_" is skipped,
        // as it would otherwise split the stages.
        for (const CFakeHudHost::SDraw& draw : h.hud.draws)
            if (draw.text != "_" && (typed.empty() || typed.back() != draw.text))
            {
                typed.push_back(draw.text);
                ASSERT_EQ(draw.attributes.size(), draw.text.size()) << draw.text;
                // The top byte of an attribute is 1 for the cap's units at 4 to 6 and 0 for the
                // plain text around them. This has to hold in every stage, not just in the
                // finished line.
                for (size_t k = 0; k < draw.attributes.size(); ++k)
                    EXPECT_EQ(draw.attributes[k] >> 24, k >= 4 && k < 7 ? 1u : 0u) << draw.text << " " << k;
            }
    }
    // "Hit " then the cap's three units at once (fillers narrow to "?").
    ASSERT_GE(typed.size(), 6u);
    // The stages are "H", "Hi", "Hit" and "Hit ", so index 3 is the text just before the cap. The
    // next stage has 7 units, so none with part of the cap was drawn.
    EXPECT_EQ(typed[3], "Hit ");
    EXPECT_EQ(typed[4].size(), 7u) << typed[4];
    EXPECT_EQ(typed.back().size(), 11u) << typed.back();
}

TEST_F(HudMessagesTest, FadingLinesLowerTheAlphaOfEveryOlderLine)
{
    // A line after a long one shows as long (4 s); the newest line, after a
    // short one, only 3 s: it fades while the older line is still drawn.
    // A draw sequence in which the newest line is typed quickly enough.
    h.manager->SeedHud(4);
    // Fifty characters just fill one line, so this stays a single queue entry and gives the next
    // line the long time.
    h.manager->QueueMessage(UniString(std::u16string(50, u'x').c_str()), 0, -1);
    h.manager->QueueMessage(UniString(u"older"), 0, -1);
    h.manager->QueueMessage(UniString(u"new"), 0, -1);
    const uint32_t full = h.manager->GetPrimaryColour() >> 24;
    int32_t checked = 0;
    // Goes on while the ticker works, a line is on screen or the queue holds something. The cap of
    // 2000 frames, 20 s, ends the test if the lines never go.
    for (int32_t i = 0; i < 2000 && (i == 0 || h.manager->GetTickerState() != 0 || !Place(0).empty() ||
                                   h.manager->GetMessageQueue().Count() != 0); ++i)
    {
        Frame(0.01f);
        const CGameMenuManager::CMessageLine& newer = h.manager->GetMessageLine(0);
        const CGameMenuManager::CMessageLine& older = h.manager->GetMessageLine(1);
        // Checks only frames in which the ticker rests, both lines are there and the newest is
        // past its time. In the others the draws would not be these two fading lines.
        if (h.manager->GetTickerState() != 0 || newer.m_text.IsEmpty() || older.m_text.IsEmpty() ||
            newer.m_age <= newer.m_duration)
            continue;
        ASSERT_GE(h.hud.draws.size(), 2u);
        const float fNew = 1.0f - (newer.m_age - newer.m_duration) * 3.3333333f;
        const float fOld = std::clamp(1.0f - (older.m_age - older.m_duration) * 3.3333333f, 0.0f, 1.0f);
        EXPECT_NEAR(float(h.hud.draws[0].colour >> 24), fNew * float(full), 1.0f);
        // The older line's own fade is multiplied by the newer one's. If it has not begun to fade
        // itself and the newer stands at 0.5, it is drawn at half alpha too.
        EXPECT_NEAR(float(h.hud.draws[1].colour >> 24), fOld * fNew * float(full), 2.0f);
        ++checked;
    }
    // Without this the test would pass even if no frame had met the conditions above.
    EXPECT_GT(checked, 5);
    EXPECT_FALSE(h.manager->IsMessageAreaBusy(2.0f, 0));
}

TEST_F(HudMessagesTest, ElevenLinesAreTypedOneAfterAnother)
{
    for (int32_t i = 0; i < 11; ++i)
        h.manager->QueueMessage(UniString(("line " + std::to_string(i)).c_str()), 0, -1);
    // The sum reaches 0 once the ticker rests and the queue is empty. The lines already typed are
    // still on screen then, which the checks below rely on.
    for (int32_t frame = 0; frame < 3000 && h.manager->GetTickerState() + h.manager->GetMessageQueue().Count() != 0;
         ++frame)
        Frame(0.01f);
    EXPECT_EQ(h.manager->GetHudLinesShown(), 11);
    EXPECT_EQ(Place(0), "line 10");
    EXPECT_EQ(Place(1), "line 9");
    EXPECT_TRUE(h.manager->IsMessageAreaBusy(2.0f, 9));
}

// Fills each store that clearing touches: a line on screen, three queued kinds, a floating message
// with its animation and a briefing. Of all these only the queued line of kind 4 survives; kind 5
// goes with the rest.
TEST_F(HudMessagesTest, ClearingKeepsQueuedAchievementLines)
{
    h.manager->QueueMessage(UniString(u"shown"), 0, -1);
    // One frame takes "shown" from the queue to the screen, so clearing is tested on both places.
    Frame(0.05f);
    h.manager->QueueMessage(UniString(u"message"), 0, -1);
    h.manager->QueueMessage(UniString(u"achievement"), 4, -1);
    h.manager->QueueMessage(UniString(u"secret"), 5, -1);
    const int32_t play = h.hud.StartScriptPlay("panel");
    h.manager->CreateFloatingMessage(String("k"), UniString(u"float"), play);
    h.manager->AddBriefing(String("b"), UniString(), String("p"), false, -1);
    h.manager->ClearMessages(true);
    EXPECT_EQ(Queued(), std::vector<std::string>({"achievement|-1|15|4"}));
    EXPECT_EQ(Place(0), "");
    EXPECT_EQ(h.manager->GetBriefingCount(), 0u);
    EXPECT_EQ(h.manager->FindFloatingMessage(0), nullptr);
    // Clearing ends the animation the floating message was attached to, even though the test
    // started it.
    EXPECT_FALSE(h.hud.HasAnimation(play));

    // Without the ticker flag the lines stay, the rest goes.
    h.manager->QueueMessage(UniString(u"kept"), 0, -1);
    h.manager->ClearMessages(false);
    // The two are the achievement line that survived the first clearing and "kept".
    EXPECT_EQ(h.manager->GetMessageQueue().Count(), 2u);
}

// Each row plays one briefing to its end and compares when the panel closed, when the entry was
// removed and whether the script heard "BriefingEnd".
TEST_F(HudMessagesTest, BriefingsLastForTheirVoiceOrReadingTime)
{
    h.hud.trees["hud\\briefing"] = {{"portrait_anim", {}}, {"text", {}}, {"caption_hint", {}}, {"caption_message", {}}};
    const float reading = GetLocStringDefaultTime("LOC:brief_text");
    // Frames of 0.25 s; the voice-over (when there is one) ends 7 s after it
    // starts. Times are when the panel closed and when the entry went.
    struct SRow
    {
        const char* what;
        bool voice, file, hint, hints;
        float closes, removed;
        bool told;
    };
    // With a voice the panel closes at about 9 s, one second after the sound stops at 8 s. Without
    // one the reading time decides. Without a file no panel opens, so closes stays -1, and the
    // entry goes after about 1 s untold.
    const SRow rows[] = {
        {"voice-over", true, true, false, true, 9.0f, 9.0f, true},
        {"reading time", false, true, false, true, std::max(reading, 1.0f), reading + 0.75f, true},
        {"no file", true, false, false, true, -1.0f, 1.0f, false},
        {"hint with hints off", false, true, true, false, std::max(reading, 1.0f), reading + 0.75f, false},
    };
    for (const SRow& row : rows)
    {
        h.hud.voices.clear();
        if (row.voice)
            h.hud.voices.insert("VO/strings/brief_text_vo");
        // Taking the tree away plays the part of an animation file that does not exist. It is put
        // back at the end of the loop for the next row.
        if (!row.file)
            h.hud.trees.erase("hud\\briefing");
        g_enable_hints.SetInt(row.hints ? 1 : 0);
        // The clock starts again at 0, so the times recorded below can be compared directly with
        // the row's figures.
        h.hud.gameTime = 0.0f;
        h.hud.Take();
        h.TakeLog();
        h.manager->AddBriefing(String("brief_text"), UniString(), String("face"), row.hint, 6);
        // A frame without any time passing already shows the briefing, so its start time is
        // exactly 0.
        Frame(0.0f);
        const CGameMenuManager::CBriefing* shown = h.manager->GetCurrentBriefing();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->m_startTime, 0.0f) << row.what;
        if (row.file)
        {
            const CFakeHudHost::SPlay& play = h.hud.plays.at(shown->m_playId);
            EXPECT_EQ(play.objects.at("portrait_anim").sprite, "frame_anim_face") << row.what;
            EXPECT_EQ(play.objects.at("text").text, "LOC:brief_text") << row.what;
            EXPECT_TRUE(play.objects.at(row.hint ? "caption_hint" : "caption_message").visible) << row.what;
            EXPECT_FALSE(play.drawInPause) << row.what;
        }
        float closed = -1.0f, removed = -1.0f;
        // Ends when the entry is gone, or after 80 frames of 0.25 s, which is 20 s. In that case
        // removed stays -1 and the comparison fails.
        for (int32_t frame = 0; frame < 80 && removed < 0.0f; ++frame)
        {
            // Quarter seconds add up exactly in a float, so this holds before just one frame. The
            // frame that follows, at 8.25 s, is the first to find the voice ended.
            if (std::fabs(h.hud.gameTime - 8.0f) < 0.01f)
                h.hud.StopSound("VO/strings/brief_text_vo");
            Frame(0.25f);
            for (const std::string& line : h.hud.Take())
                if (line.rfind("stop play", 0) == 0)
                    closed = h.hud.gameTime;
            if (h.manager->GetBriefingCount() == 0)
                removed = h.hud.gameTime;
        }
        // The tolerance covers one frame of 0.25 s, since a change is noticed only at the end of
        // the frame in which it happens.
        EXPECT_NEAR(closed, row.closes, 0.26f) << row.what;
        EXPECT_NEAR(removed, row.removed, 0.26f) << row.what;
        EXPECT_EQ(Events(), row.told ? std::vector<std::string>({"event 6 19 BriefingEnd"}) : std::vector<std::string>())
            << row.what;
        h.hud.trees["hud\\briefing"] = {
            {"portrait_anim", {}}, {"text", {}}, {"caption_hint", {}}, {"caption_message", {}}};
    }
}

// A start time of -1 marks a briefing that is queued but not yet shown.
TEST_F(HudMessagesTest, ABriefingWaitsForTheTickerAndTheScriptsConsent)
{
    h.hud.trees["hud\\briefing"] = {{"text", {}}};
    h.manager->QueueMessage(UniString(u"busy"), 0, -1);
    h.manager->AddBriefing(String("b"), UniString(), String("p"), false, -1);
    EXPECT_TRUE(h.Run("::q_World.qm_User.allowBriefing = false;"));
    // Runs for 10 s. At first the ticker line and the script both hold the briefing back; later
    // the script's refusal has to do it alone.
    for (int32_t i = 0; i < 200; ++i)
    {
        Frame(0.05f);
        ASSERT_EQ(h.manager->GetCurrentBriefing()->m_startTime, -1.0f)
            << "shown with the ticker busy or the script refusing";
    }
    EXPECT_TRUE(h.Run("::q_World.qm_User.allowBriefing = true;"));
    // One frame after the consent is enough, which also shows that the ticker was no longer in the
    // way by then.
    Frame(0.05f);
    EXPECT_NE(h.manager->GetCurrentBriefing()->m_playId, -1);
}

// Tries a briefing and a ticker line in turn under a full stop, another pause and no pause. Flag 1
// tells the two apart: the briefing appears, but the line does not start.
TEST_F(HudMessagesTest, PausesHoldTheTickerAndOnlyTheFullStopHoldsBriefings)
{
    h.hud.trees["hud\\briefing"] = {{"text", {}}};
    struct SRow
    {
        uint32_t pause;
        bool briefing;
    };
    const SRow rows[] = {{IGameMenuApplication::kPauseFullStop, false}, {1u, true}, {0u, true}};
    for (const SRow& row : rows)
    {
        h.application.pauseFlags = row.pause;
        h.manager->ClearMessages(true);
        h.manager->AddBriefing(String("b"), UniString(), String("p"), false, -1);
        Frame(0.05f);
        EXPECT_EQ(h.manager->GetCurrentBriefing()->m_playId != -1, row.briefing) << row.pause;
        // Removes the briefing, so that the draws and the ticker state checked next come from the
        // line alone.
        h.manager->ClearMessages(true);
        h.manager->QueueMessage(UniString(u"line"), 0, -1);
        Frame(0.05f);
        EXPECT_EQ(h.manager->GetTickerState() == 1, row.pause == 0) << row.pause;
        // A held ticker draws nothing at all, so lines are hidden during any of these pauses and
        // not just frozen.
        EXPECT_EQ(h.hud.draws.empty(), row.pause != 0) << row.pause;
    }
}

// Adds a panel of a chosen size, so that a test can decide whether a text fits its box.
class FloatingMessagesTest : public HudMessagesTest
{
protected:
    // A script's panel whose "text" box is w x h at (200, 300).
    int32_t Panel(float w, float hgt)
    {
        CFakeHudHost::SObject text;
        text.visible = true;
        // cx and cy are the centre of the box: a width of 100 puts the left edge at 200 - 50 =
        // 150.
        text.cx = 200.0f, text.cy = 300.0f, text.w = w, text.h = hgt;
        h.hud.trees["panel"] = {{"text", text}, {"arrows", {}}};
        return h.hud.StartScriptPlay("panel");
    }
};

TEST_F(FloatingMessagesTest, IdsCountUpAndAMessageEndsWithItsAnimation)
{
    // Both messages share this one animation, so erasing it below must end the two of them
    // together.
    const int32_t play = Panel(300.0f, 200.0f);
    EXPECT_EQ(h.manager->CreateFloatingMessage(String("a"), UniString(u"one two"), play), 0);
    EXPECT_EQ(h.manager->CreateFloatingMessage(String("b"), UniString(u"three"), play), 1);
    Frame(0.05f);
    // Two words on one line: 2 + 0.25 * 2 seconds.
    EXPECT_FLOAT_EQ(h.manager->GetFloatingMessageTime(0), 2.5f);
    h.hud.plays.erase(play);
    Frame(0.05f);
    EXPECT_EQ(h.manager->GetFloatingMessageTime(0), 0.0f);
    EXPECT_EQ(h.manager->GetFloatingMessageTime(1), 0.0f);
    // The next id is 2 although no other message is left. Ids are not used again, so an old id
    // held by a script cannot reach a newer message.
    EXPECT_EQ(h.manager->CreateFloatingMessage(String("c"), UniString(u"x"), Panel(10.0f, 10.0f)), 2);
    // Unknown ids are ignored.
    h.manager->PauseFloatingMessage(99, true);
    EXPECT_EQ(h.manager->GetFloatingMessageTime(99), 0.0f);
}

TEST_F(FloatingMessagesTest, AFullBoxShrinksItsFontThenWaitsAndScrollsTwoLines)
{
    // Five lines of ten characters in a box 48 px high: too tall at every
    // size down to six steps below the start, so it scrolls.
    const int32_t play = Panel(100.0f, 48.0f);
    const int32_t id = h.manager->CreateFloatingMessage(
        String("k"), UniString(u"aaaa bbbbb cccc ddddd eeee fffff gggg hhhhh iiii jjjjj"), play);
    // Copied before the first frame, because the layout done there replaces the message's font by
    // a smaller one.
    const String start = h.manager->FindFloatingMessage(id)->m_font;
    // Splits the text and picks the font without letting any time pass, so typing is measured from
    // here.
    Frame(0.0f);
    const CGameMenuManager::CFloatingMessage& message = *h.manager->FindFloatingMessage(id);
    ASSERT_EQ(message.m_textLines.Count(), 5u);
    // The font's name ends in an underscore and its size, so the number after the last underscore
    // is the size.
    const int32_t startSize = std::atoi(std::strrchr(start.GetText(), '_') + 1);
    const int32_t size = std::atoi(std::strrchr(message.m_font.GetText(), '_') + 1);
    EXPECT_LT(size, startSize);
    EXPECT_GE(size, startSize - 6);
    const float lineHeight = float(size);
    // A line takes the font size plus 4 px. At size 12, for example, 48 / 16 gives 3 lines that
    // fit, and only whole lines count.
    const int32_t visible = int32_t(48.0f / (lineHeight + 4.0f));
    ASSERT_LT(visible, 5);

    // Type until the box is full; then the wait, the scroll and the arrows.
    float t = 0.0f;
    // Stops at the last character of the last line that fits. The limit of 10 s inside the loop
    // keeps a stalled typist from hanging the test.
    while (message.m_curLine < visible - 1 ||
           message.m_curChar < message.m_textLines[uint32_t(message.m_curLine)].Length() - 1)
    {
        Frame(0.05f);
        t += 0.05f;
        ASSERT_LT(t, 10.0f);
    }
    EXPECT_FALSE(message.m_scrolling);
    // The box is full but scrolling is not yet set; it takes one more frame to notice this, start
    // the wait and show the arrows.
    Frame(0.05f);
    EXPECT_TRUE(message.m_scrolling);
    EXPECT_TRUE(h.hud.Object(play, "arrows")->visible);
    // Paused: the wait stands still.
    h.manager->PauseFloatingMessage(id, true);
    // Read after pausing and compared after 20 frames, one second of game time, so any countdown
    // during the pause would show.
    const float wait = message.m_scrollWait;
    for (int32_t i = 0; i < 20; ++i)
        Frame(0.05f);
    EXPECT_EQ(message.m_scrollWait, wait);
    h.manager->PauseFloatingMessage(id, false);
    // Stops at the first frame in which the base has moved, within 3.5 s. The check after it
    // therefore proves a single jump of two lines, 32 px at size 12, and not a gradual scroll.
    for (int32_t i = 0; i < 70 && message.m_scrollBase == 0.0f; ++i)
        Frame(0.05f);
    EXPECT_FLOAT_EQ(message.m_scrollBase, 2.0f * (lineHeight + 4.0f));
    // Drawn from the box's top left, inside its clip.
    Frame(0.05f);
    ASSERT_FALSE(h.hud.draws.empty());
    // The box is 100 px wide around x = 200, so its left edge is at 150.
    EXPECT_EQ(h.hud.draws[0].x, 150.0f);
    // The alpha is in the top byte and is masked out, so only the colour itself is compared.
    EXPECT_EQ(h.hud.draws[0].colour & 0xFFFFFFu, 0x19DDF4u);
}

} // namespace
