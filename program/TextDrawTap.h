#pragma once
// The frame's 2D text list as a reader sees it: a text draw target that
// passes every record on to the program's own target and keeps the texts
// drawn since the last TakeTexts. The HUD, the menus and the loading screen
// draw on the main thread and the loading screen's thread; the list is
// shared under a lock.

#include "resources/TextDrawTarget.h"

#include <mutex>
#include <string>
#include <vector>

class CTextDrawTap final : public ITextDrawTarget
{
public:
    // next: where the records go (not owned; null: nowhere).
    explicit CTextDrawTap(ITextDrawTarget* next) : m_next(next) {}

    void AddTextDraw(const STextDrawRecord& record) override;
    void AddTextLine(std::u32string_view text, const Vec2& position, int32_t layer) override;

    // The texts drawn since the last call, in drawing order; the list starts
    // afresh.
    std::vector<std::u32string> TakeTexts();

private:
    ITextDrawTarget* m_next;
    std::mutex m_lock;
    std::vector<std::u32string> m_texts;
};
