#pragma once

#include "resources/TextLayout.h"

#include "core/Vec4.h"

#include <cstdint>
#include <string_view>
#include <vector>

class CTextureRes;

// One 2D draw record of text: a triangle list with its shader, texture,
// layer, render-state code and the shader constants 83 (stereo shift) and,
// for the outline shader, 84 (1 / page width, 0, 0, 1 / page height).
struct STextDrawRecord
{
    uint16_t shader = 0;
    CTextureRes* texture = nullptr;
    int32_t layer = 0;
    uint8_t stateCode = 0;
    float stereoShift = 0.0f;
    bool hasTexelSize = false;
    Vec4 texelSize;
    std::vector<STextVertex> vertices;
};

// The frame's 2D render list as text drawing sees it. Called on the thread
// that draws (main, or the loading screen's under the 2D-animation lock).
class ITextDrawTarget
{
public:
    virtual ~ITextDrawTarget() = default;
    virtual void AddTextDraw(const STextDrawRecord& record) = 0;
    // The text of one draw call, before its records: what a reader of the
    // screen's texts (not its pixels) needs. By default nothing.
    virtual void AddTextLine(std::u32string_view text, const Vec2& position, int32_t layer)
    {
        (void)text, (void)position, (void)layer;
    }
};
