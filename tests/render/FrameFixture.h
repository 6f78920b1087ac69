#pragma once

// A renderer with what draw records need (a program with both stages, a
// plain and an indexed geometry buffer) and helpers that add records to
// the main frame block, submit it, and read the null GPU's log: the
// markers, the draws, and the bytes uploaded to a constant slot.

#include "RendererFixture.h"

#include <cstring>
#include <string>
#include <vector>

class FrameTest : public RendererTest
{
protected:
    void SetUp() override
    {
        r = &Make();
        program = MakeProgram("shaders\\frame");
        geometry = r->CreateGeometryBuffer(6, 64, 0, nullptr, true, true);
        const uint16_t indices[3] = {0, 1, 2};
        indexed = r->CreateGeometryBuffer(6, 64, 3, indices, true, true);
    }

    // A program with both stages; per-draw constants of size bytes with
    // the given ids at the given offsets.
    uint16_t MakeProgram(const char* name, uint32_t size = 0, std::vector<std::pair<uint8_t, uint16_t>> ids = {})
    {
        resources.push_back(std::make_unique<CTestResource>(name));
        static const uint8_t code[4] = {1, 2, 3, 4};
        const uint16_t handle = r->CreateShaderProgram(*resources.back(), SShaderProgramCode{4, 4, code, code});
        SShaderProgram* record = r->FindShader(handle);
        record->reflection.constantSize = size;
        for (const auto& [id, offset] : ids)
        {
            record->reflection.parameters.PushBack(id);
            record->reflection.parameterOffsets.PushBack(offset);
        }
        return handle;
    }

    // A record in bucket of list (main block), bounds around the origin.
    SDrawRecord& Add(uint32_t bucket, uint32_t list = 0)
    {
        SDrawRecord& record = *r->GetMainFrame().GetRenderList(list).AddItem();
        record.bucket = bucket;
        record.geometry = geometry;
        record.shaderProgram = program;
        record.count = 3;
        for (int i = 0; i < 3; ++i)
        {
            record.boundsMin[i] = -1.0f;
            record.boundsMax[i] = 1.0f;
        }
        return record;
    }
    // Sets a record's bounds and marks them valid.
    static void SetBounds(SDrawRecord& record, const float (&low)[3], const float (&high)[3])
    {
        record.flags |= 1;
        std::memcpy(record.boundsMin, low, sizeof(low));
        std::memcpy(record.boundsMax, high, sizeof(high));
    }
    // Submits the main block and draws it on the render side with frame
    // flags 0, the GPU's log recording only that frame.
    gpu_test::CGpuLogReader RenderLoggedFrame()
    {
        Frame();
        StartLog();
        r->PrepareFrame();
        r->PrepareDrawBuckets();
        r->RenderFrame(0);
        return Calls();
    }
    // A main camera at the origin looking down +z: identity camera and a
    // projection with near plane 1 (w = z), for every view.
    void SetCamera(float nearPlane = 1.0f)
    {
        SRenderFrameData& frame = r->GetMainFrame();
        const Matrix44 projection(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -nearPlane, 0);
        for (int kind = 0; kind < 2; ++kind)
            for (int view = 0; view < 3; ++view)
            {
                frame.camera.projection[kind][view] = projection;
                frame.camera.viewProjection[kind][view] = projection;
            }
        frame.camera.camera = Matrix44::Identity();
        frame.nearPlane = nearPlane;
    }
    // The entries' record indices of a bucket (list 0's records).
    std::vector<uint32_t> Records(uint32_t bucket) const
    {
        std::vector<uint32_t> out;
        for (uint32_t entry : r->GetDrawBucket(bucket))
            out.push_back(EntryList(entry) * 1000 + EntryRecord(entry));
        return out;
    }
    std::vector<std::string> Markers(const gpu_test::CGpuLogReader& log) const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < log.Count("BeginEvent"); ++i)
            out.push_back(log.Arguments("BeginEvent", i));
        return out;
    }
public:
    // The call index just past the end of the first pass named marker
    // (nested passes inside it included); the log's size when missing.
    static size_t EndOfPass(const gpu_test::CGpuLogReader& log, const std::string& marker)
    {
        const std::vector<gpu::SCallRecord>& calls = log.Calls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].operation == "BeginEvent" && calls[i].arguments == marker)
            {
                int depth = 0;
                for (size_t j = i; j < calls.size(); ++j)
                {
                    depth += calls[j].operation == "BeginEvent" ? 1 : calls[j].operation == "EndEvent" ? -1 : 0;
                    if (depth == 0)
                        return j + 1;
                }
            }
        return calls.size();
    }
    // The call index of the first pass named marker (the log's size when
    // missing).
    static size_t StartOfPass(const gpu_test::CGpuLogReader& log, const std::string& marker)
    {
        for (size_t i = 0; i < log.Calls().size(); ++i)
            if (log.Calls()[i].operation == "BeginEvent" && log.Calls()[i].arguments == marker)
                return i;
        return log.Calls().size();
    }
    // Calls of operation from index from on.
    static size_t CountFrom(const gpu_test::CGpuLogReader& log, const std::string& operation, size_t from)
    {
        size_t n = 0;
        for (size_t i = from; i < log.Calls().size(); ++i)
            n += log.Calls()[i].operation == operation;
        return n;
    }

protected:
    // The floats of the nth upload (Unmap with bytes) of the log.
    static std::vector<float> Upload(const gpu_test::CGpuLogReader& log, size_t nth)
    {
        size_t seen = 0;
        for (const gpu::SCallRecord& call : log.Calls())
            if (call.operation == "Unmap" && !call.bytes.empty() && seen++ == nth)
            {
                std::vector<float> floats(call.bytes.size() / 4);
                std::memcpy(floats.data(), call.bytes.data(), floats.size() * 4);
                return floats;
            }
        return {};
    }
    // The floats of the last upload before the nth call of operation.
    static std::vector<float> UploadBefore(const gpu_test::CGpuLogReader& log, const std::string& operation,
                                           size_t nth = 0)
    {
        std::vector<float> last;
        size_t seen = 0;
        for (const gpu::SCallRecord& call : log.Calls())
        {
            if (call.operation == operation && seen++ == nth)
                return last;
            if (call.operation == "Unmap" && !call.bytes.empty())
            {
                last.resize(call.bytes.size() / 4);
                std::memcpy(last.data(), call.bytes.data(), last.size() * 4);
            }
        }
        return {};
    }

    CRenderer* r = nullptr;
    uint16_t program = 0;
    uint16_t geometry = 0;
    uint16_t indexed = 0;
    std::vector<std::unique_ptr<CTestResource>> resources;
};
