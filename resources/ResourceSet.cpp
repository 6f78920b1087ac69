/*
 * Reads the texture streaming configuration, then requests and holds the textures, fonts and
 * shaders that stay loaded between start-up and shutdown. Start runs the steps in a fixed order:
 * configuration, texture preload, fonts, default set. The managers come from the shared services
 * record, which has to be filled before Start, since a missing manager leaves its slots null.
 * Shader names are built by static functions from table indices and feature bits, so the name
 * lister and the loader walk the same combinations. Shutdown gives the references back before it
 * clears the managers.
 */
#include "resources/ResourceSet.h"

#include "console/definitions/RendererVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "core/StringOps.h"
#include "filesystem/FileSystem.h"
#include "filesystem/TextFiles.h"
#include "resources/MaterialRes.h"
#include "resources/RendererResourceNames.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceServices.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// The value between its enclosing quotes (first and last character dropped
// whatever they are).
String StripQuotes(const String& value)
{
    // A quoted value of five characters such as "a;b" comes back as the three inside, a;b, ready
    // to be split on semicolons.
    return value.Mid(1, value.Length() - 2);
}

// The four offsets of a quality value "a;b;c;d", read as far as they go
// (an offset that does not read keeps its value and ends the reading), each
// held to the int range whatever the digits say.
void ReadMipOffsets(const String& text, int32_t (&offsets)[4])
{
    // For "1;2" the first two offsets become 1 and 2, the reading stops at the terminator, and the
    // last two keep what they had.
    const char* at = text.GetText();
    for (int32_t& offset : offsets)
    {
        char* end = nullptr;
        const long long value = std::strtoll(at, &end, 10);
        // No digits were consumed, as after the trailing semicolon of "1;", so this offset and
        // those after it stay untouched.
        if (end == at)
            return;
        // strtoll already saturates at the long long limits, so clamping its result covers digit
        // strings of any length.
        offset = int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
        if (*end != ';')
            return;
        at = end + 1;
    }
}

// The match is case-sensitive and may start anywhere in the text, so patterns have to be written
// in the case the paths use.
bool Contains(const String& text, const String& part)
{
    return std::strstr(text.GetText(), part.GetText()) != nullptr;
}

// Joins with a single backslash: the components lightning and SOFT give lightning\SOFT.
String JoinComponents(const TDynArray<String>& components)
{
    return String::Join(String("\\"), components);
}

// Returns null for an empty name as well as for a missing manager. Excluded permutations have
// empty names, so their slots stay null without any check in the callers.
CShaderRes* RequestShader(const String& text)
{
    CShaderResManager* shaders = GetResourceServices().shaders;
    return shaders && !text.IsEmpty() ? shaders->Get(CShaderRes::MakePath(text)) : nullptr;
}

// Nulling the slot after the release makes a second pass over the same table do nothing, and keeps
// the getters from returning a pointer whose reference is gone.
template <class T>
void ReleaseSlot(T*& slot)
{
    if (slot)
        slot->Release();
    slot = nullptr;
}

// The light shaders' define names (the light renderer's list): one or two
// per light type, one per subtype (none for subtype 0), and the feature
// names in the order they are appended, with their bits.
constexpr ELightRendererName kNoName = ELightRendererName::Count;
// The row number is the light type. Type 5 is the one row with two names, so its path carries both
// Directional and AmbientCube.
const ELightRendererName kLightTypeNames[CResourceSet::kLightTypes][2] = {
    {ELightRendererName::Point, kNoName},       {ELightRendererName::Spotlight, kNoName},
    {ELightRendererName::Tube, kNoName},        {ELightRendererName::AngleTube, kNoName},
    {ELightRendererName::Directional, kNoName}, {ELightRendererName::Directional, ELightRendererName::AmbientCube},
    {ELightRendererName::AmbientCube, kNoName},
};
const ELightRendererName kLightSubtypeNames[CResourceSet::kLightSubtypes] = {
    kNoName, ELightRendererName::SubtypeWraparound, ELightRendererName::SubtypeHemispherical,
    ELightRendererName::SubtypeBidirectional};
