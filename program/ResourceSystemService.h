#pragma once
// The application object's resource service over the resource subsystem:
// start-up loads the shader and material caches and starts the resource set
// over a fresh texture index, each frame updates the textures that ask for
// it, and shutdown saves the shader cache and stops the resource set. A
// missing cache file is an empty cache (a fresh install has none).
//
// The service owns the font resource manager (default font "generic") and
// the font manager over it, and hands the font manager to the resource set,
// so the set's font steps (load at start, reload by ui_font, release at
// shutdown) reach the fonts of "data/fonts_unicode". The font manager's draw
// settings follow the ui_font* variables and ui_button_mode: taken when the
// fonts start and reload, and each frame when one of them changed. The skin
// translucency profiles' buffer is made at start and released at shutdown.
// While the service exists, texture and shader references in data files
// (value types 8 and 9) load through the managers. Main thread.

#include "app/SystemServices.h"
#include "resources/FontManager.h"
#include "resources/FontRes.h"
#include "resources/ResourceManager.h"

class CReportWriter;
class CResourceSystem;

class CResourceSystemService : public IResourceService
{
public:
    static constexpr const char* kDefaultFont = "generic";

    // resources: not owned, must outlive the service. The service registers
    // the font managers' clear step with the resource set: the resource
    // set's Shutdown must run (if at all) while the service exists.
    explicit CResourceSystemService(CResourceSystem& resources);
    ~CResourceSystemService() override;
    CResourceSystemService(const CResourceSystemService&) = delete;
    CResourceSystemService& operator=(const CResourceSystemService&) = delete;

    void LoadShaderCache() override;
    void SaveShaderCache() override;
    void LoadMaterialCache() override;
    void SaveMaterialCache() override;
    void CreateSkinProfiles() override;
    void ReleaseSkinProfiles() override;
    // Takes the font shaders.
    void InitFonts() override;
    // Gives back the fonts the font manager cached by name.
    void ClearFonts() override;
    // The font manager's shutdown: its fonts, shaders and pad pictures.
    void ShutdownFonts() override;
    // Starts the resource set over the texture-name index the start-up's
    // file index step built (CFileSystemService::BuildFileIndex).
    void StartResourceSet() override;
    // Keeps only the fonts that ui_font wants.
    void ReloadFonts() override;
    void ShutdownResourceSet() override;
    void UpdateTextures(float gameTime) override;
    // The statistics overlay's text: the metrics of kDefaultFont, truncated,
    // and 8-bit text through the font manager on the overlay's layer (42).
    int GetCharHeight() override;
    int GetLineHeight() override;
    void DrawText(const char* font, const char* text, int x, int y, uint32_t colour, float scale) override;
    // The program's report: cache entries and resources held.
    void Report(CReportWriter& out) const;

    CFontManager& GetFontManager() { return m_fontManager; }
    CResourceManager<CFontRes>& GetFontResources() { return m_fontResources; }

    // Feeds the font manager the settings of the ui_font* variables when they
    // differ from those it has.
    void ApplyFontSettings();

private:
    CResourceSystem& m_resources;
    bool m_skinProfilesCreated = false;
    CResourceManager<CFontRes> m_fontResources{String(kDefaultFont)};
    CFontManager m_fontManager{m_fontResources};
};
