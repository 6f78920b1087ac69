// The load page's listing and its grid: the filters settled from the
// listed saves, and the zigzag of screenshot entries.
#include "menus/pages/GameMenuLoad.h"

#include "app/EventManager.h"
#include "menus/ExtrasServices.h"
#include "menus/GameMenuManager.h"
#include "menus/MenuSeparatorStyle.h"
#include "menus/pages/PlayPageSupport.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIContainerOrder.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

#include <ctime>

namespace
{
constexpr uint32_t kAlignLeftBottom = 0x1001;
constexpr uint32_t kAlignRightBottom = 0x1004;
constexpr int32_t kCellLeft = 1;
constexpr int32_t kCellRight = 4;
constexpr int32_t kCellTop = 0x400;
constexpr int32_t kCellBottom = 0x1000;
// The thumbnail's height as a share of the viewport's: at a height of 1080 it is 194.4, and
// BuildEntry allows twice that, 388.8, for the width.
constexpr float kThumbnailShare = 0.18f;

// Must give the same text as the option values made in the constructor, such as "3", or SetValue
// and disabledOptions would miss the option.
UniString DifficultyValue(int32_t difficulty) { return UniString(String::Format("%d", difficulty)); }

Ptr<CUIControlLabel> MakeSeparator()
{
    Ptr<CUIControlLabel> separator(new CUIControlLabel(UniString()));
    separator->SetStyleOverride(MenuSeparatorStyle());
    separator->SetMargin(0.0f);
    return separator;
}
} // namespace

String CGameMenuLoad::FormatSaveDate(int64_t timeStamp)
{
    const time_t when = time_t(timeStamp);
    struct tm local = {};
    char text[256] = {};
    // A time that cannot be converted, or a text that does not fit the buffer, gives an empty
    // date.
    if (localtime_r(&when, &local) == nullptr || std::strftime(text, sizeof(text), "%x %X", &local) == 0)
        return String();
    return String(text);
}

int32_t CGameMenuLoad::CountShownPictures() const
{
    int32_t pictures = 0;
    for (const Ptr<CUIControlLabel>& thumbnail : m_thumbnails)
        pictures += thumbnail->GetImage(0).texture != nullptr ? 1 : 0;
    return pictures;
}

bool CGameMenuLoad::HasSaves(int32_t difficulty) const
{
    // The range test comes first, so -1, the value before any selection, never reaches the array.
    return difficulty >= 0 && difficulty < kDifficulties && m_levelCounts[difficulty].Count() != 0;
}

bool CGameMenuLoad::HasSaves(int32_t difficulty, const String& level) const
{
    // The first call also guards the index. Levels enter the counts only through a listed save, so
    // a contained level has at least one.
    return HasSaves(difficulty) && m_levelCounts[difficulty].Contains(level);
}

