/*
 * Shows one leaderboard as a table and drives the service by delayed events the page posts to
 * itself. Opening the page, or changing a box, blocks input, starts the wait and queues a request
 * event; RequestStep then sends the request and queues itself again until the service answers,
 * fails or the wait runs out. An answer goes to RebuildTable, which fills the grid and starts a
 * one-second Refresh loop that updates names and pictures in place. m_requestState tells whether
 * the request was sent, and m_rowsBuilt whether Refresh may touch the rows.
 */
#include "menus/pages/GameMenuLeaderboard.h"

#include "app/EventManager.h"
#include "core/CheckedFormat.h"
#include "menus/FrontEndNames.h"
#include "menus/GameMenuManager.h"
#include "menus/MenuDialogs.h"
#include "save/UserTables.h"
#include "save/Users.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIKeys.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

#include <algorithm>
#include <string>

namespace
{

// The gap between two looks at the service: 0.05 s means at most about 20 polls a second.
constexpr float kPollSeconds = 0.05f;
constexpr float kRefreshSeconds = 1.0f;
constexpr int32_t kTopCentred = 1026;
const Vec2 kUnlimited(99999.0f, 99999.0f);

const char* const kPop = "pop";
const char* const kRequest = "external_profile";
const char* const kRefresh = "external_profile_refresh";
const char* const kSignedOut = ProfileSignedOutNames.GetText(EProfileSignedOutName::ProfileSignedOut);

// The boards offered, named from the save system's leaderboard names.
struct SBoard
{
    ELeaderboardName name;
    const char* label;
};
// The order here is the order in the board box. The constructor starts on TotalScore, so that
// board has to stay in the table.
constexpr SBoard kBoards[] = {
    {ELeaderboardName::TotalScore, "UI_leaderboard_total_score"},
    {ELeaderboardName::ArrivalHall, "UI_leaderboard_survival_hall"},
    {ELeaderboardName::LandingPad, "UI_leaderboard_survival_pad"},
    {ELeaderboardName::Coliseum, "UI_leaderboard_coliseum"},
    {ELeaderboardName::Factory, "UI_leaderboard_factory"},
};

// What each view asks the service for: its request kind and the range of
// ranks, passed as they stand (around the player starts two above).
struct SView
{
    // Compared as text with the view box's value, so these strings must match the values the
    // constructor gives that box.
    const char* value;
    int32_t kind;
    int32_t rangeStart;
    int32_t rangeEnd;
};
constexpr SView kViews[] = {
    {"0", 0, 0, CGameMenuLeaderboard::kEntryCount},
    {"1", 1, -2, CGameMenuLeaderboard::kEntryCount - 3},
    {"2", 2, 0, CGameMenuLeaderboard::kEntryCount},
};

Ptr<CUIControlLabel> TextLabel(const UniString& text)
{
    return Ptr<CUIControlLabel>(new CUIControlLabel(text, String(), kUnlimited, 0xFFFFFFFFu, String()));
}

// Used here for digits, signs, dots and spaces only, so going through a byte string loses nothing.
UniString Widen(const std::string& text) { return UniString(String(text.c_str())); }

} // namespace

