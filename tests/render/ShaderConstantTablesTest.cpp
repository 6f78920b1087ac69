// The shader constant tables on the null GPU: the scene copy sends their
// pending changes into their constant buffer at the start of every frame,
// the frame block names the buffer, and the frame binds it at the slot the
// shaders read it from.
#include "RendererFixture.h"

#include "render/RenderFrameData.h"
#include "render/SceneRenderParams.h"
#include "resources/SkinTranslucencyProfiles.h"

#include <cstring>

namespace
{
class ShaderConstantTablesTest : public RendererTest
{
protected:
    void SetUp() override
    {
        Make();
        tables.CreateGPU(*renderer);
        SSceneParamsServices services;
        services.constantTables = &tables;
        services.renderer = renderer.get();
        scene.SetServices(services);
    }

    // One main-thread frame: the scene copy, then the submission (the render
    // job plays the commands and draws).
    void SceneFrame(bool neutral = false)
    {
        scene.UpdateFrameData(renderer->GetMainFrame(), neutral);
        Frame();
    }

    // The table's buffer as the GPU holds it, as floats.
    std::vector<float> Uploaded()
    {
        const SConstantBuffer* buffer = renderer->FindConstantBuffer(tables.GetBufferHandle());
        if (buffer == nullptr || !buffer->buffer)
            return {};
        const std::vector<uint8_t> bytes = BufferBytes(buffer->buffer);
        std::vector<float> floats(bytes.size() / sizeof(float));
        std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
        return floats;
    }

    // The floats of record i (eight a record).
    static std::vector<float> Record(const std::vector<float>& table, uint32_t i)
    {
        return table.size() >= (i + 1) * 8 ? std::vector<float>(table.begin() + i * 8, table.begin() + i * 8 + 8)
                                           : std::vector<float>();
    }

    CSkinTranslucencyProfiles tables;
    CSceneRenderParams scene;
};
} // namespace

TEST_F(ShaderConstantTablesTest, TheFrameUploadsTheTableAndBindsItForTheShaders)
{
    const float position = tables.FindOrAdd(SSkinProfile{{0.5f, 0.25f, 0.125f}, 0.0f, 0.75f});
    ASSERT_EQ(position, 1.0f / 1023.0f);
    StartLog();
    SceneFrame();
    EXPECT_EQ(renderer->GetRenderFrame().scene.constantTableBuffer, tables.GetBufferHandle());
    EXPECT_FALSE(tables.IsDirty());

    std::vector<float> table = Uploaded();
    ASSERT_EQ(table.size() * sizeof(float), CSkinTranslucencyProfiles::kBufferBytes);
    EXPECT_EQ(Record(table, 0), (std::vector<float>{0, 0, 0, std::fmin(std::exp2(0.57f * 10.5f), 200.0f), 0, 0, 0, 0}))
        << "the default profile";
    EXPECT_EQ(Record(table, 1), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f, 0.75f, 0, 0, 0}))
        << "colour, 2^(power x 10.5), translucency";
    EXPECT_EQ(Record(table, 2), std::vector<float>(8, 0.0f)) << "a free record";

    // The frame binds the table at the tables' slot for both stages.
    const gpu_test::CGpuLogReader calls = LastFrame();
    bool vertex = false, pixel = false;
    for (const gpu::SCallRecord& call : calls.Calls())
    {
        if (call.arguments.rfind("3 ", 0) != 0 || call.arguments.find("Buffer#") == std::string::npos)
            continue;
        vertex = vertex || call.operation == "VSSetConstantBuffers";
        pixel = pixel || call.operation == "PSSetConstantBuffers";
    }
    EXPECT_TRUE(vertex && pixel) << "slot " << kConstantTableSlot;
}

TEST_F(ShaderConstantTablesTest, OnlyPendingChangesAreSentAndNeutralFramesKeepTheBuffer)
{
    SceneFrame();
    ASSERT_FALSE(Uploaded().empty());
    // Nothing changed: the copy writes no command.
    const uint32_t commandsBefore = renderer->GetMainFrame().commands.GetWritePosition();
    scene.UpdateFrameData(renderer->GetMainFrame(), false);
    EXPECT_EQ(renderer->GetMainFrame().commands.GetWritePosition(), commandsBefore) << "no command without a change";
    Frame();

    // A profile added on a loading thread reaches the next frame's upload,
    // also on a neutral (loading-screen) frame, whose block names the buffer.
    tables.FindOrAdd(SSkinProfile{{1.0f, 0.0f, 0.0f}, 0.0f, 0.5f});
    SceneFrame(true);
    EXPECT_EQ(renderer->GetRenderFrame().scene.constantTableBuffer, tables.GetBufferHandle());
    EXPECT_EQ(Record(Uploaded(), 1), (std::vector<float>{1, 0, 0, 1, 0.5f, 0, 0, 0}));
}