// Lists the saves, counts them by difficulty and level, and moves the selection to one that has
// saves. It ends in one of three ways: the page closes when nothing is listed, the cycle starts
// over with another difficulty, or the grid step is posted.
void CGameMenuLoad::OnListSaves()
{
    CGameMenuManager& manager = GetManager();
    m_saves.Clear();
    TDynArray<CSaveSystem::CSave> listed;
    manager.GetServices().saves->ListSaves(listed, m_finalSaves);
    // The level counts cover difficulties 0 to 4 only: a save outside them
    // is neither counted nor shown.
    for (const CSaveSystem::CSave& save : listed)
        if (save.finalSave == m_finalSaves && save.difficulty >= 0 && save.difficulty < kDifficulties)
            m_saves.PushBack(save);
    for (TMap<String, int32_t>& counts : m_levelCounts)
        counts.Clear();
    // The filter above kept difficulties 0 to 4 only, which keeps this index inside the array of
    // five.
    for (const CSaveSystem::CSave& save : m_saves)
        ++m_levelCounts[save.difficulty].Insert(save.level).value->value;

    // -1 means that nothing was selected yet. The page then opens on the difficulty of the first
    // listed save.
    if (m_selectedDifficulty == -1)
        m_selectedDifficulty = m_saves.Count() != 0 ? m_saves[0].difficulty : 0;
    // m_refreshing stays set on this path, so the closing page starts no further cycle.
    if (m_saves.Count() == 0)
    {
        if (const Ptr<CUIDialogQuestion> waiting = m_waiting)
        {
            m_waiting = nullptr;
            waiting->Detach();
        }
        GoBack();
        manager.SetFocusHint(String("#1"));
        return;
    }
    // Happens, for example, when the last save of difficulty 2 was deleted while difficulty 0
    // still has some: the loop selects 0 and the cycle runs again. It always finds one, as m_saves
    // is not empty and each save in it was counted.
    if (!HasSaves(m_selectedDifficulty))
    {
        for (int32_t difficulty = 0; difficulty < kDifficulties; ++difficulty)
            if (HasSaves(difficulty))
            {
                m_difficultyBox->SetValue(DifficultyValue(difficulty));
                m_selectedDifficulty = difficulty;
                break;
            }
        // Lowered only after SetValue, whose report would otherwise request a refresh itself, and
        // before RequestRefresh, which returns at once while the flag is set.
        m_refreshing = false;
        RequestRefresh(0.0f);
        return;
    }
    // The disabled options outlast a cycle, so an option that has saves again must be taken out as
    // well as an empty one put in.
    for (int32_t difficulty = 0; difficulty < kDifficulties; ++difficulty)
    {
        if (HasSaves(difficulty))
            m_difficultyBox->disabledOptions.Remove(DifficultyValue(difficulty));
        else
            m_difficultyBox->disabledOptions.Insert(DifficultyValue(difficulty));
    }
    if (m_levelBox)
        for (const String& level : m_levelNames)
        {
            if (HasSaves(m_selectedDifficulty, level))
                m_levelBox->disabledOptions.Remove(UniString(level));
            else
                m_levelBox->disabledOptions.Insert(UniString(level));
        }
    // The first save may be of another difficulty than the selected one; the next check then
    // replaces its level.
    if (m_selectedLevel.IsEmpty())
        m_selectedLevel = m_saves[0].level;
    // Takes the first level in script order that has saves at this difficulty. If none of the
    // names matches, the level stays as it is and, for ordinary saves, ShownSaves returns nothing.
    if (!HasSaves(m_selectedDifficulty, m_selectedLevel))
        for (const String& level : m_levelNames)
            if (HasSaves(m_selectedDifficulty, level))
            {
                m_selectedLevel = level;
                break;
            }
    ShowFilters();
    // The pictures start streaming in now, a frame before the grid.
    RequestPictures(ShownSaves());
    if (CEventManager* events = manager.GetServices().events)
        events->PostDelayed(0.001f, String("refresh_do2"), nullptr, this);
}

void CGameMenuLoad::ShowFilters()
{
    // Showing a value reports it back as the selection; the refreshing flag
    // keeps that from starting a refresh.
    const int32_t difficulty = m_selectedDifficulty;
    const String level = m_selectedLevel;
    m_difficultyBox->SetValue(DifficultyValue(difficulty));
    if (m_levelBox)
    {
        m_levelBox->SetDisabled(false);
        m_levelBox->SetValue(UniString(level));
        m_levelBox->SetDisabled(!HasSaves(difficulty));
    }
    // The reports may have changed the members, so the values noted at the start are put back.
    m_selectedDifficulty = difficulty;
    m_selectedLevel = level;
}

TDynArray<const CSaveSystem::CSave*> CGameMenuLoad::ShownSaves() const
{
    // The result points into m_saves and is valid only until the next listing refills that array,
    // so callers use it at once and do not store it.
    TDynArray<const CSaveSystem::CSave*> shown;
    if (!m_finalSaves && !HasSaves(m_selectedDifficulty, m_selectedLevel))
        return shown;
    for (const CSaveSystem::CSave& save : m_saves)
        if (save.difficulty == m_selectedDifficulty && (m_finalSaves || save.level == m_selectedLevel))
            shown.PushBack(&save);
    return shown;
}

void CGameMenuLoad::RequestPictures(const TDynArray<const CSaveSystem::CSave*>& shown)
{
    IGameMenuExtras* extras = GetManager().GetServices().extras;
    // OnListSaves and each pass of WaitForPictures come through here; the flag keeps a picture
    // from being requested, and its reference held, more than once a cycle.
    if (m_picturesAsked || extras == nullptr)
        return;
    m_picturesAsked = true;
    for (const CSaveSystem::CSave* save : shown)
        if (!save->damaged)
            if (const uint32_t picture = extras->RequestPicture(save->fileName); picture != 0)
                m_pictures.PushBack(picture);
}

