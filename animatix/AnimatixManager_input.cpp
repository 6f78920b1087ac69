// The plays' input: captured keys, mouse buttons, hover tracking and the
// object events they post for the scripts.
#include "animatix/AnimatixManager.h"

#include <algorithm>
#include <limits>

namespace
{
// Turns keys, mouse buttons and cursor moves into object events for the scripts of running plays.
// Buttons and moves are hit-tested against a play's tree, and the objects found are kept in the
// play, so a release or a hover-out goes to the objects that had the press or the hover-in.
// PostObjectEvent queues events until DeliverEvents hands them to the agentEvent service, except
// mouse_moved, which goes out at once. A play with m_scriptId -1 gets no mouse events, and a
// paused play posts nothing.
constexpr int32_t kMouseLeft = 164;
constexpr int32_t kMouseRight = 166;

// Both ranges include their ends: 145 passes, 146 does not. Only IsKeyCaptured asks this; OnKey
// forwards whatever key it is given to the capturing plays.
bool IsCapturable(int32_t key)
{
    return key == 13 || key == 32 || (key >= 142 && key <= 145) || (key >= 182 && key <= 185);
}

// The objects under point, each held, ordered by identity.
std::vector<CAnimatixObject::Handle> ObjectsAt(CAnimatixObject& root, const Vec2& point)
{
    CAnimatixObject::ObjectSet found;
    root.CollectObjectsAt(point, found);
    std::sort(found.begin(), found.end());
    return std::vector<CAnimatixObject::Handle>(found.begin(), found.end());
}

bool Contains(const std::vector<CAnimatixObject::Handle>& set, const CAnimatixObject::Handle& object)
{
    return std::find(set.begin(), set.end(), object) != set.end();
}
} // namespace

Vec2 CAnimatixManager::GetCursor() const
{
    return m_services.mouse ? m_services.mouse() : Vec2();
}

// Mouse buttons are answered before the lock is taken, whatever is playing. Another key counts
// only while at least one active, unpaused play captures keys.
bool CAnimatixManager::IsKeyCaptured(int32_t key)
{
    if (key == kMouseLeft || key == kMouseRight)
        return true;
    if (!IsCapturable(key))
        return false;
    CMutexLock lock(m_playLock);
    for (const auto& [object, play] : m_playing)
        if (play.m_active && !play.m_paused && play.m_captureKeys)
            return true;
    return false;
}

// Offers the key to the unpaused plays in rising id order and reports whether at least one took
// it. A play that takes it does not keep it from the later ones.
bool CAnimatixManager::OnKey(int32_t key, bool down)
{
    CMutexLock lock(m_playLock);
    bool taken = false;
    const bool button = key == kMouseLeft || key == kMouseRight;
    const Vec2 point = GetCursor();
    for (auto it = m_byId.begin(); it != m_byId.end();)
    {
        // The walk goes by id and not by iterator: after the play is handled, upper_bound finds
        // the next larger id, so it still works if the entry just visited has left the map.
        const int32_t id = it->first;
        if (CPlaying* play = FindById(id); play != nullptr && !play->m_paused)
        {
            // The call stands left of the || so that it runs even when an earlier play has already
            // taken the button.
            if (button)
                taken = OnMouseButton(*play, point, key, down) || taken;
            else if (play->m_captureKeys)
            {
                SendKeyEvent(*play, key, down);
                taken = true;
            }
        }
        it = m_byId.upper_bound(id);
    }
    return taken;
}

bool CAnimatixManager::OnKeyForPlay(int32_t id, int32_t key, bool down)
{
    if (key != kMouseLeft)
        return false;
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    if (play == nullptr || play->m_paused)
        return false;
    return OnMouseButton(*play, GetCursor(), kMouseLeft, down);
}

void CAnimatixManager::SendKeyEvent(CPlaying& play, int32_t key, bool down)
{
    PostObjectEvent(play, play.m_object, down ? AnimatixWords().key_down : AnimatixWords().key_up, key);
}

