/*
 * Joins one menu manager to the program through small adapters that turn the menus' calls into
 * calls on the application object, the input, the saves, the video and the fonts. The constructor
 * builds the adapters first and then hands the manager a record of raw pointers to them, so they
 * have to outlive it. The world, the 2D animation and the sound arrive later through setters. Once
 * a frame UpdateLoadingScreen gives the manager fresh video and pad state, runs it, and notes
 * which page opened and what the load page shows. Report prints those notes beside the manager's
 * present state.
 */
#include "program/MenuService.h"

#include "app/System.h"
#include "console/CCommands.h"
#include "core/CheckedFormat.h"
#include "filesystem/localisation/Localization.h"
#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "input/MouseInput.h"
#include "menus/pages/GameMenuArtbook.h"
#include "menus/pages/GameMenuCredits.h"
#include "ui/UIContainerOrder.h"
#include "program/MenuExtrasHost.h"
#include "program/MenuInLevelHost.h"
#include "program/MenuHudHost.h"
#include "program/MenuLoadHost.h"
#include "program/ProgramReport.h"
#include "resources/FontManager.h"
#include "app/EventManager.h"
#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UINames.h"
#include "ui/UIWindow.h"
#include "menus/GameMenuState.h"
#include "menus/MenuSkin.h"
#include "menus/pages/LevelCompletedPage.h"
#include "ui/controls/UIControl.h"
#include "menus/pages/GameMenuLoad.h"
#include "menus/pages/GameMenuMain.h"
#include "program/SaveService.h"
#include "program/ShownText.h"
#include "render/Renderer.h"
#include "render/draw/LineRender.h"
#include "resources/TextureRes.h"
#include "ui/controls/UIControlLabel.h"
#include "save/SaveSystem.h"
#include "script/ScriptCall.h"
#include "ui/UIWindowSkin.h"

namespace
{

// The texts of the item's controls, depth first in their containers' row
// order, as the player reads the page: each text without its blanks at
// both ends, "(off)" after a disabled control's; empty texts left out.
void CollectShownTexts(CUIItem& item, std::string& out)
{
    // The two casts are separate tests, so an item that is both a control and a container gives
    // its own text first and then those of its entries.
    if (auto* control = dynamic_cast<CUIControl*>(&item))
    {
        // The converted text is copied into a std::string within this statement, because the
        // temporary String is gone after it.
        std::string text = String(control->GetValueText()).GetText();
        // Only spaces count as blanks here. A text made of nothing but spaces finds no first
        // character and is left out like an empty one.
        const size_t first = text.find_first_not_of(' ');
        if (first != std::string::npos)
        {
            // The length runs from the first to the last character that is not a space. For "
            // Play " these are at 2 and 5, so 5 - 2 + 1 = 4 characters are kept.
            text = text.substr(first, text.find_last_not_of(' ') - first + 1);
            // The whole recursion appends to the same string, so testing it for empty puts a
            // separator between texts of different containers too, and none at the front.
            out += (out.empty() ? "" : " | ") + text + (control->IsDisabled() ? " (off)" : "");
        }
    }
    if (auto* container = dynamic_cast<CUIContainer*>(&item))
    {
        // A container is walked by its order map, which gives the row order and may hold empty
        // places. The return below keeps the unordered child walk from running on it as well.
        for (const auto& entry : container->GetOrderMap())
            if (entry.value != nullptr)
                CollectShownTexts(*entry.value, out);
        return;
    }
    for (TSet<Ptr<CUIItem>>::Iterator it(item.GetChildren()); !it.AtEnd(); it.Next())
        CollectShownTexts(**it, out);
}

} // namespace

