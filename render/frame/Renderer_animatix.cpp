// 2D-animation content rendered into intermediate targets before the
// records that show it: videos and text runs into target 26, panels into
// target 25 with the values that place them there.
#include "console/definitions/RendererVars.h"
#include "render/Renderer.h"
#include "render/frame/HeapSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The first four view registers (the projection), saved around a
// replacement and put back after.
class CProjectionOverride
{
public:
    // Changes only the block in memory: UploadViewConstants() must follow both the construction
    // and the end of the scope. The size is taken from m_saved because the array parameter is
    // really a pointer.
    CProjectionOverride(SViewConstants& constants, const float replacement[4][4]) : m_constants(constants)
    {
        std::memcpy(m_saved, constants.r, sizeof(m_saved));
        std::memcpy(constants.r, replacement, sizeof(m_saved));
    }
    ~CProjectionOverride() { std::memcpy(m_constants.r, m_saved, sizeof(m_saved)); }

private:
    SViewConstants& m_constants;
    float m_saved[4][4];
};

// The integer carries a float's bit pattern; a plain cast would convert its numeric value instead.
float FloatFromBits(uint32_t value)
{
    float f;
    std::memcpy(&f, &value, sizeof(f));
    return f;
}
// The 'E' values of a placed panel. The fourth is written too (0), so a
// shader that reads it never sees what the block held before.
void FillPanelEffects(const SRenderPanel& panel, SPanelPlacement& p, float OW, float OH)
{
    // Reads the sizes from p, so PlacePanel() must set w, h, tw and th before calling this.
    const float w = float(p.w);
    const float h = float(p.h);
    const float tw = float(p.tw);
    const float th = float(p.th);
    p.out.e[0] = FloatFromBits(panel.valueA);
    p.out.e[1] = FloatFromBits(panel.valueB);
    p.out.e[2] = w * panel.extraScale / OW;
    p.out.e[3] = 0.0f;
    // Together with the next value this forms a scale and offset, (depth - depthOffset) /
    // (depthRange / 2): with offset 20 and range 10 they are 0.2 and -4, which takes a depth of 25
    // to 1.
    p.out.e[4] = 1.0f / (panel.depthRange * 0.5f);
    p.out.e[5] = -panel.depthOffset / (panel.depthRange * 0.5f);
    p.out.e[6] = w * panel.effectSizeX / OW;
    p.out.e[7] = h * panel.effectSizeY / OH;
    p.out.e[8] = 0.0f;
    p.out.e[9] = 0.0f;
    p.out.e[10] = tw / OW;
    p.out.e[11] = th / OH;
    std::copy(panel.values, panel.values + 4, p.out.e + 12);
}
} // namespace

void CRenderer::DrawAnimatixVideo(int32_t id)
{
    CRenderMarker marker(m_device, "AnimatixVideo");
    const CRenderTarget& target = m_targets[TARGET_ANIMATIX];
    // Saved before the targets are rebound and put back at the end, so the caller goes on drawing
    // where it was.
    const STargetState saved = m_device.GetTargetState();
    BindTargets(TARGET_ANIMATIX, TARGET_NONE, TARGET_NONE, false);
    SetViewport(target.width, target.height);
    if (!m_video.DrawInstance(uint32_t(id), 0, 0, int32_t(target.width), int32_t(target.height), target.width,
                              target.height, GetRenderFrame().videoTime, false))
        // A missing video shows as a flat colour, never as stale content.
        Clear(1, 1.0f, 0.0f, 0.5f, 1.0f);
    m_device.SetTargetState(saved);
}