// A press remembers the objects under the cursor and posts to each; a release posts to those same
// objects, wherever the cursor is by then. Only a press that hit something returns true, so a
// release is never reported as taken.
bool CAnimatixManager::OnMouseButton(CPlaying& play, Vec2 point, int32_t key, bool down)
{
    if (key != kMouseLeft && key != kMouseRight)
        return false;
    const SAnimatixWords& words = AnimatixWords();
    std::vector<CAnimatixObject::Handle>& pressed = play.m_pressed[key == kMouseLeft ? 0 : 1];
    if (down)
    {
        if (play.m_scriptId == -1 || play.m_paused)
            return false;
        pressed.clear();
        // A panel play replaces the screen point by its panel's own cursor. With no cursor on the
        // panel the point becomes the float maximum, the mark for "not on the panel" that
        // UpdateHover also tests for.
        if (play.m_entity != nullptr && !play.m_entity->GetCursor(point))
            point = Vec2(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
        pressed = ObjectsAt(*play.m_object, point);
        if (pressed.empty())
            return false;
        // Posting may reach scripts; the set is walked from a copy.
        const std::vector<CAnimatixObject::Handle> objects = pressed;
        for (const CAnimatixObject::Handle& object : objects)
            PostObjectEvent(play, object, key == kMouseLeft ? words.mouse_down : words.mouse_right_down, 0);
        return true;
    }
    if (play.m_scriptId == -1)
        return false;
    // The set is emptied before posting, so a second release with no press between them posts
    // nothing. ReleaseLeftButton depends on this.
    const std::vector<CAnimatixObject::Handle> objects = std::move(pressed);
    pressed.clear();
    for (const CAnimatixObject::Handle& object : objects)
        PostObjectEvent(play, object, key == kMouseLeft ? words.mouse_up : words.mouse_right_up, 0);
    return false;
}

// Compares the objects under point with those of the last call and posts the differences. With {A,
// B} before and {B, C} now, C gets mouse_hover_in, A gets mouse_hover_out and B gets nothing.
// sendEvents governs mouse_moved alone. Returns whether an object lies under the point.
bool CAnimatixManager::UpdateHover(CPlaying& play, const Vec2& point, bool sendEvents)
{
    if (play.m_scriptId == -1 || play.m_paused)
        return false;
    const SAnimatixWords& words = AnimatixWords();
    // The handle and the id are copied first because the play reference may be dead after
    // mouse_moved; the handle keeps the tree alive for the lookup that follows.
    const CAnimatixObject::Handle root = play.m_object;
    const int32_t id = play.m_id;
    if (play.m_entity != nullptr && m_services.panelActiveChanged)
    {
        const float none = std::numeric_limits<float>::max();
        m_services.panelActiveChanged(id, point.x != none || point.y != none);
    }
    if (sendEvents)
        PostObjectEvent(play, root, words.mouse_moved, 0);
    // A script run by "mouse_moved" may have stopped the play.
    CPlaying* still = FindByObject(root.Get());
    // The id is compared as well, since the same tree may have been stopped and started again as
    // another play.
    if (still == nullptr || still->m_id != id)
        return false;
    std::vector<CAnimatixObject::Handle> now = ObjectsAt(*root, point);
    const std::vector<CAnimatixObject::Handle> before = still->m_hovered;
    // Stored before the hover events are posted, so the next call compares against this set.
    still->m_hovered = now;
    for (const CAnimatixObject::Handle& object : now)
        if (!Contains(before, object))
            PostObjectEvent(*still, object, words.mouse_hover_in, 0);
    for (const CAnimatixObject::Handle& object : before)
        if (!Contains(now, object))
            PostObjectEvent(*still, object, words.mouse_hover_out, 0);
    return !now.empty();
}

// Reaches screen plays only; panel plays get their cursor through HoverPanel or
// OnMouseMoveForPlay. Returns false so that the move stays free for others.
bool CAnimatixManager::OnMouseMove(const Vec2& position)
{
    CMutexLock lock(m_playLock);
    // Flips y against the viewport height: with a height of 720, y 100 becomes 620.
    const Vec2 point(position.x, GetScreen().viewportHeight - position.y);
    for (auto it = m_byId.begin(); it != m_byId.end();)
    {
        const int32_t id = it->first;
        if (CPlaying* play = FindById(id); play != nullptr && play->m_entity == nullptr)
            UpdateHover(*play, point, true);
        it = m_byId.upper_bound(id);
    }
    return false;
}

bool CAnimatixManager::OnMouseMoveForPlay(int32_t id, const Vec2& position)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    if (play == nullptr)
        return false;
    return UpdateHover(*play, Vec2(position.x, GetScreen().viewportHeight - position.y), true);
}

