#pragma once

// CGameMenuMain, the page "main": the first page after the press-any-key
// screen. Rows: new game, resume, load, profile, the options and extras
// buttons side by side, the cheats page (while d_enable_cheats_menu is set)
// and exit. Before anything can be chosen it makes sure a profile is
// active: one made from the platform user's name when it can, else a name
// prompt that only a created profile closes. The caption bar shows the
// active profile; resume and load are enabled while a normal save exists,
// which a background job counts.
//
// The refresh job is a counted object: the page holds one reference and a
// submission another, given back on the main thread once the job manager
// is done with it, so a page released while its job is queued or running
// frees nothing the job manager still uses. Main thread, except the job's
// Run.

#include "app/IJob.h"
#include "menus/GameMenu.h"
#include "ui/controls/UIDialog.h"

class CUIControlButton;
class CUIDialogQuestion;

class CGameMenuMain : public CGameMenu, public CUIDialogObserver
{
public:
    // Counts the normal saves on a job thread and posts
    // "refresh_resume_load_no_force".
    class CRefreshLoadResumeJob : public CRefCountedObject, public IJob
    {
    public:
        explicit CRefreshLoadResumeJob(CGameMenuManager& manager) : m_manager(manager) {}
        bool Run() override;
        const char* GetName() const override { return "CRefreshLoadResumeJob"; }
        uint32_t GetColor() const override { return 0xFF808000u; }
        // Runs finished so far, in the whole program. Any thread.
        static int32_t GetRunCount();

    private:
        CGameMenuManager& m_manager;
    };

    // Builds the page, shows it and makes sure a profile is active.
    explicit CGameMenuMain(CGameMenuManager& manager);
    ~CGameMenuMain() override;
    const char* GetClassName() const override { return "CGameMenuMain"; }

    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    // The prompt's OK: the profile of the entered name (lower-cased).
    void OnDialogValueAccepted(int32_t dialogId, const Ptr<CUIControl>& control) override;
    // Any message box of the page closed: "profile" at once.
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;
    // The pre-destroy hook: also unsubscribes the page's own events.
    void Detach() override;

    int32_t GetResumeRow() const { return m_resumeRow; }
    int32_t GetLoadRow() const { return m_loadRow; }
    const Ptr<CUIControlButton>& GetOptionsButton() const { return m_optionsButton; }
    const Ptr<CUIControlButton>& GetExtrasButton() const { return m_extrasButton; }
    const Ptr<CRefreshLoadResumeJob>& GetRefreshJob() const { return m_refreshJob; }

    // Jobs whose page went while the job manager still held them; each is
    // given back once finished. Main thread.
    static void ReleaseFinishedJobs();
    static int32_t GetRetainedJobCount();

private:
    void SetProfileCaption();
    void RefreshResumeAndLoad();
    void AskProfileName();
    void SetPageDisabled(bool disabled);
    void PostToSelf(const String& name, float seconds);

    Ptr<CRefreshLoadResumeJob> m_refreshJob;
    Ptr<CUIDialogQuestion> m_infoDialog;
    int32_t m_loadRow = -1;
    int32_t m_resumeRow = -1;
    Ptr<CUIControlButton> m_optionsButton;
    Ptr<CUIControlButton> m_extrasButton;
    bool m_subscribed = false;
};
