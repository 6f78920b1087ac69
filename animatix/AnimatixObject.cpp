// The object tree: construction, children, copy, search, comparison and the
// timeline values.
#include "animatix/AnimatixObject.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "animatix/AnimatixAtlas.h"
#include "animatix/AnimatixManager.h"
#include "ui/UIWindow.h"

namespace
{
// Shared by every thread that adds children: a duplicate uid would make a
// parent drop one of two children.
std::atomic<int32_t> s_nextUid{0};

// Exact match with no tolerance: the value range, then the node count, then each node in order.
// The count test also keeps the indexing of y in bounds.
bool SameCurve(const CCurve2D& a, const CCurve2D& b)
{
    if (a.GetValueYMin() != b.GetValueYMin() || a.GetValueYMax() != b.GetValueYMax())
        return false;
    const auto& x = a.GetNodes();
    const auto& y = b.GetNodes();
    if (x.Count() != y.Count())
        return false;
    for (uint32_t i = 0; i < x.Count(); ++i)
    {
        const auto& p = x[i];
        const auto& q = y[i];
        if (!(p.position == q.position) || p.bezier != q.bezier || p.isBreak != q.isBreak ||
            !(p.handle[0] == q.handle[0]) || !(p.handle[1] == q.handle[1]) || p.positionTime != q.positionTime)
            return false;
    }
    return true;
}
} // namespace

// Each scan runs backwards, so the last separator and the last dot win: "ui/hud.main.aix" gives
// start 3 and end 11, hence "hud.main".
String AnimatixFileTitle(const String& text)
{
    const char* begin = text.GetText();
    const int32_t length = text.Length();
    int32_t start = 0;
    for (int32_t i = length - 1; i >= 0; --i)
        if (begin[i] == '/')
        {
            start = i + 1;
            break;
        }
    // A "/" at index 0 already gives start 1, so start 0 means that none was found. With both
    // separators only "/" counts: "a/b\c.x" gives "b\c".
    if (start == 0)
        for (int32_t i = length - 1; i >= 0; --i)
            if (begin[i] == '\\')
            {
                start = i + 1;
                break;
            }
    int32_t end = length;
    // Stopping at start keeps a dot in a directory from cutting the title: "v1.2/logo" stays
    // "logo". A title that begins with its only dot becomes empty.
    for (int32_t i = length - 1; i >= start; --i)
        if (begin[i] == '.')
        {
            end = i;
            break;
        }
    if (start == 0 && end == length)
        return text;
    return String(begin + start, end - start);
}

void CAnimatixObject::CState::Clear()
{
    // The children of the external tree hold counted links to their parents, so dropping the
    // handle alone would leave that tree keeping itself alive. It has to be cleared while the
    // handle still reaches it.
    if (externalObject)
        externalObject->Clear();
    *this = CState();
}

void CAnimatixObject::CState::SetCanvasRectangle(const Vec2& centre, const Vec2& rectangleSize)
{
    isCanvas = true;
    position = centre;
    size = rectangleSize;
    scale = Vec2(1.0f, 1.0f);
    const Vec2 c = centre, h = rectangleSize * 0.5f;
    // Counter-clockwise from the lower left with y up, while v runs down, so the bottom edge has v
    // 1. Centre (960, 540) and size (1920, 1080) give (0, 0) with uv (0, 1) first and (1920, 1080)
    // with uv (1, 0) third.
    outline = {{c.x - h.x, c.y - h.y, 0, 1, 0, 1},
               {c.x + h.x, c.y - h.y, 1, 1, 1, 1},
               {c.x + h.x, c.y + h.y, 1, 0, 1, 0},
               {c.x - h.x, c.y + h.y, 0, 0, 0, 0}};
}

CAnimatixObject::CAnimatixObject()
{
    SetDefaults();
}

CAnimatixObject::CAnimatixObject(const String& name)
    : CAnimatixObject()
{
    id = name;
}

CAnimatixObject::~CAnimatixObject() = default;

void CAnimatixObject::SetDefaults()
{
#define ANIMATIX_DEFAULT(type, member, value) member = value;
    // The same list declares, copies and compares the members, so a property added to it takes
    // part in all four. A member declared outside the list needs its own line in each place.
    ANIMATIX_PROPERTIES(ANIMATIX_DEFAULT)
#undef ANIMATIX_DEFAULT
#define ANIMATIX_NULL_TRACK(member, name) member = nullptr;
    ANIMATIX_TRACKS(ANIMATIX_NULL_TRACK)
#undef ANIMATIX_NULL_TRACK
    visible = true;
    atlasObject = nullptr;
}

