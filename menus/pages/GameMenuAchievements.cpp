/*
 * Shows the texts of one achievement that the scripts pick, and sends a held left or right back to
 * them as repeated button events. The constructor builds four labels, then either starts a wait
 * for the statistics service or marks the page ready. During the wait, posted polls lead to
 * OnServiceData, which ends in the start event or an error dialog. Afterwards immediate and
 * delayed text changes both pass through OnEvent, whose parameter chooses between hiding the
 * labels and showing m_current. Render drives the repeat clock, and the speed it computes also
 * scales the fades.
 */
#include "menus/pages/GameMenuAchievements.h"

#include "app/EventManager.h"
#include "console/CommandNames.h"
#include "core/CheckedFormat.h"
#include "menus/GameMenuManager.h"
#include "menus/GameMenuPages.h"
#include "menus/MenuDialogs.h"
#include "menus/pages/ExternalProfilePoll.h"
#include "menus/pages/InLevelPageKeys.h"
#include "save/Users.h"
#include "ui/UIKeys.h"
#include "script/ScriptCall.h"
#include "ui/UIContainerOrder.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr float kFadeSeconds = 0.2f;
// Scaled by m_speed, which runs from 1 down to 0.5, so steps are between 0.5 and 0.25 seconds
// apart.
constexpr float kHeldStepSeconds = 0.5f;
// Pad bits and stick values that count as right, respectively left.
constexpr uint32_t kRightButtons = 0x10 | 0x4000 | 0x1000 | 0x100;
constexpr uint32_t kLeftButtons = 0x4 | 0x8000 | 0x2000 | 0x200;
constexpr float kStickThreshold = 0.5f;

const String& StartEvent()
{
    static const String name("start");
    return name;
}

// The world script object's GetArea() answers an area.
bool IsLevelLoaded()
{
    // A missing world object, or one without the method, counts as no level, so the call below is
    // made only where it can be answered.
    const CScriptObject world = CScriptObject::GetRootTable().GetValue("q_World");
    if (world.IsNull() || !world.Exists("GetArea"))
        return false;
    CScriptObject area;
    CScriptCall call;
    CScriptCall::Begin(world, call, "GetArea").GetResult(area);
    return !area.IsNull();
}

// The leading whole number of the text; 0 when there is none.
int64_t LeadingNumber(const char* text) { return text != nullptr ? std::strtoll(text, nullptr, 10) : 0; }

} // namespace

