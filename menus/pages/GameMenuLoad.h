#pragma once

// CGameMenuLoad ("load_game", "load_game_plus"): the saves of the active
// profile, filtered by difficulty and (ordinary saves only) by level, shown
// as a zigzag of screenshots with their dates, each with a load and a
// delete button. In the new-game-plus mode it lists the final saves, and
// picking one hands it to the new game plus page.
//
// A refresh runs in three bus steps the page posts to itself: "refresh"
// opens the waiting message and disables the page, "refresh_do" (0.3 s
// later) lists the saves and settles the filters, "refresh_do2" (0.001 s
// later) builds the grid and enables the page. The grid waits (behind the
// waiting message, a frame at a time, kPictureWaitFrames at most) until
// the pictures of the saves it shows have arrived: a picture streams in
// after its texture is asked for, and the grid shows none black. Requests while one runs do
// nothing; each cycle drops the pending load button and delete name, so an
// answer that arrives after a new cycle started acts on nothing. When the
// profile has no save of the kind left, the page closes itself.
//
// Saves with a difficulty outside 0 to 4 are neither counted nor shown.
// The questions the page opens close with it. Main thread only.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "menus/GameMenu.h"
#include "save/SaveSystem.h"
#include "ui/controls/UIDialog.h"

class CUIContainerGrid;
class CUIControlComboBox;
class CUIControlLabel;
class CUIDialogQuestion;

class CGameMenuLoad : public CGameMenu, public CUIDialogObserver
{
public:
    static constexpr int32_t kQuestionLoad = 0;
    static constexpr int32_t kQuestionDelete = 1;
    static constexpr int32_t kDifficulties = 5;
    static constexpr int32_t kPictureWaitFrames = 60;

    CGameMenuLoad(CGameMenuManager& manager, bool finalSaves);
    ~CGameMenuLoad() override;
    const char* GetClassName() const override { return "CGameMenuLoad"; }

    // Starts a refresh cycle after delay seconds; nothing while one runs.
    void RequestRefresh(float delay);

    // The refresh steps (after the base page's events); every event is
    // reported handled.
    bool OnEvent(const String& name, void* parameter, uint32_t frames, float seconds) override;
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    // The load (id 0) and delete (id 1) questions; button 0 confirms.
    void OnDialogAnswer(int32_t dialogId, int32_t button) override;
    // While the grid shows its vertical bar, keys of the page's controls go
    // to the grid first.
    bool OnChildEvent(int32_t key, bool down) override;
    // The pre-destroy hook: the buttons and the listing's pictures go, the
    // waiting message and the questions close.
    void Detach() override;

    // ---- Read-outs
    bool IsFinalSaves() const { return m_finalSaves; }
    bool IsRefreshing() const { return m_refreshing; }
    int32_t GetSelectedDifficulty() const { return m_selectedDifficulty; }
    const String& GetSelectedLevel() const { return m_selectedLevel; }
    const Ptr<CUIContainerGrid>& GetGrid() const { return m_grid; }
    const Ptr<CUIControlComboBox>& GetDifficultyBox() const { return m_difficultyBox; }
    const Ptr<CUIControlComboBox>& GetLevelBox() const { return m_levelBox; }
    const TDynArray<Ptr<CUIControl>>& GetLoadButtons() const { return m_loadButtons; }
    // The shown entries whose screenshot label holds a picture.
    int32_t CountShownPictures() const;
    // The screenshot labels of the shown entries, and how many grids the
    // page has built.
    const TDynArray<Ptr<CUIControlLabel>>& GetThumbnails() const { return m_thumbnails; }
    int32_t GetGridBuilds() const { return m_gridBuilds; }
    // The delete button of the shown save of that name; empty when none.
    Ptr<CUIControl> FindDeleteButton(const String& saveName) const;
    const Ptr<CUIDialogQuestion>& GetWaitingMessage() const { return m_waiting; }
    const Ptr<CUIDialogQuestion>& GetDeleteQuestion() const { return m_deleteQuestion; }
    // The date text of a save as its entry shows it ("%x %X", local time).
    static String FormatSaveDate(int64_t timeStamp);

private:
    void OnRefresh();
    void OnListSaves();
    void OnBuildGrid();
    // The saves the grid shows: the selected difficulty's (and level's).
    TDynArray<const CSaveSystem::CSave*> ShownSaves() const;
    // Asks for the shown saves' pictures, once a cycle.
    void RequestPictures(const TDynArray<const CSaveSystem::CSave*>& shown);
    // RequestPictures, then false, with "refresh_do2" posted for the next
    // frame, while a picture has not arrived and the wait is not over.
    bool WaitForPictures(const TDynArray<const CSaveSystem::CSave*>& shown);
    // Gives back the references WaitForPictures holds.
    void ReleasePictures();
    void BuildEntry(const CSaveSystem::CSave& save, int32_t index, int32_t count, float height, float lineHeight,
                    bool separators);
    void ShowFilters();
    bool HasSaves(int32_t difficulty) const;
    bool HasSaves(int32_t difficulty, const String& level) const;
    void ConfirmLoad();
    void ConfirmDelete();

    TDynArray<Ptr<CUIControl>> m_loadButtons;
    TDynArray<Ptr<CUIControlLabel>> m_thumbnails;
    TMap<Ptr<CUIControl>, CSaveSystem::CSave> m_loadButtonSaves;
    TMap<Ptr<CUIControl>, String> m_deleteButtonSaves;
    Ptr<CUIContainerGrid> m_grid;
    String m_pendingDelete;
    Ptr<CUIControl> m_pendingLoad;
    bool m_finalSaves;
    Ptr<CUIDialogQuestion> m_deleteQuestion;
    Ptr<CUIDialogQuestion> m_loadQuestion;
    bool m_refocusAfterDelete = false;
    // The page's first grid build focuses the newest save's load button
    // (the page's default focus), so Enter loads it at once.
    bool m_focusFirstBuild = true;
    Ptr<CUIControlComboBox> m_difficultyBox;
    Ptr<CUIControlComboBox> m_levelBox;
    int32_t m_selectedDifficulty = -1;
    String m_selectedLevel;
    TDynArray<String> m_levelNames;
    Ptr<CUIDialogQuestion> m_waiting;
    bool m_refreshing = false;
    float m_thumbnailHeight = 0.0f;
    TDynArray<CSaveSystem::CSave> m_saves;
    // The shown saves' pictures asked for (handles of the extras service)
    // and the frames waited for them in this cycle.
    TDynArray<uint32_t> m_pictures;
    int32_t m_pictureWaits = 0;
    int32_t m_gridBuilds = 0;
    bool m_picturesAsked = false;
    TMap<String, int32_t> m_levelCounts[kDifficulties];
    int32_t m_backRow = -1;
};
