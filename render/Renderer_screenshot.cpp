// Screenshots: the save image the save system asks for and PNG files. A
// request travels as render command 5 and is carried out by the next render
// job before its own frame: the scene is rendered once per sample with the
// projection moved by the sample's position, the samples are summed and
// their mean becomes the picture.
//
// Samples are summed into a half-float target by blits, resolved into the
// back buffer by the screenshot quad, and the save image is the back buffer
// stretched onto a small target and read back.

#include "render/Renderer.h"

#include "console/definitions/RendererVars.h"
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
    CRenderTarget& back = m_targets[TARGET_BACK_BUFFER];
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
    const uint32_t samples = png && (request.flags & SCREENSHOT_ONE_SAMPLE) == 0 ? kScreenshotSampleCount : 1;

    PrepareFrame();
    // One view, the HUD at the output's origin, and sharper textures for the
    // supersampled picture (one drawn once has the frame's).
    m_view.firstView = 0;
    m_view.endView = 1;
    m_view.hudRegion[0] = 0;
    m_view.hudRegion[1] = 0;
    m_view.mipBias = samples > 1 ? -20.0f : (n > 1 ? -float(n) : 0.0f);

    // The block's camera matrix maps world to view; the offset moves the
    // camera's position once per request, not once per sample.
    SRenderCameraBlock camera = frame.camera;
    Matrix44 world;
    MatrixInverse(camera.camera, world);
    const Vec3 view = world.GetTranslation();
    world.SetTranslation(view + Vec3(request.cameraOffset[0], request.cameraOffset[1], request.cameraOffset[2]));
    camera.camera = MatrixRigidInverse(world);

    CRenderTarget accumulation;
    if (!accumulation.Create(m_device, back.width, back.height, kScreenshotAccumulationFormat, 0))
    {
        ReportMessage("screenshot: the accumulation target could not be made; no picture");
        std::memcpy(frame.postProcess, framePostProcess, sizeof(framePostProcess));
        PrepareFrame();
        return;
    }
    const SPixelRect backRect{0, 0, int32_t(back.width), int32_t(back.height)};
    const SPixelRect accumulationRect{0, 0, int32_t(accumulation.width), int32_t(accumulation.height)};
    for (uint32_t row = 0; row < n; ++row)
        for (uint32_t column = 0; column < n; ++column)
            for (uint32_t sample = 0; sample < samples; ++sample)
            {
                const Matrix44 projection = ScreenshotProjection(camera.fov[0], frame.nearPlane, frame.farPlane, w,
                                                                 h, n, row, column, sample, png);
                SetScreenshotCameraSets(camera, projection);
                RenderFrame(flags);
                // The cell's first sample starts the sum again; the others add.
                StretchBlit(accumulation, accumulationRect, back, backRect, false,
                            sample == 0 ? kScreenshotBlendFirst : kScreenshotBlendAdd);
            }
    // The antialiased resolve takes the mean of the sixteen samples' sum.
    DrawScreenshotQuad(back, accumulation, samples > 1);
    accumulation.Release();

    if (png)
    {
        const String folder = m_host.GetScreenshotFolder();
        if (m_services.files != nullptr && !folder.IsEmpty())
        {
            const uint32_t number = NextScreenshotNumber(*m_services.files, folder);
            const String path = ScreenshotFileName(folder, number, world.GetTranslation());
            m_device.SaveTargetToFile(back, path, 1);
            m_screenshotFiles.fetch_add(1);
        }
        else
            ReportMessage("screenshot: no screenshot folder; nothing written");
    }
    else
    {
        CRenderTarget small;
        auto image = std::make_unique<uint8_t[]>(kSaveImageBytes);
        if (small.Create(m_device, kSaveImageWidth, kSaveImageHeight, kSaveImageFormat, 0))
        {
            StretchBlit(small, SPixelRect{0, 0, int32_t(kSaveImageWidth), int32_t(kSaveImageHeight)}, back,
                        backRect, false, kScreenshotBlendFirst);
            if (small.ReadBack(image.get(), kSaveImageBytes))
            {
                m_lastSaveImageCamera = world.GetTranslation();
                m_lastSaveImageView = view;
                m_saveImagesTaken.fetch_add(1);
                m_saveImage = std::move(image);
                m_screenshotReady.store(1, std::memory_order_release);
            }
            else
                ReportMessage("screenshot: the save image could not be read back");
        }
        else
            ReportMessage("screenshot: the save image's target could not be made");
        std::memcpy(frame.postProcess, framePostProcess, sizeof(framePostProcess));
    }
    PrepareFrame();
}

void CRenderer::SetScreenshotCameraSets(const SRenderCameraBlock& camera, const Matrix44& projection)
{
    SRenderCameraBlock sample = camera;
    sample.projection[0][0] = projection;
    sample.viewProjection[0][0] = MatrixMultiply(camera.camera, projection);
    SCameraSet sets[kCameraSetCount];
    BuildCameraSets(sample, m_view.outputWidth, m_view.outputHeight, r_decals_z_bias.GetFloat(),
                    r_decals_z_bias_weapon.GetFloat(), sets);
    m_cameraSets[CAMERA_MAIN] = sets[CAMERA_MAIN];
    m_cameraSets[CAMERA_MAIN_DECAL] = sets[CAMERA_MAIN_DECAL];
    m_cameraSetMemo.Forget();
}