CGameMenuAchievements::CGameMenuAchievements(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_achievements"), SEPARATOR_PICTURE_AFTER_LAST)
{
    // An empty suffix also means shorter delays for the first posted event further down.
    const String& suffix = manager.GetWindowAnimatixSuffix();
    SetBackground(String("hud\\menu_window_3x2_big_achievements") + suffix);

    Ptr<CUIContainerOrder> details(new CUIContainerOrder(true, 0.0f, -1));
    details->SetLayoutOption(false);
    const Ptr<CUIWindowSkin> skin = GetSkin();
    // The labels' width follows the viewport's height, not its width: a height of 1080 gives 756.
    const float width = 0.7f * manager.GetServices().application->GetViewportHeight();
    const uint32_t primary = skin ? skin->GetColor(SkinColourNames.Of(ESkinColourName::Primary)) : 0xFFFFFFFFu;
    const uint32_t readOnly = skin ? skin->GetColor(SkinColourNames.Of(ESkinColourName::PrimaryRO)) : 0xFFFFFFFFu;
    auto makeLabel = [&](int32_t font, uint32_t colour, uint32_t alignment) {
        Ptr<CUIControlLabel> label(new CUIControlLabel(UniString(), 0xFFFFFFFFu, alignment, -1, true));
        // A font index of -1, as the description passes, leaves the label's own font in place.
        if (skin && font >= 0)
            label->SetFontName(skin->fonts[font]);
        label->minimumSize = Vec2(width, 0.0f);
        label->SetColorOverride(colour);
        details->Append(Ptr<CUIItem>(label.Get()), UniString(), 2, true);
        return label;
    };
    m_title = makeLabel(1, primary, 2);
    m_description = makeLabel(-1, primary, 2);
    m_points = makeLabel(4, primary, 2);
    m_progress = makeLabel(4, readOnly, 2);
    AddControlItem(Ptr<CUIItem>(details.Get()), -1, true, UniString());
    AddItem(manager.Translate("UI_label_back"), String("__back"), 4, false, 8, String());

    IUsers& users = Users();
    if (users.IsStatsServiceAvailable(-1))
    {
        // The upload is requested only with a single menu on the stack and no area loaded, and
        // before the update call below.
        if (manager.GetMenuStackSize() == 1 && !IsLevelLoaded())
            users.UploadProfileStatistics(-1);
        m_ready = false;
        users.CallUpdate(-1);
        // Input stays blocked until OnServiceData sees an end to the wait or OnDialogAnswer
        // handles the cancel; each of them has to lift it.
        SetDisabled(true);
        m_wait.Begin(Now());
        PostToSelf(suffix.IsEmpty() ? external_profile::kPollSeconds : 0.5f, external_profile::Event(), 0);
    }
    else
    {
        m_ready = true;
        m_lastStep = Now();
        // At the next delivery rather than now: the scripts answer
        // "activate" through the manager, which reaches this page only once
        // it is the open page, after its construction.
        PostToSelf(suffix.IsEmpty() ? 0.0f : 0.5f, StartEvent(), 0);
    }
}

CGameMenuAchievements::~CGameMenuAchievements() = default;

IUsers& CGameMenuAchievements::Users() const { return *GetManager().GetServices().userService; }

float CGameMenuAchievements::Now() const { return GetManager().GetServices().application->GetEngineTime(); }

// The parameter travels as a pointer but is never dereferenced: OnEvent only tests it for null, so
// 0 means hide and 1 means show. Without an event manager nothing is posted.
void CGameMenuAchievements::PostToSelf(float delay, const String& name, intptr_t parameter)
{
    if (CEventManager* events = GetManager().GetServices().events)
        events->PostDelayed(delay, name, reinterpret_cast<void*>(parameter), this);
}

void CGameMenuAchievements::SendAnimatixEvent(const char* object, const char* event)
{
    const CScriptObject& stack = GetManager().GetScriptMenuManager();
    if (stack.IsNull() || !stack.Exists("AnimatixEvent"))
        return;
    CScriptCall call;
    CScriptCall::Begin(stack, call, "AnimatixEvent").PushString(object).PushString(event).Call();
}

// ---- The scripts' calls

void CGameMenuAchievements::SetCurrentAchievement(int32_t unlocked, const CScriptObject& achievement, float delay)
{
    // Both values are stored before the check, so a delayed event shows whatever is current when
    // it arrives, not what was current when it was posted.
    m_unlocked = unlocked;
    m_current = achievement;
    if (achievement.IsNull() || !achievement.Exists("qm_Id"))
        return;
    if (delay != 0.0f)
        PostToSelf(delay, String(), 1);
    else
        OnEvent(String(), reinterpret_cast<void*>(intptr_t(1)), 0, 0.0f);
}

// Only the labels fade out; m_current keeps its achievement, and a later show event would bring
// the same texts back.
void CGameMenuAchievements::ClearCurrentAchievement(float delay)
{
    if (delay != 0.0f)
        PostToSelf(delay, String(), 0);
    else
        OnEvent(String(), nullptr, 0, 0.0f);
}

// ---- Events

bool CGameMenuAchievements::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    if (CGameMenu::OnEvent(name, parameter, frames, seconds))
        return true;
    if (name == external_profile::Event())
    {
        // A poll still queued when the player cancelled the wait is dropped.
        if (m_wait.IsWaiting())
            OnServiceData();
        return true;
    }
    // Until the data is there, events that the base left alone are swallowed, so no text change
    // can run during the wait.
    if (!m_ready)
        return true;
    // The start event first activates the scripts' side and then falls through to the text change.
    // An empty name goes straight to the text change, and any other name is left unhandled.
    if (name == StartEvent())
        SendAnimatixEvent("#", "activate");
    else if (!name.IsEmpty())
        return false;
    if (parameter == nullptr)
        HideAll();
    else
        ShowCurrent();
    return true;
}

void CGameMenuAchievements::OnServiceData()
{
    const int32_t state = Users().GetAchievementsState(-1);
    const char* failure = "UI_label_steam_error";
    if (state == external_profile::kStateReading)
    {
        // While the wait goes on, each poll posts the next one, so exactly one is queued at a
        // time. Any other answer from Busy falls through to the failure dialog with the no-answer
        // text.
        if (m_wait.Busy(*this, this, GetManager().Translate("UI_label_steam_retriving_data"),
                        GetManager().Translate("UI_label_cancel"), Now()) == CServiceWait::EPoll::Wait)
        {
            PostToSelf(external_profile::kPollSeconds, external_profile::Event(), 0);
            return;
        }
        failure = "UI_label_service_no_answer";
    }
    // Input is given back before either outcome, since both the browsing and the error dialog need
    // it.
    SetDisabled(false);
    m_wait.End();
    if (state == external_profile::kStateRead)
    {
        m_ready = true;
        m_lastStep = Now();
        // The parameter 1 makes the start event show the current achievement; the constructor's
        // direct path passes 0 and hides the labels instead.
        PostToSelf(0.1f, StartEvent(), 1);
        return;
    }
    Ptr<CUIDialogQuestion> error = ShowMessageDialog(Ptr<CUIItem>(this), UniString(), GetManager().Translate(failure),
                                                     GetManager().Translate("UI_label_ok"), this, GetSkin(),
                                                     Ptr<CUIItem>());
    // Tracking the dialog lets Detach close it if the page goes first.
    m_dialogs.Track(Ptr<CUIWindow>(error.Get()));
}

