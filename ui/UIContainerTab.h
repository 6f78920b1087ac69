#pragma once

// CUIContainerTab: a container that shows one child at a time. A strip of
// captions, one per child, runs across its top; pressing a caption makes
// that child the active tab, which alone gets a cell (the others get an
// empty one, so they take no room and no clicks) and is drawn, inside a
// frame open under its caption. When the captions are wider than the
// container, two arrow buttons at the strip's right end scroll it while the
// mouse button is held, at 400 pixels a second of real time. Focus entering
// the container or one of its children, or moving between children, also
// switches the active tab.
//
// Children keep the base container's order keys: AddTab takes the next
// index even when the insertion is refused. Captions are kept by child
// address, so walks of them (a press on two captions' shared edge, finding
// a caption) go in address order. Main thread only.

#include "core/AVLtree.h"
#include "core/UniString.h"
#include "ui/UIContainer.h"

class CUIContainerTab : public CUIContainer
{
public:
    struct CChildExtraInfo
    {
        UniString caption;
        // The caption cell in strip coordinates before scrolling.
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    // margin: around the active child (-1: the skin's line height, taken at
    // each measure).
    explicit CUIContainerTab(float margin);
    ~CUIContainerTab() override;
    const char* GetClassName() const override { return "CUIContainerTab"; }
    // Only the active tab has a place.
    bool PlacesEveryChild() const override { return false; }

    // False when the base container refuses the item (the index is used up
    // all the same).
    bool AddTab(const Ptr<CUIItem>& item, const UniString& caption);
    // False for an item that is not a child. A removed active tab hands over
    // to the first remaining child at once.
    bool RemoveTab(const Ptr<CUIItem>& item);
    void SelectTab(const Ptr<CUIItem>& item);
    Ptr<CUIItem> FindTabByCaption(const UniString& caption) const;
    void SelectTabByCaption(const UniString& caption);
    UniString GetActiveCaption() const;
    // Ignored for an item without a caption record.
    void SetTabCaption(const Ptr<CUIItem>& item, const UniString& caption);
    const Ptr<CUIItem>& GetActiveTab() const { return m_activeTab; }
    // The child's cell below the strip with the given size.
    void PlaceChild(const Ptr<CUIItem>& item, const Vec2& size);
    const CChildExtraInfo* FindCaption(const Ptr<CUIItem>& item) const;

    float GetStripScroll() const { return m_stripScroll; }
    float GetMaximumStripScroll() const { return m_maximumStripScroll; }
    float GetVisibleStripWidth() const { return m_visibleStripWidth; }
    float GetStripHeight() const { return m_stripHeight; }
    bool IsStripScrolling() const { return m_stripScrolls; }
    int32_t GetScrollDirection() const { return m_scrollDirection; }
    const Vec2& GetAssignedTabSize() const { return m_tabAssignedSize; }

    // ---- The element protocol
    bool Measure() override;
    bool SetSize(const Vec2& size) override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool MoveFocus(Ptr<CUIItem> from, bool forward, int32_t mode) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    void OnFocusGained(bool scroll) override;
    void OnChildFocused(Ptr<CUIItem> child, bool flag) override;
    // The pre-destroy hook: the base's, then the captions and the active tab
    // go.
    void Detach() override;

private:
    // The first child of the child map (address order); empty without one.
    Ptr<CUIItem> FirstChild() const;
    bool CaptionInView(const CChildExtraInfo& caption) const;
    Vec2 ActiveSize() const;

    TMap<CUIItem*, CChildExtraInfo> m_captions;
    float m_margin;
    float m_captionInset = 0.0f;
    int32_t m_nextTabIndex = 0;
    Ptr<CUIItem> m_activeTab;
    float m_totalCaptionWidth = 0.0f;
    float m_visibleStripWidth = 0.0f;
    float m_stripHeight = 0.0f;
    float m_stripScroll = 0.0f;
    float m_maximumStripScroll = 0.0f;
    Vec2 m_tabAssignedSize;
    bool m_stripScrolls = false;
    int32_t m_scrollDirection = 0;
};
