#pragma once

// CGameMenuAchievements: the page "achievements". The scripts browse the
// achievements themselves (the page stack's AnimatixEvent) and make one
// current through QMenu.SetCurrentAchievement; the page frames that with
// the current achievement's texts (name, description, points with the
// tier, progress, or "UI_label_achiev_hidden" while its details are
// hidden), fading them in and out at the page's speed, and turns a held
// left or right on the pad or the keyboard's arrow keys into repeated
// "button_left" / "button_right" "mouse_down" events that come faster the longer the direction is held,
// with one "mouse_up" on release. The speed is what
// QMenu.GetAchievementsAnimSpeed reads.
//
// With a statistics service the page first waits for the service's data
// ("external_profile", every 0.05 s while the service says 1), its input
// blocked, behind a box whose Cancel (or Escape) leaves the page; a failure
// shows "UI_label_steam_error", a service still busy after
// CServiceWait::kGiveUpSeconds "UI_label_service_no_answer", and either
// leaves the page once acknowledged. Before the data is there only that
// wait runs. The page's dialogs close with it. Main thread only.

#include "core/Ptr.h"
#include "core/String.h"
#include "menus/GameMenu.h"
#include "menus/pages/PageDialogs.h"
#include "menus/pages/ServiceWait.h"
#include "script/ScriptObject.h"
#include "ui/controls/UIDialog.h"

class CUIControlLabel;
class CUIDialogQuestion;
class IUsers;

class CGameMenuAchievements : public CGameMenu, public CUIDialogObserver
{
public:
    // direction: the held one.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kRight = -1;
    static constexpr int32_t kLeft = 1;

    explicit CGameMenuAchievements(CGameMenuManager& manager);
    ~CGameMenuAchievements() override;
    const char* GetClassName() const override { return "CGameMenuAchievements"; }

    // The scripts' calls, forwarded by the menu manager while this page is
    // open. delay 0: at once, else the shown texts change after delay
    // seconds. An achievement without "qm_Id" is kept but shows nothing new.
    void SetCurrentAchievement(int32_t unlocked, const CScriptObject& achievement, float delay);
    void ClearCurrentAchievement(float delay);
    float GetSpeed() const { return m_speed; }
    bool IsReady() const { return m_ready; }
    int32_t GetDirection() const { return m_direction; }

    // One step of the held-direction repeat on the real-time clock: run by
    // every drawing of the page; does nothing before the page is ready or
    // while the last step is younger than half a repeat.
    void UpdateHeldDirection();

    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    void Detach() override;
    // The left and right arrow keys are held directions (they browse, as
    // the pad's do); in a level the page keys as InLevelPageKeys.h says;
    // every other key as on any page.
    bool OnKey(int32_t key, bool down) override;

    const Ptr<CUIControlLabel>& GetTitleLabel() const { return m_title; }
    const Ptr<CUIControlLabel>& GetDescriptionLabel() const { return m_description; }
    const Ptr<CUIControlLabel>& GetPointsLabel() const { return m_points; }
    const Ptr<CUIControlLabel>& GetProgressLabel() const { return m_progress; }
    const Ptr<CUIDialogQuestion>& GetWaitingMessage() const { return m_wait.GetMessage(); }

private:
    IUsers& Users() const;
    float Now() const;
    // The script stack's AnimatixEvent(object, event).
    void SendAnimatixEvent(const char* object, const char* event);
    void ShowCurrent();
    // Every detail label fades out.
    void HideAll();
    // Sets the label's text (empty: none) and fades it in.
    void ShowText(const Ptr<CUIControlLabel>& label, const UniString& text);
    void Fade(const Ptr<CUIControlLabel>& label, bool in);
    UniString PointsText(const char* id);
    void OnServiceData();
    void PostToSelf(float delay, const String& name, intptr_t parameter);

    Ptr<CUIControlLabel> m_title;
    Ptr<CUIControlLabel> m_description;
    Ptr<CUIControlLabel> m_progress;
    Ptr<CUIControlLabel> m_points;
    CServiceWait m_wait;
    CScriptObject m_current;
    int32_t m_unlocked = 0;
    float m_lastStep = 0.0f;
    float m_holdStart = -1.0f;
    bool m_ready = false;
    int32_t m_direction = kNone;
    // The keyboard's left and right arrows are held.
    bool m_leftKeyHeld = false;
    bool m_rightKeyHeld = false;
    float m_speed = 1.0f;
    CPageDialogs m_dialogs;
};

// The page table's builder for "achievements".
Ptr<CUIWindow> BuildAchievementsMenu(CGameMenuManager& manager, const String& name, int32_t argument);
