// The copy of the scene parameters into the frame's scene parameter block.
#include "console/definitions/PostProcessVars.h"
#include "console/definitions/RendererVars.h"
#include "render/LensFlareLibrary.h"
#include "render/RenderFrameData.h"
#include "render/SceneRenderParams.h"
#include "resources/ResourceSet.h"
#include "resources/SkinTranslucencyProfiles.h"
#include "resources/TextureRes.h"

#include <algorithm>
#include <cmath>

namespace
{
// The built-in default cube's index among the resource set's textures.
constexpr uint32_t kBlackCubeTexture = 11;

// The caller gives the count, and both arrays must hold at least that many values, since no length
// is checked here.
void Copy(float* out, const float* in, uint32_t n)
{
    std::copy(in, in + n, out);
}

// A packed colour variable as four channels / 255, the lowest byte first.
void UnpackColour(int32_t packed, float out[4])
{
    // The unsigned copy keeps the shifts clear of the sign bit. For example 0x80FF0040 unpacks to
    // 0x40 / 255 = 0.251, then 0, 1 and 0x80 / 255 = 0.502.
    const uint32_t bits = uint32_t(packed);
    for (uint32_t i = 0; i < 4; ++i)
        out[i] = float((bits >> (8 * i)) & 0xFFu) / 255.0f;
}

// A null texture gives handle 0, so an empty slot can be passed without a test at the call.
uint16_t HandleOf(const CTextureRes* texture)
{
    return texture != nullptr ? texture->GetRenderHandle() : 0;
}
} // namespace

uint16_t CSceneRenderParams::DefaultCubeHandle() const
{
    const CResourceSet* set = m_services.resourceSet;
    return set != nullptr ? HandleOf(set->GetNamedTexture(kBlackCubeTexture)) : 0;
}

