// The view constants: the 38 registers every shader reads at constant slot
// 0, filled for a view and a camera set.
#include "console/definitions/RendererVars.h"
#include "render/Renderer.h"

#include <algorithm>

namespace
{
void Set(float out[4], float x, float y, float z, float w)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

void Set(float out[4], const float in[4])
{
    std::copy(in, in + 4, out);
}

// Registers first..first + 3 := m transposed (register i holds column i).
void SetTransposed(SViewConstants& block, uint32_t first, const Matrix44& m, uint32_t columns = 4)
{
    for (uint32_t i = 0; i < columns; ++i)
        Set(block.r[first + i], m.m[0][i], m.m[1][i], m.m[2][i], m.m[3][i]);
}

// -1 / x, or 0 where x is 0 (a degenerate range the scripts may set).
float NegativeReciprocal(float x)
{
    return x != 0.0f ? -1.0f / x : 0.0f;
}
} // namespace

// Refills the block and uploads it whole, so a pass that changes view or camera set must call this
// again before it draws. The camera sets must already be built by PrepareFrame. The view index
// affects just the inverse projection, the eye sign and the blink update.
void CRenderer::SetViewConstants(uint32_t view, uint32_t cameraSet)
{
    const SRenderFrameData& frame = GetRenderFrame();
    const SSceneFrameBlock& scene = frame.scene;
    const SCameraSet& set = m_cameraSets[cameraSet];
    SViewConstants& c = m_viewConstants;

    SetTransposed(c, 0, set.m[SCameraSet::VIEW_PROJECTION]);
    SetTransposed(c, 4, set.m[SCameraSet::PROJECTION]);
    // Three columns fill registers 8 to 10; register 11 is left for the eye sign set further down.
    SetTransposed(c, 8, set.m[SCameraSet::CAMERA], 3);
    const float* position = set.m[SCameraSet::CAMERA_WORLD].m[3];
    Set(c.r[14], position[0], position[1], position[2], frame.frameTimes[0]);

    Set(c.r[19], scene.fogColour[0], scene.fogColour[1], scene.fogColour[2], frame.mirrorReflection);
    const float f1 = scene.fog[0];
    const float f2 = scene.fog[1];
    const float f3 = scene.fog[2];
    const float* mood = scene.moodParams;
    const float moodRange = mood[3] - mood[2];
    // Both pairs are a slope and an offset for a value x that is negative in front of the eye.
    // With mood[2] = 10 and mood[3] = 30 the second pair is -0.05 and -0.5, so x = -10 gives 0, x
    // = -20 gives 0.5 and x = -30 gives 1. An empty range gives 0 for both instead of dividing by
    // zero.
    Set(c.r[20], -f2, -f2 * f1, NegativeReciprocal(moodRange), moodRange != 0.0f ? -mood[2] / moodRange : 0.0f);
    const float ha = scene.heightFog1[0];
    const float hb = scene.heightFog1[1];
    const float hc = scene.heightFog2[0];
    const float hd = scene.heightFog2[1];
    const float he = scene.heightFog2[2];
    // Slopes come first, then offsets: for a height y the first layer works out as hb * (ha - y)
    // and the second as hd * (hc - y), each zero at its own reference height.
    Set(c.r[21], -hb, -hd, hb * ha, hd * hc);
    Set(c.r[22], scene.heightFogColour1);
    Set(c.r[23], scene.heightFogColour2);
    Set(c.r[24], 1.0f - f3, 1.0f - he, frame.cameraValue, 0.0f);
    const float s = scene.moodAmount;
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The amount s fades the tint in from white: at s = 0 register 25 is 1 and register 26 is
        // 0.
        c.r[25][i] = (1.0f - s) + mood[0] * scene.moodColour1[i] * s;
        // Holds the second tint minus the first, so register 25 must be written before it. With s
        // = 0.5, both mood factors 1 and colours 0.4 and 0.8, the tints are 0.7 and 0.9, and this
        // stores 0.2.
        c.r[26][i] = (1.0f - s) + mood[1] * scene.moodColour2[i] * s - c.r[25][i];
    }

    SetScreenConstants(cameraSet, view, 1);

    const float aspect = m_view.renderHeight != 0 ? float(m_view.renderWidth) / float(m_view.renderHeight) : 1.0f;
    Set(c.r[27], scene.ambientColour[0], scene.ambientColour[1], scene.ambientColour[2], aspect);
    Set(c.r[28], scene.sunColour);
    const float sw = scene.sunColour[3];
    Set(c.r[29], sw * scene.sunColour[0], sw * scene.sunColour[1], sw * scene.sunColour[2], sw * sw);
    Set(c.r[30], scene.sunDirection);
    Set(c.r[31], scene.ambientCubeScale);

    // The channels advance once per frame, at its first view-0 call.
    if (view == 0 && m_blinkDue)
    {
        // PrepareFrame raises this flag again. A frame calls this method many times, and without
        // the flag each view-0 call would advance the blink; view 1 reuses the state, so both eyes
        // match.
        m_blinkDue = false;
        UpdateBlinkState(m_blink[0], r_blink_delay_1.GetFloat(), r_blink_duration_1.GetFloat(),
                         r_blink_frequency_1.GetFloat(), r_blink_peaks_1.GetInt(), frame.frameTimes[0]);
        UpdateBlinkState(m_blink[1], r_blink_delay_2.GetFloat(), r_blink_duration_2.GetFloat(),
                         r_blink_frequency_2.GetFloat(), r_blink_peaks_2.GetInt(), frame.frameTimes[0]);
    }
    const CVar* channelVars[2][3] = {{&r_blink_frequency_1, &r_blink_amplitude_1, &r_blink_peaks_1},
                                     {&r_blink_frequency_2, &r_blink_amplitude_2, &r_blink_peaks_2}};
    for (uint32_t channel = 0; channel < 2; ++channel)
    {
        const SBlinkState& blink = m_blink[channel];
        // A peak count of zero or less is passed on as a span of -1.
        Set(c.r[33 + channel], blink.phase * blink.rate, channelVars[channel][0]->GetFloat(),
            channelVars[channel][1]->GetFloat() * blink.onValue,
            channelVars[channel][2]->GetInt() > 0 ? blink.peakSpan : -1.0f);
    }
    Set(c.r[35], scene.blinkColour1);
    Set(c.r[36], scene.blinkColour2);

    // The mirror's blend while the frame's mirror is on, else 0: the
    // surfaces that show the mirror keep their own colour.
    Set(c.r[12], m_view.mirrorOn ? frame.mirrorBlend : 0.0f, 0.0f, 0.0f, 0.0f);
    Set(c.r[13], frame.mirrorPlane);
    // Marks the eye: -1 for view 0, 1 for view 1, and 0 without stereo.
    Set(c.r[11], frame.camera.stereo ? (view == 0 ? -1.0f : 1.0f) : 0.0f, 0.0f, 0.0f, 0.0f);
    Set(c.r[32], 0.0f, 0.0f, 0.0f, 0.0f);

    Set(c.r[37], m_inverseGamma, r_outline_occluded_multiplier.GetFloat(), r_outline_occluded_separation.GetFloat(),
        0.0f);
    // Must stay last, since the writes above, SetScreenConstants included, change just the CPU
    // copy.
    UploadViewConstants();
}

