/*
 * Maps shader parameter names to small indices and back to their table rows. A row's position in
 * kObjectShaderParams is the parameter's index, and the final "__MAX__" row stands for no match,
 * so even a failed lookup yields an index that can be used on the table. Lookups by String scan a
 * table of prebuilt names, while lookups by C string try the thread's previous hit and then a
 * binary search. A separate small group of names tells how to widen a single number to four
 * components.
 */
#include "resources/ObjectShaderParams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace
{
// Order matters: GetUpdaterParamIndex returns the positions 19, 20 and 21 as plain numbers, so a
// row inserted above fEmissiveMultiplier would redirect those updaters. Keep "__MAX__" last; with
// 88 rows it sits at index 87. Indices are stored in a uint8_t, which limits the table to 256
// rows.
constexpr SObjectShaderParamDef kObjectShaderParams[] = {
    {"ObjectToWorld", 48, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"fGeometryDistortParams", 16, true, {1.0f, 1.0f, 0.1f, 0.0f}},
    {"EmissiveUVScaleScroll", 16, true, {1.0f, 1.0f, 0.0f, 0.0f}},
    {"BaseUVScaleScroll", 16, true, {1.0f, 1.0f, 0.0f, 0.0f}},
    {"LayerUVScaleScroll", 16, true, {1.0f, 1.0f, 0.0f, 0.0f}},
    {"DetailNormalUVScaleScroll", 16, true, {7.0f, 7.0f, 0.0f, 0.0f}},
    {"fGeometryDistortDir", 16, true, {0.0f, 0.0f, 1.0f, 0.0f}},
    {"fGeometryRGBDistortSpeed", 16, true, {1.0f, 1.0f, 1.0f, 0.0f}},
    {"fGeometryRGBDistortAmplitude", 16, true, {1.0f, 1.0f, 1.0f, 0.0f}},
    {"fGeometryRGBDistortScale", 16, true, {0.1f, 0.1f, 0.1f, 0.0f}},
    {"fGeometryRGBDistortDirR", 16, true, {0.0f, 0.0f, 1.0f, 0.0f}},
    {"fGeometryRGBDistortDirG", 16, true, {0.0f, 0.0f, 1.0f, 0.0f}},
    {"fGeometryRGBDistortDirB", 16, true, {0.0f, 0.0f, 1.0f, 0.0f}},
    {"BlinkingEnabled", 4, true, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"vDissolveBorderParams", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"fIntesectionsScale", 4, true, {10.0f, 0.0f, 0.0f, 0.0f}},
    {"fRefractionScale", 4, true, {0.05f, 0.0f, 0.0f, 0.0f}},
    {"fSpecularMultiplier", 4, true, {4.0f, 0.0f, 0.0f, 0.0f}},
    {"fEnvMapMultiplier", 16, true, {1.0f, 1.0f, 1.0f, 0.0f}},
    {"fEmissiveMultiplier", 12, true, {2.0f, 2.0f, 2.0f, 0.0f}},
    {"fAlphaTest", 16, true, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"fFresnelColor", 16, true, {0.5f, 0.5f, 1.0f, 0.0f}},
    {"fAlphaMultiplier", 16, true, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"fColoring", 16, true, {1.0f, 1.0f, 1.0f, 0.0f}},
    {"fDisplacementScale", 16, true, {0.05f, 0.0f, 0.0f, 0.0f}},
    {"fDetailNormalScale", 4, true, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"vDistanceFadeOut", 16, true, {0.0f, 1.0f, 5.0f, 0.0f}},
    {"fEmissiveDynScale", 16, true, {0.0f, 0.2f, 0.0f, 0.0f}},
    {"fFresnelPower", 16, true, {3.0f, 3.0f, 1.0f, 0.0f}},
    {"fSpecularPowerMultiplier", 4, true, {0.57f, 0.0f, 0.0f, 0.0f}},
    {"fSoftnessScale", 4, true, {10.0f, 0.0f, 0.0f, 0.0f}},
    {"vSkinSubdermalColor", 16, true, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"fAOMultiplier", 4, true, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"fMaterialBufferId", 4, false, {1.0f, 0.0f, 0.0f, 0.0f}},
    {"fWaterNormal0ScaleScroll", 16, true, {4.0f, 4.0f, 0.07f, 0.0f}},
    {"fWaterNormal1ScaleScroll", 16, true, {3.0f, 3.0f, 0.05f, 0.0f}},
    {"fWaterGeomWave0", 16, true, {1.0f, 0.0f, 1.13f, 0.0f}},
    {"fWaterGeomWave1", 16, true, {0.0f, 1.0f, 1.27f, 0.0f}},
    {"fWaterDebris0ScaleScroll", 16, true, {2.0f, 2.0f, 0.05f, 0.0f}},
    {"fWaterDiffuseScaleScroll", 16, true, {1.0f, 1.0f, 0.0f, 0.0f}},
    {"fWaterGeomWave2", 16, true, {1.0f, 0.0f, 1.13f, 0.0f}},
    {"fWaterGeomWave3", 16, true, {0.0f, 1.0f, 1.27f, 0.0f}},
    {"fWaterGeomWaveChoppiness", 16, true, {1.0f, 1.0f, 1.0f, 0.0f}},
    {"fWaterGeomWaveNormalDistortion", 16, true, {1.0f, 1.0f, 1.0f, 0.0f}},
    {"fWaterGeomWaveDebrisMultiplier", 16, true, {1.0f, 1.0f, 1.0f, 0.0f}},
    {"fWaterGeomWaveDebrisOffset", 16, true, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"fWaterGeomWaveDebrisPhase", 16, true, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"fWaterGeomWaveAsymmetry", 16, true, {1.0f, 1.0f, 1.0f, 0.0f}},
    {"fWaterGeomWave0FunctionParam", 16, true, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"fWaterGeomWave1FunctionParam", 16, true, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"fWaterGeomWave2FunctionParam", 16, true, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"fWaterGeomWave3FunctionParam", 16, true, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"vWaterDisplacement0", 16, true, {0.01f, 1.0f, 1.0f, 0.0f}},
    {"vWaterFarBlendOut", 16, true, {800.0f, 200.0f, 0.0f, 0.0f}},
    {"fWaterDiffuseRefractionScale", 4, true, {0.05f, 0.0f, 0.0f, 0.0f}},
    {"fWaterDebrisShoreLine", 16, true, {1.0f, 1.0f, 0.0f, 0.0f}},
    {"fWaterFogColor", 16, true, {0.2f, 0.6f, 0.7f, 0.0f}},
    {"fWaterFogStartDensity", 16, true, {1.0f, 0.9f, 0.0f, 0.0f}},
    {"fWaterFresnelBiasPower", 16, true, {0.4f, 5.0f, 0.0f, 0.0f}},
    {"fWaterDebrisParams", 16, true, {5.0f, 0.05f, 0.0f, 0.0f}},
    {"SoftnessDistanceParam", 4, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"RefractionSrcRect", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"FWDirectionalStrength", 4, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"FWLocalLightParams", 240, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"AnimatixRefractionParams", 16, false, {0.0f, 0.0f, 1.0f, 0.0f}},
    {"AnimatixSpecularParams", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"AnimatixTangentToWorld", 48, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"AnimatixOutlineUVOffset", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"PPAnimatixUV", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"PPAnimatixParams", 64, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"DecalProjection", 48, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"DecalTBN", 48, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"DecalUVScaleScroll", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"DecalEmissiveAlphaEnv", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"DecalAllowMirror", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"DecalDissolveAlpha", 4, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"FlareNoiseUVMulAdd", 32, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"ParticleNormalWS", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"ParticleSoftRefraction", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"ParticleSpecularColorExp", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"ParticleLightingColor", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"ParticleDiffuseLightCube", 96, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"ParticleFogVolumeParams", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"FontStereoShift", 4, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"FontUVOffset", 16, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"OutlineOccludedMultiplier", 4, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"OutlineOccludedSeparation", 4, false, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"__MAX__", 0, false, {0.0f, 0.0f, 0.0f, 0.0f}},
};
// The array takes its length from its rows, so this catches a row added or removed without
// changing the declared count.
static_assert(sizeof(kObjectShaderParams) / sizeof(kObjectShaderParams[0]) == kObjectShaderParamCount);

// The names as interned strings, made once on first use.
const String* GetParamNames()
{
    // Initialisation of a function-local static runs once even when several threads arrive
    // together. The table inside the lambda is static too, so the returned pointer stays valid
    // after the lambda ends.
    static const String* names = [] {
        static String table[kObjectShaderParamCount];
        for (uint32_t i = 0; i < kObjectShaderParamCount; ++i)
            table[i] = String(kObjectShaderParams[i].name);
        return table;
    }();
    return names;
}
} // namespace