bool CGameMenuLoad::WaitForPictures(const TDynArray<const CSaveSystem::CSave*>& shown)
{
    const SGameMenuServices& services = GetManager().GetServices();
    IGameMenuExtras* extras = services.extras;
    if (extras == nullptr)
        return true;
    RequestPictures(shown);
    bool ready = true;
    for (uint32_t picture : m_pictures)
        ready = ready && extras->IsPictureReady(picture);
    // Without an event manager no later pass could be posted, so the grid is built at once.
    if (ready || m_pictureWaits >= kPictureWaitFrames || services.events == nullptr)
        return true;
    // Counts the passes that had to wait. After 60 of them the next pass builds the grid with
    // whatever has arrived.
    ++m_pictureWaits;
    services.events->PostAfterFrames(1, String("refresh_do2"), nullptr, this);
    return false;
}

void CGameMenuLoad::ReleasePictures()
{
    // Each handle is given back once, then the list is emptied and the flag reset so that the next
    // cycle can ask again.
    if (IGameMenuExtras* extras = GetManager().GetServices().extras)
        for (uint32_t picture : m_pictures)
            extras->ReleasePicture(picture);
    m_pictures.Clear();
    m_pictureWaits = 0;
    m_picturesAsked = false;
}

// Can run several times in a cycle: while pictures are missing it returns before changing
// anything, leaving the page disabled behind its message. The pass that goes on rebuilds the grid
// and its button maps from nothing and ends the cycle.
void CGameMenuLoad::OnBuildGrid()
{
    CGameMenuManager& manager = GetManager();
    const TDynArray<const CSaveSystem::CSave*> shown = ShownSaves();
    if (!WaitForPictures(shown))
        return;
    SetDisabled(false);
    ShowFilters();
    m_difficultyBox->SetDisabled(false);
    // Closed now rather than at the frame's end: a closing message hands
    // the focus back to the page, which must come before the refocus below.
    CloseHeldQuestion(m_waiting);
    m_grid->RemoveAll(true);
    m_grid->SetScrollingAllowed(false, true);
    m_loadButtons.Clear();
    m_thumbnails.Clear();
    m_loadButtonSaves.Clear();
    m_deleteButtonSaves.Clear();
    m_thumbnailHeight = manager.GetServices().application->GetViewportHeight() * kThumbnailShare;

    const Ptr<CUIWindowSkin> skin = GetSkin();
    const bool separators = skin && skin->HasStyle(MenuSeparatorStyle());
    const float lineHeight = GetLineHeight(skin);
    for (uint32_t i = 0; i < shown.Count(); ++i)
        BuildEntry(*shown[i], int32_t(i), int32_t(shown.Count()), m_thumbnailHeight, lineHeight, separators);
    // With no entry the grid gets the same empty label the constructor put in.
    if (shown.Count() == 0)
        m_grid->AddItemAt(Ptr<CUIItem>(new CUIControlLabel(UniString())), 0, 0, UniString(), -1);
    // The thumbnails hold their pictures now.
    ReleasePictures();
    ++m_gridBuilds;

    // Happens once in the page's life, at the first build that has a load button; later builds
    // leave the focus alone unless a save was deleted.
    if (m_focusFirstBuild && m_loadButtons.Count() != 0)
    {
        m_focusFirstBuild = false;
        m_loadButtons[0]->GrabFocus();
    }
    if (m_refocusAfterDelete)
    {
        if (m_loadButtons.Count() != 0)
            m_loadButtons[0]->GrabFocus();
        else if (const CItem* back = FindItem(m_backRow); back != nullptr && back->m_item)
            back->m_item->GrabFocus();
        m_refocusAfterDelete = false;
    }
    // Lowered last, as ShowFilters above sets the boxes and their reports must still find a
    // refresh running.
    m_refreshing = false;
}

