// The mirror pass: when it draws (the frame's mirror on, its blend above
// 0, something in its buckets, a surface on screen that shows it), the part
// of its target it draws, its buckets in order, the camera it draws from,
// the sky's unlit switch, and the blend it hands the compose pass.
#include "FrameFixture.h"

namespace
{
class MirrorPassTest : public FrameTest
{
protected:
    // The base vertices of the records drawn inside the pass named marker.
    static std::vector<int> Drawn(const gpu_test::CGpuLogReader& log, const std::string& marker)
    {
        std::vector<int> out;
        bool inside = false;
        for (const gpu::SCallRecord& call : log.Calls())
        {
            if (call.operation == "BeginEvent")
                inside = call.arguments == marker;
            int count = 0, start = 0;
            if (inside && call.operation == "Draw" && std::sscanf(call.arguments.c_str(), "%d %d", &count, &start) == 2 &&
                count == 3)
                out.push_back(start);
        }
        return out;
    }
    // The view blocks (608 bytes) uploaded inside the pass named marker.
    static std::vector<std::vector<float>> ViewUploads(const gpu_test::CGpuLogReader& log, const std::string& marker)
    {
        std::vector<std::vector<float>> out;
        bool inside = false;
        for (const gpu::SCallRecord& call : log.Calls())
        {
            if (call.operation == "BeginEvent")
                inside = call.arguments == marker;
            if (inside && call.operation == "Unmap" && call.bytes.size() == 608)
            {
                out.emplace_back(152);
                std::memcpy(out.back().data(), call.bytes.data(), 608);
            }
        }
        return out;
    }
};
} // namespace

TEST_F(MirrorPassTest, ItDrawsOnlyWithTheMirrorOnSomethingToReflectAndASurfaceThatShowsIt)
{
    struct SCase
    {
        int32_t mode;
        float blend;
        bool records;
        // The program of the opaque record composed in bucket 19; null:
        // none is composed.
        const char* surface;
        bool opaques;
        bool drawn;
    };
    const char* const shows = "shaders\\opaque//FOG//ALLOW_MIRROR";
    const SCase cases[] = {
        {2, 1.0f, true, shows, true, true},
        {1, 0.5f, true, "shaders\\opaque\\ALLOW_MIRROR\\DETAIL_BLEND_MULTIPLY", true, true},
        {0, 1.0f, true, shows, true, false},
        {1, 0.0f, true, shows, true, false},
        {2, 1.0f, false, shows, true, false},
        // Nothing on screen reads the reflection: no surface of the
        // mirror composed, one whose keyword only begins the same, or the
        // opaque meshes switched off.
        {2, 1.0f, true, nullptr, true, false},
        {2, 1.0f, true, "shaders\\opaque//ALLOW_MIRROR_GLOW", true, false},
        {2, 1.0f, true, shows, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", blend " << c.blend << ", records " << c.records
                                        << ", surface " << (c.surface != nullptr ? c.surface : "none")
                                        << ", opaques " << c.opaques);
        r_draw_opaques.SetInt(c.opaques ? 1 : 0);
        SetCamera();
        SRenderFrameData& frame = r->GetMainFrame();
        // A mirror camera that doubles x, told apart from the main one.
        frame.camera.mirrorViewProjection = Matrix44(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0);
        frame.mirrorMode = c.mode;
        frame.mirrorBlend = c.blend;
        // The sky's buckets first: the pass still draws the meshes before it.
        if (c.records)
            for (uint32_t bucket : {4u, 3u, 2u, 1u})
                Add(bucket).baseVertex = int32_t(bucket);
        Add(9).baseVertex = 9;
        if (c.surface != nullptr)
            Add(19).shaderProgram = MakeProgram(c.surface);
        Frame();
        StartLog();
        const uint32_t before = r->GetMirrorFrameCount();
        r->PrepareFrame();
        r->PrepareDrawBuckets();
        r->RenderFrame(0);
        const gpu_test::CGpuLogReader log = Calls();
        EXPECT_EQ(r->GetMirrorFrameCount() - before, c.drawn ? 1u : 0u);
        EXPECT_EQ(Drawn(log, "Mirror"), c.drawn ? (std::vector<int>{1, 2, 3, 4}) : std::vector<int>{});
        // The shaders read the blend while the mirror is on, drawn or not
        // (a skipped pass leaves nothing composed that reads it), 0 else.
        const std::vector<std::vector<float>> compose = ViewUploads(log, "Compose");
        ASSERT_FALSE(compose.empty());
        const bool on = c.mode > 0 && c.blend > 0.0f && c.records;
        EXPECT_EQ(compose[0][12 * 4], on ? c.blend : 0.0f);
        if (c.drawn)
        {
            // From the mirror's camera; the sky's buckets unlit.
            const std::vector<std::vector<float>> mirror = ViewUploads(log, "Mirror");
            ASSERT_EQ(mirror.size(), 2u);
            EXPECT_EQ(mirror[0][0], 2.0f);
            EXPECT_EQ(mirror[0][12 * 4 + 1], 0.0f);
            EXPECT_EQ(mirror[1][12 * 4 + 1], 1.0f);
        }
        r->GetMainFrame().GetRenderList(0).Reset();
    }
    r_draw_opaques.SetInt(1);
}

