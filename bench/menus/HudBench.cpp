// One HUD frame with ten ticker lines queued (one being typed) and two
// floating messages typed into their boxes, the texts drawn through the
// font manager into the primitive drawer on the null device, against
// drawing the same texts through the font manager alone. Goal: within 1.5
// times the plain drawing.
// Measured (RelWithDebInfo, one pinned core, a test run sharing the
// machine, medians of 5): the HUD frame 19.1 us of processor time against
// 18.8 us for the texts alone, 1.02 times (the six texts on screen are the
// frame's cost; the queue, the typing and the boxes add little).

#include "bench/ui/BenchUI.h"
#include "menus/GameMenuManager.h"
#include "menus/HudServices.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
class CBenchApplication : public IGameMenuApplication
{
public:
    float GetViewportHeight() override { return 720.0f; }
    float GetViewportWidth() override { return 1280.0f; }
};

// Two script plays, each with a visible "text" box, and the fonts.
class CBenchHudHost : public IGameMenuHudHost
{
public:
    explicit CBenchHudHost(CFontManager& fonts) : m_fonts(fonts) {}
    float GetGameDelta() override { return 0.016f; }
    bool HasAnimation(int32_t play) override { return play == 1 || play == 2; }
    bool HasObject(int32_t play, const char*) override { return HasAnimation(play); }
    bool IsObjectVisible(int32_t play, const char* id) override { return std::string(id) == "text"; }
    bool GetObjectBox(int32_t play, const char*, float& cx, float& cy, float& w, float& h) override
    {
        cx = 300.0f * float(play), cy = 400.0f, w = 260.0f, h = 200.0f;
        return true;
    }
    float GetLineHeight(const String& font) override { return m_fonts.GetLineHeight(font); }
    float MeasureText(const String& font, const UniString& text) override
    {
        return m_fonts.MeasureTextW(text.GetText(), font);
    }
    void DrawText(const String& font, const UniString& text, float x, float y, uint32_t colour, float stereo,
                  const uint32_t* attributes) override
    {
        m_fonts.DrawTextW(Vec2(x, y), colour, text.GetText(), font, 3, 41, 1.0f, stereo, attributes);
        texts.push_back(text);
    }
    std::vector<UniString> texts;

private:
    CFontManager& m_fonts;
};

const char16_t* const kLine = u"The crates hide the way to the basin: break them.";
const char16_t* const kFloating = u"Floating words typed into the panel of the level, line by line, "
                                  u"wrapped to the width of the box and scrolled when it is full.";

struct SHudRig
{
    SHudRig() : host(*ui.fonts)
    {
        SGameMenuServices services;
        services.application = &application;
        services.hud = &host;
        manager = std::make_unique<CGameMenuManager>(services);
        manager->CreateFloatingMessage(String("a"), UniString(kFloating), 1);
        manager->CreateFloatingMessage(String("b"), UniString(kFloating), 2);
        Refill();
        // Lay the floating messages out and type them fully.
        for (int32_t i = 0; i < 400; ++i)
            Frame();
    }
    void Refill()
    {
        while (manager->GetMessageQueue().Count() < 10)
            manager->QueueMessage(UniString(kLine), 0, -1);
    }
    void Frame()
    {
        ui.NextFrame();
        host.texts.clear();
        manager->UpdateHudMessages();
        Refill();
    }

    SBenchUI ui;
    CBenchApplication application;
    CBenchHudHost host;
    std::unique_ptr<CGameMenuManager> manager;
};

void BM_HudFrame(benchmark::State& state)
{
    SHudRig rig;
    for (auto _ : state)
        rig.Frame();
    state.counters["texts"] = double(rig.host.texts.size());
}
BENCHMARK(BM_HudFrame);

void BM_HudTextsThroughFontManager(benchmark::State& state)
{
    SHudRig rig;
    rig.Frame();
    const std::vector<UniString> texts = rig.host.texts;
    for (auto _ : state)
    {
        rig.ui.NextFrame();
        float y = 100.0f;
        for (const UniString& text : texts)
            rig.ui.fonts->DrawTextW(Vec2(100.0f, y += 20.0f), 0xFFFFFFFFu, text.GetText(), String(), 3, 41);
    }
    state.counters["texts"] = double(texts.size());
}
BENCHMARK(BM_HudTextsThroughFontManager);
} // namespace