// The order here is the order in the shader path, not the order of the bits: features 19 (1 + 2 +
// 16) append shadows, then filtering, then projector. Reordering the rows changes the path text
// that is requested.
const std::pair<uint32_t, ELightRendererName> kLightFeatureNames[] = {
    {1, ELightRendererName::DynamicShadows}, {16, ELightRendererName::DynamicShadowFiltering},
    {2, ELightRendererName::Projector},      {4, ELightRendererName::ClipBox},
    {8, ELightRendererName::SpotShadows},    {32, ELightRendererName::Modulator},
};
const char* const kFlareBlendNames[CResourceSet::kFlareGroups] = {"BLEND_MODE_BLEND", "BLEND_MODE_ADD",
                                                                  "BLEND_MODE_MUL"};
// Again path order rather than bit order: SOFT (2) comes before OCCLUSION_FLARE (1).
const std::pair<uint32_t, const char*> kFlareFeatureNames[] = {
    {2, "SOFT"}, {1, "OCCLUSION_FLARE"}, {4, "NOISE"}, {8, "NOISE_ADD"}, {16, "NOISE2"}, {32, "NOISE2_ADD"},
};
// Bit 1 has no row because it adds no name; GetToneMappingName uses it to tell valid slots from
// unused ones.
const std::pair<uint32_t, const char*> kToneMappingFeatureNames[] = {
    {2, "VIGNETTE"}, {4, "NOISE"},   {8, "DOF"},           {16, "SUN_SHAFTS"}, {32, "SHARPEN"},
    {64, "GLOW"},    {128, "COLOR_GRADING"}, {256, "BLUR"},
};
} // namespace

// Positions matter: GetNamedTexture looks up by index, and m_namedTextures is filled in this
// order. Keep kNamedTextureCount equal to the number of entries, as a shorter list would leave
// null pointers at the end.
const char* const CResourceSet::kNamedTextures[kNamedTextureCount] = {
    "gradient",     "noise",       "thumb_mip",       "#rtAnimatixTarget", "#rtAnimatixText", "dissolveMask",
    "random_normal", "randomize_depth", "blank_d",   "black_d",           "alpha_d",         "black_cube",
    "animatix_lightcube", "dn_icon", "generic_avatar", "cursor",
};

// Looked up by position through GetNamedShader, so inserting an entry shifts the index of those
// after it. These entries separate defines with a double slash, while the built names use a
// backslash; both go through CShaderRes::MakePath in RequestShader.
const char* const CResourceSet::kNamedShaders[kNamedShaderCount] = {
    "clear",
    "clear//SECOND_RT",
    "blit",
    "blit//CLAMP_UV",
    "blit//GRAYSCALE",
    "debugView",
    "debugView//ALPHA",
    "screenshot",
    "screenshot//ANTIALIASED",
    "dummy",
    "simple",
    "ppGlowSource",
    "ppDOF//DOF_SAMPLE_COUNT=1",
    "ppDOF//DOF_SAMPLE_COUNT=2",
    "ppDOF//DOF_SAMPLE_COUNT=4",
    "ppDOF//DOF_SAMPLE_COUNT=8",
    "ppBlur",
    "ppRadialBlur",
    "ppChromaticAberration",
    "ppSSAODepthDownsample",
    "ppSSAO",
    "ppSSAOUpsample",
    "ppSSAOTemporal",
    "deferredParticleLight",
    "flare//OCCLUSION",
    "downsample",
    "downsample//RANDOMIZE",
    "downsampleColor",
    "particleCompose",
    "video",
    "video//ALPHA_PLANE",
    "sshCreate",
    "sshCreateMask",
    "sshCreateMask//SUN_BILLBOARD",
    "fillStencil//WEAPON",
    "fillStencil//XRAY_PASS",
    "fxaa",
    "outlineDilate",
    "outlineCompose",
    "ppLuminance",
    "ppLuminance//SUN_SHAFTS",
    "ppLuminanceDownsample",
    "ppLuminanceDownsample//ADAPTATION",
    "lensFlare",
    "lensFlare//GLOW",
    "lensFlare//SATURATION",
    "lensFlare//GLOW//SATURATION",
    "fogVolume",
    "fogVolume//VFOG_HEIGHT",
};