CGameMenuLeaderboard::CGameMenuLeaderboard(CGameMenuManager& manager)
    : CGameMenu(manager, manager.Translate("UI_menu_leaderboard"), SEPARATOR_PICTURE_BEFORE_LAST),
      m_boardName(LeaderboardNames.Of(ELeaderboardName::TotalScore))
{
    const String& suffix = manager.GetWindowAnimatixSuffix();
    SetBackground(String("hud\\menu_window_3x2_big") + suffix);
    SetStretchSeparators(false);

    m_grid = new CUIContainerGrid(0.0f, 1024);
    // An empty label fills the grid until the first result; both ShowEmptyTable and RebuildTable
    // clear it away.
    m_grid->AddItemAt(Ptr<CUIItem>(TextLabel(UniString()).Get()), 0, 0, UniString(), -1);

    TUIValueLabels views;
    views.PushBack(TPair<UniString, UniString>(
        UniString(u"0"), FormatChecked(manager.Translate("UI_label_leaderboard_top"), {m_entryCount})));
    views.PushBack(TPair<UniString, UniString>(UniString(u"1"), manager.Translate("UI_label_leaderboard_around")));
    views.PushBack(TPair<UniString, UniString>(UniString(u"2"), manager.Translate("UI_label_leaderboard_friends")));
    m_viewBox = new CUIControlComboBox(views, UniString(u"0"));
    TUIValueLabels boards;
    for (const SBoard& board : kBoards)
        boards.PushBack(
            TPair<UniString, UniString>(UniString(LeaderboardNames.Of(board.name)), manager.Translate(board.label)));
    m_boardBox = new CUIControlComboBox(boards, UniString(m_boardName));
    m_boardBox->dropDownRows = int32_t(std::size(kBoards));
    for (CUIControlComboBox* box : {m_viewBox.Get(), m_boardBox.Get()})
    {
        box->AddObserver(this);
        box->SetMeasureChars(999);
        box->SetKeepPreferredAsMaximum(true);
    }
    Ptr<CUIContainerOrder> strip(new CUIContainerOrder(false, 0.0f, 8));
    strip->Append(Ptr<CUIItem>(m_boardBox.Get()), UniString(), -1, false);
    strip->Append(Ptr<CUIItem>(TextLabel(UniString()).Get()), UniString(), -1, true);
    strip->Append(Ptr<CUIItem>(m_viewBox.Get()), UniString(), -1, false);

    AddControlItem(Ptr<CUIItem>(strip.Get()), 8, false, UniString());
    AddControlItem(Ptr<CUIItem>(m_grid.Get()), -1, true, UniString());
    AddItem(manager.Translate("UI_label_back"), String("__back"), 2, false, -1,
            SkinStyleNames.Of(ESkinStyleName::ButtonHeavy));

    // Without the statistics service nothing is requested: input stays open and the grid keeps its
    // empty label.
    if (Users().IsStatsServiceAvailable(-1))
    {
        m_rowsBuilt = false;
        m_requestState = 0;
        SetInputBlocked(true);
        // The wait has to begin before the request event arrives, because OnEvent drops a request
        // while nothing is being waited for.
        m_wait.Begin(manager.GetServices().application->GetEngineTime());
        PostToSelf(suffix.IsEmpty() ? kPollSeconds : 0.5f, kRequest);
    }
    if (CEventManager* events = manager.GetServices().events)
    {
        // Subscribed before the post below, so the page itself receives the signed-out event.
        events->Subscribe(String(kSignedOut), this);
        // Queued: delivered after the page is shown.
        if (!Users().IsLoggedOn(-1))
            events->Post(String(kSignedOut), nullptr);
    }
}

CGameMenuLeaderboard::~CGameMenuLeaderboard() = default;

IUsers& CGameMenuLeaderboard::Users() const { return *GetManager().GetServices().userService; }

// Queues one event for this page alone. The poll and refresh loops live only by calling this again
// at each step; a step that does not call it ends its loop. With no event manager nothing is
// queued.
void CGameMenuLeaderboard::PostToSelf(float delay, const char* name)
{
    if (CEventManager* events = GetManager().GetServices().events)
        events->PostDelayed(delay, String(name), nullptr, this);
}

// The filtered name is for display only. The rows store the name as the service gave it, so
// Refresh compares like with like.
UniString CGameMenuLeaderboard::DisplayName(const UniString& name) const
{
    return GetManager().FilterProfileName(name, true);
}

void CGameMenuLeaderboard::SetInputBlocked(bool blocked)
{
    // An unchanged value returns early, so OnStateChanged runs only on a real switch.
    if (m_inputBlocked == blocked)
        return;
    m_inputBlocked = blocked;
    OnStateChanged();
}

// ---- Input

bool CGameMenuLeaderboard::OnKey(int32_t key, bool down)
{
    // Escape and the pad's back key pass even while input is blocked, so the player can leave
    // during a long wait.
    const bool back = key == ui_keys::kKeyEscape || key == ui_keys::kKeyPadBack;
    if (m_inputBlocked && !back)
        return false;
    return CGameMenu::OnKey(key, down);
}

// Blocked input is reported as not handled. Otherwise it goes straight to CUIWindow, unlike keys,
// which go through CGameMenu.
bool CGameMenuLeaderboard::OnChar(int32_t character)
{
    return !m_inputBlocked && CUIWindow::OnChar(character);
}

bool CGameMenuLeaderboard::OnMouseButton(const Vec2& position, bool down)
{
    return !m_inputBlocked && CUIWindow::OnMouseButton(position, down);
}

bool CGameMenuLeaderboard::OnChildEvent(int32_t key, bool down)
{
    // The grid gets these events only while its vertical bar is shown, that is, when there is
    // something to scroll.
    if (m_grid && m_grid->IsVerticalBarShown())
        return m_grid->OnChildEvent(key, down);
    return false;
}