// Shows the application object to the menus. It is made only when there is a system, so its
// methods use the reference without a check.
class CMenuService::CApplicationSide final : public IGameMenuApplication
{
public:
    explicit CApplicationSide(CSystem& system) : m_system(system) {}
    uint32_t GetPauseFlags() override { return m_system.GetPauseFlags(); }
    // The menus hold pause reasons as signed numbers and the application object takes unsigned
    // ones, here and in Unpause. Both casts must stay alike so that a reason lifted is the one
    // that was set.
    void Pause(int32_t reason) override { m_system.Pause(uint32_t(reason)); }
    void Unpause(int32_t reason) override { m_system.Unpause(uint32_t(reason)); }
    void RequestQuit(bool force) override { m_system.RequestQuit(force); }
    // This is the start-up state, not a state of the menus or of a load.
    int32_t GetState() override { return m_system.GetStartupState(); }
    bool IsWindowMinimized() override { return m_system.IsMinimised(); }
    bool IsWindowActive() override { return m_system.IsFocused(); }
    // The user's actions are stamped on the real-time clock.
    float GetEngineTime() override { return m_system.GetClock().GetRealTime(); }
    float GetRealDelta() override { return m_system.GetClock().GetRealDelta(); }
    // Reads the same clock as GetEngineTime, so times from the two can be compared directly.
    float GetRealTime() override { return m_system.GetClock().GetRealTime(); }
    // The menus lay out on the 2D pass, over the whole back buffer.
    float GetViewportHeight() override { return float(m_system.GetServices().renderer->GetOutputHeight()); }
    float GetViewportWidth() override { return float(m_system.GetServices().renderer->GetOutputWidth()); }
    bool ExecuteLine(const String& line) override { return CCommands::Global().ExecuteLine(line, COMMAND_EXECUTE); }

private:
    CSystem& m_system;
};

// Shows the input devices to the menus. Unlike the application adapter it is always made, and any
// of its four pointers may be null, so each method checks the one it uses and otherwise does
// nothing or gives a neutral answer.
class CMenuService::CInputSide final : public IGameMenuInput
{
public:
    CInputSide(CSystem* system, CInputBindings* bindings, CMouseInput* mouse, CGamepadInput* pad)
        : m_system(system), m_bindings(bindings), m_mouse(mouse), m_pad(pad)
    {
    }
    float GetLastUserActionTime() override { return m_system ? m_system->GetLastUserActionTime() : 0.0f; }
    // The time passed in is not used: the application object makes its own stamp, which
    // GetLastUserActionTime then reads back.
    void MarkUserAction(float) override
    {
        if (m_system)
            m_system->UpdateUserActionTime();
    }
    void SetMouseCaptured(bool captured) override
    {
        if (m_mouse)
            m_mouse->SetCaptured(captured, false);
    }
    void StopPadVibration() override
    {
        if (m_pad)
            m_pad->StopVibration();
    }
    bool AnyKeyDown() override
    {
        // The mask has all 32 bits set, so the question to the pad is not limited to particular
        // buttons. It is asked only when no bound key is held.
        return (m_bindings && m_bindings->AnyKeyHeld()) || (m_pad && m_pad->IsButtonDown(0xFFFFFFFFu, 0));
    }
    SGamepadState GetPadState() override { return m_pad ? m_pad->GetCurrentState() : SGamepadState(); }
    String GetPressLine(int32_t key) override
    {
        // The key indexes the bindings, so anything outside 0 to KEY_COUNT - 1 is turned away
        // before the lookup.
        if (m_bindings == nullptr || key < 0 || key >= KEY_COUNT)
            return String();
        const SKeyBinding& binding = m_bindings->GetBinding(key);
        // The mask keeps the modifier index within 0 to 7, whatever the bindings answer; a 9 would
        // become 1.
        const String& held = binding.pressLines[m_bindings->GetModifierIndex(key) & 7];
        // A key with nothing bound under the held modifiers falls back to entry 0. With index 3
        // and an empty pressLines[3], the answer is pressLines[0].
        return held.IsEmpty() ? binding.pressLines[0] : held;
    }
    void DropPendingRelease(const String& line) override
    {
        if (m_bindings)
            m_bindings->DropPendingRelease(line);
    }

private:
    CSystem* m_system;
    CInputBindings* m_bindings;
    CMouseInput* m_mouse;
    CGamepadInput* m_pad;
};

