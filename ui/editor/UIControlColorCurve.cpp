/*
 * Edits a colour gradient and an alpha gradient as two separate lists of keys, each key shown as a
 * pin that can be picked, dragged, deleted or opened in a dialog. SetCurve fills the lists from a
 * curve and GetCurve builds a new curve from them, adding end keys that SetCurve drops again. A
 * mouse press makes the pin under it m_active; dragging, the delete key, the double click and the
 * dialog callbacks then work on that key. Lists grow at the end and dragging does not reorder
 * them, so EvaluateGradient sorts a copy for itself.
 */
#include "ui/editor/UIControlColorCurve.h"

#include "core/curves/CurveColor.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIKeys.h"
#include "ui/controls/UIDialogValue.h"
#include "ui/editor/UIDialogColor.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace ui_keys;
// One counter for all the curve controls, so an id names one point across them. It starts at 0,
// which leaves -1 free for "nothing selected".
int32_t s_nextPointId = 0;

bool SameColour(const Vec3& a, const Vec3& b)
{
    // Exact comparison is enough to recognise an added end key, since GetCurve copies its
    // neighbour's value unchanged.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The run [first, end) of count curve keys without the end keys GetCurve
// adds: a first key at t = 0 repeating the second key's value, a last key at
// t = 1 repeating the one before. Of a two-key curve that is one key at an
// end with its added partner, the first key stays.
template <class TimeOf, class Same>
void DropAddedEnds(uint32_t count, TimeOf timeOf, Same same, uint32_t& first, uint32_t& end)
{
    // count is a copy, so callers may pass the same variable as count and as end. Keys at 0, 0.3
    // and 1 with one value: the last goes (end = 2), then the first (first = 1), leaving the key
    // at 0.3.
    first = 0;
    end = count;
    if (count < 2)
        return;
    if (timeOf(count - 1) == 1.0f && same(count - 1, count - 2))
        --end;
    // The length is checked again because the last key may just have gone; without that, a two-key
    // curve of one value could lose both.
    if (end - first >= 2 && timeOf(0) == 0.0f && same(0, 1))
        ++first;
}

// A key's t inside 0..1 whatever a curve held (not a number: 0).
float KeyTime(float t)
{
    // Non-finite values are sorted out before the clamp, as a NaN would fail its comparisons and
    // come back unchanged. Plus infinity gives 1; minus infinity and NaN give 0.
    return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : (t > 0.0f ? 1.0f : 0.0f);
}
} // namespace

CUIControlColorCurve::CControlPoint::CControlPoint(float time, const Vec3& rgb, int32_t keyKind)
    : t(time), colour(rgb), id(s_nextPointId++), kind(keyKind)
{
}

CUIControlColorCurve::CUIControlColorCurve() : CUIControl(CONTROL_VALUE_NONE) {}

const String& CUIControlColorCurve::GetControlType() const
{
    static const String none;
    return none;
}

void CUIControlColorCurve::Detach()
{
    CUIItem::Detach();
    m_active = Ptr<CControlPoint>();
    m_colorKeys.Clear();
    m_alphaKeys.Clear();
}

Vec3 CUIControlColorCurve::EvaluateGradient(const Keys& unordered, float t)
{
    // White, which also reads as alpha 1 when the list holds alpha keys, their value being in x.
    if (unordered.Count() == 0)
        return Vec3(1.0f, 1.0f, 1.0f);
    TDynArray<const CControlPoint*> keys;
    for (const Ptr<CControlPoint>& key : unordered)
        keys.PushBack(key.Get());
    // The sort is stable so that keys sharing a t keep their list order. The raw pointers are good
    // for this call only; the caller's list owns the keys.
    std::stable_sort(keys.begin(), keys.end(), [](const CControlPoint* a, const CControlPoint* b) { return a->t < b->t; });
    const CControlPoint& first = *keys[0];
    const CControlPoint& last = *keys[keys.Count() - 1];
    // A single key colours the whole range. Otherwise the gradient is flat before the first key
    // and, below, after the last one.
    if (keys.Count() == 1 || (first.t > 0.0f && first.t >= t))
        return first.colour;
    if (last.t < 1.0f && last.t <= t)
        return last.colour;
    for (uint32_t i = 0; i + 1 < keys.Count(); ++i)
    {
        const CControlPoint& a = *keys[i];
        const CControlPoint& b = *keys[i + 1];
        if (!(a.t <= t && t <= b.t))
            continue;
        const float span = b.t - a.t;
        // Two keys at one t (dragging piles them up at the ends): no span
        // to divide by.
        if (!(span > 0.0f))
            return a.colour;
        // Linear between the two keys: with keys at 0.2 and 0.6, t = 0.3 gives f = 0.1 / 0.4 =
        // 0.25, a quarter of the way to the second colour.
        const float f = (t - a.t) / span;
        return a.colour + (b.colour - a.colour) * f;
    }
    // Reached when no pair encloses t, for example t above 1 with the last key at exactly 1.
    return Vec3(0.0f, 0.0f, 0.0f);
}