CResourceSet::~CResourceSet() = default;

void CResourceSet::ReadConfig(CFileSystem& fileSystem)
{
    TDynArray<SIniSection> sections;
    if (!LoadIniFile(fileSystem, kConfigFile, sections))
        return;
    // Sections are handled in the order they were loaded. TextureQuality only fills classes that
    // already exist, so TextureClass has to come before it.
    for (const SIniSection& section : sections)
    {
        if (section.name == String("Textures"))
        {
            for (const String& key : section.keys)
            {
                TDynArray<String>* list = nullptr;
                if (key == String("NoStream"))
                    list = &m_noStreamPatterns;
                else if (key == String("Background"))
                    list = &m_backgroundPatterns;
                else if (key == String("Preload"))
                    list = &m_preloadPatterns;
                // Keys other than the three pattern lists are skipped.
                if (!list)
                    continue;
                TDynArray<String> parts;
                SplitString(StripQuotes(section.values.Find(key)->value), String(";"), parts);
                for (const String& part : parts)
                    list->PushBack(part);
            }
        }
        else if (section.name == String("TextureClass"))
        {
            // One entry per key plus a final catch-all: three keys give four classes, with the
            // catch-all at index 3. GetTextureClass relies on the catch-all being last.
            const uint32_t count = section.keys.Count();
            while (m_textureClasses.Count() > count + 1)
                m_textureClasses.PopBack();
            while (m_textureClasses.Count() < count + 1)
                m_textureClasses.PushBack(STextureClass());
            // File order: a class's index must not depend on string addresses.
            for (uint32_t k = 0; k < count; ++k)
            {
                const String& key = section.keys[k];
                m_textureClasses[k].name = key;
                TDynArray<String> parts;
                SplitString(StripQuotes(section.values.Find(key)->value), String(";"), parts);
                for (const String& part : parts)
                    m_textureClasses[k].substrings.PushBack(part);
            }
            // This class gets no substrings, since it is chosen when nothing else matches, but a
            // TextureQuality key named Generic can still set its offsets.
            m_textureClasses[count].name = String("Generic");
        }
        else if (section.name == String("TextureQuality"))
        {
            for (const String& key : section.keys)
            {
                for (STextureClass& textureClass : m_textureClasses)
                {
                    // Names are compared exactly, and the first class with the key's name takes
                    // the offsets. A key that names no class has no effect.
                    if (textureClass.name != key)
                        continue;
                    ReadMipOffsets(StripQuotes(section.values.Find(key)->value), textureClass.mipOffsets);
                    break;
                }
            }
        }
    }
}

// Each entry added to m_preloadedTextures stands for one reference that Shutdown releases. A
// texture requested twice is therefore listed twice.
void CResourceSet::Preload(const FileIndex& textureIndex)
{
    CResourceManager<CTextureRes>* textures = GetResourceServices().textures;
    if (!textures)
        return;
    auto request = [&](const String& fileName) {
        // Failed lookups are left out, which lets Shutdown release the entries without testing for
        // null.
        if (CTextureRes* texture = textures->GetByName(fileName.GetFileNameWithoutExtension()))
            m_preloadedTextures.PushBack(texture);
    };
    // With r_preload_thumbs on, the whole index is requested and the configured patterns are not
    // consulted.
    if (r_preload_thumbs.GetInt() != 0)
    {
        m_preloadedTextures.Reserve(m_preloadedTextures.Count() + textureIndex.Count());
        for (const auto& [name, path] : textureIndex)
            request(name);
        return;
    }
    if (m_preloadPatterns.Empty())
        return;
    // The number of matches is not known before the paths are tested, so 256 is only room set
    // aside, not a limit.
    m_preloadedTextures.Reserve(m_preloadedTextures.Count() + 256);
    // Patterns are tested against the path, but the request goes by file name without extension. A
    // path matching two patterns is requested twice and holds two references.
    for (const auto& [name, path] : textureIndex)
        for (const String& pattern : m_preloadPatterns)
            if (Contains(path, pattern))
                request(name);
}

