/*
 * Gathers the rows of a video list once, in the constructor, from three sources: the scripts'
 * video names, the localisation table that gives each name a title and a sort number, and a fixed
 * set of logo movies. Each candidate is tested against the video player before it becomes a row.
 * After that the page only switches its own visibility: OnChoose hides it once playback has
 * started, and Render or OnMenuVideoEnded shows it again.
 */
#include "menus/pages/GameMenuMovies.h"

#include "console/definitions/SystemVars.h"
#include "filesystem/Path.h"
#include "filesystem/localisation/Localization.h"
#include "menus/GameMenuManager.h"
#include "menus/pages/FrontEndPageBuilders.h"
#include "menus/pages/PageScripts.h"
#include "script/ScriptCall.h"

#include <cstdint>
#include <map>
#include <string>

namespace
{
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
} // namespace

// Cuts at the first "#", so later ones stay in the title: "2#Part #1" gives 2 and "Part #1".
// "#Intro" gives 0 and "Intro", while "5#" fails. On failure both outputs keep the values the
// caller gave them.
bool CGameMenuMovies::SplitTitle(const UniString& text, int32_t& order, UniString& title)
{
    const char16_t* chars = text.GetText();
    const int32_t length = text.Length();
    int32_t hash = -1;
    for (int32_t i = 0; i < length && hash < 0; ++i)
        if (chars[i] == u'#')
            hash = i;
    if (hash < 0 || hash + 1 >= length)
        return false;
    int32_t i = 0;
    while (i < hash && IsBlank(chars[i]))
        ++i;
    bool negative = false;
    if (i < hash && (chars[i] == u'+' || chars[i] == u'-'))
        negative = chars[i++] == u'-';
    // Once the value has passed INT32_MAX, further digits are read but no longer added, so a long
    // run of digits cannot overflow the 64-bit sum.
    int64_t value = 0;
    for (; i < hash && chars[i] >= u'0' && chars[i] <= u'9'; ++i)
        if (value <= INT32_MAX)
            value = value * 10 + (chars[i] - u'0');
    value = negative ? -value : value;
    // The clamp comes after the sign, so "-2147483648" is still reached exactly, although its
    // digits alone exceed INT32_MAX.
    order = int32_t(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
    title = UniString(chars + hash + 1, length - hash - 1);
    return true;
}

CGameMenuMovies::CGameMenuMovies(CGameMenuManager& manager)
    : CGameMenuListPage(manager, manager.Translate("UI_menu_movies"))
{
    CScriptObject videos;
    {
        const CScriptObject profile =
            CScriptObject::GetRootTable().GetValue("q_World").GetValue("qm_User").GetValue("qm_Profile");
        if (!profile.IsNull() && profile.Exists("GetVideos"))
        {
            CScriptCall call;
            CScriptCall::Begin(profile, call, "GetVideos").GetResult(videos);
        }
    }
    TUIValueLabels rows;
    // Without a list from the scripts there are no rows at all, not even the fixed movies.
    if (!videos.IsNull())
    {
        // The language name in lower case (ASCII letters only) is the folder of the unlocked
        // movies: with "English", a video "a" becomes "english\a.avi".
        std::string folder = s_language.GetString().GetText();
        for (char& c : folder)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        folder += '\\';
        const CLocalization* table =
            manager.GetServices().localization ? manager.GetServices().localization : GetLocalization();
        // The map sorts by title number, whatever order the scripts list the videos in. Two titles
        // with one number share a slot, and the later one stays.
        std::map<int32_t, TPair<UniString, UniString>> ordered;
        for (const CScriptObject& value : GetScriptValues(videos))
        {
            const String name = ExtractFileName(GetScriptText(value));
            const String key = String("video_title_") + name;
            // A video without a title in the table has neither a caption nor a place in the order,
            // so it is passed over.
            if (table == nullptr || !table->HasKey(key))
                continue;
            int32_t order = 0;
            UniString title;
            if (!SplitTitle(table->Translate(key), order, title))
                continue;
            const std::string path = folder + name.GetText() + ".avi";
            ordered[order] = TPair<UniString, UniString>(UniString(String(path.c_str())), title);
        }
        static const char* const kFixed[][2] = {{"intro_kzt.avi", "video_title_logo_kzt"},
                                                {"plovar_logo_corv.avi", "video_title_logo_plovar"},
                                                {"intro_corv.avi", "video_title_logo_corv"}};
        // Only the movies that are there to play are listed.
        IGameMenuVideo* video = manager.GetServices().video;
        // The row keeps the path without "data\cs\"; the prefix is added for this test only.
        // Without a video player nothing counts as playable.
        const auto playable = [video](const UniString& path) {
            return video != nullptr && video->MovieExists(String("data\\cs\\") + String(path));
        };
        for (const auto& fixed : kFixed)
            if (playable(UniString(fixed[0])))
                rows.PushBack(TPair<UniString, UniString>(UniString(fixed[0]), manager.Translate(fixed[1])));
        for (const auto& entry : ordered)
            if (playable(entry.second.first))
                rows.PushBack(entry.second);
    }
    // The first row's path goes along as the value to start on; the count is tested first because
    // an empty list has no rows[0].
    OpenList(rows, rows.Count() > 0 ? rows[0].first : UniString(), true);
}

void CGameMenuMovies::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    // Nothing of the page is drawn over a running menu video; the first draw after it shows the
    // page again.
    if (GetManager().GetServices().video->IsPlaying(GetManager().GetMenuVideoId()))
        return;
    Show(true, false);
    CGameMenuListPage::Render(position, size, clip);
}

void CGameMenuMovies::OnChoose(const String& path)
{
    // Every path of this program counts as installed.
    const CScriptObject& stack = GetManager().GetScriptMenuManager();
    if (!stack.IsNull())
    {
        CScriptCall call;
        CScriptCall::Begin(stack, call, "PlayMenuVideo").PushString(path.GetText()).Call();
    }
    // A movie that did not start (its file gone: the player said which)
    // leaves the page as it was.
    if (GetManager().GetBackgroundMode() == 1)
        Show(false, false);
}

// Does nothing when the page never hid, so the focus is not pulled away from where the player has
// it.
void CGameMenuMovies::OnMenuVideoEnded()
{
    // A framed page draws only while shown, so its Render cannot bring it
    // back: the video's end does.
    if (!IsShown())
    {
        Show(true, false);
        Activate(true, true);
        // Back where the player chose the movie, the next one a key away.
        if (GetListBox() && !GetListBox()->IsDisabled())
            GetListBox()->GrabFocus();
    }
}

Ptr<CUIWindow> BuildGameMenuMovies(CGameMenuManager& manager, const String&, int32_t)
{
    return Ptr<CUIWindow>(new CGameMenuMovies(manager));
}
