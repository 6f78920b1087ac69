// Playback of a bucket: which records are skipped, the three kinds of draw,
// occlusion queries, offscreen runs, 2D-animation content rendered once per
// change, and the per-draw values patched into the uploaded constants.
#include "FrameFixture.h"

#include "resources/ObjectShaderParams.h"

#include <algorithm>

namespace
{
size_t CountOf(const std::vector<std::string>& names, const std::string& name)
{
    // Whole names are compared, so a marker that merely contains the name is not counted.
    return size_t(std::count(names.begin(), names.end(), name));
}
} // namespace

TEST_F(FrameTest, PlaybackSkipsRecordsItCannotOrMustNotDraw)
{
    static const uint8_t code[4] = {1, 2, 3, 4};
    resources.push_back(std::make_unique<CTestResource>("shaders\\vertex_only"));
    // Four bytes of vertex code and none for the pixel shader: the program gets a handle but has
    // nothing to shade pixels with.
    const uint16_t vertexOnly = r->CreateShaderProgram(*resources.back(), SShaderProgramCode{4, 0, code, nullptr});
    const uint16_t notReady = r->CreateGeometryBuffer(6, 64, 0, nullptr, true, true);
    // The handle stays valid and only the flag is cleared, so the row tests the ready check alone.
    r->FindGeometry(notReady)->ready = 0;

    struct SCase
    {
        const char* what;
        uint16_t geometry;
        uint16_t program;
        uint32_t passMask;
        int32_t mask;
        bool drawn;
    };
    // A record is drawn when its pass mask and the given mask share a bit. The mask -1 has every
    // bit set and lets 2 through; 2 & 1 is 0, so that record is skipped; 3 & 1 is 1, so that one
    // is drawn.
    const SCase cases[] = {
        {"drawable", geometry, program, 2, -1, true},
        {"geometry not ready", notReady, program, 1, -1, false},
        {"no pixel shader", geometry, vertexOnly, 1, -1, false},
        {"mask without a common bit", geometry, program, 2, 1, false},
        {"mask with a common bit", geometry, program, 3, 1, true},
    };
    for (const SCase& c : cases)
    {
        SDrawRecord& record = Add(39);
        record.geometry = c.geometry;
        record.shaderProgram = c.program;
        record.passMask = c.passMask;
        // The frame runs before the log starts, so only the draws of the playback call below are
        // counted.
        Frame();
        StartLog();
        r->DrawRenderList(39, 0, 1, 0, c.mask);
        EXPECT_EQ(Calls().Count("Draw"), c.drawn ? 1u : 0u) << c.what;
    }
}

TEST_F(FrameTest, RecordsDrawInstancedIndexedOrPlainWithTheirQueries)
{
    // Bucket 0 is filled but drawn by no pass: the frame leaves the query
    // unused.
    SDrawRecord& instanced = Add(0);
    // Each record is filled in before the next Add, because a list that grows may move its records
    // and leave the reference dangling.
    instanced.geometry = indexed;
    instanced.instanceCount = 4;
    instanced.startIndex = 3;
    Add(0).geometry = indexed;
    SDrawRecord& plain = Add(0);
    plain.baseVertex = 7;
    // New records carry 0xFFFF here, which stands for no query. Only this record asks for one,
    // hence the single Begin below.
    plain.occlusionQuery = 2;
    Frame();
    StartLog();
    r->DrawRenderList(0, 0, 3, 0, -1);
    const gpu_test::CGpuLogReader log = Calls();
    EXPECT_EQ(log.Operations({"DrawIndexedInstanced", "DrawIndexed", "Draw"}),
              (std::vector<std::string>{"DrawIndexedInstanced", "DrawIndexed", "Draw"}));
    // In the order of the Direct3D call: 3 indices, 4 instances, start index 3, base vertex 0,
    // first instance 0.
    EXPECT_EQ(log.Arguments("DrawIndexedInstanced"), "3 4 3 0 0");
    // Three vertices from vertex 7: without indices, the base vertex becomes the start vertex.
    EXPECT_EQ(log.Arguments("Draw"), "3 7");
    // The query brackets only the third record's draw.
    ASSERT_EQ(log.Count("Begin"), 1u);
    EXPECT_LT(log.IndexOf("DrawIndexed"), log.IndexOf("Begin"));
    EXPECT_LT(log.IndexOf("Begin"), log.IndexOf("Draw"));
    EXPECT_LT(log.IndexOf("Draw"), log.IndexOf("End"));
}

