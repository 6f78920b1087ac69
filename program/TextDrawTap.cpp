/*
 * Forwards each draw to the next target, but remembers only text lines, not draw records.
 */
#include "program/TextDrawTap.h"

void CTextDrawTap::AddTextDraw(const STextDrawRecord& record)
{
    if (m_next != nullptr)
        m_next->AddTextDraw(record);
}

void CTextDrawTap::AddTextLine(std::u32string_view text, const Vec2& position, int32_t layer)
{
    if (m_next != nullptr)
        m_next->AddTextLine(text, position, layer);
    // Taken after forwarding, so the next target never runs under this lock.
    std::lock_guard<std::mutex> lock(m_lock);
    m_texts.emplace_back(text);
}

std::vector<std::u32string> CTextDrawTap::TakeTexts()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::u32string> texts;
    texts.swap(m_texts);
    return texts;
}
