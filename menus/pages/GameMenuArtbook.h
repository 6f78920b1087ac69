#pragma once

// CGameMenuArtbook, the page "artbook": a full-screen viewer of the artbook
// pictures the profile has unlocked ("*.jpgimage" under the data folder's
// "textures\ui\artbook"; a name's number after its first 14 characters is
// the level whose points unlock it). One picture at a time over the screen
// area, the new one fading in over 0.2 s on top of the old; a counter box
// bottom left ("picture n of m, p % unlocked") and the back, previous and
// next buttons bottom right. The list and the percentage are fixed when the
// page opens. At most three pictures are held: the shown one, the one
// fading out and one being loaded. With no picture at all only the counter
// shows (0 of 0) and paging does nothing. Main thread only.

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/UniString.h"
#include "menus/GameMenu.h"

#include <cstdint>

class CUIContainerOrder;
class CUIControlButton;

class CGameMenuArtbook : public CGameMenu
{
public:
    static constexpr float kFadeRate = 5.0f;
    static constexpr float kMargin = 10.0f;
    // Black at 136/255.
    static constexpr uint32_t kBoxAlpha = 136;
    static constexpr const char* kFolder = "\\textures\\ui\\artbook";

    // The level a file name unlocks with: the decimal digits right after its
    // first 14 characters (up to the first other character); 0 when the
    // name is not longer than 14 characters or no digit follows (always
    // unlocked). Values past the 32-bit range are clamped.
    static int32_t ReadUnlockLevel(const String& fileName);
    // kept x 100 / found rounded up; 0 when nothing was found.
    static int32_t UnlockedPercentage(int32_t kept, int32_t found);
    // The pattern with "%1", "%2" and "%3" replaced by the decimal numbers.
    static UniString FormatCounter(const UniString& pattern, int32_t first, int32_t second, int32_t third);

    explicit CGameMenuArtbook(CGameMenuManager& manager);
    ~CGameMenuArtbook() override;
    const char* GetClassName() const override { return "CGameMenuArtbook"; }

    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    // Pad paging for keys that reach the spare button: never, as nothing
    // gives that member an item.
    void OnKey(const Ptr<CUIControl>& control, int32_t key, bool down) override;
    using CGameMenu::OnKey;

    const TDynArray<String>& GetImages() const { return m_images; }
    int32_t GetPercentage() const { return m_percentage; }
    int32_t GetShownIndex() const { return m_shown; }
    int32_t GetRequestedIndex() const { return m_requested; }
    float GetLoadingOpacity() const { return m_loadingOpacity; }
    // The counter as the last frame drew it.
    const UniString& GetCounterText() const { return m_counterText; }
    const Ptr<CUIControlButton>& GetBackButton() const { return m_back; }
    const Ptr<CUIControlButton>& GetPreviousButton() const { return m_previousButton; }
    const Ptr<CUIControlButton>& GetNextButton() const { return m_nextButton; }
    // The picture handles held (0: none).
    uint32_t GetCurrentPicture() const { return m_current; }
    uint32_t GetPreviousPicture() const { return m_previous; }
    uint32_t GetPendingPicture() const { return m_pending; }

private:
    void Page(int32_t step);
    // Step 1 of a frame: loads the requested picture and swaps it in once
    // ready; whether a picture is still loading.
    bool UpdatePictures(float now);
    void Release(uint32_t& picture);

    TDynArray<String> m_images;
    Ptr<CUIControlButton> m_previousButton;
    Ptr<CUIControlButton> m_nextButton;
    Ptr<CUIControlButton> m_back;
    uint32_t m_current = 0;
    uint32_t m_previous = 0;
    uint32_t m_pending = 0;
    // The image the pending picture is of.
    int32_t m_pendingIndex = -1;
    int32_t m_shown = -1;
    int32_t m_requested = 0;
    int32_t m_percentage = 0;
    float m_shownTime = 0.0f;
    float m_loadingOpacity = 0.0f;
    UniString m_counterText;
    // Never given an item: pad paging stays unreachable.
    Ptr<CUIControlButton> m_padPaging;
};
