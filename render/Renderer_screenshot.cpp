// Screenshots: the save image the save system asks for and PNG files. A
// request travels as render command 5 and is carried out by the next render
// job before its own frame: the scene is rendered once per sample with the
// projection moved by the sample's position, the samples are summed and
// their mean becomes the picture.
//
// The accumulation, the resolve and the scaled save image run over the back
// buffer's bytes read back after each sample, so they need no shader of the
// screen passes.

#include "render/Renderer.h"

#include "core/MessageSink.h"
#include "render/RenderCommands.h"

#include <algorithm>
#include <cstring>

void CRenderer::QueueScreenshotPostProcess()
{
    SScreenshotPostProcess values;
    std::memcpy(values.words, GetMainFrame().postProcess, sizeof(values.words));
    const float noBlur = 0.0f;
    std::memcpy(&values.words[kScreenBlurWord], &noBlur, sizeof(noBlur));
    reinterpret_cast<uint8_t*>(&values.words[kRadialBlurWord])[0] = 0;
    BeginCommand(RC_SCREENSHOT_VIEW, sizeof(values));
    WriteCommandData(&values, sizeof(values));
    EndCommand();
}

void CRenderer::RequestScreenshot(uint16_t width, uint16_t height, const float cameraOffset[3])
{
    uint8_t expected = 0;
    if (!m_screenshotRequested.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        return;
    SScreenshotRequest request;
    request.width = width;
    request.height = height;
    request.grid = 1;
    request.flags = 0;
    std::copy(cameraOffset, cameraOffset + 3, request.cameraOffset);
    WriteScreenshotRequest(request);
}

void CRenderer::WriteScreenshotRequest(const SScreenshotRequest& request)
{
    BeginCommand(RC_SCREENSHOT, sizeof(request));
    WriteCommandData(&request, sizeof(request));
    EndCommand();
}

void CRenderer::ReleaseScreenshot()
{
    SScreenshotRequest request;
    request.grid = 0;
    request.flags = SCREENSHOT_RELEASE;
    WriteScreenshotRequest(request);
}

void CRenderer::TakeScreenshot()
{
    SScreenshotRequest request;
    std::memcpy(&request, m_screenshotRequest, sizeof(request));
    const bool png = (request.flags & SCREENSHOT_PNG) != 0;
    // The previous save image has not been released: leave it alone.
    if (!png && IsScreenshotReady())
        return;
    CRenderTarget& back = m_targets[0];
    if (!back.texture || back.width == 0 || back.height == 0)
        return;
    SRenderFrameData& frame = GetRenderFrame();
    uint32_t framePostProcess[kPostProcessWords];
    std::memcpy(framePostProcess, frame.postProcess, sizeof(framePostProcess));
    if (!png)
        std::memcpy(frame.postProcess, m_screenshotView, sizeof(frame.postProcess));

    const uint32_t flags = ScreenshotFrameFlags(request.flags);
    const uint32_t w = std::clamp(request.width, 2u, std::max(2u, m_renderWidth));
    const uint32_t h = std::clamp(request.height, 2u, std::max(2u, m_renderHeight));
    const uint32_t n = std::max(request.grid, 1u);

    PrepareFrame();
    const SRenderCameraBlock savedCamera = frame.camera;
    // The offset moves the camera once per request, not once per sample.
    Matrix44 camera = savedCamera.camera;
    camera.SetTranslation(camera.GetTranslation() +
                          Vec3(request.cameraOffset[0], request.cameraOffset[1], request.cameraOffset[2]));
    const Matrix44 view = MatrixRigidInverse(camera);

    CScreenshotAccumulator accumulator;
    accumulator.Begin(back.width, back.height);
    std::vector<uint8_t> pixels(size_t(back.width) * back.height * 4);
    const uint32_t samples = png ? kScreenshotSampleCount : 1;
    for (uint32_t row = 0; row < n; ++row)
        for (uint32_t column = 0; column < n; ++column)
            for (uint32_t sample = 0; sample < samples; ++sample)
            {
                const Matrix44 projection = ScreenshotProjection(savedCamera.fov[0], frame.nearPlane,
                                                                 frame.farPlane, w, h, n, row, column, sample, png);
                frame.camera.camera = camera;
                frame.camera.projection[0][2] = projection;
                frame.camera.viewProjection[0][2] = view * projection;
                RenderFrame(flags);
                if (!back.ReadBack(pixels.data(), uint32_t(pixels.size())))
                    std::fill(pixels.begin(), pixels.end(), 0);
                // The cell's first sample starts the sum again.
                accumulator.Add(pixels.data(), sample == 0);
            }
    const std::vector<uint8_t> picture = accumulator.Resolve();
    frame.camera = savedCamera;

    if (png)
    {
        // The mean goes to the back buffer, which is saved as the file.
        gpu::CDevice& gpu = m_device.GetGpu();
        gpu::TextureDesc desc;
        if (gpu.GetDesc(back.texture, desc))
        {
            desc.usage = gpu::Usage::Default;
            desc.bindFlags = 0;
            desc.cpuAccess = 0;
            const gpu::SubresourceData initial{picture.data(), back.width * 4, uint32_t(picture.size())};
            gpu::TextureHandle resolved = gpu.CreateTexture2D(desc, std::span(&initial, 1));
            if (resolved)
            {
                gpu.CopyResource(back.texture, resolved);
                gpu.Release(resolved);
            }
        }
        const String folder = m_host.GetScreenshotFolder();
        if (m_services.files != nullptr && !folder.IsEmpty())
        {
            const uint32_t number = NextScreenshotNumber(*m_services.files, folder);
            const String path = ScreenshotFileName(folder, number, camera.GetTranslation());
            m_device.SaveTargetToFile(back, path, 1);
            m_screenshotFiles.fetch_add(1);
        }
        else
            ReportMessage("screenshot: no screenshot folder; nothing written");
    }
    else
    {
        std::vector<uint8_t> image = StretchImage(picture.data(), back.width, back.height, kSaveImageWidth,
                                                  kSaveImageHeight);
        m_saveImage = std::make_unique<uint8_t[]>(kSaveImageBytes);
        std::memcpy(m_saveImage.get(), image.data(), kSaveImageBytes);
        m_screenshotReady.store(1, std::memory_order_release);
        std::memcpy(frame.postProcess, framePostProcess, sizeof(framePostProcess));
    }
    PrepareFrame();
}