void CGameMenuLeaderboard::OnValueChanged(const Ptr<CUIControl>& control)
{
    CGameMenu::OnValueChanged(control);
    CUIControl* item = control.Get();
    // The view is read from its box when the request is sent, so a restart is enough here. The
    // board name is held in a member and must be updated before its restart.
    if (item == static_cast<CUIControl*>(m_viewBox.Get()))
        Restart(kPollSeconds);
    else if (item == static_cast<CUIControl*>(m_boardBox.Get()))
    {
        m_boardName = m_boardBox->GetValueString();
        Restart(GetManager().GetWindowAnimatixSuffix().IsEmpty() ? kPollSeconds : 0.5f);
    }
}

void CGameMenuLeaderboard::Restart(float delay)
{
    // With no service the page keeps the table it shows and input stays open.
    if (!Users().IsStatsServiceAvailable(-1))
        return;
    // Back to "not sent": the next RequestStep may send a new request, and a failure left from the
    // previous one is not reported.
    m_requestState = 0;
    SetInputBlocked(true);
    m_rows.Clear();
    // The refresh still queued finds no rows and ends.
    m_rowsBuilt = false;
    m_wait.Begin(GetManager().GetServices().application->GetEngineTime());
    PostToSelf(delay, kRequest);
}

// Every message the page shows closes it, and so does the wait's Cancel.
void CGameMenuLeaderboard::OnDialogAnswer(int32_t dialogId, int32_t button)
{
    if (dialogId == CServiceWait::kDialogId)
    {
        // Ending the wait makes OnEvent drop a poll that is still queued.
        m_wait.End();
        SetInputBlocked(false);
    }
    // The page is popped from a later event, not from inside this call. The dialog is still
    // reporting its answer here, and RequestStep, which also calls this directly, goes on using
    // the page's members afterwards.
    if (CEventManager* events = GetManager().GetServices().events)
        events->PostAfterFrames(1, String(kPop), nullptr, this);
}

// ---- Events

bool CGameMenuLeaderboard::OnEvent(const String& name, void* parameter, uint32_t frames, float seconds)
{
    // The base page takes its own events first. A name that neither the base nor the branches
    // below know leads to a rebuild of the table.
    if (CGameMenu::OnEvent(name, parameter, frames, seconds))
        return true;
    if (name == String(kPop))
    {
        GetManager().PopMenu();
        m_messageShown = false;
    }
    else if (name == String(kRequest))
    {
        // A poll still queued when the player cancelled the wait is dropped.
        if (m_wait.IsWaiting())
            RequestStep();
    }
    else if (name == String(kRefresh))
        Refresh();
    else if (name == String(kSignedOut))
    {
        // One flag serves this message and those of RequestStep, so a lost sign-in that also fails
        // the request brings up a single message.
        if (m_messageShown)
            return true;
        m_messageShown = true;
        Ptr<CUIDialogQuestion> message = ShowMessageDialog(
            Ptr<CUIItem>(this), UniString(), GetManager().Translate("UI_label_service_singed_out"),
            GetManager().Translate("UI_label_ok"), this, GetSkin(), Ptr<CUIItem>());
        if (message)
        {
            message->SetOwnerItem(Ptr<CUIItem>());
            m_dialogs.Track(Ptr<CUIWindow>(message.Get()));
        }
    }
    else
        RebuildTable();
    return true;
}

void CGameMenuLeaderboard::ShowClosingMessage(const char* key)
{
    Ptr<CUIDialogQuestion> message =
        ShowMessageDialog(Ptr<CUIItem>(this), UniString(), GetManager().Translate(key),
                          GetManager().Translate("UI_label_ok"), this, GetSkin(), Ptr<CUIItem>());
    m_dialogs.Track(Ptr<CUIWindow>(message.Get()));
}

