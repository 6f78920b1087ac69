// The object's script side (the methods of the script class
// CAnimatixObject), its screen bounds and hit tests.
#include "animatix/AnimatixObject.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "animatix/AnimatixManager.h"

// The curve is made on first use and belongs to the track's handle; the pointer returned is only
// borrowed.
CCurve2D* EnsureCurve2D(CAnimatixObject& owner, CAnimatixObject::Track& handle)
{
    if (handle)
        return handle.Get();
    handle = new CCurve2D();
    // A point track holds a coordinate pair in each key, while the other tracks use x as time and
    // y as value. The kind is told by address, so the handle must be the owner's own member and
    // not a copy.
    const bool pointTrack = &handle == &owner.position || &handle == &owner.clipping ||
                            &handle == &owner.uv_left_top || &handle == &owner.uv_right_bottom;
    if (!pointTrack)
        handle->SetUseXAsTime(true);
    return handle.Get();
}

CCurve2D* CAnimatixObject::GetAlphaCurve() { return EnsureCurve2D(*this, alpha); }
CCurve2D* CAnimatixObject::GetColorCurve() { return EnsureCurve2D(*this, color); }
CCurve2D* CAnimatixObject::GetPositionCurve() { return EnsureCurve2D(*this, position); }
CCurve2D* CAnimatixObject::GetRotationCurve() { return EnsureCurve2D(*this, rotation); }
CCurve2D* CAnimatixObject::GetSpeedCurve() { return EnsureCurve2D(*this, speed); }

void CAnimatixObject::SetKeys(Track& track, std::initializer_list<Vec2> keys)
{
    CCurve2D& curve = *EnsureCurve2D(*this, track);
    // Earlier keys are dropped, so the call sets the whole track; one key gives a constant, two a
    // ramp.
    curve.ClearNodes();
    for (const Vec2& key : keys)
        curve.AddPlainKey(key, false, -1.0f);
}

IScriptAnimatixObject* CAnimatixObject::FindItem(const char* name)
{
    return Find(name != nullptr ? name : "", false);
}

IScriptAnimatixObject* CAnimatixObject::FindItemVisible(const char* name)
{
    return Find(name != nullptr ? name : "", true);
}

IScriptAnimatixObject* CAnimatixObject::CreateItem(const char* name)
{
    Handle child(new CAnimatixObject(String(name != nullptr ? name : "")));
    AddChild(child);
    // The local handle ends here, so the caller's plain pointer relies on the tree still holding
    // the child.
    return child.Get();
}

bool CAnimatixObject::DeleteChild(IScriptAnimatixObject* child)
{
    CAnimatixObject* object = dynamic_cast<CAnimatixObject*>(child);
    // Only a direct child can be deleted; null, a foreign object or a grandchild is refused before
    // anything changes.
    if (object == nullptr || object->parent.Get() != this)
        return false;
    auto entry = children.begin();
    while (entry != children.end() && entry->second.Get() != object)
        ++entry;
    if (entry == children.end())
        return false;
    // Held until the tree has forgotten it.
    Handle hold = entry->second;
    children.erase(entry);
    // A child is listed both in children and, by uid, in childOrder. Both entries must go, or the
    // order would name a child that can no longer be found.
    for (size_t i = 0; i < childOrder.size(); ++i)
        if (childOrder[i] == object->uid)
        {
            childOrder.erase(childOrder.begin() + std::ptrdiff_t(i));
            break;
        }
    // The remaining children are renumbered to close the gap: removing B from A, B, C moves C from
    // order 2 to 1.
    for (size_t i = 0; i < childOrder.size(); ++i)
        if (CAnimatixObject* rest = GetChild(childOrder[i]))
            rest->order = int32_t(i);
    // Clearing waits until both lists have let go of the child, and hold keeps it alive even if
    // the tree had the last handle.
    hold->Clear();
    hold->order = -1;
    return true;
}