// Shows the saves to the menus. IsSaving, HasSaves and RequestProfileSave go to the save service;
// the rest go past it to the save system. It is made only when there is a save service.
class CMenuService::CSavesSide final : public IGameMenuSaves
{
public:
    explicit CSavesSide(CSaveService& saves) : m_saves(saves) {}
    bool IsSaving() override { return m_saves.IsSaving(); }
    bool HasSaves() override { return m_saves.HasSaves(); }
    bool LoadNewestSave() override { return m_saves.GetSaveSystem().LoadNewestSave(); }
    void RequestProfileSave() override { m_saves.RequestSave(1, false); }
    void SaveConfig() override { m_saves.GetSaveSystem().SaveConfigAndBinds(String()); }
    int32_t TakeWriteFailure() override { return m_saves.GetSaveSystem().TakeWriteFailure(); }
    String GetLoadProblem() override { return m_saves.GetSaveSystem().GetLoadProblem(); }
    String GetLoadProblemFile() override { return m_saves.GetSaveSystem().GetLoadProblemFile(); }
    int32_t GetSaveCount(bool finalList) override { return m_saves.GetSaveSystem().GetSaveCount(finalList); }
    int32_t GetListedSaveCount(bool finalList) override
    {
        return m_saves.GetSaveSystem().GetListedSaveCount(finalList);
    }
    void ListSaves(TDynArray<CSaveSystem::CSave>& out, bool finalList) override
    {
        m_saves.GetSaveSystem().ListSaves(out, finalList, 2);
    }
    void ListSavesInJob(TDynArray<CSaveSystem::CSave>& out, bool finalList, const String& name) override
    {
        // The same 2 as in ListSaves, so that the direct listing and the one made in a job ask for
        // the same thing. Change both together.
        m_saves.GetSaveSystem().ListSavesInJob(out, finalList, 2, name);
    }
    void ReleaseSaveScreenshots() override { m_saves.GetSaveSystem().ReleaseSaveScreenshots(); }
    bool DeleteSave(const String& name) override { return m_saves.GetSaveSystem().DeleteSave(name); }
    bool LoadSave(const String& name) override { return m_saves.GetSaveSystem().Load(name, false); }
    bool SaveProfileNow() override
    {
        // Unlike RequestProfileSave, this goes straight to the save system with the immediate flag
        // set, and the caller gets that system's answer.
        CSaveSystem::SRequest request;
        request.kind = 1;
        request.immediate = true;
        return m_saves.GetSaveSystem().RequestSave(request);
    }
    String GetActiveProfileName() override { return m_saves.GetSaveSystem().GetActiveProfileName(); }
    bool IsActiveProfileExternal() override { return m_saves.GetSaveSystem().IsActiveProfileExternal(); }
    bool CreateProfile(const String& name, bool external) override
    {
        return m_saves.GetSaveSystem().CreateProfile(name, external);
    }
    bool ActivateProfile(const String& name) override
    {
        return m_saves.GetSaveSystem().ActivateProfile(name, false, true);
    }
    int32_t CountListedSaves(bool finalList) override { return m_saves.GetSaveSystem().CountListedSaves(finalList); }
    void GetProfileStatistics(TMap<String, SProfileStatValue>& statistics) override
    {
        m_saves.GetSaveSystem().GetProfileStatistics(statistics);
    }

private:
    CSaveService& m_saves;
};