// One step of the request. A typical run: the first step finds the service idle, sends the request
// and sets m_requestState to 1; later steps find it working and queue another look 0.05 s ahead;
// the last one finds the data and builds the table. The two early returns keep input blocked and
// the wait running, and every other path ends both.
void CGameMenuLeaderboard::RequestStep()
{
    IUsers& users = Users();
    const int32_t state = users.GetLeaderboardState(m_boardName.GetText());
    // A state of 0 counts as working, so no request goes out while the service reports 0. The
    // failed bit wins over the working bits: with both set, the step goes on to the failure
    // branch.
    const bool working = (state == 0 || (state & kWorking) == kWorking) && (state & kFailed) == 0;
    if (working)
    {
        const float now = GetManager().GetServices().application->GetEngineTime();
        if (m_wait.Busy(*this, this, GetManager().Translate("UI_label_steam_retriving_data"),
                        GetManager().Translate("UI_label_cancel"), now) == CServiceWait::EPoll::Wait)
        {
            PostToSelf(kPollSeconds, kRequest);
            return;
        }
        // The wait has given up: the poll is not queued again, and the player gets an empty table
        // and a message whose answer closes the page.
        ShowEmptyTable();
        if (!m_messageShown)
        {
            m_messageShown = true;
            ShowClosingMessage("UI_label_service_no_answer");
        }
    }
    else if (m_requestState == 1 && (state & kFailed) != 0)
    {
        // Reached only after this page has sent its request. The same failed state seen before
        // that leads to a new request instead.
        ShowEmptyTable();
        if (!m_messageShown)
        {
            m_messageShown = true;
            // A busy service shows no message: the page takes the path of an answered dialog and
            // is popped a frame later.
            if (users.IsLeaderboardBusy())
                OnDialogAnswer(-1, 0);
            else if ((state & kAgeRestricted) == kAgeRestricted)
                ShowClosingMessage("UI_label_board_restricted_by_age");
            else if ((state & kOtherAgeRestricted) == kOtherAgeRestricted)
                ShowClosingMessage("UI_label_board_restricted_other_user_age");
            else
                ShowClosingMessage("UI_label_steam_error");
        }
    }
    else if (m_requestState == 0)
    {
        // The service keeps one record per board; each view fills it with
        // its own kind and range.
        m_requestState = 1;
        // The view's value selects one row of kViews; "1", for example, sends kind 1 with a range
        // starting at -2.
        const String view = m_viewBox->GetValueString();
        for (const SView& row : kViews)
            if (view == String(row.value))
                users.RequestLeaderboard(m_boardName.GetText(), row.rangeStart, row.rangeEnd, row.kind, -1);
        PostToSelf(kPollSeconds, kRequest);
        return;
    }
    else
        RebuildTable();
    // Success, failure and a wait that ran out all meet here, so none of them can leave the page
    // blocked.
    SetInputBlocked(false);
    m_wait.End();
}

// Puts one label in the first cell. The flags set on columns 0, 1 and 3 are cleared again by
// RebuildTable, so the two column lists must be changed together.
void CGameMenuLeaderboard::ShowEmptyTable()
{
    m_grid->RemoveAll(true);
    for (int32_t column : {0, 1, 3})
        m_grid->SetColumnFlag(column, true);
    m_grid->AddItemAt(Ptr<CUIItem>(TextLabel(GetManager().Translate("UI_label_leaderboard_empty")).Get()), 0, 0,
                      UniString(), kTopCentred);
}

void CGameMenuLeaderboard::RebuildTable()
{
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const uint32_t readOnly = skin ? skin->GetColor(SkinColourNames.Of(ESkinColourName::PrimaryRO)) : 0xFFFFFFFFu;
    // The stripes share the skin's colour and differ in the top byte. With 0xFF80A0C0, even rows
    // get 0x3080A0C0, odd rows 0x0080A0C0, and the player's own row 0x9580A080, its low byte
    // masked from C0 to 80.
    const uint32_t even = (readOnly & 0xFFFFFFu) | 0x30000000u;
    const uint32_t odd = readOnly & 0xFFFFFFu;
    const uint32_t own = (readOnly & 0xFFFF85u) | 0x95000000u;

    m_grid->RemoveAll(true);
    IUsers& users = Users();
    const int32_t state = users.GetLeaderboardState(m_boardName.GetText());
    // Checked again because OnEvent can call this for events that have nothing to do with a
    // finished request.
    if ((state & kAvailable) != kAvailable)
    {
        ShowEmptyTable();
        return;
    }
    const float line = GetLineHeight(skin);
    // Sizes follow the skin's line height: a line of 20 gives pictures of 30 by 30 and a margin of
    // 4.
    const Vec2 pictureSize(1.5f * line, 1.5f * line);
    const float margin = 0.2f * line;
    for (int32_t column : {0, 1, 3})
        m_grid->SetColumnFlag(column, false);
    const SLeaderboardData& data = users.GetLeaderboardEntries(m_boardName.GetText());
    const CLeaderboardEntry me = users.GetLocalUserEntry();
    // A record never holds more than its 50 entries, whatever it counts.
    const uint32_t count = std::min<uint32_t>(data.count, SLeaderboardData::kMaxEntries);
    m_rows.Clear();
    m_rows.Resize(count);
    // From here Refresh is allowed to work on the rows; the event posted at the end starts it.
    m_rowsBuilt = true;
    for (uint32_t k = 0; k < count; ++k)
    {
        const CLeaderboardEntry& entry = data.entries[k];
        CLeaderboardRow& row = m_rows[k];
        row.name = entry.userName;
        row.pictureId = entry.pictureId;
        // A picture not ready yet is remembered as such, and Refresh loads it again once it is.
        row.pictureReady = users.IsProfilePictureReady(entry.pictureId);

        Ptr<CUIControlLabel> rank = TextLabel(Widen(" " + std::to_string(entry.position) + ".  "));
        rank->alignment = 4;
        Ptr<CUIControlLabel> name = TextLabel(DisplayName(entry.userName));
        Ptr<CUIControlLabel> picture(new CUIControlLabel(UniString(), users.GetProfilePicture(entry.pictureId),
                                                         pictureSize, 0xFFFFFFFFu, String()));
        picture->imageFrame = true;
        // The whole 64 bits of the score.
        Ptr<CUIControlLabel> score = TextLabel(Widen("  " + std::to_string(entry.score) + "  "));
        score->alignment = 4;
        // A player without an entry (an empty name) owns no row.
        const bool mine = !me.userName.IsEmpty() && entry.userName == me.userName;
        // The player's own colour takes precedence over the stripes, which start with the even
        // colour on the first row.
        const uint32_t colour = mine ? own : (k % 2 == 0 ? even : odd);
        int32_t column = 0;
        // The order of this list is the column order: rank 0, picture 1, name 2, score 3. The name
        // is thus the column that the flag lists leave out.
        for (CUIControlLabel* label : {rank.Get(), picture.Get(), name.Get(), score.Get()})
        {
            label->SetMargin(margin);
            label->backgroundColour = colour;
            label->drawBackground = true;
            m_grid->AddItemAt(Ptr<CUIItem>(label), int32_t(k), column++, UniString(), -1);
        }
        // The labels are kept so that Refresh can change them without rebuilding the grid.
        row.nameLabel = name;
        row.pictureLabel = picture;
    }
    PostToSelf(kRefreshSeconds, kRefresh);
}