// Copies the values as they stand first and works out the on/off switches last. That order
// matters: the directional light switch tests the sun colour computed near the top, and the pass
// switches replace what was copied before them.
void CSceneRenderParams::FillBlock(SSceneFrameBlock& block) const
{
    const SSceneRenderValues& v = m_values;
    block.specularMultiplier = v.specularMultiplier;
    block.constantTableBuffer = ConstantTableBuffer();
    Copy(block.sunDirection, v.sunDirection, 4);
    block.sunShadows = v.shadows;
    // Only the second and third of the three range values go into the block, so the indices shift
    // down by one.
    block.shadowRange[0] = v.shadowRange[1];
    block.shadowRange[1] = v.shadowRange[2];
    block.shadowIntensity = v.shadowIntensity;

    // One factor scales both the sun and the subtype colour, so the curve dims them together. An
    // intensity of 2 at a curve value of 0.5 gives 1.
    const float k = v.intensity * v.curveValue;
    const float* sun = v.sunColour;
    for (int i = 0; i < 3; ++i)
        block.sunColour[i] = sun[i] * k;
    // The fourth channel is the specular strength: the Rec. 709 luminance of the unscaled colour,
    // so that k enters once and not twice. A sun of (1, 0.5, 0) has luminance 0.2126 + 0.3576 =
    // 0.5702; with k = 2 and both specular factors at 1 the result is 1.1404.
    block.sunColour[3] =
        (0.2126f * sun[0] + 0.7152f * sun[1] + 0.0722f * sun[2]) * v.sunSpecularIntensity * k * v.specularMultiplier;
    for (int i = 0; i < 3; ++i)
        block.subtypeColour[i] = v.subtypeColour[i] * k;
    block.subtypeColour[3] = v.subtypeValue;
    block.sunSubtype = v.sunSubtype;
    block.projectorTexture = HandleOf(m_projector);
    Copy(block.projectorScale, v.projectorScale, 2);
    Copy(block.projectorScroll, v.projectorScroll, 2);

    Copy(block.ambientColour, v.ambientColour, 4);
    // The default cube only fills the texture slot. The ambient cube light switch at the end tests
    // m_ambientCube itself, so the default does not turn that light on.
    block.ambientCube = m_ambientCube != nullptr ? HandleOf(m_ambientCube) : DefaultCubeHandle();
    Copy(block.ambientCubeScale, v.ambientCubeScale, 4);
    Copy(block.imageProperties, v.imageCurrent, kImagePropertyCount);

    block.shaftDirection[0] = v.shaftDirection[0];
    block.shaftDirection[1] = v.shaftDirection[1];
    block.shaftDirection[2] = v.shaftDirection[2];
    block.shaftDecay = v.shaftDecay;
    Copy(block.shaftColour, v.shaftColour, 4);
    block.shaftSunSize = v.shaftSunSize;
    block.shaftFadeStart = v.shaftFadeStart;
    block.shaftFadeEnd = v.shaftFadeEnd;
    block.billboardSize = v.billboardSize;
    Copy(block.billboardColour, v.billboardColour, 4);
    block.billboardBlendMode = v.billboardBlendMode;
    block.shaftSunTexture = HandleOf(m_shaftSun);
    block.shaftBillboardTexture = HandleOf(m_shaftBillboard);

    block.radialBlurStrength = v.radialBlurStrength;
    block.radialBlurAlpha = v.radialBlurAlpha;
    Copy(block.radialBlurCentre, v.radialBlurCentre, 2);

    // The stack is sorted by priority, so its last entry wins, and among equal priorities the
    // newest. The script's own setting shows again once the stack is empty.
    const SDepthOfField& dof = m_gameplayDof.Empty() ? v.scriptDof : m_gameplayDof.Back().dof;
    block.depthOfField = dof.enabled;
    block.dofNear = dof.nearRange;
    block.dofFar = dof.farRange;
    Copy(block.dofValues, dof.values, 3);

    block.colourGrading = v.colourGrading;
    block.colourGradingStrength = v.colourGradingStrength;
    block.colourGradingLut = v.colourGradingLut;
    // The six offsets run on across both loops: 0 and 1 belong to the properties, 2 to 5 to the
    // tint. A tint red of 4 with offset 2 at -1 gives glow[2] = 3.
    for (int i = 0; i < 2; ++i)
        block.glow[i] = v.glowProperties[i] + v.glowOffsets[i];
    for (int i = 0; i < 4; ++i)
        block.glow[2 + i] = v.glowTint[i] + v.glowOffsets[2 + i];
    Copy(block.blur, v.blur, 2);
    block.blurFlag = v.blurFlag;
    Copy(block.ssao, v.ssao, 4);
    block.ssaoTemporal = v.ssaoTemporal;
    Copy(block.adaptation, v.adaptation, 4);
    Copy(block.fogColour, v.fogColour, 4);
    Copy(block.fog, v.fog, 3);
    Copy(block.heightFogColour1, v.heightFogColour1, 4);
    Copy(block.heightFog1, v.heightFog1, 2);
    Copy(block.heightFogColour2, v.heightFogColour2, 4);
    Copy(block.heightFog2, v.heightFog2, 3);
    block.moodAmount = v.moodAmount;
    Copy(block.moodColour1, v.moodColour1, 4);
    Copy(block.moodColour2, v.moodColour2, 4);
    Copy(block.moodParams, v.moodParams, 4);
    block.noise = v.noise;
    Copy(block.noiseValues, v.noiseValues, 2);
    block.vignette = v.vignette;
    Copy(block.vignetteValues, v.vignetteValues, 2);

    UnpackColour(r_blink_color_1.GetInt(), block.blinkColour1);
    if (v.blinkColour2[3] != 0.0f)
        Copy(block.blinkColour2, v.blinkColour2, 4);
    else
        UnpackColour(r_blink_color_2.GetInt(), block.blinkColour2);

    // The switches: each pass's console variable joins its parameters.
    block.colourGrading = pp_color_grading_enable.GetInt() != 0 && v.colourGradingStrength >= 0.0001f &&
                                  v.colourGradingLut != 0
                              ? 1
                              : 0;
    block.sunShafts = v.sunShafts != 0 && pp_sun_shafts_enable.GetInt() != 0 ? 1 : 0;
    // The script's switch is required; after that either the console variable or a noticeable blur
    // is enough. With the variable at 0, the default alpha 1 and strength 0.001 still turn the
    // pass on.
    block.radialBlur = v.radialBlur != 0 && (pp_radial_blur_enable.GetInt() != 0 ||
                                             (v.radialBlurAlpha > 0.01f && v.radialBlurStrength > 0.00001f))
                           ? 1
                           : 0;
    block.depthOfField = dof.enabled != 0 && pp_dof_enable.GetInt() != 0 ? 1 : 0;
    const float* image = v.imageCurrent;
    // A disabled effect gets the value that the image properties start with: 1 for sharpness, 0
    // for screen blur and chromatic aberration.
    block.sharpness = pp_sharpen_enable.GetInt() != 0 ? image[10] : 1.0f;
    block.screenBlur = pp_screen_blur_enable.GetInt() != 0 ? image[11] : 0.0f;
    block.chromaticAberration = pp_ca_enable.GetInt() != 0 ? image[13] : 0.0f;
    // The forced value comes last, so it applies even with pp_ca_enable at 0. Testing the
    // magnitude lets negative values through, while anything nearer to 0 than 0.001 means not
    // forced.
    if (std::fabs(pp_ca_force_val.GetFloat()) >= 0.001f)
        block.chromaticAberration = pp_ca_force_val.GetFloat();
    const bool lights = r_draw_lights.GetInt() != 0;
    // The light is dropped only when all three scaled channels are under 0.01, so a purely blue
    // sun keeps it. The colour already includes the curve, so a curve value of 0 switches the
    // light off.
    block.directionalLight = lights && r_draw_lights_directional.GetInt() != 0 &&
                                     !(block.sunColour[0] < 0.01f && block.sunColour[1] < 0.01f &&
                                       block.sunColour[2] < 0.01f)
                                 ? 1
                                 : 0;
    const float* scale = v.ambientCubeScale;
    block.ambientCubeLight = lights && r_draw_lights_ambient_cube.GetInt() != 0 &&
                                     !(scale[0] < 0.01f && scale[1] < 0.01f && scale[2] < 0.01f && scale[3] < 0.01f) &&
                                     m_ambientCube != nullptr
                                 ? 1
                                 : 0;
}