// Scans in table order, so the first row with the name would win. Searching for "__MAX__" itself
// gives the same answer as finding nothing.
uint8_t FindObjectShaderParam(const String& name)
{
    const String* names = GetParamNames();
    for (uint32_t i = 0; i < kObjectShaderParamCount; ++i)
        if (names[i] == name)
            return uint8_t(i);
    return kNoObjectShaderParam;
}

// Compares text with strcmp, so case matters, and needs no String to be built. A null name is
// answered before any comparison, as strcmp requires valid strings.
uint8_t FindObjectShaderParam(const char* name)
{
    if (name == nullptr)
        return kNoObjectShaderParam;
    // Callers ask for the same few names over and over (scripts setting a
    // parameter on many meshes): the thread's last answer is tried first.
    thread_local uint8_t last = kNoObjectShaderParam;
    // The initial value of last is the "__MAX__" row, a real entry, so the first call on a thread
    // also compares against a valid name. Being thread_local, the remembered index needs no lock.
    if (std::strcmp(kObjectShaderParams[last].name, name) == 0)
        return last;
    // Then a binary search over the entries ordered by name, ordered once.
    static const std::array<uint8_t, kObjectShaderParamCount> byName = [] {
        // Sorts indices rather than rows, because the rows' own positions are the result and must
        // not move. The stable sort keeps equal names in table order, so this search would pick
        // the same row as the linear one.
        std::array<uint8_t, kObjectShaderParamCount> order{};
        for (uint32_t i = 0; i < kObjectShaderParamCount; ++i)
            order[i] = uint8_t(i);
        std::stable_sort(order.begin(), order.end(), [](uint8_t a, uint8_t b) {
            return std::strcmp(kObjectShaderParams[a].name, kObjectShaderParams[b].name) < 0;
        });
        return order;
    }();
    // Finds the first entry whose name is not less than the text, halving the range each time:
    // about seven comparisons for 88 entries.
    const auto found = std::lower_bound(byName.begin(), byName.end(), name, [](uint8_t entry, const char* text) {
        return std::strcmp(kObjectShaderParams[entry].name, text) < 0;
    });
    // The entry found is only a neighbour until proven equal. Searching for "fAlpha" lands on
    // "fAlphaMultiplier", which differs, so nothing is reported; a text that sorts after all names
    // gives end, which must be tested before it is dereferenced.
    if (found == byName.end() || std::strcmp(kObjectShaderParams[*found].name, name) != 0)
        return kNoObjectShaderParam;
    // Only a hit is remembered; a miss leaves the previous answer in place for the next call.
    last = *found;
    return last;
}

