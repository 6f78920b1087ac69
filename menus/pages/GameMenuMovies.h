#pragma once

// CGameMenuMovies, the page "movies": one list of videos to watch again
// (the three logo and intro videos, then the videos the active profile has
// unlocked, as the scripts' GetVideos lists them, in the order numbers of
// their titles; only those whose movie is there to play) and a back row.
// Choosing a row hands its path to the scripts' PlayMenuVideo; the page
// hides while the menu video plays and shows itself again when it ends. A
// movie that cannot start leaves the page shown; one that cannot be opened
// ends the video at once. Main thread only.

#include "core/DynArray.h"
#include "menus/pages/GameMenuListPage.h"

class CGameMenuMovies : public CGameMenuListPage
{
public:
    // Builds and opens the page.
    explicit CGameMenuMovies(CGameMenuManager& manager);
    const char* GetClassName() const override { return "CGameMenuMovies"; }

    // A title text "order#title": false when it has no "#" or nothing after
    // it. order: the part before the "#" read as a decimal (leading blanks
    // and a sign taken, reading up to the first other character, 0 without
    // digits, clamped to the 32-bit range).
    static bool SplitTitle(const UniString& text, int32_t& order, UniString& title);

    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;

protected:
    // Hands the path to the scripts' PlayMenuVideo and hides the page while
    // the video plays.
    void OnChoose(const String& path) override;
    void OnMenuVideoEnded() override;
};
