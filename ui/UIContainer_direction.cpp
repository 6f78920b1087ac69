// Arrow-key focus moves on a menu page: the focus goes to the nearest item
// that lies in the direction of the arrow, wherever it sits in the window's
// tree of containers, so Down from the left of two buttons side by side
// goes to the row below them and not to the button beside it. Items are
// compared by their places in the outermost container's content, as the
// last layout left them (scrolled-out items included: focusing one scrolls
// it into view). Past the last item that way the move goes round to the far
// side, as the page's focus goes round from its last item to its first.
// A container that scrolls that way keeps the move inside it while it
// holds an item in the direction: its scrolled-out items lie farther than
// what follows the container, yet come first to a player going down a list.
#include "ui/UIContainer.h"

#include "core/DynArray.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
struct SRect
{
    Vec2 position;
    Vec2 size;
    float Left() const { return position.x; }
    float Right() const { return position.x + size.x; }
    float Top() const { return position.y; }
    float Bottom() const { return position.y + size.y; }
};

// The gap between two intervals; 0 when they overlap or touch.
float Gap(float a0, float a1, float b0, float b1)
{
    return std::max(0.0f, std::max(b0 - a1, a0 - b1));
}

// Whether two intervals share more than half a pixel (touching ones do
// not: rows one under the other are no line).
bool Overlap(float a0, float a1, float b0, float b1)
{
    return std::min(a1, b1) - std::max(a0, b0) > 0.5f;
}

// How far a candidate lies from the origin in the direction (along plus
// twice the sideways gap, so a candidate straight ahead wins over a nearer
// one off to the side); negative when it does not lie in the direction: its
// near edge must be past the origin's middle.
float Distance(const SRect& origin, const SRect& candidate, bool forward, bool vertical)
{
    const float o0 = vertical ? origin.Top() : origin.Left();
    const float o1 = vertical ? origin.Bottom() : origin.Right();
    const float c0 = vertical ? candidate.Top() : candidate.Left();
    const float c1 = vertical ? candidate.Bottom() : candidate.Right();
    const float middle = (o0 + o1) * 0.5f;
    float along = 0.0f;
    if (forward)
    {
        if (c0 < middle || c1 <= o1)
            return -1.0f;
        along = std::max(0.0f, c0 - o1);
    }
    else
    {
        if (c1 > middle || c0 >= o0)
            return -1.0f;
        along = std::max(0.0f, o0 - c1);
    }
    const float across = vertical ? Gap(origin.Left(), origin.Right(), candidate.Left(), candidate.Right())
                                  : Gap(origin.Top(), origin.Bottom(), candidate.Top(), candidate.Bottom());
    return along + 2.0f * across;
}
} // namespace

Vec2 CUIContainer::ContentToParentContent(const CChildInfo& self, const Vec2& point) const
{
    return self.cellPosition + self.itemOffset + point - GetScrollOffset();
}

