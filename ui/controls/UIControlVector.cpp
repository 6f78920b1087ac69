/*
 * Edits two to four floats in place, through line edits and optional sliders bound straight to the
 * floats' addresses. The constructor fills the edit and slider arrays, then builds the rows from
 * them, then binds, because each later stage indexes what an earlier one made. An edit and its
 * slider share one float, so neither has to copy its change to the other. Events from the
 * components and both buttons arrive in one OnValueChanged, which tells them apart by pointer; a
 * change of the clipboard slot arrives separately and only switches the paste button.
 */
#include "ui/controls/UIControlVector.h"

#include "ui/UIFormsManager.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"

#include <cmath>

CUIControlVector::CUIControlVector(int32_t componentCount, int32_t widthChars, bool vertical, int32_t decimals,
                                   bool withButtons, bool withSliders, const Vec2* ranges)
    : TUIControlComposite<CUIContainerOrder>(CONTROL_VALUE_NONE, vertical, 0.0f, -1)
{
    takeInputWhileDisabled = true;
    // The count is held before any loop uses it: 1 becomes 2 and 7 becomes 4. A ranges array needs
    // one pair for each component of the held count, so a caller passing 1 still has to supply
    // two.
    m_componentCount = componentCount < 2 ? 2 : (componentCount > 4 ? 4 : componentCount);
    // All four own floats are the binding even when fewer components show, so copy and paste then
    // carry four values whatever the component count.
    m_four = values;
    SetSpacing(GetLineHeight(GetSkin()));
    for (int32_t i = 0; i < m_componentCount; ++i)
    {
        Ptr<CUIControlLineEdit> edit(new CUIControlLineEdit(CONTROL_VALUE_FLOAT, widthChars, decimals));
        edit->AddObserver(this);
        if (ranges != nullptr)
        {
            edit->minimum = ranges[i].x;
            edit->maximum = ranges[i].y;
        }
        m_edits.PushBack(edit);
    }
    if (withSliders)
        for (int32_t i = 0; i < m_componentCount; ++i)
        {
            Ptr<CUIControlSlider> slider(new CUIControlSlider(0.0f, ranges != nullptr ? ranges[i].x : 0.0f,
                                                              ranges != nullptr ? ranges[i].y : 1.0f));
            slider->AddObserver(this);
            m_sliders.PushBack(slider);
        }
    static const char* const kLabels[4] = {"X", "Y", "Z", "W"};
    for (int32_t i = 0; i < m_componentCount; ++i)
        AddComponentRow(i, withSliders, UniString(kLabels[i]));
    if (withButtons)
    {
        m_copy = new CUIControlButton(UniString(), false);
        m_copy->SetIconNames(String("icon_copy"), String("icon_copy_ro"), String());
        m_copy->AddObserver(this);
        m_copy->SetHint(UniString("Copy"));
        Append(Ptr<CUIItem>(m_copy.Get()), UniString(), -1, false);
        m_paste = new CUIControlButton(UniString(), false);
        m_paste->SetIconNames(String("icon_paste"), String("icon_paste_ro"), String());
        m_paste->AddObserver(this);
        m_paste->SetDisabled(true);
        m_paste->SetHint(UniString("Paste"));
        Append(Ptr<CUIItem>(m_paste.Get()), UniString(), -1, false);
    }
    BindComponents();
}

const String& CUIControlVector::GetControlType() const
{
    return control_type::Vector();
}

// With a slider, the edit and slider share a row and the row carries the label; without one the
// edit carries it and m_rows stays empty. SetComponentCaptions and Detach read that emptiness to
// know which layout was built.
void CUIControlVector::AddComponentRow(int32_t index, bool withSlider, const UniString& label)
{
    const Ptr<CUIItem> edit(m_edits[uint32_t(index)].Get());
    if (!withSlider)
    {
        Append(edit, label, -1, true);
        return;
    }
    Ptr<CUIContainerOrder> row(new CUIContainerOrder(false, -1.0f, -1));
    row->Append(edit, UniString(), -1, true);
    row->Append(Ptr<CUIItem>(m_sliders[uint32_t(index)].Get()), UniString(), -1, true);
    Append(Ptr<CUIItem>(row.Get()), label, -1, true);
    m_rows.PushBack(row);
}

void CUIControlVector::SetComponentCaptions(const UniString captions[4])
{
    for (int32_t i = 0; i < m_componentCount; ++i)
    {
        // A caption belongs to the item appended to this control directly: the row if there are
        // sliders, otherwise the edit. The arrays must still be filled, so this has to run before
        // Detach.
        const Ptr<CUIItem> cell = m_rows.Empty() ? Ptr<CUIItem>(m_edits[uint32_t(i)].Get())
                                                 : Ptr<CUIItem>(m_rows[uint32_t(i)].Get());
        SetCaption(cell, captions[i]);
    }
}

