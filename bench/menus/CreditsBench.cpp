// The credits: reading a 2,000-line credits text into line records (goal:
// under 5 ms), and one frame of the roll with 200 revealed lines (goal:
// under 0.5 ms): the menu credits page over the menu harness (the window's
// draw and the roll's step), and the end-of-game roll with all 200 lines
// inside the band, each fading and coloured through its label.

#include "support/menus/MenuHarness.h"

#include "filesystem/localisation/Localization.h"
#include "menus/pages/CreditsText.h"
#include "menus/pages/GameMenuCredits.h"
#include "ui/controls/UIControlLabel.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// Headings, two-column lines, pictures and empty lines in turn.
UniString CreditsText(int32_t lines)
{
    std::u16string text;
    for (int32_t i = 0; i < lines; ++i)
    {
        if (i > 0)
            text += u'\n';
        switch (i % 5)
        {
        case 0: text += u"[H1]Section heading number"; break;
        case 1: text += u"  Role of somebody  #  Somebody with a name "; break;
        case 2: text += u"[H2]A smaller heading # Another name"; break;
        case 3: text += u"[IMG] picture_style "; break;
        default: break;
        }
    }
    return UniString(text.c_str(), int32_t(text.size()));
}

void ParseCredits(benchmark::State& state)
{
    const UniString text = CreditsText(2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseCreditsText(text));
}
BENCHMARK(ParseCredits)->Unit(benchmark::kMillisecond);

void CreditsFrame(benchmark::State& state)
{
    CLocalization texts;
    texts.SetString(String("credits"), CreditsText(200));
    CMenuHarness h(CMenuHarness::EAnswer::AtOnce, nullptr, &texts);
    h.events.SetClock([&h] { return h.application.realTime; });
    h.Start();
    h.manager->ShowMenu(String("credits"), 0);
    h.Settle();
    auto* page = dynamic_cast<CGameMenuCredits*>(h.OpenPage());
    if (page == nullptr)
    {
        state.SkipWithError("no credits page");
        return;
    }
    // Long frames reveal a line each until all are shown.
    h.application.realDelta = 1.5f;
    for (int i = 0; i < 400 && page->GetRoll().GetNextLine() != -1; ++i)
    {
        h.application.realTime += 1.5f;
        h.Frame();
    }
    if (page->GetRoll().GetNextLine() != -1)
    {
        state.SkipWithError("the lines were not all revealed");
        return;
    }
    h.application.realDelta = 0.02f;
    for (auto _ : state)
        page->Render(Vec2(), Vec2(1280.0f, 720.0f), Vec4(0.0f, 0.0f, 1280.0f, 720.0f));
}
BENCHMARK(CreditsFrame)->Unit(benchmark::kMicrosecond);

// 200 labelled lines, all inside the band and wholly visible.
class CBandLines : public ICreditsLines
{
public:
    CBandLines()
    {
        for (int32_t i = 0; i < 200; ++i)
        {
            CGameMenuCredits::CCreditsLine line;
            line.m_colour = 0xFF7ECCC1u;
            line.m_label = Ptr<CUIControlLabel>(new CUIControlLabel(UniString(u"A line"), 0u, 1u, -1, true));
            m_lines.PushBack(line);
        }
    }
    int32_t GetLineCount() const override { return int32_t(m_lines.Count()); }
    bool IsLineFullyVisible(int32_t) const override { return true; }
    bool IsLinePartlyVisible(int32_t) const override { return true; }
    bool HasPicture(int32_t) const override { return false; }
    bool IsLineEmpty(int32_t) const override { return false; }
    void GetLineSpan(int32_t line, float& top, float& height) const override
    {
        top = 200.0f + float(line);
        height = 10.0f;
    }
    void SetLineAlpha(int32_t line, float factor) override { m_lines[uint32_t(line)].SetAlpha(factor); }
    void SetScrollFraction(float) override {}

private:
    TDynArray<CGameMenuCredits::CCreditsLine> m_lines;
};

void CreditsBandFrame(benchmark::State& state)
{
    CBandLines lines;
    // A long text, so the scroll does not end while timing.
    CCreditsRoll roll(lines, true, 1000000);
    roll.Start();
    roll.Advance(0.01f, 720.0f);
    if (roll.GetVisibleLines().size() != 200)
    {
        state.SkipWithError("the lines are not in the band");
        return;
    }
    for (auto _ : state)
        roll.Advance(0.0001f, 720.0f);
}
BENCHMARK(CreditsBandFrame)->Unit(benchmark::kMicrosecond);

} // namespace