// The error and no-answer messages and the wait's Cancel all leave the page.
void CGameMenuAchievements::OnDialogAnswer(int32_t dialogId, int32_t button)
{
    // Only the wait's own dialog needs its state undone here; for the error dialog OnServiceData
    // has already done so.
    if (dialogId == CServiceWait::kDialogId)
    {
        m_wait.End();
        SetDisabled(false);
    }
    GetManager().PopMenu();
}

// ---- The shown texts

void CGameMenuAchievements::Fade(const Ptr<CUIControlLabel>& label, bool in)
{
    // The fade starts from the last fade's target, not from the opacity reached so far. A label
    // already shown therefore goes from 1 to 1 and does not blink when its text changes. At speed
    // 0.5 a fade takes 0.1 seconds.
    const float previousTarget = label->fadeEndFactor;
    label->fadeTime = 0.0f;
    label->fadeDuration = m_speed * kFadeSeconds;
    label->fadeStartFactor = previousTarget;
    label->fadeEndFactor = in ? 1.0f : 0.0f;
}

void CGameMenuAchievements::ShowText(const Ptr<CUIControlLabel>& label, const UniString& text)
{
    label->SetValueFromText(text);
    Fade(label, true);
}

// The texts stay in the labels, so they remain readable while they fade.
void CGameMenuAchievements::HideAll()
{
    for (const Ptr<CUIControlLabel>& label : {m_title, m_description, m_points, m_progress})
        Fade(label, false);
}

// The script's answer is read as text and takes one of three forms: "10,50" fills the range
// pattern with 10 and 50, "25" fills the single-number pattern, and an empty answer, "0" or text
// without a leading number gives the special text.
UniString CGameMenuAchievements::PointsText(const char* id)
{
    const CScriptObject user = CScriptObject::GetRootTable().GetValue("q_World").GetValue("qm_User");
    CScriptObject points;
    if (!user.IsNull() && user.Exists("GetAchievementPoints"))
    {
        CScriptCall call;
        CScriptCall::Begin(user, call, "GetAchievementPoints").PushString(id).GetResult(points);
    }
    const String text = points.IsNull() ? String() : points.ToStringConverted();
    UniString shown;
    if (const char* comma = std::strchr(text.GetText(), ','))
        shown = FormatChecked(GetManager().Translate("ach_points_range"),
                              {LeadingNumber(text.GetText()), LeadingNumber(comma + 1)});
    else if (const int64_t number = LeadingNumber(text.GetText()))
        shown = FormatChecked(GetManager().Translate("ach_points"), {number});
    else
        shown = GetManager().Translate("ach_special");

    CScriptObject tier;
    if (!user.IsNull() && user.Exists("GetAchievementTier"))
    {
        CScriptCall call;
        CScriptCall::Begin(user, call, "GetAchievementTier").PushString(id).GetResult(tier);
    }
    const String tierText = tier.IsNull() ? String() : tier.ToStringConverted();
    // The tier's answer is itself a translation key, and its text goes on a line of its own below
    // the points.
    if (!tierText.IsEmpty())
        shown = shown + u"\n" + GetManager().Translate(tierText.GetText());
    return shown;
}

void CGameMenuAchievements::ShowCurrent()
{
    if (m_current.IsNull())
        return;
    const char* nameKey = m_current.GetString("qm_Name");
    ShowText(m_title, GetManager().Translate(nameKey != nullptr ? nameKey : ""));
    const char* id = m_current.GetString("qm_Id");
    // Details need an unlocked achievement or one that allows them while locked, and in both cases
    // a non-empty id, because the points are looked up by it.
    const bool details = (m_unlocked != 0 || m_current.GetBool("qm_ShowUnlockedDetails")) && id != nullptr && *id;
    if (!details)
    {
        // Emptied directly instead of faded, so that nothing of the previous achievement stays
        // beside the hidden notice.
        m_description->SetValueFromText(UniString());
        m_points->SetValueFromText(UniString());
        ShowText(m_progress, GetManager().Translate("UI_label_achiev_hidden"));
        return;
    }
    ShowText(m_points, PointsText(id));
    const char* descriptionKey = m_current.GetString("qm_Description");
    ShowText(m_description, GetManager().Translate(descriptionKey != nullptr ? descriptionKey : ""));
    if (m_unlocked != 0)
    {
        m_progress->SetValueFromText(UniString());
        return;
    }
    CScriptObject progress;
    if (m_current.Exists("GetProgressDetails"))
    {
        CScriptCall call;
        CScriptCall::Begin(m_current, call, "GetProgressDetails").GetResult(progress);
    }
    // Progress must be an array of at least two entries, the current value and then the maximum;
    // anything else leaves the line empty.
    if (!progress.IsArray() || progress.GetSize() < 2)
    {
        m_progress->SetValueFromText(UniString());
        return;
    }
    const int64_t maximum = progress.GetValue(CScriptKey(int64_t(1))).ToInteger();
    // A count past its goal is cut to it: 12 of 10 shows as 10 of 10. The inner maximum keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    const int64_t current = std::clamp<int64_t>(progress.GetValue(CScriptKey(int64_t(0))).ToInteger(), 0,
                                                std::max<int64_t>(maximum, 0));
    ShowText(m_progress, FormatChecked(GetManager().Translate("ach_progress"), {current, maximum}));
}