void CResourceSet::Start()
{
    // Without a file system the index stays empty; the fonts and default set steps still run.
    FileIndex index;
    if (CFileSystem* fileSystem = GetResourceServices().fileSystem)
        fileSystem->ListFileIndex(CTextureRes::kTextureFileIndex, index);
    Start(index);
}

void CResourceSet::Start(const FileIndex& textureIndex)
{
    // The configuration has to be read first, because Preload uses the patterns it fills.
    if (CFileSystem* fileSystem = GetResourceServices().fileSystem)
        ReadConfig(*fileSystem);
    Preload(textureIndex);
    // Start-up loads fonts without the ui_font filter; ReloadFonts is the path that applies it.
    LoadFonts(true);
    BuildDefaultSet();
}

// Names containing "generic" pass whatever the setting. For the setting "dn" the fourth character
// must be a digit and the name at least five long: dn_18 passes, dn_9 is too short. Other settings
// accept names that contain them.
bool CResourceSet::AcceptsFont(const String& name, const String& uiFont)
{
    if (Contains(name, String("generic")))
        return true;
    // The length test comes first so that index 3 is inside the name. The cast matters because
    // isdigit is undefined for negative char values.
    if (uiFont == String("dn"))
        return name.Length() >= 5 && std::isdigit(static_cast<unsigned char>(name.GetText()[3]));
    return Contains(name, uiFont);
}

// Appends to m_fonts and releases nothing, so a caller replacing the fonts has to move the old
// list away first, as ReloadFonts does.
void CResourceSet::LoadFonts(bool all)
{
    CFileSystem* fileSystem = GetResourceServices().fileSystem;
    if (!m_fontSource || !fileSystem)
        return;
    TDynArray<String> names;
    const uint32_t fileCount = fileSystem->FindFilesEx("data/fonts_unicode", "*.fnt", names, nullptr, false);
    // Taking the larger of the two keeps the present capacity, for example after a full load. The
    // reserve is a guess at a third of the files.
    m_fonts.Reserve(std::max(m_fonts.Capacity(), fileCount / 3));
    // The remapping table's source names join the file names, so both go through the same filter
    // and request below.
    m_fontSource->GetRemappedFontNames(names);
    const String uiFont = ui_font.GetString();
    for (const String& entry : names)
    {
        const String name = entry.GetFileNameWithoutExtension();
        if (!all && !AcceptsFont(name, uiFont))
            continue;
        // Only fonts that were found are stored, each with the one new reference RequestFont gave.
        if (CEngineRes* font = m_fontSource->RequestFont(name))
            m_fonts.PushBack(font);
    }
}

// The font source that supplied the fonts must still be set here, since the references go back
// through it.
void CResourceSet::ReleaseFonts()
{
    TDynArray<CEngineRes*> fonts;
    // The list is emptied before the first release, so GetFonts does not show fonts that are being
    // given back.
    std::swap(fonts, m_fonts);
    if (m_fontSource)
        for (CEngineRes* font : fonts)
            m_fontSource->ReleaseFont(font);
}

void CResourceSet::ReloadFonts()
{
    // The wanted fonts are requested again before the old references go,
    // so none of them falls to zero references in between.
    TDynArray<CEngineRes*> previous;
    std::swap(previous, m_fonts);
    // A font present both before and after holds two references for a moment and drops to one
    // below; a font that is no longer wanted just loses its old one.
    LoadFonts(false);
    if (m_fontSource)
        for (CEngineRes* font : previous)
            m_fontSource->ReleaseFont(font);
}

// The first class with a matching substring wins, so file order is priority. With classes A, B and
// Generic, a path matching both A and B gives 0, and one matching neither gives 2.
int32_t CResourceSet::GetTextureClass(const String& path) const
{
    const uint32_t count = m_textureClasses.Count();
    if (count == 0)
        return 0;
    // Written as i + 1 < count to stop before the catch-all, which has no substrings to test.
    for (uint32_t i = 0; i + 1 < count; ++i)
        for (const String& substring : m_textureClasses[i].substrings)
            if (Contains(path, substring))
                return int32_t(i);
    return int32_t(count - 1);
}