uint16_t CSceneRenderParams::ConstantTableBuffer() const
{
    return m_services.constantTables != nullptr ? m_services.constantTables->GetBufferHandle() : 0;
}

// Textures-in-range and the letterbox are handled before the branch, so they follow the script
// values even in a neutral frame.
void CSceneRenderParams::UpdateFrameData(SRenderFrameData& frame, bool neutral)
{
    // Must stay ahead of both branches, because each of them then reads the tables' buffer handle
    // into the block.
    if (m_services.constantTables != nullptr && m_services.renderer != nullptr)
        m_services.constantTables->Upload(false, *m_services.renderer);
    const SSceneRenderValues& v = m_values;
    // Zero counts as unset just like the default of -1, and both fall back on the console
    // variable.
    frame.texturesInRange = v.texturesInRange > 0.0f ? v.texturesInRange : r_tex_in_range.GetFloat();
    // The flag is only raised here, never lowered, so outside a cutscene the frame keeps the value
    // it came with.
    if (v.cutscene != 0)
        frame.letterbox = 1;
    SSceneFrameBlock& block = frame.scene;
    if (!neutral)
    {
        FillBlock(block);
        ILensFlareLibrary* library = m_services.flares;
        if (v.lensFlareIntensity > 0.0f && library != nullptr)
        {
            const Vec3 origin(0.0f, 0.0f, 0.0f);
            // The definition is looked up by name each frame, so a name the library no longer
            // finds draws nothing. An intensity of 0 skips the lookup altogether.
            ILensFlareDefinition* definition = library->Find(v.lensFlareName);
            if (definition != nullptr && definition->HasVisibleElement(origin))
                definition->Draw(frame, v.lensFlareName, origin, v.lensFlareIntensity, 1);
        }
        return;
    }
    // The whole block is reset first, so nothing from an earlier fill of this frame survives. The
    // fields set below would be wiped if they were written before it.
    block = SSceneFrameBlock();
    block.constantTableBuffer = ConstantTableBuffer();
    block.ambientCube = DefaultCubeHandle();
    // The fourth channel keeps the block's own default.
    for (int i = 0; i < 3; ++i)
        block.ambientColour[i] = 0.1f;
    UnpackColour(r_blink_color_1.GetInt(), block.blinkColour1);
    UnpackColour(r_blink_color_2.GetInt(), block.blinkColour2);
}