// Calling this early moves the cost of building the names out of the first lookup by String. The
// order used by the C string search is not built here but on its own first use.
void BuildObjectShaderParamNames()
{
    GetParamNames();
}

namespace
{
// Keeps the text of each (id, text) pair and drops the id, so the array follows the order of the
// list.
#define CORV_SINGLE_VALUE_PARAM_TEXT(id, text) text,
constexpr const char* kSingleValueParamNames[] = {CORV_SINGLE_VALUE_PARAM_NAMES(CORV_SINGLE_VALUE_PARAM_TEXT)};
#undef CORV_SINGLE_VALUE_PARAM_TEXT

// The completions, in the list's order.
constexpr float kCompletions[][3] = {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 10.0f}};
// Checks the number of rows only. Their order has to be kept by hand, since row i belongs to name
// i.
static_assert(std::size(kCompletions) == uint32_t(ESingleValueParamName::Count));
} // namespace

// With constinit the object is initialised before any dynamic initialisation runs, so start-up
// code in other source files can use it whatever the order.
constinit TConstantGroup<ESingleValueParamName, String, char> SingleValueParamNames(kSingleValueParamNames);

// The caller puts its number in value[0], which is never touched; a match fills the other three.
// For the fourth name an input of 2 becomes {2, 0.5, 1, 10}, for the first {2, 1, 1, 1}. An
// unknown name returns false with the array unchanged.
bool CompleteSingleValueParam(const String& name, float (&value)[4])
{
    for (uint32_t i = 0; i < SingleValueParamNames.Count(); ++i)
    {
        if (name != String(SingleValueParamNames.GetText(ESingleValueParamName(i))))
            continue;
        std::copy(std::begin(kCompletions[i]), std::end(kCompletions[i]), value + 1);
        return true;
    }
    return false;
}

// An index past the table, such as 200, gets the "__MAX__" row, so the returned reference is valid
// for each possible uint8_t. The rows are static, so it may be kept.
const SObjectShaderParamDef& GetObjectShaderParam(uint8_t index)
{
    return kObjectShaderParams[index < kObjectShaderParamCount ? index : kNoObjectShaderParam];
}