void CUIControlVector::BindComponents()
{
    for (const Ptr<CUIControlLineEdit>& edit : m_edits)
        edit->Unbind(true);
    // Components past the binding's size show 0.
    auto bindFirst = [&](float* const floats[], int32_t bound) {
        // The component count ends the loop, so with two components the third and fourth addresses
        // of a four-float binding go unused.
        for (int32_t i = 0; i < m_componentCount; ++i)
        {
            if (i < bound)
                m_edits[uint32_t(i)]->BindFloat(floats[i]);
            else
                m_edits[uint32_t(i)]->SetValueFromInt(0);
            if (m_sliders.Empty())
                continue;
            if (i < bound)
                m_sliders[uint32_t(i)]->BindFloat(floats[i]);
            else
                m_sliders[uint32_t(i)]->SetValue(0.0f);
        }
    };
    if (m_two != nullptr)
    {
        float* const floats[] = {&m_two->x, &m_two->y};
        bindFirst(floats, 2);
    }
    else if (m_three != nullptr)
    {
        float* const floats[] = {&m_three->x, &m_three->y, &m_three->z};
        bindFirst(floats, 3);
    }
    else if (m_four != nullptr)
    {
        float* const floats[] = {m_four, m_four + 1, m_four + 2, m_four + 3};
        bindFirst(floats, 4);
    }
}

void CUIControlVector::OnValueChanged(const Ptr<CUIControl>& control)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (m_copy && control.Get() == static_cast<CUIControl*>(m_copy.Get()))
    {
        Ptr<CUIClipboardDataVector> data(new CUIClipboardDataVector());
        if (m_four != nullptr)
        {
            for (int32_t i = 0; i < 4; ++i)
                data->values[i] = m_four[i];
            data->kind = 4;
        }
        else if (m_three != nullptr)
        {
            data->values[0] = m_three->x, data->values[1] = m_three->y, data->values[2] = m_three->z;
            data->kind = 3;
        }
        else if (m_two != nullptr)
        {
            data->values[0] = m_two->x, data->values[1] = m_two->y;
            data->kind = 2;
        }
        else
        {
            // With no binding there is nothing to copy, and the slot keeps what it held.
            return;
        }
        if (forms != nullptr)
            forms->SetClipboardData(Ptr<CUIClipboardData>(data.Get()));
        return;
    }
    if (m_paste && control.Get() == static_cast<CUIControl*>(m_paste.Get()))
    {
        const Ptr<CUIClipboardData> data = forms != nullptr ? forms->GetClipboardData() : Ptr<CUIClipboardData>();
        // The kind text is checked before the cast because the slot's pointer is of the base type
        // and can hold other payloads. The sizes must match too: a copy of kind 3 is written only
        // to a three-float binding and leaves a four-float one as it was.
        if (data && data->GetTypeName() == String("Vector"))
        {
            const auto* vector = static_cast<const CUIClipboardDataVector*>(data.Get());
            const float* v = vector->values;
            if (vector->kind == 4 && m_four != nullptr)
                for (int32_t i = 0; i < 4; ++i)
                    m_four[i] = v[i];
            else if (vector->kind == 3 && m_three != nullptr)
                *m_three = Vec3(v[0], v[1], v[2]);
            else if (vector->kind == 2 && m_two != nullptr)
                *m_two = Vec2(v[0], v[1]);
        }
        else
        {
            m_paste->SetDisabled(true);
        }
    }
    // Paste writes the floats directly, so this call is what tells the observers of it.
    NotifyValueChanged();
}

void CUIControlVector::OnClipboardChanged(const Ptr<CUIClipboardData>& data)
{
    if (!m_paste)
        return;
    // Null data fails the first test, so an emptied slot disables the button as well.
    const bool enabled = data && data->GetTypeName() == String("Vector");
    m_paste->SetDisabled(!enabled);
}

void CUIControlVector::OnHintChanged()
{
    for (const Ptr<CUIControlLineEdit>& edit : m_edits)
        PassHint(*edit);
}

void CUIControlVector::OnStateChanged()
{
    for (const Ptr<CUIControlLineEdit>& edit : m_edits)
        PassDisabled(*edit);
    for (const Ptr<CUIControlSlider>& slider : m_sliders)
        PassDisabled(*slider);
    ApplyCaptionColours();
}

void CUIControlVector::ApplyCaptionColours()
{
    const uint32_t colour =
        GetSkinColor(SkinColourNames.Of(IsDisabled() ? ESkinColourName::PrimaryRO : ESkinColourName::Primary));
    m_primaryColour = colour;
    // Takes 70 percent of the alpha, rounded: 128 gives 89.6, plus 0.5 makes 90.1, stored as 90.
    // The low 24 bits of the colour carry over unchanged.
    const uint32_t alpha = uint32_t(float(colour >> 24) * 0.7f + 0.5f);
    m_readOnlyColour = (colour & 0x00FFFFFFu) | (alpha << 24);
}

bool CUIControlVector::Measure()
{
    if (!CUIContainerOrder::Measure())
        return false;
    // The container takes its caption colours from the skin at each measure.
    ApplyCaptionColours();
    return true;
}

void CUIControlVector::Detach()
{
    // Detaches the items that were appended directly, rows or edits, and has to come before the
    // Clear calls, which drop the pointers these loops walk. A second run finds the arrays empty
    // and loops over nothing.
    if (!m_rows.Empty())
        for (const Ptr<CUIContainerOrder>& row : m_rows)
            row->Detach();
    else
        for (const Ptr<CUIControlLineEdit>& edit : m_edits)
            edit->Detach();
    m_rows.Clear();
    m_edits.Clear();
    m_sliders.Clear();
    TUIControlComposite<CUIContainerOrder>::Detach();
    UnregisterClipboardObserver();
}