void CRenderer::DrawAnimatixText(const SRenderTextRun& run)
{
    CRenderMarker marker(m_device, "AnimatixText");
    // Unbinds every pixel texture, so that none of them can still be reading the target about to
    // be drawn into.
    for (uint32_t slot = 0; slot < kPixelTextureSlots; ++slot)
        m_device.ClearPixelResource(slot);
    const CRenderTarget& target = m_targets[TARGET_ANIMATIX];
    const uint32_t W = target.width;
    const uint32_t H = target.height;
    const STargetState saved = m_device.GetTargetState();
    BindTargets(TARGET_ANIMATIX, TARGET_NONE, TARGET_NONE, false);

    if (r_animatix_text_partial_clear.GetInt() != 0)
    {
        // Turns two fractions of the target, in either order, into a pixel range with a little
        // slack at the high end: 0.25 and 0.5 of 1024 give 256 to 513. Values outside the target
        // are cut to its edges.
        auto span = [](float a, float b, uint32_t size, int32_t& low, int32_t& high) {
            high = std::min(int32_t(float(size) * std::max(a, b) + 1.5f), int32_t(size));
            low = int32_t(float(size) * std::min(a, b));
            if (low < 1)
                low = 0;
        };
        int32_t left, right, top, bottom;
        span(run.x0, run.x1, W, left, right);
        span(run.y0, run.y1, H, top, bottom);
        if (right > left && bottom > top)
        {
            static constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            m_device.SetViewportRect(left, top, right, bottom);
            ClearColorRect(kTransparent);
        }
        // The projection below maps the whole target, so the full viewport must return even when
        // the rectangle was empty.
        SetViewport(W, H);
    }
    else
    {
        SetViewport(W, H);
        Clear(1, 0.0f, 0.0f, 0.0f, 0.0f);
    }

    const float w = float(std::max<uint32_t>(W, 1));
    const float h = float(std::max<uint32_t>(H, 1));
    // Stored transposed, with the offsets in the last column. x runs from 0 to w, while y = 0 is
    // +1 and y = -h is -1, so text lies at negative y.
    const float pixels[4][4] = {
        {2.0f / w, 0.0f, 0.0f, -1.0f}, {0.0f, 2.0f / h, 0.0f, 1.0f}, {0.0f, 0.0f, -0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    {
        // The inner braces end the override before the second upload, which would otherwise send
        // the text projection again.
        CProjectionOverride projection(m_viewConstants, pixels);
        UploadViewConstants();
        TDrawBucket& text = m_buckets[BUCKET_ANIMATIX_TEXT];
        // Testing first against the bucket's size keeps the subtraction below from wrapping. With
        // first = 10, count = 5 and 12 entries, only 2 are sorted.
        if (run.count > 0 && run.first < text.Count())
        {
            const uint32_t count = std::min(run.count, text.Count() - run.first);
            // Sorts this run's slice in place by base vertex, leaving the bucket's other runs as
            // they are.
            HeapSortAscending(text.Data() + run.first, count,
                              [this](uint32_t entry) { return uint32_t(BucketRecord(entry).baseVertex); });
        }
        DrawRenderList(BUCKET_ANIMATIX_TEXT, run.first, run.count, 0, -1);
    }
    UploadViewConstants();
    m_device.SetTargetState(saved);
}

// Works out sizes, projection and shader values without touching the device. Panels of the two
// buckets tested first fill their target exactly; others may get a margin around the content.
SPanelPlacement CRenderer::PlacePanel(const SRenderPanel& panel, uint32_t bucket, uint32_t outputWidth,
                                      uint32_t outputHeight)
{
    SPanelPlacement p;
    const float OW = float(std::max<uint32_t>(outputWidth, 1));
    const float OH = float(std::max<uint32_t>(outputHeight, 1));
    if (bucket == BUCKET_HUD_REFRACTION || bucket == BUCKET_HUD_41)
    {
        const float pw = panel.right - panel.left;
        const float ph = panel.bottom - panel.top;
        // Negative sizes become 0 before the conversion, which is undefined for negative floats,
        // and fractions are dropped.
        p.w = p.tw = uint32_t(std::max(pw, 0.0f));
        p.h = p.th = uint32_t(std::max(ph, 0.0f));
        p.out.d[0] = 1.0f / OW;
        p.out.d[1] = 1.0f / OH;
        p.projection[0] = 2.0f / pw;
        p.projection[1] = -1.0f;
        p.projection[2] = 2.0f / ph;
        p.projection[3] = -1.0f;
        FillPanelEffects(panel, p, OW, OH);
        return p;
    }
    p.w = uint32_t(std::max(panel.width, 0.0f));
    p.h = uint32_t(std::max(panel.height, 0.0f));
    const float w = float(p.w);
    const float h = float(p.h);
    float mx = 0.0f;
    float my = 0.0f;
    if (panel.margins != 0)
    {
        // The larger effect size sets the margin on both axes, as a share of the panel. With w =
        // 256, k = 0.0625 and extraScale = 0.03125, and both flags set, mx is 16 + 1 + 8 = 25.
        const float k = std::max(std::fabs(panel.effectSizeX), std::fabs(panel.effectSizeY));
        mx = std::ceil((panel.effectMargin != 0 ? w * k : 0.0f) + 1.0f +
                       (panel.horizontalExtra != 0 ? w * panel.extraScale : 0.0f));
        my = std::ceil((panel.effectMargin != 0 ? h * k : 0.0f) + 1.0f);
    }
    // Capped at the output size. The 256 wide panel above gets 256 + 2 * 25 = 306 if the output
    // has room.
    p.tw = std::min(uint32_t(w + 2.0f * mx), outputWidth);
    p.th = std::min(uint32_t(h + 2.0f * my), outputHeight);
    const float tw = float(p.tw);
    const float th = float(p.th);
    // The share of the target left to the content, 256 / 306 in that example. It uses the capped
    // size, so a capped panel shrinks its content and keeps its margin.
    const float fx = tw != 0.0f ? (tw - 2.0f * mx) / tw : 0.0f;
    const float fy = th != 0.0f ? (th - 2.0f * my) / th : 0.0f;
    const float width = panel.right - panel.left;
    const float height = panel.bottom - panel.top;
    // Takes left - originX to -fx and right - originX to +fx, which leaves the margins outside the
    // content.
    p.projection[0] = 2.0f / width * fx;
    p.projection[1] = (-1.0f - (panel.left - panel.originX) * 2.0f / width) * fx;
    p.projection[2] = 2.0f / height * fy;
    p.projection[3] = (-1.0f - (panel.top - panel.originY) * 2.0f / height) * fy;
    // d[0] and d[2] scale and shift x into output fractions. With flippedOrigin set, left lands on
    // mx / OW and right on (tw - mx) / OW, the edges of the content.
    p.out.d[0] = tw / OW / width * fx;
    p.out.d[1] = th / OH / height * fy;
    p.out.d[2] = mx / OW - (panel.flippedOrigin != 0 ? panel.left * tw / OW / width : 0.0f) * fx;
    p.out.d[3] = my / OH - (panel.flippedOrigin != 0 ? (1.0f - panel.bottom) * th / OH / height : 0.0f) * fy;

    FillPanelEffects(panel, p, OW, OH);
    return p;
}

void CRenderer::RenderPanelToTarget(const SRenderPanel& panel, uint32_t bucket, uint32_t view, SPanelOutput& out)
{
    const uint32_t OW = m_view.outputWidth;
    const uint32_t OH = m_view.outputHeight;
    const SPanelPlacement p = PlacePanel(panel, bucket, OW, OH);
    // Handed out before the size test, so the caller gets the values even for an empty panel,
    // which returns with the device untouched.
    out = p.out;
    if (p.w == 0 || p.h == 0 || p.tw == 0 || p.th == 0)
        return;

    const STargetState saved = m_device.GetTargetState();
    m_device.ClearPixelResource(0);
    BindTargets(TARGET_WINDOW_COLOUR, TARGET_NONE, TARGET_NONE, false);
    static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Clears one pixel more than the panel covers on the right and bottom, within the output, so a
    // filtered read at its edge meets black and not older content.
    m_device.SetViewportRect(0, 0, int32_t(std::min(p.tw + 1, OW)), int32_t(std::min(p.th + 1, OH)));
    ClearColorRect(kBlack);
    SetViewport(p.tw, p.th);

    const float projection[4][4] = {{p.projection[0], 0.0f, 0.0f, p.projection[1]},
                                    {0.0f, p.projection[2], 0.0f, p.projection[3]},
                                    {0.0f, 0.0f, 1.0f, 0.0f},
                                    {0.0f, 0.0f, 0.0f, 1.0f}};
    {
        CProjectionOverride override(m_viewConstants, projection);
        UploadViewConstants();
        DrawRenderList(BUCKET_PANELS, panel.first, panel.count, 0, -1);
    }
    if (panel.halfTexel != 0)
    {
        // Shifts only the values handed out, by half an output pixel; the panel itself is already
        // drawn.
        out.d[2] += 0.5f / float(std::max<uint32_t>(OW, 1));
        out.d[3] += 0.5f / float(std::max<uint32_t>(OH, 1));
    }
    // The override has ended, so this sends the original projection back for the draws that
    // follow.
    UploadViewConstants();
    m_device.SetTargetState(saved);
}