// Shows the video service to the menus. The service is fetched at each call instead of being kept,
// and without one the answers are 0 or false.
class CMenuService::CVideoSide final : public IGameMenuVideo
{
public:
    explicit CVideoSide(CSystem& system) : m_system(system) {}
    int32_t CreateInstance(const String& name, int32_t kind, int32_t priority) override
    {
        IVideoService* video = m_system.GetServices().video;
        // 0 is also what CMenuLoadHost takes as having no instance, so a failed creation leads
        // there to no video.
        return video ? video->CreateInstance(name.GetText(), kind, priority) : 0;
    }
    bool IsPlaying(int32_t instance) override
    {
        IVideoService* video = m_system.GetServices().video;
        return video != nullptr && video->IsPlaying(instance);
    }
    bool MovieExists(const String& path) override
    {
        IVideoService* video = m_system.GetServices().video;
        return video != nullptr && video->MovieExists(path.GetText());
    }

private:
    CSystem& m_system;
};

// The fonts and the UI as the menu skin reaches them: the font manager's
// sized fonts, the current forms manager's arrow, and the skin's change on
// the bus.
class CMenuService::CSkinHost final : public IMenuSkinHost
{
public:
    CSkinHost(CFontManager* fonts, CEventManager* events) : m_fonts(fonts), m_events(events) {}
    float GetLineHeight(const String& font) override { return m_fonts ? m_fonts->GetLineHeight(font) : 0.0f; }
    bool HasCharacter(const String& font, uint32_t code) override
    {
        return m_fonts == nullptr || m_fonts->HasCharacter(font, code);
    }
    void UpdateDefaultCursor() override
    {
        // The current forms manager is looked up at each call, since there may be none at that
        // moment.
        if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
            forms->UpdateDefaultCursor();
    }
    void PostSkinChanged(const Ptr<CUIWindowSkin>& skin) override
    {
        // The event is given the bare pointer; the caller's Ptr keeps the skin alive during this
        // call.
        if (m_events)
            m_events->Post(UIEventNames.Of(EUIEventName::SkinChanged), skin.Get());
    }

private:
    CFontManager* m_fonts;
    CEventManager* m_events;
};

// Gathers the pointers the manager works with. It runs inside the constructor's initialiser list,
// before m_manager exists, so it may read only members declared above m_manager. Entries whose
// source is missing stay null.
SGameMenuServices CMenuService::Record() const
{
    SGameMenuServices record;
    record.events = m_links.events;
    record.application = m_application.get();
    record.input = m_input.get();
    // A save side from the links wins over the adapter, even when a save service was given too.
    record.saves = m_links.saveSide != nullptr ? m_links.saveSide : m_saves.get();
    record.video = m_video.get();
    record.loadHost = m_loadHost.get();
    record.hud = m_hud.get();
    record.inLevel = m_inLevel.get();
    record.extras = m_extras.get();
    record.userService = m_links.users;
    record.jobs = m_links.jobs;
    record.skinHost = m_skinHost.get();
    record.options = m_links.optionsPages;
    record.bindings = m_links.bindings;
    // The installed translations are asked for when the record is made, and only if the links
    // bring none.
    record.localization = m_links.localization ? m_links.localization : GetLocalization();
    record.state = m_state.get();
    // This comes from the save service alone. With a save side and no save service, saves is set
    // and saveSystem is null.
    record.saveSystem = m_links.saves ? &m_links.saves->GetSaveSystem() : nullptr;
    record.userService = m_links.users;
    return record;
}

// Members are built in the order the header declares them, not in the order of this list. The
// manager must stay declared after the adapters, because Record() takes their addresses, and
// before the script and title sides, which refer to it. Without a system the application, video,
// load, in-level and extras adapters are null; the input, HUD and skin ones are always made.
CMenuService::CMenuService(const SMenuServiceLinks& links)
    : m_links(links),
      m_application(links.system ? std::make_unique<CApplicationSide>(*links.system) : nullptr),
      m_input(std::make_unique<CInputSide>(links.system, links.bindings, links.mouse, links.pad)),
      m_saves(links.saves ? std::make_unique<CSavesSide>(*links.saves) : nullptr),
      m_video(links.system ? std::make_unique<CVideoSide>(*links.system) : nullptr),
      m_loadHost(links.system ? std::make_unique<CMenuLoadHost>(*links.system, links.saves) : nullptr),
      m_hud(std::make_unique<CMenuHudHost>(
          SMenuHudLinks{links.system, links.videoPlayer, links.files, links.fonts, links.lines})),
      m_inLevel(links.system ? std::make_unique<CMenuInLevelHost>(*links.system, links.saves) : nullptr),
      m_extras(links.system ? std::make_unique<CMenuExtrasHost>(*links.system) : nullptr),
      m_skinHost(std::make_unique<CSkinHost>(links.fonts, links.events)),
      m_state(std::make_unique<CGameMenuState>()),
      m_manager(Record())
{
}