bool CUIContainer::MoveFocusTowards(const Ptr<CUIItem>& from, bool forward, bool vertical)
{
    const CChildInfo* fromInfo = FindChildInfo(from);
    // An item with no place yet (not laid out) leaves the move to the order
    // walk.
    if (fromInfo == nullptr || !from->IsFocusable() || fromInfo->itemSize.x <= 0.0f || fromInfo->itemSize.y <= 0.0f)
        return false;
    // The origin in the outermost container's content.
    SRect origin{fromInfo->cellPosition + fromInfo->itemOffset, fromInfo->itemSize};
    // The containers round the origin that scroll the move's way, innermost
    // first (a bit each).
    TDynArray<const CUIContainer*> scrollers;
    const auto scrolls = [vertical](const CUIContainer& c) {
        return vertical ? c.GetContentSize().y > c.GetViewSize().y + 0.5f
                        : c.GetContentSize().x > c.GetViewSize().x + 0.5f;
    };
    CUIContainer* top = this;
    if (scrolls(*top))
        scrollers.PushBack(top);
    while (CUIContainer* parent = dynamic_cast<CUIContainer*>(top->m_parent.Get()))
    {
        const CChildInfo* info = parent->FindChildInfo(Ptr<CUIItem>(top));
        if (info == nullptr || !parent->PlacesEveryChild())
            break;
        origin.position = top->ContentToParentContent(*info, origin.position);
        top = parent;
        if (scrolls(*top) && scrollers.Count() < 31)
            scrollers.PushBack(top);
    }
    const auto scrollerBit = [&](const CUIContainer* c) -> uint32_t {
        for (uint32_t i = 0; i < scrollers.Count(); ++i)
            if (scrollers[i] == c)
                return 1u << i;
        return 0u;
    };

    // Every focusable item of the window's containers with its place.
    struct SCandidate
    {
        CUIItem* item;
        SRect place;
        uint32_t inside; // the scrollers holding it
    };
    TDynArray<SCandidate> candidates;
    const auto visit = [&](auto& self, CUIContainer& container, const Vec2& offset, uint32_t inside) -> void {
        for (TMap<int32_t, CUIItem*>::Iterator it(container.m_order); !it.AtEnd(); it.Next())
        {
            CUIItem* item = it->value;
            const CChildInfo* info = container.FindChildInfo(Ptr<CUIItem>(item));
            if (info == nullptr)
                continue;
            const SRect place{offset + info->cellPosition + info->itemOffset, info->itemSize};
            if (!item->IsFocusable())
            {
                CUIContainer* inner = dynamic_cast<CUIContainer*>(item);
                if (inner != nullptr && inner->PlacesEveryChild())
                    self(self, *inner, place.position - inner->GetScrollOffset(), inside | scrollerBit(inner));
                continue;
            }
            if (item == from.Get() || item->CanTakeFocus(true, true))
                candidates.PushBack(SCandidate{item, item == from.Get() ? origin : place, inside});
        }
    };
    visit(visit, *top, Vec2(), scrollerBit(top));

    // The nearest candidate from origin; ties go to the one nearer the
    // origin's middle across the move, then to the first in order.
    const Vec2 originCentre = origin.position + origin.size * 0.5f;
    const auto nearest = [&](const SRect& from, const auto& accepts) {
        CUIItem* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        float bestCentre = std::numeric_limits<float>::max();
        for (const SCandidate& c : candidates)
        {
            if (!accepts(c))
                continue;
            const float distance = Distance(from, c.place, forward, vertical);
            if (distance < 0.0f)
                continue;
            const Vec2 centre = c.place.position + c.place.size * 0.5f;
            const float centreGap = std::fabs(vertical ? centre.x - originCentre.x : centre.y - originCentre.y);
            if (distance < bestDistance - 0.5f || (distance <= bestDistance + 0.5f && centreGap < bestCentre - 0.5f))
            {
                best = c.item;
                bestDistance = distance;
                bestCentre = centreGap;
            }
        }
        return best;
    };
    CUIItem* best = nullptr;
    for (uint32_t i = 0; i < scrollers.Count() && best == nullptr; ++i)
        best = nearest(origin, [&](const SCandidate& c) { return c.item != from.Get() && (c.inside & (1u << i)) != 0; });
    if (best == nullptr)
        best = nearest(origin, [&](const SCandidate& c) { return c.item != from.Get(); });
    // Items laid over each other (no layout yet) have no directions to go
    // round by: the order walk decides.
    for (const SCandidate& c : candidates)
        if (best == nullptr && c.item != from.Get() &&
            Overlap(origin.Left(), origin.Right(), c.place.Left(), c.place.Right()) &&
            Overlap(origin.Top(), origin.Bottom(), c.place.Top(), c.place.Bottom()))
            return false;
    if (best == nullptr)
    {
        // Nothing lies that way: the move goes round to the far side, as
        // the page's focus goes round from its last item to its first (a
        // line of one keeps its item); a sideways move only within its own
        // line, and not at all in a line of one (the order walk then moves
        // it, as in a list).
        float low = std::numeric_limits<float>::max(), high = -std::numeric_limits<float>::max();
        for (const SCandidate& c : candidates)
        {
            low = std::min(low, vertical ? c.place.Top() : c.place.Left());
            high = std::max(high, vertical ? c.place.Bottom() : c.place.Right());
        }
        SRect beyond = origin;
        const float span = vertical ? origin.size.y : origin.size.x;
        const float start = forward ? low - span - 1.0f : high + 1.0f;
        (vertical ? beyond.position.y : beyond.position.x) = start;
        best = nearest(beyond, [&](const SCandidate& c) {
            return vertical ||
                   (c.item != from.Get() && Overlap(origin.Top(), origin.Bottom(), c.place.Top(), c.place.Bottom()));
        });
    }
    if (best == nullptr)
        return false;
    return Ptr<CUIItem>(best)->GrabFocus();
}