// With offsets 0;0;1;2, quality 2 and a cap of 1, the result is 1 + 1 = 2.
int32_t CResourceSet::GetMipOffset(int32_t textureClass) const
{
    // The quality stays -1 until the options set it: read it as level 0.
    const int32_t quality = std::clamp(r_texture_quality.GetInt(), 0, 3);
    const int32_t cap = r_mip_cap.GetInt();
    if (textureClass < 0 || uint32_t(textureClass) >= m_textureClasses.Count())
        return cap;
    // The file's offset may be anything an int holds: the sum saturates.
    const int64_t offset = int64_t(m_textureClasses[uint32_t(textureClass)].mipOffsets[quality]) + cap;
    return int32_t(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
}

// Joins the base name, the type's names, the subtype's name and the feature names, in that order.
// The checks before it leave 450 valid combinations out of 7 * 4 * 64 = 1792; the others give an
// empty string, which callers treat as no shader.
String CResourceSet::GetDeferredLightName(uint32_t type, uint32_t subtype, uint32_t features)
{
    if (type >= kLightTypes || subtype >= kLightSubtypes || features >= kLightFeatures)
        return String();
    // Bits 1 (dynamic shadows) and 2 (projector) exist for point, spot and the two directional
    // types only.
    const bool shadowTypes = type == 0 || type == 1 || type == 4 || type == 5;
    if ((features & 3) != 0 && !shadowTypes)
        return String();
    // A pure ambient cube light has no subtypes.
    if (type == 6 && subtype != 0)
        return String();
    // The clip box is limited to types 0 to 3, the point, spot and tube kinds.
    if ((features & 4) != 0 && type >= 4)
        return String();
    if ((features & 8) != 0 && type != 0)
        return String();
    // Filtering needs something to filter, either dynamic (1) or spot (8) shadows: features 16
    // alone is refused, while 17 is accepted.
    if ((features & 16) != 0 && (features & (1 | 8)) == 0)
        return String();
    TDynArray<String> components;
    components.PushBack(LightRendererNames.Of(ELightRendererName::DeferredLight));
    for (const ELightRendererName name : kLightTypeNames[type])
        if (name != kNoName)
            components.PushBack(LightRendererNames.Of(name));
    if (kLightSubtypeNames[subtype] != kNoName)
        components.PushBack(LightRendererNames.Of(kLightSubtypeNames[subtype]));
    for (const auto& [bit, name] : kLightFeatureNames)
        if (features & bit)
            components.PushBack(LightRendererNames.Of(name));
    return JoinComponents(components);
}

// Within range no combination is excluded, giving 3 * 64 = 192 names. Group 1 with combination 3
// gives flare\BLEND_MODE_ADD\SOFT\OCCLUSION_FLARE.
String CResourceSet::GetFlareName(uint32_t group, uint32_t combination)
{
    if (group >= kFlareGroups || combination >= kFlareCombinations)
        return String();
    TDynArray<String> components;
    components.PushBack(String("flare"));
    components.PushBack(String(kFlareBlendNames[group]));
    for (const auto& [bit, name] : kFlareFeatureNames)
        if (combination & bit)
            components.PushBack(String(name));
    return JoinComponents(components);
}

// Slot 0 is the variant with post-processing off, and odd slots carry feature bits. Slot 1 is the
// plain name, and slot 7 (1 + 2 + 4) adds VIGNETTE and NOISE. Without the refusal, slot 6 would
// repeat the name of slot 7.
String CResourceSet::GetToneMappingName(uint32_t index)
{
    if (index >= kToneMappingSlots || (index != 0 && (index & 1) == 0))
        return String();
    TDynArray<String> components;
    components.PushBack(String("ppToneMapping"));
    if (index == 0)
        components.PushBack(String("POST_PROCESS_OFF"));
    for (const auto& [bit, name] : kToneMappingFeatureNames)
        if (index & bit)
            components.PushBack(String(name));
    return JoinComponents(components);
}

// Two independent bits, so index 3 gives ppSSAOBlur\FINAL_PASS\QUALITY_LOW.
String CResourceSet::GetSsaoBlurName(uint32_t index)
{
    if (index >= 4)
        return String();
    TDynArray<String> components;
    components.PushBack(String("ppSSAOBlur"));
    if (index & 1)
        components.PushBack(String("FINAL_PASS"));
    if (index & 2)
        components.PushBack(String("QUALITY_LOW"));
    return JoinComponents(components);
}

String CResourceSet::GetRainBoxName(uint32_t index)
{
    const char* const names[3] = {"rainBox", "rainBox\\FALL", "rainBox\\SPLASH"};
    return index < 3 ? String(names[index]) : String();
}

String CResourceSet::GetLightningName(uint32_t index)
{
    if (index >= 4)
        return String();
    TDynArray<String> components;
    components.PushBack(String("lightning"));
    if (index & 1)
        components.PushBack(String("SOFT"));
    if (index & 2)
        components.PushBack(String("BLEND_MODE_ADD"));
    return JoinComponents(components);
}

// Must cover the same tables as BuildDefaultSet, so a new table has to be added in both. It yields
// 959 names: 450 lights, 49 named, 4 + 3 + 4 small sets, 192 flares and 257 tone mapping slots.
void CResourceSet::ListShaderNames(TDynArray<String>& names)
{
    auto add = [&names](const String& name) {
        if (!name.IsEmpty())
            names.PushBack(name);
    };
    for (uint32_t type = 0; type < kLightTypes; ++type)
        for (uint32_t subtype = 0; subtype < kLightSubtypes; ++subtype)
            for (uint32_t features = 0; features < kLightFeatures; ++features)
                add(GetDeferredLightName(type, subtype, features));
    for (const char* name : kNamedShaders)
        add(String(name));
    for (uint32_t i = 0; i < 4; ++i)
        add(GetSsaoBlurName(i));
    for (uint32_t i = 0; i < 3; ++i)
        add(GetRainBoxName(i));
    for (uint32_t i = 0; i < 4; ++i)
        add(GetLightningName(i));
    for (uint32_t group = 0; group < kFlareGroups; ++group)
        for (uint32_t combination = 0; combination < kFlareCombinations; ++combination)
            add(GetFlareName(group, combination));
    for (uint32_t i = 0; i < kToneMappingSlots; ++i)
        add(GetToneMappingName(i));
}

// Expects empty slots: an assignment does not release what a slot held before.
void CResourceSet::BuildDefaultSet()
{
    const SResourceServices& services = GetResourceServices();
    if (services.textures)
    {
        m_defaultTexture = services.textures->EnsureDefault();
        // The slot takes a reference of its own, matched by the Release in ReleaseDefaultSet.
        if (m_defaultTexture)
            m_defaultTexture->AddRef(false);
        for (uint32_t i = 0; i < kNamedTextureCount; ++i)
            m_namedTextures[i] = services.textures->GetByName(String(kNamedTextures[i]));
    }
    for (uint32_t type = 0; type < kLightTypes; ++type)
        for (uint32_t subtype = 0; subtype < kLightSubtypes; ++subtype)
            for (uint32_t features = 0; features < kLightFeatures; ++features)
                m_deferredLights[type][subtype][features] =
                    RequestShader(GetDeferredLightName(type, subtype, features));
    for (uint32_t i = 0; i < kNamedShaderCount; ++i)
        m_namedShaders[i] = RequestShader(String(kNamedShaders[i]));
    for (uint32_t i = 0; i < 4; ++i)
        m_ssaoBlur[i] = RequestShader(GetSsaoBlurName(i));
    for (uint32_t i = 0; i < 3; ++i)
        m_rainBox[i] = RequestShader(GetRainBoxName(i));
    for (uint32_t i = 0; i < 4; ++i)
        m_lightning[i] = RequestShader(GetLightningName(i));
    for (uint32_t group = 0; group < kFlareGroups; ++group)
        for (uint32_t combination = 0; combination < kFlareCombinations; ++combination)
            m_flares[group][combination] = RequestShader(GetFlareName(group, combination));
    for (uint32_t i = 0; i < kToneMappingSlots; ++i)
        m_toneMapping[i] = RequestShader(GetToneMappingName(i));
}

// Mirrors BuildDefaultSet table by table. Excluded combinations and failed requests are null and
// are passed over by ReleaseSlot.
void CResourceSet::ReleaseDefaultSet()
{
    ReleaseSlot(m_defaultTexture);
    for (CTextureRes*& texture : m_namedTextures)
        ReleaseSlot(texture);
    for (auto& subtypes : m_deferredLights)
        for (auto& features : subtypes)
            for (CShaderRes*& shader : features)
                ReleaseSlot(shader);
    for (CShaderRes*& shader : m_namedShaders)
        ReleaseSlot(shader);
    for (CShaderRes*& shader : m_ssaoBlur)
        ReleaseSlot(shader);
    for (CShaderRes*& shader : m_rainBox)
        ReleaseSlot(shader);
    for (CShaderRes*& shader : m_lightning)
        ReleaseSlot(shader);
    for (auto& group : m_flares)
        for (CShaderRes*& shader : group)
            ReleaseSlot(shader);
    for (CShaderRes*& shader : m_toneMapping)
        ReleaseSlot(shader);
}

void CResourceSet::Shutdown()
{
    // References held here go back before any manager is cleared, so the set keeps no pointers to
    // resources the managers are dropping.
    ReleaseDefaultSet();
    TDynArray<CTextureRes*> preloaded;
    std::swap(preloaded, m_preloadedTextures);
    for (CTextureRes* texture : preloaded)
        texture->Release();
    ReleaseFonts();
    // The stable sort keeps steps of the same kind in the order they were added: Font,
    // SkinnedMesh, Font runs the mesh step, then the two font steps as registered.
    std::stable_sort(m_clearSteps.begin(), m_clearSteps.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, step] : m_clearSteps)
        step();
    const SResourceServices& services = GetResourceServices();
    if (services.textures)
        services.textures->Clear();
    if (services.shaders)
        services.shaders->Clear();
    if (services.materials)
        services.materials->Clear();
}