// Makes one entry, a screenshot over its two buttons, and registers the buttons in the maps that
// OnValueChanged searches. Even entries go to the left column and odd ones to the right, mirrored.
// Each takes two grid rows and starts one below the entry before it: entry 0 covers rows 0 and 1
// on the left, entry 1 rows 1 and 2 on the right, entry 2 rows 2 and 3 on the left.
void CGameMenuLoad::BuildEntry(const CSaveSystem::CSave& save, int32_t index, int32_t count, float height,
                               float lineHeight, bool separators)
{
    CGameMenuManager& manager = GetManager();
    const bool left = index % 2 == 0;
    const String date = FormatSaveDate(save.timeStamp);

    Ptr<CUIContainerOrder> buttons(new CUIContainerOrder(false, 0.0f, -1));
    buttons->SetSpacing(lineHeight);
    Ptr<CUIControlButton> load(
        new CUIControlButton(manager.Translate(save.finalSave ? "UI_label_continue_game" : "UI_label_load")));
    load->AddObserver(this);
    const Ptr<CUIControl> loadControl(load.Get());
    // The map holds its own copy of the save, so a button stays usable whatever happens to
    // m_saves.
    m_loadButtonSaves.Insert(loadControl).value->value = save;
    m_loadButtons.PushBack(loadControl);
    Ptr<CUIControlButton> remove(new CUIControlButton(manager.Translate("UI_label_delete")));
    remove->AddObserver(this);
    m_deleteButtonSaves.Insert(Ptr<CUIControl>(remove.Get())).value->value = save.fileName;
    // The load button on the outer side; the delete button's column does
    // not stretch.
    if (left)
    {
        buttons->SetColumnFlag(1, false);
        buttons->Append(Ptr<CUIItem>(load.Get()), UniString(), -1, true);
        buttons->Append(Ptr<CUIItem>(remove.Get()), UniString(), -1, true);
    }
    else
    {
        buttons->SetColumnFlag(0, false);
        buttons->Append(Ptr<CUIItem>(remove.Get()), UniString(), -1, true);
        buttons->Append(Ptr<CUIItem>(load.Get()), UniString(), -1, true);
    }

    // A save that cannot be read is shown for what it is; Load says why.
    UniString labelText = UniString(date);
    if (save.damaged)
        labelText = labelText + UniString(" ") + manager.Translate("UI_label_save_damaged");
    // The space goes on the outer side, between the text and the edge it is aligned to.
    labelText = left ? UniString(" ") + labelText : labelText + UniString(" ");
    Ptr<CUIControlLabel> thumbnail(new CUIControlLabel(labelText));
    thumbnail->textFlag = true;
    // The image goes by the save's file name, the same name RequestPicture was given, so the
    // picture waited for is the one shown.
    thumbnail->SetImageName(save.fileName, 0);
    thumbnail->imageFrame = true;
    thumbnail->maxImageSize = Vec2(2.0f * height, height);
    thumbnail->alignment = left ? kAlignLeftBottom : kAlignRightBottom;
    m_thumbnails.PushBack(thumbnail);

    Ptr<CUIContainerOrder> entry(new CUIContainerOrder(true, 0.0f, -1));
    entry->SetSpacing(lineHeight);
    // A single entry leaves the right column empty. A blank label as wide as the widest thumbnail
    // takes its place there.
    if (count == 1)
    {
        Ptr<CUIControlLabel> spacer(new CUIControlLabel(UniString()));
        spacer->fixedTextWidth = 2.0f * height;
        spacer->minimumWidthIsPreferred = true;
        m_grid->AddItem(Ptr<CUIItem>(spacer.Get()), 1, 1, 1, 1, UniString(), -1);
    }
    else if (index == 0 && separators)
        m_grid->AddItem(Ptr<CUIItem>(MakeSeparator().Get()), 0, 1, 1, 1, UniString(), kCellBottom);
    entry->InsertAt(Ptr<CUIItem>(thumbnail.Get()), left ? kCellLeft : kCellRight, entry->GetNextIndex(), true);
    entry->InsertAt(Ptr<CUIItem>(buttons.Get()), -1, entry->GetNextIndex(), false);
    // Each entry but the last ends in a separator, so of three entries the first two have one.
    if (index < count - 1 && separators)
        entry->InsertAt(Ptr<CUIItem>(MakeSeparator().Get()), -1, entry->GetNextIndex(), false);
    m_grid->AddItem(Ptr<CUIItem>(entry.Get()), index, left ? 0 : 1, 2, 1, UniString(), kCellTop);
}