void CAnimatixObject::DeleteChildren()
{
    ReleaseChildren();
}

String CAnimatixObject::GetFullName()
{
    // The path is built from the object upwards by putting each ancestor in front, which gives
    // "menu.panel.button" with the root first.
    std::string name = id.GetText();
    for (CAnimatixObject* up = parent.Get(); up != nullptr; up = up->parent.Get())
        name = std::string(up->id.GetText()) + "." + name;
    return String(name.c_str());
}

IScriptAnimatixObject* CAnimatixObject::GetParent(int32_t n)
{
    CAnimatixObject* object = parent.Get();
    // n counts the steps beyond the direct parent: 0 is the parent, 1 the grandparent. Going past
    // the root gives null, and a negative n behaves as 0.
    for (int32_t i = 0; i < n && object != nullptr; ++i)
        object = object->parent.Get();
    return object;
}

String CAnimatixObject::GetParentName(int32_t n)
{
    IScriptAnimatixObject* ancestor = GetParent(n);
    // The static cast holds because GetParent hands out nothing but CAnimatixObject pointers. A
    // missing ancestor gives an empty name.
    return ancestor != nullptr ? static_cast<CAnimatixObject*>(ancestor)->id : String();
}

void CAnimatixObject::SetScale(float value)
{
    // Keys that an earlier SetScaleXY put in scale_y stay there; only the flag is turned back.
    scale_two_dimensions = false;
    SetKeys(scale, {Vec2(0.0f, value)});
}

void CAnimatixObject::SetScaleXY(float x, float y)
{
    scale_two_dimensions = true;
    SetKeys(scale, {Vec2(0.0f, x)});
    SetKeys(scale_y, {Vec2(0.0f, y)});
}

void CAnimatixObject::SetColorWithAlpha(int32_t argb)
{
    // The top byte becomes the alpha track and the rest the start colour: 0x80FF0000 gives colour
    // 0xFF0000 and alpha 128 / 255, about 0.502.
    startColor = uint32_t(argb) & 0x00FFFFFFu;
    SetAlpha(float(uint32_t(argb) >> 24) * 0.003921569f);
}

void CAnimatixObject::SetColorPosition(float value)
{
    SetKeys(color, {Vec2(0.0f, value)});
}

void CAnimatixObject::SetAlpha(float value)
{
    SetKeys(alpha, {Vec2(0.0f, value)});
}

void CAnimatixObject::SetAlphaTest(float value)
{
    SetKeys(alpha_test_ref, {Vec2(0.0f, value)});
}

void CAnimatixObject::SetAlphaTest2(float a, float b)
{
    SetKeys(alpha_test_ref, {Vec2(0.0f, a), Vec2(1.0f, b)});
}

void CAnimatixObject::BlendAlpha(float from, float to)
{
    // On this track x is time, so alpha runs from the first value at 0 to the second at 1.
    SetKeys(alpha, {Vec2(0.0f, from), Vec2(1.0f, to)});
}

void CAnimatixObject::SetRotation(float radians)
{
    // The track holds turns, not radians; the factor is 1 / (2 pi), so pi is stored as 0.5.
    SetKeys(rotation, {Vec2(0.0f, radians * 0.15915494f)});
}

void CAnimatixObject::SetPosition(float x, float y)
{
    // A point track takes both coordinates in a single key, so no time is given.
    SetKeys(position, {Vec2(x, y)});
}

Vec3 CAnimatixObject::GetPosition()
{
    // Only a constant position can be reported. An absent track or one with several keys gives
    // zero, and the result is the track's key, not the evaluated state.position.
    if (!position || position->GetNodes().Count() != 1)
        return Vec3(0.0f, 0.0f, 0.0f);
    const Vec2& key = position->GetNodes()[0].position;
    return Vec3(key.x, key.y, 0.0f);
}