// Updates names and pictures row by row; ranks and scores stay as built. Rows are matched by
// position, not by player.
void CGameMenuLeaderboard::Refresh()
{
    // Returning without a new post ends the loop; the next RebuildTable starts it again.
    if (!m_rowsBuilt)
        return;
    IUsers& users = Users();
    const SLeaderboardData& data = users.GetLeaderboardEntries(m_boardName.GetText());
    // Limited to the rows that exist: if the record grows from 10 to 12 entries, only the first 10
    // are looked at.
    const uint32_t count =
        std::min<uint32_t>(std::min<uint32_t>(data.count, SLeaderboardData::kMaxEntries), m_rows.Count());
    for (uint32_t k = 0; k < count; ++k)
    {
        const CLeaderboardEntry& entry = data.entries[k];
        CLeaderboardRow& row = m_rows[k];
        if (entry.userName != row.name)
        {
            row.nameLabel->SetValueFromText(DisplayName(entry.userName));
            row.name = entry.userName;
        }
        if (entry.pictureId != row.pictureId)
        {
            row.pictureLabel->SetImageName(users.GetProfilePicture(entry.pictureId), 0);
            row.pictureId = entry.pictureId;
            // The flag is taken anew for the new picture; if it is not ready, later refreshes keep
            // checking through the branch below.
            row.pictureReady = users.IsProfilePictureReady(entry.pictureId);
        }
        else if (!row.pictureReady && users.IsProfilePictureReady(entry.pictureId))
        {
            // Same name, new pixels: the slot loads its picture again.
            row.pictureLabel->SetImageName(String(), 0);
            row.pictureLabel->SetImageName(users.GetProfilePicture(entry.pictureId), 0);
            row.pictureReady = true;
        }
    }
    PostToSelf(kRefreshSeconds, kRefresh);
}

void CGameMenuLeaderboard::Detach()
{
    // The page's dialogs, wait, subscriptions and rows are released first, and the base hook runs
    // last.
    m_dialogs.CloseAll();
    m_wait.Close();
    if (CEventManager* events = GetManager().GetServices().events)
        events->UnsubscribeAll(this);
    m_rows.Clear();
    CGameMenu::Detach();
}

Ptr<CUIWindow> BuildLeaderboardMenu(CGameMenuManager& manager, const String& name, int32_t argument)
{
    Ptr<CGameMenuLeaderboard> page(new CGameMenuLeaderboard(manager));
    // The constructor does not open this page, so it has to be done here. The first request is
    // still only queued by then.
    page->Open();
    return Ptr<CUIWindow>(page.Get());
}