TEST_F(FrameTest, OffscreenRunsAreComposedOncePerRun)
{
    SetCamera();
    struct SCase
    {
        std::vector<uint32_t> flags;
        uint32_t runs;
    };
    // Flag 4 sends a record offscreen, and neighbours with the flag share one run. In 4, 0, 4 the
    // ordinary record splits the run in two, while 4, 4, 4 stays one.
    const SCase cases[] = {{{4, 4, 4}, 1}, {{4, 0, 4}, 2}, {{0, 0}, 0}, {{0, 4}, 1}};
    for (const SCase& c : cases)
    {
        SetCamera();
        for (uint32_t flags : c.flags)
        {
            SDrawRecord& record = Add(29);
            record.flags = flags;
            record.boundsMin[2] = 4.0f;
            record.boundsMax[2] = 6.0f;
        }
        Frame();
        StartLog();
        // The counter keeps adding up over the cases, so each case compares the difference.
        const uint32_t before = r->GetOffscreenRunCount();
        r->DrawRenderList(29, 0, uint32_t(c.flags.size()), 0, -1);
        const gpu_test::CGpuLogReader log = Calls();
        EXPECT_EQ(r->GetOffscreenRunCount() - before, c.runs);
        EXPECT_EQ(CountOf(Markers(log), "Offscreen"), c.runs);
        // A run that left its event open would make the markers after it appear nested inside it.
        EXPECT_EQ(log.Count("BeginEvent"), log.Count("EndEvent"));
        if (c.flags == std::vector<uint32_t>{4, 0, 4})
        {
            // The ordinary record draws between the runs, into the normal
            // targets: after the first run's end, before the second begins.
            const size_t firstEnd = log.IndexOf("EndEvent", log.IndexOf("BeginEvent"));
            // The search starts after the first run's end, so it cannot find the first run again.
            const size_t secondRun = log.IndexOf("BeginEvent", firstEnd + 1);
            size_t draws = 0;
            for (size_t i = firstEnd; i < secondRun; ++i)
                draws += log.Calls()[i].operation == "Draw" && log.Calls()[i].arguments == "3 0";
            // Counted are draws of three vertices from vertex 0, the shape of the record's own
            // draw. None in this span would mean that the record was drawn inside a run or after
            // the second one.
            EXPECT_GE(draws, 1u);
        }
    }
}

TEST_F(FrameTest, TextRunsAndVideosRenderOncePerChange)
{
    SRenderFrameData& frame = r->GetMainFrame();
    uint32_t first = 0;
    uint32_t second = 0;
    SRenderTextRun& run1 = frame.AddTextRun(first);
    // Filled in before the next run is added, since adding may move the runs in memory.
    run1 = SRenderTextRun{0, 0, 0.0f, 0.0f, 0.5f, 0.5f};
    SRenderTextRun& run2 = frame.AddTextRun(second);
    run2 = SRenderTextRun{0, 0, 0.5f, 0.5f, 1.0f, 1.0f};
    // The second record finds run 1 already rendered and reuses it. The fourth needs run 1 again
    // after run 2 has replaced it, so four records cost three renderings.
    for (uint32_t run : {first, first, second, first})
        Add(39).textRun = run;
    for (int32_t video : {5, 5, 6})
        Add(42).video = video;
    Frame();
    StartLog();
    r->DrawRenderList(39, 0, 4, 0, -1);
    r->DrawRenderList(42, 0, 3, 0, -1);
    const gpu_test::CGpuLogReader log = Calls();
    const std::vector<std::string> markers = Markers(log);
    EXPECT_EQ(CountOf(markers, "AnimatixText"), 3u) << "runs 1, 2, 1";
    EXPECT_EQ(CountOf(markers, "AnimatixVideo"), 2u) << "videos 5, 6";
    // No video player: each video fills its target with the flat colour.
    size_t flat = 0;
    for (const gpu::SCallRecord& call : log.Calls())
        flat += call.operation == "ClearRenderTargetView" &&
                call.arguments.find("1 0 0.5 1") != std::string::npos;
    // One clear for video 5, which its second record shares, and one for video 6.
    EXPECT_EQ(flat, 2u);
}