Ptr<CUIControlColorCurve::CControlPoint> CUIControlColorCurve::GetPointById(int32_t id) const
{
    // Ids are unique over both lists, so the search order does not affect the result. An unknown
    // id, -1 included, gives an empty pointer.
    for (const Keys* keys : {&m_alphaKeys, &m_colorKeys})
        for (const Ptr<CControlPoint>& key : *keys)
            if (key->id == id)
                return key;
    return Ptr<CControlPoint>();
}

Ptr<CCurveColor> CUIControlColorCurve::GetCurve() const
{
    CCurveColor::ColorHandle colour(new CCurve4D());
    if (m_colorKeys.Count() > 0)
    {
        const CControlPoint& first = *m_colorKeys[0];
        const CControlPoint& last = *m_colorKeys[m_colorKeys.Count() - 1];
        // A key is packed as (t, r, g, b); the rgb helper in SetCurve unpacks it the same way.
        auto add = [&](float t, const Vec3& c) { colour->AddPlainKey(Vec4(t, c.x, c.y, c.z), false, -1.0f); };
        // The ends are padded so that the curve spans 0 to 1: a lone key at 0.3 is written as
        // three keys, at 0, 0.3 and 1, all of one colour. An empty list gives a curve without
        // keys.
        if (first.t > 0.0f)
            add(0.0f, first.colour);
        for (const Ptr<CControlPoint>& key : m_colorKeys)
            add(key->t, key->colour);
        if (last.t < 1.0f)
            add(1.0f, last.colour);
    }
    CCurveColor::AlphaHandle alpha(new CCurve2D());
    if (m_alphaKeys.Count() > 0)
    {
        // The same padding as for colour, with the alpha value taken from colour.x.
        const CControlPoint& first = *m_alphaKeys[0];
        const CControlPoint& last = *m_alphaKeys[m_alphaKeys.Count() - 1];
        if (first.t > 0.0f)
            alpha->AddPlainKey(Vec2(0.0f, first.colour.x), false, -1.0f);
        for (const Ptr<CControlPoint>& key : m_alphaKeys)
            alpha->AddPlainKey(Vec2(key->t, key->colour.x), false, -1.0f);
        if (last.t < 1.0f)
            alpha->AddPlainKey(Vec2(1.0f, last.colour.x), false, -1.0f);
    }
    Ptr<CCurveColor> curve(new CCurveColor());
    curve->SetIntensityCurve(alpha);
    curve->SetColorCurve(colour);
    return curve;
}

