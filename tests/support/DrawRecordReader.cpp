/*
 * Turns the draw records of a frame block into copies a test can inspect. MainFrame and
 * SubmittedFrame both go through Decode and differ in the block they pass and in the side of the
 * vertex pool that is read. Decode walks render list 0, copies each record's states, then looks up
 * its shader program and geometry in the renderer. When a lookup or a bounds check fails, that
 * part stays empty and the draw is still returned.
 */
#include "support/DrawRecordReader.h"

#include "render/Renderer.h"
#include "resources/ObjectShaderParams.h"

#include <cstring>

namespace gpu_test
{

std::vector<float> SDecodedDraw::ConstantFloats(uint8_t id, size_t n) const
{
    const auto found = constants.find(id);
    if (found == constants.end())
        return {};
    // The count is cut to the whole floats stored: asking for 8 from a 16-byte constant returns 4.
    std::vector<float> values(std::min(n, found->second.size() / sizeof(float)));
    std::memcpy(values.data(), found->second.data(), values.size() * sizeof(float));
    return values;
}

std::vector<SDecodedDraw> CDrawRecordReader::MainFrame(CRenderer& renderer, uint16_t pool)
{
    return Decode(renderer, renderer.GetMainFrame(), pool, false);
}

std::vector<SDecodedDraw> CDrawRecordReader::SubmittedFrame(CRenderer& renderer, uint16_t pool)
{
    return Decode(renderer, renderer.GetRenderFrame(), pool, true);
}

std::vector<SDecodedDraw> CDrawRecordReader::InList(const std::vector<SDecodedDraw>& draws, uint32_t list)
{
    // Matches are copied in their original order, so drawing order within the list can still be
    // checked.
    std::vector<SDecodedDraw> found;
    for (const SDecodedDraw& draw : draws)
        if (draw.list == list)
            found.push_back(draw);
    return found;
}

std::vector<SDecodedDraw> CDrawRecordReader::Decode(CRenderer& renderer, SRenderFrameData& frame, uint16_t pool,
                                                    bool uploadSide)
{
    // Must equal the size of SDecodedVertex (three floats, a 32-bit colour, two floats: 24 bytes),
    // since vertices are copied straight into it below.
    constexpr uint32_t kUtilStride = 24;
    const CRenderList& list = frame.GetRenderList(0);
    std::vector<SDecodedDraw> draws;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
    {
        const SDrawRecord& record = list.GetRecord(i);
        if (pool != 0 && record.geometry != pool)
            continue;
        SDecodedDraw draw;
        draw.record = record;
        draw.list = record.bucket;
        draw.topology = record.topology;
        draw.blend = record.blendState;
        draw.depthStencil = record.depthStencilState;
        draw.rasterizer = record.rasterizerState;
        std::memcpy(draw.scissor, record.scissor, sizeof(draw.scissor));
        draw.texture = record.pixelTextures[0];
        const SShaderProgram* program = renderer.FindShader(record.shaderProgram);
        // Program 0 counts as no program even if the lookup finds one; key and constants then stay
        // empty.
        if (program != nullptr && record.shaderProgram != 0)
        {
            // The path's "\" separators written as the keys' "//".
            for (const char* c = program->keyPath.GetText(); *c != 0; ++c)
                draw.key += *c == '\\' ? std::string("//") : std::string(1, *c);
            const SShaderRecord& reflection = program->reflection;
            for (uint32_t p = 0; p < reflection.parameters.Count(); ++p)
            {
                const uint8_t id = reflection.parameters[p];
                // Parameter offsets are relative to the record's own constant block, so its start
                // is added to reach the list's shared constant storage.
                const uint32_t start = record.constantBlock + reflection.parameterOffsets[p];
                const uint32_t end = start + GetObjectShaderParam(id).bytes;
                // The second test catches a 32-bit sum that wrapped round. A constant outside the
                // storage is left out, so HasConstant answers false for it.
                if (end <= list.GetConstantSize() && start <= end)
                    draw.constants[id] =
                        std::vector<uint8_t>(list.GetConstants() + start, list.GetConstants() + end);
            }
        }
        const SGeometryBuffer* buffer = renderer.FindGeometry(record.geometry);
        // Geometry with another stride, or lacking either copy, cannot be read as these vertices,
        // so the draw keeps an empty vertex list.
        if (buffer != nullptr && buffer->stride == kUtilStride && buffer->writeCopy && buffer->uploadCopy)
        {
            const SByteArray& copy = uploadSide ? *buffer->uploadCopy : *buffer->writeCopy;
            // Worked out in 64 bits so that the products cannot wrap. A negative base vertex turns
            // into a huge offset here and fails the bounds check below.
            const uint64_t begin = uint64_t(uint32_t(record.baseVertex)) * kUtilStride;
            const uint64_t bytes = uint64_t(record.count) * kUtilStride;
            if (begin + bytes <= copy.count)
            {
                draw.vertices.resize(record.count);
                std::memcpy(draw.vertices.data(), copy.bytes.Data() + begin, bytes);
            }
        }
        draws.push_back(std::move(draw));
    }
    return draws;
}

} // namespace gpu_test
