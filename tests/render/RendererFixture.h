#pragma once

// A renderer on the null GPU and the scripted window layer, with a file
// system whose in-memory files the tests write, a recording host, and the
// console variables the renderer rewrites (descriptors and defaults too)
// put back after each test. The output starts at 1280 x 720, scene
// targets at a tenth of it and the shadow map at its smallest. The renderer is made by Make(), so a test can
// change the GPU fixture, the failures or the variables first; without a
// job manager the render job runs on the submitting thread.

#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "console/definitions/RendererVars.h"
#include "filesystem/FileSystem.h"
#include "platform/drivers/DisplayGroupLibrary.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"
#include "render/Renderer.h"
#include "resources/RenderingRes.h"
#include "support/GpuFixtures.h"
#include "support/GpuLogReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CRecordingHost : public IRendererHost
{
public:
    static win::LRESULT Procedure(win::HWND, win::UINT, win::WPARAM, win::LPARAM) { return 0; }
    win::WNDPROC GetWindowProcedure() override { return &Procedure; }
    bool IsSafeMode() override { return safeMode; }
    float GetSafeRegionRatio() override { return ratio; }
    void GetFrameTimes(float out[4]) override
    {
        for (int i = 0; i < 4; ++i)
            out[i] = times[i];
    }
    void PostViewportResized() override { ++viewportEvents; }
    void UpdateMouseWindowRect() override { ++mouseUpdates; }
    void OnDeviceRestored() override { ++restored; }
    String GetScreenshotFolder() override { return screenshotFolder; }

    bool safeMode = false;
    float ratio = 1.0f;
    float times[4] = {};
    int viewportEvents = 0;
    int mouseUpdates = 0;
    int restored = 0;
    String screenshotFolder;
};

// A resource the tests hand to the renderer (textures, shaders, meshes).
class CTestResource : public CRenderingRes
{
public:
    explicit CTestResource(const char* path = "test") : CRenderingRes(CPath(String(path))) {}
};

// Everything a renderer runs on; RendererTest is its test fixture.
class CRendererRig
{
public:
    explicit CRendererRig(gpu::SNullFixture fixture = gpu::SNullFixture::Default())
        : gpu(std::move(fixture)), files(CFileSystem::GetCurrentFolder())
    {
        win::InstallBackend(&window);
        for (CVar* variable : Rewritten())
            saved.push_back({variable->GetDescriptor(), variable->GetDefault()});
        ResetCVarsToDefaults();
        // The null GPU keeps every texel: small scene and shadow targets
        // keep a test's start-up quick. Tests of sizes set their own.
        r_fullscreen_modes.SetString(String("1280x720"));
        r_resolution_scale.SetInt(10);
        r_shadows_res.SetInt(128);
    }
    virtual ~CRendererRig()
    {
        if (renderer)
            renderer->Shutdown();
        renderer.reset();
        win::InstallBackend(nullptr);
        std::vector<CVar*> variables = Rewritten();
        for (size_t i = 0; i < variables.size(); ++i)
        {
            variables[i]->SetDefault(saved[i].second);
            variables[i]->SetDescriptor(saved[i].first);
        }
        ResetCVarsToDefaults();
    }

    static std::vector<CVar*> Rewritten()
    {
        return {&r_fullscreen_monitor, &r_fullscreen_aspect, &r_fullscreen_modes, &r_fullscreen_refreshes,
                &r_texture_quality};
    }

    // The renderer with the fixture's services; init: run CRenderer::Init.
    CRenderer& Make(bool init = true, CJobManager* jobs = nullptr)
    {
        SRendererServices services;
        services.jobs = jobs;
        services.files = &files;
        services.host = &host;
        services.video = video;
        services.decoder = decoder;
        services.displayGroups = displayGroups;
        renderer = std::make_unique<CRenderer>(device, services);
        if (init)
            renderer->Init();
        return *renderer;
    }
    // Submits the main block (with sceneShown, after adding a record that
    // draws nothing to an opaque G-buffer bucket: the scene then counts as
    // showing something, so the frame runs its 3D passes and
    // post-processing instead of keeping the black scene target).
    void Frame(bool realTime = false)
    {
        if (sceneShown)
            renderer->GetMainFrame().GetRenderList(0).AddItem()->bucket = 9;
        renderer->SubmitFrame(realTime);
    }
    bool sceneShown = false;
    void StartLog()
    {
        gpu.backend.Log().Clear();
        gpu.backend.Log().SetEnabled(true);
    }
    gpu_test::CGpuLogReader Calls() { return gpu_test::CGpuLogReader(gpu.backend.Log().GetCurrentFrame()); }
    gpu_test::CGpuLogReader LastFrame() { return gpu_test::CGpuLogReader(gpu.backend.Log().GetLastFrame()); }
    // The bytes of a buffer on the null GPU.
    std::vector<uint8_t> BufferBytes(gpu::BufferHandle buffer)
    {
        auto* object = static_cast<gpu::SNullBuffer*>(gpu.device.GetObject(buffer));
        if (object == nullptr)
            return {};
        const std::span<const uint8_t> bytes = object->Bytes();
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    void AddFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(files.CreateVirtualFile(String(name), bytes.data(), uint32_t(bytes.size())));
    }

    gpu_test::SNullGpu gpu;
    CRenderDevice device{gpu.device};
    win::ScriptedBackend window;
    CFileSystem files;
    CRecordingHost host;
    IRenderVideoPlayer* video = nullptr;
    ITextureDecoder* decoder = nullptr;
    CDisplayGroupLibrary* displayGroups = nullptr;
    std::unique_ptr<CRenderer> renderer;

private:
    std::vector<std::pair<CVarDescriptor, String>> saved;
};

class RendererTest : public ::testing::Test, public CRendererRig
{
protected:
    explicit RendererTest(gpu::SNullFixture fixture = gpu::SNullFixture::Default()) : CRendererRig(std::move(fixture))
    {
    }
};