void CAnimatixObject::Clear()
{
    state.Clear();
    ReleaseChildren();
    parent = nullptr;
#define ANIMATIX_NULL_TRACK(member, name) member = nullptr;
    ANIMATIX_TRACKS(ANIMATIX_NULL_TRACK)
#undef ANIMATIX_NULL_TRACK
    atlasObject = nullptr;
}

void CAnimatixObject::ReleaseChildren()
{
    // Moved out first: a child's Clear releases its link to this object.
    std::vector<std::pair<int32_t, Handle>> old;
    old.swap(children);
    childOrder.clear();
    // The local vector keeps each child alive during its own Clear; its references go when the
    // function returns.
    for (auto& entry : old)
        if (entry.second)
            entry.second->Clear();
}

// The address table and the table in TrackName expand from one list, so an index means the same
// track in both. The index is not checked and must be below kTrackCount.
CAnimatixObject::Track& CAnimatixObject::TrackAt(uint32_t index)
{
    Track* tracks[] = {
#define ANIMATIX_TRACK_ADDRESS(member, name) &member,
        ANIMATIX_TRACKS(ANIMATIX_TRACK_ADDRESS)
#undef ANIMATIX_TRACK_ADDRESS
    };
    return *tracks[index];
}

const CAnimatixObject::Track& CAnimatixObject::TrackAt(uint32_t index) const
{
    return const_cast<CAnimatixObject*>(this)->TrackAt(index);
}

const String& CAnimatixObject::TrackName(uint32_t index)
{
    static const String names[] = {
#define ANIMATIX_TRACK_NAME(member, name) String(AnimatixFileNames.GetText(EAnimatixFileName::name)),
        ANIMATIX_TRACKS(ANIMATIX_TRACK_NAME)
#undef ANIMATIX_TRACK_NAME
    };
    return names[index];
}

int32_t CAnimatixObject::FindTrack(const String& name)
{
    for (uint32_t i = 0; i < kTrackCount; ++i)
        if (TrackName(i) == name)
            return int32_t(i);
    return -1;
}

// The binary search relies on children staying sorted by uid. The returned pointer holds no
// reference.
CAnimatixObject* CAnimatixObject::GetChild(int32_t childUid) const
{
    auto found = std::lower_bound(children.begin(), children.end(), childUid,
                                  [](const auto& entry, int32_t key) { return entry.first < key; });
    return found != children.end() && found->first == childUid ? found->second.Get() : nullptr;
}

int32_t CAnimatixObject::PeekNextUid()
{
    return s_nextUid.load();
}

void CAnimatixObject::AddChild(const Handle& child)
{
    if (!child)
        return;
    // fetch_add returns the value before the increment: with the counter at 41 the child gets uid
    // 41, an empty id becomes "#41", and PeekNextUid then returns 42. A uid the child had before
    // is replaced.
    child->uid = s_nextUid.fetch_add(1);
    if (child->id.IsEmpty())
        child->id = String::Format("#%d", child->uid);
    auto at = std::lower_bound(children.begin(), children.end(), child->uid,
                               [](const auto& entry, int32_t key) { return entry.first < key; });
    if (at == children.end() || at->first != child->uid)
        children.insert(at, {child->uid, child});
    child->parent = this;
    // Read before the push, so order equals the child's index in childOrder.
    child->order = int32_t(childOrder.size());
    childOrder.push_back(child->uid);
}

void CAnimatixObject::CopyFrom(const CAnimatixObject& other)
{
    if (&other == this)
        return;
    ReleaseChildren();
    fileName = other.fileName;
    id = other.id;
    stereoDistance = other.stereoDistance;
#define ANIMATIX_COPY(type, member, value) member = other.member;
    ANIMATIX_PROPERTIES(ANIMATIX_COPY)
#undef ANIMATIX_COPY
    visible = other.visible;
    order = other.order;
    for (uint32_t i = 0; i < kTrackCount; ++i)
    {
        const Track& source = other.TrackAt(i);
        Track& target = TrackAt(i);
        if (!source)
        {
            target = nullptr;
            continue;
        }
        // The copy gets a curve of its own, so later key changes on it do not reach the source.
        // The time mode passed with the nodes comes from the source, whatever a new curve started
        // with.
        CCurve2D& curve = *EnsureCurve2D(*this, target);
        curve.ReplaceNodes(source->GetNodes(), source->GetUseXAsTime());
        curve.SetValueRange(source->GetValueYMin(), source->GetValueYMax());
    }
    children.reserve(other.childOrder.size());
    childOrder.reserve(other.childOrder.size());
    // Walking the drawing order, not the uid order, makes AddChild number the copies in the same
    // sequence: source uids 7 and 12 become, say, 50 and 51.
    for (int32_t childUid : other.childOrder)
    {
        const CAnimatixObject* source = other.GetChild(childUid);
        if (source == nullptr)
            continue;
        Handle copy(new CAnimatixObject());
        // Filled before it is added, because CopyFrom also writes id and order; run afterwards it
        // would overwrite what AddChild assigned.
        copy->CopyFrom(*source);
        AddChild(copy);
    }
}