// Defined here because the unique_ptr members need the complete adapter classes, which the header
// only declares. Destruction runs backwards through the members, so the manager goes while the
// adapters it points to still exist.
CMenuService::~CMenuService() = default;

void CMenuService::SetWorld(CWorldService* world)
{
    // The load host is missing when there is no system. The HUD host is always made and needs no
    // check.
    if (m_loadHost)
        m_loadHost->SetWorld(world);
    m_hud->SetWorld(world);
}

void CMenuService::SetAnimatix(CAnimatixService* animatix)
{
    // Three of the four adapters that take the 2D animation exist only with a system, hence the
    // checks; the HUD host does not depend on it.
    if (m_loadHost)
        m_loadHost->SetAnimatix(animatix);
    if (m_inLevel)
        m_inLevel->SetAnimatix(animatix);
    m_hud->SetAnimatix(animatix);
    if (m_extras)
        m_extras->SetAnimatix(animatix);
}

void CMenuService::SetSound(CSoundService* sound)
{
    // Only the extras host takes the sound, so without a system this call has no effect.
    if (m_extras)
        m_extras->SetSound(sound);
}

// Asked of the manager at each call and not kept, so a changed skin is found at the next request.
Ptr<CUIWindowSkin> CMenuService::CUISide::GetMenuSkin() { return m_service.m_manager.GetSkin(); }

namespace
{
// The thumbnails of the load page whose picture the renderer has, so the
// frame draws it (not black).
int32_t CountDrawnPictures(const CGameMenuLoad& load)
{
    // The renderer is reached through the current forms manager's line drawing. If either is
    // missing the count is 0, even when the thumbnails have textures.
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CLineRender* lines = forms != nullptr ? forms->GetDrawing().lines : nullptr;
    int32_t drawn = 0;
    for (const Ptr<CUIControlLabel>& thumbnail : load.GetThumbnails())
        if (const CTextureRes* texture = thumbnail->GetImage(0).texture)
            drawn += lines != nullptr && lines->GetRenderer().IsTextureLoaded(*texture) ? 1 : 0;
    return drawn;
}
} // namespace

// The frame's work in a fixed order: the video instance and the pad state go in before the
// manager's update, so that it works with present values, and the open page is looked at
// afterwards, so that the notes show the result of this frame.
void CMenuService::UpdateLoadingScreen()
{
    // Repeated every frame because the load host starts with instance 0 and refuses to play with
    // it. An id that changes during the update below reaches the host one frame later.
    if (m_loadHost)
        m_loadHost->SetVideoInstance(m_manager.GetMenuVideoId());
    m_manager.SetPadConnected(m_links.pad != nullptr && m_links.pad->IsConnected());
    m_manager.Update();
    const std::string open = m_manager.GetOpenPage() != nullptr ? m_manager.GetOpenMenuName().GetText() : "";
    // A page is noted when the name differs from the last frame's. Names seen as none, A, A, none,
    // A note A twice: staying open adds nothing, reopening does. A page that opens and closes
    // within one update is not seen.
    if (open != m_lastOpen && !open.empty())
        m_opened.push_back(open);
    m_lastOpen = open;
    // While the list is being refreshed the figures of the last finished grid are left standing.
    if (const auto* load = dynamic_cast<const CGameMenuLoad*>(m_manager.GetOpenPage()); load && !load->IsRefreshing())
    {
        m_loadPageEntries = int32_t(load->GetLoadButtons().Count());
        m_loadPagePictures = load->CountShownPictures();
        // The frame a grid is first drawn in.
        if (load->GetGridBuilds() != m_loadPageBuilds)
        {
            // Remembering the build count makes the check below run once per grid. When the count
            // goes from 1 to 2 it runs, and while it stays at 2 it does not.
            m_loadPageBuilds = load->GetGridBuilds();
            // Frozen at the grid's first frame, while the picture count above goes on being
            // updated. A lower number here means that some pictures reached the renderer only
            // later.
            m_loadPageDrawnAtOnce = CountDrawnPictures(*load);
        }
    }
}