void CUIControlColorCurve::SetCurve(const Ptr<CCurveColor>& curve)
{
    // The old selection goes first, as it refers to keys about to be dropped. The new keys get new
    // ids, so ids remembered from before find nothing. A null curve leaves both lists empty.
    m_active = Ptr<CControlPoint>();
    m_selectedId = -1;
    m_dragging = false;
    m_colorKeys.Clear();
    m_alphaKeys.Clear();
    if (!curve)
        return;
    if (const auto& colour = curve->GetColorCurve())
    {
        const auto& nodes = colour->GetNodes();
        auto rgb = [&](uint32_t i) { return Vec3(nodes[i].position.y, nodes[i].position.z, nodes[i].position.w); };
        uint32_t first = 0, end = nodes.Count();
        // Takes off the padding GetCurve adds, so loading and saving repeatedly does not pile up
        // end keys.
        DropAddedEnds(end, [&](uint32_t i) { return nodes[i].position.x; },
                      [&](uint32_t i, uint32_t j) { return SameColour(rgb(i), rgb(j)); }, first, end);
        for (uint32_t i = first; i < end; ++i)
            m_colorKeys.PushBack(
                Ptr<CControlPoint>(new CControlPoint(KeyTime(nodes[i].position.x), rgb(i), CControlPoint::KIND_COLOR)));
    }
    if (const auto& alpha = curve->GetAlphaCurve())
    {
        const auto& nodes = alpha->GetNodes();
        uint32_t first = 0, end = nodes.Count();
        DropAddedEnds(end, [&](uint32_t i) { return nodes[i].position.x; },
                      [&](uint32_t i, uint32_t j) { return nodes[i].position.y == nodes[j].position.y; }, first, end);
        for (uint32_t i = first; i < end; ++i)
            m_alphaKeys.PushBack(Ptr<CControlPoint>(new CControlPoint(
                KeyTime(nodes[i].position.x), Vec3(nodes[i].position.y, 0.0f, 0.0f), CControlPoint::KIND_ALPHA)));
    }
}

bool CUIControlColorCurve::Measure()
{
    if (!CUIItem::Measure())
        return false;
    const String font = GetSkinFontName();
    const float w = CUIFormsManager::GetUICharWidth(font);
    const float h = CUIFormsManager::GetUILineHeight(font);
    // Preferred and minimum size differ in width alone, 30 against 10 characters. The height is
    // two rows of a text line plus 16 pixels: a line height of 14 gives 60.
    m_preferredSize = Vec2(30.0f * w, 2.0f * (h + 16.0f));
    m_minimumSize = Vec2(10.0f * w, 2.0f * (h + 16.0f));
    return true;
}

void CUIControlColorCurve::BarRects(Vec2& alphaAt, Vec2& colourAt, Vec2& barSize) const
{
    // The height is split into 16 above, two equal bars with 2 between them, and 16 below. For a
    // height of 94 each bar is 30: alpha covers 16 to 46 and colour 48 to 78.
    const float bar = ((m_lastSize.y - 30.0f) - 4.0f) * 0.5f;
    alphaAt = m_lastPosition + Vec2(kPinMargin, 16.0f);
    colourAt = m_lastPosition + Vec2(kPinMargin, 18.0f + bar);
    barSize = Vec2(m_lastSize.x - 2.0f * kPinMargin, bar);
}

bool CUIControlColorCurve::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    m_dragging = false;
    // A release ends the drag but leaves m_active set, so the delete key still has its target.
    if (!down)
        return false;
    m_active = Ptr<CControlPoint>();
    m_selectedId = -1;
    const Vec2 mouse = PinBarMousePosition();
    // Alpha pins are tested first and win where pins overlap; within a list the earlier key wins.
    for (Keys* keys : {&m_alphaKeys, &m_colorKeys})
        for (const Ptr<CControlPoint>& key : *keys)
            if (IsPointInRect(mouse, key->pin.position, key->pin.size))
            {
                m_active = key;
                // The distance from the pin's centre to the mouse. OnMouseMove subtracts it, so a
                // pin grabbed 3 pixels off centre does not jump by 3 on the first move.
                m_grabOffset = mouse.x - key->pin.position.x - kPinWidth * 0.5f;
                m_dragging = true;
                m_selectedId = key->id;
                // Called last, when the active key, the drag and the selected id are already set.
                OnPointPicked();
                return true;
            }
    return false;
}

bool CUIControlColorCurve::OnMouseMove(const Vec2& position, const Vec2& movement)
{
    CUIControl::OnMouseMove(position, movement);
    // Ends a drag whose button release never arrived here.
    if (!IsKeyHeld(kKeyMouseLeft))
        m_dragging = false;
    if (m_dragging && m_active)
        m_active->t = PinT(PinBarMousePosition().x - m_grabOffset, m_lastPosition.x, m_lastSize.x);
    return false;
}