// The result has uid -1 and no parent, yet keeps the source's order.
CAnimatixObject::Handle CAnimatixObject::Clone() const
{
    Handle copy(new CAnimatixObject());
    copy->CopyFrom(*this);
    return copy;
}

bool CAnimatixObject::IsEqual(const CAnimatixObject& other) const
{
    if (children.size() != other.children.size() || id != other.id || order != other.order ||
        visible != other.visible)
        return false;
#define ANIMATIX_COMPARE(type, member, value) \
    if (!(member == other.member))            \
        return false;
    ANIMATIX_PROPERTIES(ANIMATIX_COMPARE)
#undef ANIMATIX_COMPARE
    for (uint32_t i = 0; i < kTrackCount; ++i)
    {
        const Track& a = TrackAt(i);
        const Track& b = other.TrackAt(i);
        // Both tracks must be present or both absent; the curves are dereferenced only when both
        // exist.
        if (bool(a) != bool(b) || (a && !SameCurve(*a, *b)))
            return false;
    }
    if (childOrder.size() != other.childOrder.size())
        return false;
    // Children are paired by drawing position, since a copy's uids differ: {3, 5} is compared with
    // {40, 41} as 3 with 40 and 5 with 41.
    for (size_t i = 0; i < childOrder.size(); ++i)
    {
        const CAnimatixObject* mine = GetChild(childOrder[i]);
        const CAnimatixObject* theirs = other.GetChild(other.childOrder[i]);
        if (mine == nullptr || theirs == nullptr || !mine->IsEqual(*theirs))
            return false;
    }
    return true;
}

// The first match wins when ids repeat. The name goes straight to strcmp, so it must not be null.
CAnimatixObject* CAnimatixObject::Find(const char* name, bool onlyActive)
{
    if (onlyActive && !IsVisible())
        return nullptr;
    if (std::strcmp(id.GetText(), name) == 0)
        return this;
    for (auto& entry : children)
        if (entry.second)
            if (CAnimatixObject* found = entry.second->Find(name, onlyActive))
                return found;
    return state.externalObject ? state.externalObject->Find(name, onlyActive) : nullptr;
}

CAnimatixObject::Handle CAnimatixObject::FindChild(const String& name, bool onlyActive)
{
    return Handle(Find(name.GetText(), onlyActive));
}

// A negative length is a fraction of the parent's, resolved up the tree: -0.5 under a parent of
// length 8 gives 4. Without a parent a negative value gives 10.
float CAnimatixObject::GetTimelineLength() const
{
    if (timelineLength >= 0.0f)
        return timelineLength;
    return parent ? -timelineLength * parent->GetTimelineLength() : 10.0f;
}

// A negative start is a fraction of the parent's length, not of its start: -0.25 under length 8
// gives 2.
float CAnimatixObject::GetTimelineStart() const
{
    if (timelineStart >= 0.0f)
        return timelineStart;
    return parent ? -timelineStart * parent->GetTimelineLength() : 0.0f;
}

bool CAnimatixObject::IsVisible()
{
    if (!visible || !state.enabled)
        return false;
    const float start = GetTimelineStart();
    if (!timeline_visible_before_start && start > localTime)
        return false;
    // Skips the end and loop tests below, but not the start test above.
    if (timeline_keep_final_visible != 0)
        return true;
    // The end itself still counts as visible: start 2 and length 4 show the object up to and
    // including time 6.
    if (localTime > start + GetTimelineLength())
        return false;
    if (timeline_loops_repeat > 0 && loopCount >= timeline_loops_repeat)
        return false;
    return true;
}

bool CAnimatixObject::IsFinal()
{
    // A looping object ends by its loop count alone; a repeat of 0 or less means it never becomes
    // final.
    if (timeline_loop)
        return timeline_loops_repeat > 0 && loopCount >= timeline_loops_repeat;
    const float start = GetTimelineStart();
    // Played backwards, the object also ends once its time falls below the start.
    return localTime > start + GetTimelineLength() || (reversed && localTime < start);
}

bool CAnimatixObject::SetProperty(const String& name, const String& value)
{
    const SAnimatixWords& words = AnimatixWords();
    if (name == words.texture)
        sprite = value;
    else if (name == words.size_x)
        base_size.x = float(std::strtod(value.GetText(), nullptr));
    else if (name == words.size_y)
        base_size.y = float(std::strtod(value.GetText(), nullptr));
    else
        return false;
    return true;
}