// ---- The held direction

void CGameMenuAchievements::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CGameMenu::Render(position, size, clip);
    UpdateHeldDirection();
}

void CGameMenuAchievements::UpdateHeldDirection()
{
    const float now = Now();
    // Presses and releases are both looked at only once the step interval has passed, so a release
    // can be reported up to half a second late.
    if (!m_ready || now < m_lastStep + m_speed * kHeldStepSeconds)
        return;
    const float held = m_holdStart >= 0.0f ? now - m_holdStart : 0.0f;
    // The first second of holding runs at full length; after that the factor drops by 0.2 per
    // second. Held for 2 seconds it is 0.8, and from 3.5 seconds on it stays at 0.5.
    m_speed = held > 1.0f ? std::clamp(1.0f - (held - 1.0f) * 0.2f, 0.5f, 1.0f) : 1.0f;
    const SGamepadState pad = GetManager().GetServices().input->GetPadState();
    const bool right = (pad.buttons & kRightButtons) != 0 || pad.leftX <= -kStickThreshold ||
                       pad.rightX <= -kStickThreshold || m_rightKeyHeld;
    // Right wins when both directions are held.
    const bool left = !right && ((pad.buttons & kLeftButtons) != 0 || pad.leftX >= kStickThreshold ||
                                 pad.rightX >= kStickThreshold || m_leftKeyHeld);
    if (right || left)
    {
        // The clock restarts only on a step. On an idle page the interval has long run out, so a
        // new press is noticed at the next drawing.
        m_lastStep = now;
        m_direction = right ? kRight : kLeft;
        if (m_holdStart < 0.0f)
            m_holdStart = now;
        SendAnimatixEvent(right ? "button_right" : "button_left", "mouse_down");
        return;
    }
    if (m_direction != kNone)
    {
        SendAnimatixEvent(m_direction == kRight ? "button_right" : "button_left", "mouse_up");
        // Clearing the direction makes the release event go out once, and the negative hold start
        // returns the speed to 1 at the next check.
        m_direction = kNone;
        m_holdStart = -1.0f;
    }
}

bool CGameMenuAchievements::OnKey(int32_t key, bool down)
{
    if (key == ui_keys::kKeyLeft || key == ui_keys::kKeyRight)
    {
        (key == ui_keys::kKeyLeft ? m_leftKeyHeld : m_rightKeyHeld) = down;
        // The first press steps at once; holding repeats on the page's
        // clock.
        if (down && m_ready)
            m_lastStep = -1000.0f;
        // Both arrows are consumed on press and on release, even before the page is ready, so the
        // base page never sees them.
        return true;
    }
    bool consumed = false;
    // The return value says whether the key was dealt with here, and consumed carries the answer
    // to pass on.
    if (TakeInLevelPageKey(*this, GetManager(), GetGameMenuPageName(EGameMenuPage::Achievements),
                           SystemCommandNames.Of(ESystemCommandName::menu_achievements), key, down, consumed))
        return consumed;
    return CGameMenu::OnKey(key, down);
}

// Dialogs and wait are closed while the page is still attached, since both refer to it as their
// observer or owner.
void CGameMenuAchievements::Detach()
{
    m_dialogs.CloseAll();
    m_wait.Close();
    m_current.Reset();
    CGameMenu::Detach();
}

// Opening happens here, after construction has finished; the name and the argument are not used.
Ptr<CUIWindow> BuildAchievementsMenu(CGameMenuManager& manager, const String& name, int32_t argument)
{
    Ptr<CGameMenuAchievements> page(new CGameMenuAchievements(manager));
    page->Open();
    return Ptr<CUIWindow>(page.Get());
}