void CAnimatixObject::SetTextureUVs(float firstU, float firstV, float secondU, float secondV)
{
    SetKeys(uv_left_top, {Vec2(firstU, firstV)});
    SetKeys(uv_right_bottom, {Vec2(secondU, secondV)});
}

Vec2 CAnimatixObject::GetCenter()
{
    // Called for its side effect: it refreshes the bounds that the centre is worked out from.
    GetSize();
    return Vec2(state.boundsMinX + (state.boundsMaxX - state.boundsMinX) * 0.5f,
                state.boundsMinY + (state.boundsMaxY - state.boundsMinY) * 0.5f);
}

Vec2 CAnimatixObject::GetSize()
{
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    const uint32_t frame =
        manager != nullptr && manager->GetServices().frameCounter ? manager->GetServices().frameCounter() : 0;
    // The bounds are worked out once per frame number. An outline rebuilt later in the same frame
    // does not show until the number changes.
    if (state.boundsFrame != frame)
    {
        state.boundsFrame = frame;
        // The limits start inside out so that the first vertex replaces all four. With an empty
        // outline they stay that way, and the size comes out negative.
        state.boundsMinX = state.boundsMinY = 99999.9f;
        state.boundsMaxX = state.boundsMaxY = -99999.9f;
        for (const SVertex& vertex : state.outline)
        {
            state.boundsMinX = std::min(state.boundsMinX, vertex.x);
            state.boundsMinY = std::min(state.boundsMinY, vertex.y);
            state.boundsMaxX = std::max(state.boundsMaxX, vertex.x);
            state.boundsMaxY = std::max(state.boundsMaxY, vertex.y);
        }
    }
    return Vec2(state.boundsMaxX - state.boundsMinX, state.boundsMaxY - state.boundsMinY);
}

Vec3 CAnimatixObject::GetRectPosition()
{
    const Vec2 centre = GetCenter();
    return Vec3(centre.x, centre.y, 0.0f);
}

Vec3 CAnimatixObject::GetRectSize()
{
    const Vec2 size = GetSize();
    return Vec3(size.x, size.y, 0.0f);
}

bool CAnimatixObject::InRectangle(const Vec2& point) const
{
    // The test uses the evaluated centre and size, without rotation or clipping. Edges count as
    // inside: centre (10, 10) with size (4, 2) covers x 8..12 and y 9..11.
    const float left = state.position.x - state.size.x * 0.5f;
    const float bottom = state.position.y - state.size.y * 0.5f;
    return left <= point.x && point.x <= left + state.size.x && bottom <= point.y && point.y <= bottom + state.size.y;
}

void CAnimatixObject::CollectObjectsAt(const Vec2& point, ObjectSet& set)
{
    for (CAnimatixObject* object = this; object != nullptr; object = object->state.externalObject.Get())
    {
        // An invisible object ends the walk for its children and for the external objects further
        // down the chain.
        if (!object->IsVisible())
            return;
        if (object->InRectangle(point) && std::find(set.begin(), set.end(), object) == set.end())
            set.push_back(object);
        // Children are asked even when the point misses their parent, since they may reach outside
        // it. The set lists a parent before its children, and those in child order.
        for (int32_t childUid : object->childOrder)
            if (CAnimatixObject* child = object->GetChild(childUid))
                child->CollectObjectsAt(point, set);
    }
}

bool CAnimatixObject::IsHovered()
{
    if (!IsVisible())
        return false;
    // The tree's root says where it plays: a world panel hands its own
    // cursor in, a screen tree takes the mouse.
    const CAnimatixObject* root = this;
    // The walk also crosses from an external object to the one that loaded it, because
    // UpdateExternalAnimatix sets that parent.
    while (root->parent)
        root = root->parent.Get();
    CAnimatixManager* manager = CAnimatixManager::GetCurrent();
    return InRectangle(manager != nullptr ? manager->GetCursorOfTree(*root) : Vec2());
}
