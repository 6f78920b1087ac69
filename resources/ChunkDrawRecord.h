#pragma once

#include "core/AABB.h"

#include <cstdint>

// What mesh entities submit for one (set, chunk): per pass the render list,
// draw flags and state codes, the chunk's range and bounds, texture and
// shader handles ([block][pass][variant]) and the state-group indices.
struct SChunkDrawRecord
{
    struct SPass
    {
        int32_t renderList = 0;   // 0: not drawn in this pass
        uint32_t drawFlags = 0;
        uint8_t blendCode = 0;
        uint8_t depthCode = 0;
        uint8_t rasterCode = 0;
    };

    SPass passes[6];
    AABB bounds = AABB::Empty();
    uint32_t baseVertex = 0;
    uint32_t startIndex = 0;
    uint32_t indexCount = 0;
    uint32_t drawValue = 0;
    uint16_t extraTexture = 0;
    uint16_t textures[11] = {};
    uint16_t shaders[4][6][4] = {};
    uint32_t mirrorMode = 0;
    uint32_t groupIds[6] = {};
};