TEST_F(FrameTest, PerDrawConstantsCarryTheRefractionRectangleAndThePanelValues)
{
    // The offsets are bytes and the checks below count floats: '=' starts at float 0, 'D' at 4,
    // 'E' at 8 and 'k' at 24. The block of 112 bytes holds 28 floats.
    const uint16_t patched = MakeProgram("shaders\\patched", 112, {{'=', 0}, {'D', 16}, {'E', 32}, {'k', 96}});
    SRenderFrameData& frame = r->GetMainFrame();
    uint32_t index = 0;
    SRenderPanel& panel = frame.AddPanelRender(index);
    panel.width = 100.0f;
    panel.height = 50.0f;
    panel.right = 100.0f;
    panel.bottom = 50.0f;
    panel.depthRange = 2.0f;
    panel.values[0] = 9.0f;
    SDrawRecord& record = Add(39);
    record.shaderProgram = patched;
    record.panel = index;
    CRenderList& list = frame.GetRenderList(0);
    // The block is laid out by the table of the program that the record draws with, so both must
    // name the same one.
    record.constantBlock = list.BeginShaderConstants(r->FindShader(patched));
    const float own[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    list.SetShaderConstant('k', own, sizeof(own));
    // The producer writes this constant too, to show that the playback replaces it, whereas 'k'
    // must come through untouched.
    list.SetShaderConstant('=', own, sizeof(own));
    list.EndShaderConstants();
    Frame();

    r->CopyRefraction(13, 0, nullptr);
    StartLog();
    r->DrawRenderList(39, 0, 1, 0, -1);
    const std::vector<float> block = UploadBefore(Calls(), "Draw", 1);   // the panel's clear draws first
    ASSERT_GE(block.size(), 28u);
    const float* rect = r->GetRefractionRect();
    EXPECT_EQ(std::vector<float>(block.begin(), block.begin() + 4), std::vector<float>(rect, rect + 4));
    // The expected values come from the renderer's own placement function. The test therefore
    // checks that they reach the right offsets, not how the placement is worked out.
    const SPanelPlacement placement = CRenderer::PlacePanel(panel, 39, r->GetOutputWidth(), r->GetOutputHeight());
    EXPECT_EQ(std::vector<float>(block.begin() + 4, block.begin() + 8),
              std::vector<float>(placement.out.d, placement.out.d + 4));
    // Sixteen floats from 8 end just before 24, so a write that ran too long would damage 'k',
    // which is checked last.
    EXPECT_EQ(std::vector<float>(block.begin() + 8, block.begin() + 24),
              std::vector<float>(placement.out.e, placement.out.e + 16));
    EXPECT_EQ(block[11], 0.0f) << "the fourth 'E' value is written";
    EXPECT_EQ(block[24], 7.0f) << "the producer's own value stays";
}

TEST_F(FrameTest, AProgramWithoutPerDrawConstantsUploadsNothingAtSlotOne)
{
    Add(39);
    Frame();
    StartLog();
    r->DrawRenderList(39, 0, 1, 0, -1);
    // An upload ends with an Unmap, so none means that no constant buffer was filled. The draw
    // itself must still take place.
    EXPECT_EQ(Calls().Count("Unmap"), 0u);
    EXPECT_EQ(Calls().Count("Draw"), 1u);
}

// A record whose block lies past its list's constants (one that opened its
// block for a program without constants at the list's end and was then
// given another program, or a stray offset) must not draw with the last
// draw's upload: its program gets the parameters' defaults.
TEST_F(FrameTest, ARecordWhoseBlockLiesPastTheConstantsDrawsWithTheParametersDefaults)
{
    const uint8_t coloring = FindObjectShaderParam(String("fColoring"));
    ASSERT_NE(coloring, kNoObjectShaderParam);
    // The transform takes 48 bytes as three rows of four floats, and the colour's four floats
    // follow at byte 48, which fills the 64 bytes.
    const uint16_t mesh = MakeProgram("shaders\\mesh", 64, {{kObjectToWorldParam, 0}, {coloring, 48}});
    const uint16_t bare = MakeProgram("shaders\\bare", 0, {});
    CRenderList& list = r->GetMainFrame().GetRenderList(1);

    SDrawRecord& owner = Add(39, 1);
    owner.shaderProgram = mesh;
    owner.constantBlock = list.BeginShaderConstants(r->FindShader(mesh));
    // These values differ from the defaults, so the owner's data would show if it leaked into the
    // later draws.
    const float rows[12] = {2, 0, 0, 5, 0, 2, 0, 6, 0, 0, 2, 7};
    const float red[4] = {1, 0, 0, 0};
    list.SetShaderConstant(kObjectToWorldParam, rows, sizeof(rows));
    list.SetShaderConstant(coloring, red, sizeof(red));
    list.EndShaderConstants();
    SDrawRecord& atEnd = Add(39, 1);
    // The program without constants has size 0: its block starts where the used bytes end and adds
    // none. Once the record is switched to the other program, its 64 bytes would begin exactly at
    // the end.
    atEnd.constantBlock = list.BeginShaderConstants(r->FindShader(bare));
    EXPECT_EQ(atEnd.constantBlock, 64u) << "the used size";
    atEnd.shaderProgram = mesh;
    // This record goes into another list, to which the test adds no constants, so its offset lies
    // far outside.
    SDrawRecord& stray = Add(39, 2);
    stray.shaderProgram = mesh;
    stray.constantBlock = 4096;
    Frame();

    StartLog();
    r->DrawRenderList(39, 0, 3, 0, -1);
    // The records are still drawn, since only their constants are replaced.
    ASSERT_EQ(Calls().Count("Draw"), 3u);
    const std::vector<float> own = UploadBefore(Calls(), "Draw", 0);
    ASSERT_EQ(own.size(), 16u);
    EXPECT_EQ(std::vector<float>(own.begin(), own.begin() + 12), std::vector<float>(rows, rows + 12));
    EXPECT_EQ(std::vector<float>(own.begin() + 12, own.end()), std::vector<float>(red, red + 4));

    // The default transform is the identity in three rows of four, followed by the default colour
    // 1, 1, 1, 0.
    const std::vector<float> defaults = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0};
    EXPECT_EQ(UploadBefore(Calls(), "Draw", 1), defaults) << "the record whose block is the list's end";
    EXPECT_EQ(UploadBefore(Calls(), "Draw", 2), defaults) << "the record whose block lies past the constants";
}