CTextureRes* CResourceSet::GetNamedTexture(uint32_t index) const
{
    return index < kNamedTextureCount ? m_namedTextures[index] : nullptr;
}

CShaderRes* CResourceSet::GetNamedShader(uint32_t index) const
{
    return index < kNamedShaderCount ? m_namedShaders[index] : nullptr;
}

// Null can mean an index out of range, a combination GetDeferredLightName excludes, or a shader
// that could not be obtained.
CShaderRes* CResourceSet::GetDeferredLight(uint32_t type, uint32_t subtype, uint32_t features) const
{
    if (type >= kLightTypes || subtype >= kLightSubtypes || features >= kLightFeatures)
        return nullptr;
    return m_deferredLights[type][subtype][features];
}

CShaderRes* CResourceSet::GetFlare(uint32_t group, uint32_t combination) const
{
    if (group >= kFlareGroups || combination >= kFlareCombinations)
        return nullptr;
    return m_flares[group][combination];
}

// Even slots above 0 are null, because GetToneMappingName gives them no name to request.
CShaderRes* CResourceSet::GetToneMapping(uint32_t index) const
{
    return index < kToneMappingSlots ? m_toneMapping[index] : nullptr;
}

// Counts filled slots rather than distinct shaders. When every request succeeds, the result equals
// the length of the ListShaderNames list.
uint32_t CResourceSet::GetDefaultShaderCount() const
{
    uint32_t count = 0;
    auto add = [&count](CShaderRes* shader) { count += shader ? 1 : 0; };
    for (auto& subtypes : m_deferredLights)
        for (auto& features : subtypes)
            for (CShaderRes* shader : features)
                add(shader);
    for (CShaderRes* shader : m_namedShaders)
        add(shader);
    for (CShaderRes* shader : m_ssaoBlur)
        add(shader);
    for (CShaderRes* shader : m_rainBox)
        add(shader);
    for (CShaderRes* shader : m_lightning)
        add(shader);
    for (auto& group : m_flares)
        for (CShaderRes* shader : group)
            add(shader);
    for (CShaderRes* shader : m_toneMapping)
        add(shader);
    return count;
}