// The UI's side and the 2D animation's side both come through here, so the pad state is refreshed
// in one place for either.
UniString CMenuService::ReplaceKeyPlaceholders(const UniString& text)
{
    // A text may be shown before the next frame tells the manager of the pad.
    m_manager.SetPadConnected(m_links.pad != nullptr && m_links.pad->IsConnected());
    return m_manager.ReplaceKeyPlaceholders(text);
}

void CMenuService::SetPendingNotice(const String& key, const String& argument)
{
    m_manager.SetPendingNotice(key, argument);
}

// Writes the menus' section: the notes kept by UpdateLoadingScreen, the manager's counters and the
// open page as it stands. Lines about one kind of page appear only while such a page is open, so a
// reader must not count on a fixed number of lines.
void CMenuService::Report(CReportWriter& out)
{
    // The page names, bottom first, as the script stack lists them.
    std::string stack;
    const CScriptObject& scriptStack = m_manager.GetScriptMenuManager();
    // Without a script stack, or with one that has no "Pages", the stack line is still written, as
    // empty brackets.
    if (!scriptStack.IsNull() && scriptStack.Exists("Pages"))
    {
        CScriptObject pages;
        CScriptCall call;
        CScriptCall::Begin(scriptStack, call, "Pages").GetResult(pages);
        // Anything but an array leaves the list empty.
        if (pages.IsArray())
            for (int64_t i = 0; i < pages.GetSize(); ++i)
            {
                const char* name = pages.GetValue(i).ToString();
                // Each name is quoted, so one that cannot be read as text still shows as "" and
                // keeps its place in the stack.
                stack += std::string(stack.empty() ? "" : ", ") + "\"" + (name ? name : "") + "\"";
            }
    }
    out.Line("stack: [%s]", stack.c_str());
    out.Line("open page: %s", m_manager.GetOpenPage() != nullptr ? m_manager.GetOpenMenuName().GetText() : "none");
    // A page without content gets neither the texts line nor the focus line.
    if (CUIWindow* page = m_manager.GetOpenPage(); page != nullptr && page->GetContent())
    {
        std::string texts;
        CollectShownTexts(*page->GetContent(), texts);
        out.Line("open page texts: %s", texts.empty() ? "none" : texts.c_str());
        // The control keys act on: the way played keys reached it.
        std::string focus;
        // The same collector is used on the focused item, so a focused container shows the texts
        // of its entries, and an item without text is reported as "none".
        if (const Ptr<CUIItem> focused = page->GetFocusedItem())
            CollectShownTexts(*focused, focus);
        out.Line("open page focus: %s", focus.empty() ? "none" : focus.c_str());
    }
    if (const IMenuWindow* page = m_manager.GetOpenPage())
        out.Line("open page caption: %s", String(page->GetCaption()).GetText());
    std::string opened;
    // This list covers the whole run and keeps repeats, unlike the stack above, which is the
    // present state.
    for (const std::string& name : m_opened)
        opened += (opened.empty() ? "" : ", ") + name;
    out.Line("pages opened: %s", opened.empty() ? "none" : opened.c_str());
    // Asked through the manager's record and not through the links, so a save side given in place
    // of the save service is the one that answers.
    const String profile = m_manager.GetServices().saves->GetActiveProfileName();
    out.Line("active profile: %s", profile.IsEmpty() ? "none" : profile.GetText());
    out.Line("refresh jobs run: %d, held after their page: %d", CGameMenuMain::CRefreshLoadResumeJob::GetRunCount(),
             CGameMenuMain::GetRetainedJobCount());
    // Loads by kind (1 map .. 7 cancelled installation) and the loading
    // states passed.
    std::string loads;
    std::string states;
    // Entry 0 is not printed. Two loads of kind 1 and one of kind 3 give "2 0 1 0 0 0 0". The
    // states are gathered in the same pass and written further down.
    for (int32_t i = 1; i < 8; ++i)
    {
        loads += (i == 1 ? "" : " ") + std::to_string(m_manager.GetLoadsByKind()[i]);
        states += (i == 1 ? "" : " ") + std::to_string(m_manager.GetStatesPassed()[i]);
    }
    out.Line("loads by kind 1-7: %s", loads.c_str());
    // The statistics page's rows as they stand (shown ones only).
    if (const auto* statistics = dynamic_cast<const CGameMenuLevelCompleted*>(m_manager.GetOpenPage()))
    {
        std::string rows;
        for (const CGameMenuLevelCompleted::CStatRow& row : statistics->GetRows())
            if (row.m_valueLabel->IsVisible())
                rows += std::string(rows.empty() ? "" : " | ") + String(row.m_valueLabel->GetValueText()).GetText();
        out.Line("statistics page %d: %s", statistics->GetParameter(), rows.empty() ? "none shown" : rows.c_str());
    }
    // The credits roll and the artbook's counter as they stand.
    if (const auto* credits = dynamic_cast<const CGameMenuCredits*>(m_manager.GetOpenPage()))
    {
        const CCreditsRoll& roll = credits->GetRoll();
        out.Line("credits %d: lines %u, next line %d, scrolling %s, scroll %.2f, scroll bar %s",
                 credits->IsEndOfGame() ? 1 : 0, credits->GetLines().Count(), roll.GetNextLine(),
                 roll.IsScrolling() ? "yes" : "no", double(credits->GetList()->GetScrollPosition().y),
                 credits->GetList()->IsVerticalBarShown() ? "yes" : "no");
    }
    if (const auto* artbook = dynamic_cast<const CGameMenuArtbook*>(m_manager.GetOpenPage()))
        out.Line("artbook: pictures %u, shown %d, counter \"%s\"", artbook->GetImages().Count(), artbook->GetShownIndex(),
                 String(artbook->GetCounterText()).GetText());
    out.Line("loading states passed 1-7: %s", states.c_str());
    // The HUD's channels and the cutscenes so far, and the ticker's lines
    // on screen, newest first.
    std::string lines;
    // Empty places are skipped, so the texts do not show which place each one holds.
    for (int32_t i = 0; i < CGameMenuManager::kMessagePlaces; ++i)
        if (const CGameMenuManager::CMessageLine& line = m_manager.GetMessageLine(i); !line.m_text.IsEmpty())
            lines += std::string(lines.empty() ? "\"" : " | \"") +
                     ShownText(line.m_text.GetText(), size_t(line.m_text.Length()),
                               line.m_attributes.Empty() ? nullptr : line.m_attributes.Data()) +
                     "\"";
    out.Line("hud lines shown %d, briefings shown %d, cutscenes played %d", m_manager.GetHudLinesShown(),
             m_manager.GetBriefingsShown(), m_manager.GetCutscenesPlayed());
    out.Line("hud lines on screen: %s", lines.empty() ? "none" : lines.c_str());
    // The count starts at -1 and is set only while a load page is open and not refreshing.
    // Otherwise the figures are those of the last such frame, even if the page has closed since.
    if (m_loadPageEntries < 0)
        out.Line("load page: never shown");
    else
        out.Line("load page: %d saves shown, %d with pictures, %d drawn from the grid's first frame",
                 m_loadPageEntries, m_loadPagePictures, m_loadPageDrawnAtOnce);
}
