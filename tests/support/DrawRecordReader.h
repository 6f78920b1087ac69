#pragma once

// Decodes the draw records that drawing code (the primitive drawer, the
// text target and the code built on them) left in a renderer's frame
// block: per record its render list, topology, shader key path, states,
// scissor, texture, its vertices read back from the vertex pool as "Util"
// vertices, and the per-draw constants its program reads. Tests of drawing
// read what was drawn through the real renderer, on the null back-end.

#include "core/DynArray.h"
#include "render/RenderList.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CRenderer;
struct SRenderFrameData;

namespace gpu_test
{

struct SDecodedVertex
{
    float x, y, z;
    uint32_t colour;
    float u, v;
};

struct SDecodedDraw
{
    SDrawRecord record{};
    uint32_t list = 0;
    uint32_t topology = 0;
    std::string key;              // the program's shader key ("//" between keywords); "" without one
    uint8_t blend = 0;
    uint8_t depthStencil = 0;
    uint8_t rasterizer = 0;
    int32_t scissor[4] = {};
    uint16_t texture = 0;         // pixel slot 0
    std::vector<SDecodedVertex> vertices;
    // The program's constants by id: their bytes in the record's block.
    std::map<uint8_t, std::vector<uint8_t>> constants;

    bool HasConstant(uint8_t id) const { return constants.count(id) != 0; }
    // The first n floats of a constant; empty when the program lacks it.
    std::vector<float> ConstantFloats(uint8_t id, size_t n) const;
};

class CDrawRecordReader
{
public:
    // The records of list 0 of the renderer's main block (before the frame
    // is submitted), vertices from the pool's write side; pool 0: every
    // record, vertices read from whatever Util pool each names.
    static std::vector<SDecodedDraw> MainFrame(CRenderer& renderer, uint16_t pool = 0);
    // The same after the submission: the render block's records, vertices
    // from the pools' upload side (valid until the next submission).
    static std::vector<SDecodedDraw> SubmittedFrame(CRenderer& renderer, uint16_t pool = 0);

    // The decoded records of one render list.
    static std::vector<SDecodedDraw> InList(const std::vector<SDecodedDraw>& draws, uint32_t list);

private:
    static std::vector<SDecodedDraw> Decode(CRenderer& renderer, SRenderFrameData& frame, uint16_t pool,
                                            bool uploadSide);
};

} // namespace gpu_test