// Rewrites registers 15 to 18 for a target whose size is the render size over the divisor. It does
// not upload, so a caller using it alone must follow with UploadViewConstants.
void CRenderer::SetScreenConstants(uint32_t cameraSet, uint32_t view, uint32_t divisor)
{
    const Matrix44& inverse = m_cameraSets[cameraSet].InverseProjection(view);
    const uint32_t d = divisor != 0 ? divisor : 1;
    // The integer division can reach 0 on a tiny target, as 5 / 8 does; the floor of 1 keeps the
    // reciprocals below finite.
    const float w = float(std::max<uint32_t>(m_view.renderWidth / d, 1));
    const float h = float(std::max<uint32_t>(m_view.renderHeight / d, 1));
    const float a = inverse.m[0][0];
    const float b = inverse.m[1][1];
    SViewConstants& c = m_viewConstants;
    Set(c.r[15], 1.0f / w, 1.0f / h, 0.0f, 0.0f);
    // The last two values scale a pixel position and those of register 17 offset it, giving x = a
    // * (1 - 2 * px / w). At w = 1920 and a = 1, pixel 0 gives 1, pixel 480 gives 0.5 and pixel
    // 1920 gives -1.
    Set(c.r[16], 1.0f / w, 1.0f / h, -2.0f * a / w, 2.0f * b / h);
    Set(c.r[17], 0.0f, 0.0f, a, -b);
    // For a depth d, the first value times d plus the third is the negated w of the unprojected
    // point; the second and fourth do the same for the part of its x that depends on depth.
    Set(c.r[18], -inverse.m[2][3], -inverse.m[2][0], -inverse.m[3][3], -inverse.m[3][0]);
}

void CRenderer::UploadViewConstants()
{
    m_device.SetConstants(0, &m_viewConstants, sizeof(m_viewConstants));
}

void CRenderer::BindConstantTables()
{
    // If the lookup finds no buffer, an empty handle is passed on instead of leaving the slot
    // untouched.
    const SConstantBuffer* tables = m_constants.Lookup(GetRenderFrame().scene.constantTableBuffer);
    m_device.SetConstantBuffer(kConstantTableSlot, tables != nullptr ? tables->buffer : gpu::BufferHandle());
}