bool CUIControlColorCurve::OnKey(int32_t key, bool down)
{
    CUIControl::OnKey(key, down);
    if (!down)
        return false;
    if (key == kKeyDelete)
    {
        if (m_active)
            for (Keys* keys : {&m_alphaKeys, &m_colorKeys})
                for (uint32_t i = 0; i < keys->Count(); ++i)
                    if ((*keys)[i].Get() == m_active.Get())
                    {
                        keys->RemoveAt(i);
                        break;
                    }
        m_active = Ptr<CControlPoint>();
        m_selectedId = -1;
        return false;
    }
    if (key != kKeyDoubleClick)
        return false;
    const Vec2 mouse = PinBarMousePosition();
    Vec2 alphaAt, colourAt, barSize;
    BarRects(alphaAt, colourAt, barSize);
    const float t = PinT(mouse.x, m_lastPosition.x, m_lastSize.x);
    if (IsPointInRect(mouse, alphaAt, barSize))
    {
        // The new key takes the value the gradient already has at t, so adding it does not change
        // the shape. In an empty list it starts at 1.
        const Vec3 alpha = EvaluateGradient(m_alphaKeys, t);
        m_alphaKeys.PushBack(Ptr<CControlPoint>(new CControlPoint(t, Vec3(alpha.x, 0.0f, 0.0f), CControlPoint::KIND_ALPHA)));
        return false;
    }
    if (IsPointInRect(mouse, colourAt, barSize))
    {
        m_colorKeys.PushBack(Ptr<CControlPoint>(new CControlPoint(t, EvaluateGradient(m_colorKeys, t), CControlPoint::KIND_COLOR)));
        return false;
    }
    // The bars are tested before this, so a double click that hits both a bar and the active pin
    // adds a key instead of opening the dialog.
    if (m_active && IsPointInRect(mouse, m_active->pin.position, m_active->pin.size))
    {
        OpenDialog();
        return true;
    }
    return false;
}

void CUIControlColorCurve::OpenDialog()
{
    const Ptr<CUIWindow> window = GetWindow();
    // m_active must be set; OnKey checks it before calling. The key's kind decides between a
    // number from 0 to 1 and a colour, and the matching callback writes the result back.
    if (m_active->kind == CControlPoint::KIND_ALPHA)
    {
        CUIDialogValue::Create(window, UniString("Pick alpha"), UniString(), CONTROL_VALUE_FLOAT, m_active->colour.x,
                               0.0f, 1.0f, this, Ptr<CUIWindowSkin>());
        return;
    }
    const Vec3& c = m_active->colour;
    CUIDialogColor::Create(window, UniString("Pick color"), PackColorWithIntensity(c.x, c.y, c.z, 1.0f), false, true,
                           this);
}

void CUIControlColorCurve::OnColorChanged(int32_t dialogId, const SPackedColor& colour)
{
    // The dialog id is not looked at: the change goes to whichever key is active now. The kind
    // test keeps a colour from overwriting an alpha key picked in the meantime.
    if (!m_active || m_active->kind != CControlPoint::KIND_COLOR)
        return;
    // Channel bytes become floats with the intensity as factor: byte 255 at intensity 2 gives 2.0,
    // so a stored colour may exceed 1.
    const float scale = colour.intensity / 255.0f;
    m_active->colour = Vec3(float((colour.argb >> 16) & 0xFFu) * scale, float((colour.argb >> 8) & 0xFFu) * scale,
                            float(colour.argb & 0xFFu) * scale);
}

void CUIControlColorCurve::OnDialogValueChanged(int32_t dialogId, const Ptr<CUIControl>& control)
{
    // Alpha lives in x alone; y and z are left as they are.
    if (m_active && m_active->kind == CControlPoint::KIND_ALPHA && control)
        m_active->colour.x = control->GetValueAsFloat();
}

void CUIControlColorCurve::OnColorAccepted(int32_t dialogId, const SPackedColor& colour)
{
    // The colour was already written by OnColorChanged. Letting go of the key makes later change
    // calls do nothing until another pin is picked.
    m_active = Ptr<CControlPoint>();
}

void CUIControlColorCurve::OnDialogValueAccepted(int32_t dialogId, const Ptr<CUIControl>& control)
{
    m_active = Ptr<CControlPoint>();
}

void CUIControlColorCurve::OnDialogCancelled(int32_t dialogId)
{
    m_active = Ptr<CControlPoint>();
}