// The cursor is taken as already in the panel's coordinates, so y is not flipped here.
bool CAnimatixManager::HoverPanel(int32_t id, const Vec2& panelCursor)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    return play != nullptr && UpdateHover(*play, panelCursor, true);
}

// The cursor in the play's own terms: the panel's for a panel play, the float maximum when the
// panel has none, and the plain mouse position for a screen play.
Vec2 CAnimatixManager::GetCursorOf(const CPlaying& play) const
{
    Vec2 cursor = GetCursor();
    if (play.m_entity != nullptr && !play.m_entity->GetCursor(cursor))
        cursor = Vec2(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    return cursor;
}

Vec2 CAnimatixManager::GetCursorOfTree(const CAnimatixObject& root)
{
    CMutexLock lock(m_playLock);
    const CPlaying* play = FindByObject(&root);
    return play != nullptr ? GetCursorOf(*play) : GetCursor();
}

bool CAnimatixManager::SetSquirrelId(int32_t id, int32_t scriptId)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindById(id);
    if (play == nullptr)
        return false;
    // Set before the hover update, so that the new receiver gets the events it raises. With -1 the
    // update returns at once and leaves the hover set as it was.
    play->m_scriptId = scriptId;
    UpdateHover(*play, GetCursorOf(*play), true);
    return true;
}

bool CAnimatixManager::RefreshHover(CAnimatixObject* object)
{
    CMutexLock lock(m_playLock);
    CPlaying* play = FindByObject(object);
    return play != nullptr && UpdateHover(*play, GetCursorOf(*play), false);
}

// The script id is copied into the event here, so changing the play's receiver later does not
// redirect events already queued. The event's handle holds the object until delivery, even if the
// play stops first.
void CAnimatixManager::PostObjectEvent(CPlaying& play, const CAnimatixObject::Handle& object, const String& name,
                                       int32_t param)
{
    if (play.m_paused || !object)
        return;
    SQueuedEvent event{play.m_scriptId, object, name, param};
    // Delivered inside this call, ahead of events already queued, so a script may stop the play
    // before this returns. Callers must look the play up again afterwards.
    if (name == AnimatixWords().mouse_moved)
    {
        Deliver(event);
        return;
    }
    // Grows from a capacity of 0 to at least 2, then 6, then 14.
    if (m_events.size() == m_events.capacity())
        m_events.reserve(m_events.capacity() * 2 + 2);
    m_events.push_back(std::move(event));
}

void CAnimatixManager::Deliver(const SQueuedEvent& event)
{
    ++m_delivered;
    if (m_services.agentEvent)
        m_services.agentEvent(event.m_scriptId, *event.m_object, event.m_name, event.m_param);
}

// Handlers run with m_playLock held, so the lock must let its holder take it again, as Stop
// already needs when it calls StopObject.
void CAnimatixManager::DeliverEvents()
{
    CMutexLock lock(m_playLock);
    if (m_events.empty())
        return;
    // Handlers may post more: those wait for the next delivery.
    const std::vector<SQueuedEvent> events = std::move(m_events);
    m_events.clear();
    for (const SQueuedEvent& event : events)
        Deliver(event);
}

// An objectEvent service replaces the queue altogether: it is called directly, without the play
// lock, and nothing is posted.
void CAnimatixManager::RaiseObjectEvent(CAnimatixObject& root, CAnimatixObject& object, const String& name)
{
    if (m_services.objectEvent)
    {
        m_services.objectEvent(root, object, name);
        return;
    }
    CMutexLock lock(m_playLock);
    // Only a play with a script receiver hears its objects finish.
    if (CPlaying* play = FindByObject(&root); play != nullptr && play->m_scriptId != -1)
        PostObjectEvent(*play, CAnimatixObject::Handle(&object), name, 0);
}

void CAnimatixManager::ReleaseLeftButton()
{
    // A release outside the window never reaches us: pressed objects get
    // theirs as soon as the button is seen up.
    if (!m_services.keyHeld || !m_services.keyHeld(kMouseLeft))
        OnKey(kMouseLeft, false);
}

uint32_t CAnimatixManager::GetQueuedEventCount()
{
    CMutexLock lock(m_playLock);
    return uint32_t(m_events.size());
}
