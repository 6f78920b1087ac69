#pragma once

#include "core/DynArray.h"
#include "core/String.h"

#include <cstdint>
#include <functional>
#include <vector>
#include <utility>

class CEngineRes;
class CFileSystem;
class CShaderRes;
class CTextureRes;

// One texture streaming class of "data\resource.cfg".
struct STextureClass
{
    String name;
    TDynArray<String> substrings;
    int32_t mipOffsets[4] = {0, 0, 0, 0};   // per texture quality 0..3
};

// The fonts as the font subsystem provides them to the resource set.
class IResourceSetFonts
{
public:
    virtual ~IResourceSetFonts() = default;
    // The font of that name with one new reference (null when none).
    virtual CEngineRes* RequestFont(const String& name) = 0;
    virtual void ReleaseFont(CEngineRes* font) = 0;
    // Source names of the font remapping table, in its key order.
    virtual void GetRemappedFontNames(TDynArray<String>& names) = 0;
};

// What the application starts and stops around the resource managers: the
// texture streaming configuration, preloaded textures, the fonts and the
// default set (fixed textures and shader permutations held from start-up to
// shutdown). Main thread ("Init" thread during start-up).
class CResourceSet
{
public:
    static constexpr const char* kConfigFile = "data\\resource.cfg";
    static constexpr uint32_t kNamedTextureCount = 16;
    static constexpr uint32_t kNamedShaderCount = 49;
    static constexpr uint32_t kLightTypes = 7;
    static constexpr uint32_t kLightSubtypes = 4;
    static constexpr uint32_t kLightFeatures = 64;
    static constexpr uint32_t kFlareGroups = 3;
    static constexpr uint32_t kFlareCombinations = 64;
    static constexpr uint32_t kToneMappingSlots = 512;

    // (lower-case file name, path) pairs of the texture file index.
    using FileIndex = TDynArray<std::pair<String, String>>;

    CResourceSet() = default;
    ~CResourceSet();
    CResourceSet(const CResourceSet&) = delete;
    CResourceSet& operator=(const CResourceSet&) = delete;

    // Reads the configuration, preloads from the texture file index, loads
    // every font and builds the default set, through the installed resource
    // services. The first form reads the file system's index.
    void Start();
    void Start(const FileIndex& textureIndex);
    // Gives back every held reference, then clears the managers: the
    // registered clear steps in order, then textures, shaders, materials.
    void Shutdown();

    // Reads "data\resource.cfg"; a missing file leaves everything empty.
    void ReadConfig(CFileSystem& fileSystem);
    void Preload(const FileIndex& textureIndex);
    void BuildDefaultSet();

    void SetFonts(IResourceSetFonts* fonts) { m_fontSource = fonts; }
    void LoadFonts(bool all);
    void ReleaseFonts();
    void ReloadFonts();
    // The font filter of ui_font.
    static bool AcceptsFont(const String& name, const String& uiFont);

    // The managers' clear steps, in the order Shutdown runs them whatever
    // the order they were added in: what uses a kind goes before it.
    enum class EClearStep
    {
        SkinnedMesh,
        KitAsset,
        PhysicsShape,
        Geometry,
        Font,
    };
    // Steps run first by Shutdown's clearing, by step, then in the order
    // added.
    void AddManagerClearStep(EClearStep order, std::function<void()> step)
    {
        m_clearSteps.emplace_back(order, std::move(step));
    }

    int32_t GetTextureClass(const String& path) const;
    // The class's offset at the current r_texture_quality (clamped to
    // 0..3) plus r_mip_cap, held to the int range; an unknown class gives
    // r_mip_cap alone.
    int32_t GetMipOffset(int32_t textureClass) const;

    const TDynArray<STextureClass>& GetTextureClasses() const { return m_textureClasses; }
    const TDynArray<String>& GetNoStreamPatterns() const { return m_noStreamPatterns; }
    const TDynArray<String>& GetBackgroundPatterns() const { return m_backgroundPatterns; }
    const TDynArray<String>& GetPreloadPatterns() const { return m_preloadPatterns; }
    const TDynArray<CTextureRes*>& GetPreloadedTextures() const { return m_preloadedTextures; }
    const TDynArray<CEngineRes*>& GetFonts() const { return m_fonts; }

    CTextureRes* GetDefaultTexture() const { return m_defaultTexture; }
    CTextureRes* GetNamedTexture(uint32_t index) const;
    CShaderRes* GetNamedShader(uint32_t index) const;
    CShaderRes* GetDeferredLight(uint32_t type, uint32_t subtype, uint32_t features) const;
    CShaderRes* GetFlare(uint32_t group, uint32_t combination) const;
    CShaderRes* GetToneMapping(uint32_t index) const;
    CShaderRes* GetSsaoBlur(uint32_t index) const { return index < 4 ? m_ssaoBlur[index] : nullptr; }
    CShaderRes* GetRainBox(uint32_t index) const { return index < 3 ? m_rainBox[index] : nullptr; }
    CShaderRes* GetLightning(uint32_t index) const { return index < 4 ? m_lightning[index] : nullptr; }
    // Every shader the default set holds (one entry per reference).
    uint32_t GetDefaultShaderCount() const;

    static const char* const kNamedTextures[kNamedTextureCount];
    static const char* const kNamedShaders[kNamedShaderCount];
    // The shader path text of a deferred light, or "" for a combination
    // the rules exclude.
    static String GetDeferredLightName(uint32_t type, uint32_t subtype, uint32_t features);
    static String GetFlareName(uint32_t group, uint32_t combination);
    // "" for the even slots above 0.
    static String GetToneMappingName(uint32_t index);
    // "" past the tables' ends.
    static String GetSsaoBlurName(uint32_t index);
    static String GetRainBoxName(uint32_t index);
    static String GetLightningName(uint32_t index);
    // Every shader path the default set requests (the key list of the
    // shader cache tool), without the empty slots.
    static void ListShaderNames(TDynArray<String>& names);

private:
    void ReleaseDefaultSet();

    TDynArray<CTextureRes*> m_preloadedTextures;
    TDynArray<String> m_noStreamPatterns;
    TDynArray<String> m_backgroundPatterns;
    TDynArray<String> m_preloadPatterns;
    TDynArray<STextureClass> m_textureClasses;
    TDynArray<CEngineRes*> m_fonts;
    IResourceSetFonts* m_fontSource = nullptr;
    std::vector<std::pair<EClearStep, std::function<void()>>> m_clearSteps;

    CTextureRes* m_defaultTexture = nullptr;
    CTextureRes* m_namedTextures[kNamedTextureCount] = {};
    CShaderRes* m_deferredLights[kLightTypes][kLightSubtypes][kLightFeatures] = {};
    CShaderRes* m_namedShaders[kNamedShaderCount] = {};
    CShaderRes* m_ssaoBlur[4] = {};
    CShaderRes* m_rainBox[3] = {};
    CShaderRes* m_lightning[4] = {};
    CShaderRes* m_flares[kFlareGroups][kFlareCombinations] = {};
    CShaderRes* m_toneMapping[kToneMappingSlots] = {};
};
