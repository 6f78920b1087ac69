#pragma once

// The font manager's draw target on the primitive drawer: each text record
// becomes one draw record of the frame's render list, its vertices (the
// same 24-byte "Util" layout) copied into the drawer's pool through
// CLineRender::BeginRecordPrimitives, with the record's shader, texture,
// list (its layer) and blend state (its render-state code), no depth test,
// and the constants 83 (stereo shift) and, when the record carries it, 84
// (the texel size of the outline shader). A record the frame's budget
// cannot take is dropped whole. Same thread rules as the drawer.

#include "resources/TextDrawTarget.h"

class CLineRender;

class CLineTextTarget : public ITextDrawTarget
{
public:
    static constexpr uint8_t kConstantStereoShift = 83;
    static constexpr uint8_t kConstantTexelSize = 84;

    // drawer: not owned; must outlive the target.
    explicit CLineTextTarget(CLineRender& drawer) : m_drawer(drawer) {}

    void AddTextDraw(const STextDrawRecord& record) override;

    // Records added and records dropped for the budget so far.
    uint32_t GetAddedCount() const { return m_added; }
    uint32_t GetDroppedCount() const { return m_dropped; }

private:
    CLineRender& m_drawer;
    uint32_t m_added = 0;
    uint32_t m_dropped = 0;
};