// The surfaces read the reflection at their own screen column and mirrored
// row: the pass draws only that part of the target (their screen rectangle
// turned upside down, two texels wider each side), and all of it when a
// surface has no bounds to place it by.
TEST_F(MirrorPassTest, ItDrawsOnlyThePartOfTheReflectionTheSurfacesOnScreenRead)
{
    for (const bool bounded : {true, false})
    {
        SCOPED_TRACE(bounded ? "a surface with bounds" : "a surface without bounds");
        SetCamera();
        SRenderFrameData& frame = r->GetMainFrame();
        frame.mirrorMode = 2;
        frame.mirrorBlend = 1.0f;
        Add(1).baseVertex = 1;
        // x -0.5..0.5, y 0..0.5 at depths 2..4: on screen x -0.25..0.25, y
        // 0..0.25 (device units, y up).
        SDrawRecord& glass = Add(19);
        glass.shaderProgram = MakeProgram("shaders\\opaque//ALLOW_MIRROR");
        SetBounds(glass, {-0.5f, 0.0f, 2.0f}, {0.5f, 0.5f, 4.0f});
        if (!bounded)
            glass.flags = 0;
        const gpu_test::CGpuLogReader log = RenderLoggedFrame();
        std::string scissor;
        bool inside = false;
        for (const gpu::SCallRecord& call : log.Calls())
        {
            if (call.operation == "BeginEvent")
                inside = call.arguments == "Mirror";
            if (inside && call.operation == "RSSetScissorRects")
                scissor = call.arguments;
        }
        const int w = int(r->GetFrameView().renderWidth), h = int(r->GetFrameView().renderHeight);
        const int side = int(r->GetRenderTarget(TARGET_MIRROR).width);
        // The screen rectangle in pixels (rows top-down, a pixel wider).
        const int left = int(std::floor(0.375f * float(w))) - 1, top = int(std::floor(0.375f * float(h))) - 1;
        const int right = int(std::floor(0.625f * float(w))) + 2, bottom = int(std::floor(0.5f * float(h))) + 2;
        const double sx = double(side) / w, sy = double(side) / h;
        char expected[64];
        std::snprintf(expected, sizeof(expected), "%d %d %d %d", std::max(int(std::floor(left * sx)) - 2, 0),
                      std::max(int(std::floor((h - bottom) * sy)) - 2, 0), std::min(int(std::ceil(right * sx)) + 2, side),
                      std::min(int(std::ceil((h - top) * sy)) + 2, side));
        if (bounded)
            EXPECT_EQ(scissor, expected);
        else
            EXPECT_EQ(scissor, "0 0 " + std::to_string(side) + " " + std::to_string(side));
        r->GetMainFrame().GetRenderList(0).Reset();
    }
}
