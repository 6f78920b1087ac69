#pragma once
// The 2D animation player as far as it exists: the global Animatix manager
// (made current while the service lives) with its atlas and ".aix" caches,
// and what the trees' update and texts reach: the screen and its safe
// region, the application's pause, the translations and the fonts.
// The application's service answers CountUsedTextures and GetUsedTexture
// over it (the start-up holds its loading screen's textures with them);
// plays, updates and drawing keep their neutral defaults until the player
// comes, so the program lists the service as a stand-in. The scripts'
// CAnimatix class reaches the caches through the script adapter, the UI its
// atlases (skins, labels and the font manager's pad pictures) and the
// text-markup parser of its hints and labels.
//
// Threads: the caches take their own lock (the loading thread's scripts
// preload files); everything else runs on the main thread.

#include <vector>

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixTextures.h"
#include "app/SystemServices.h"
#include "script/api/ScriptAnimatix.h"
#include "ui/UIServices.h"

class CReportWriter;
class CSoundService;

// What the trees' update and texts reach in the program; every member may
// stay empty (the defaults of SAnimatixServices).
struct SAnimatixProgramLinks
{
    std::function<SAnimatixScreen()> screen;
    std::function<bool()> applicationPaused;
    const CLocalization* localization = nullptr;
    IAnimatixFonts* fonts = nullptr;
    // The renderer's 2D-animation text target (texture kind 26) and its size.
    CTextureRes* dynamicTexture = nullptr;
    Vec2 dynamicTextureSize{2048.0f, 1024.0f};
};

class CAnimatixService : public IAnimatixService
{
public:
    // None is owned; each must outlive the service. The sound service's
    // engine of the moment loads the sound events of counted files.
    CAnimatixService(CFileSystem& files, CResourceManager<CTextureRes>& textures, IVideoService& video,
                     CSoundService& sound, const std::function<uint32_t()>& frameCounter,
                     const SAnimatixProgramLinks& links = SAnimatixProgramLinks());
    ~CAnimatixService() override;
    CAnimatixService(const CAnimatixService&) = delete;
    CAnimatixService& operator=(const CAnimatixService&) = delete;

    int CountUsedTextures(const char* name) override;
    String GetUsedTexture(int index) override;
    // The caches are emptied (the application shuts the player down after
    // the scripts).
    void Shutdown() override;

    CAnimatixManager& GetManager() { return m_manager; }
    IScriptAnimatix& GetScriptAdapter() { return m_script; }
    IUIAnimatix& GetUIAdapter() { return m_ui; }
    // "atlases N with M entries, prototypes cached P, files not loadable R"
    // (refused as damaged, each once), "objects updated U, items gathered G
    // (last frame)", then "application's textures of NAME: K (T1 T2 ...)",
    // the last file the application counted (the start-up's loading
    // screen), when it counted one.
    void Report(CReportWriter& out);

private:
    // CAnimatix's natives: the cache operations; paths arrive below the
    // data folder ("\animatix\NAME.aix").
    class CScriptAdapter : public IScriptAnimatix
    {
    public:
        explicit CScriptAdapter(CAnimatixManager& manager) : m_manager(manager) {}
        void PreLoad(const String& path) override;
        int32_t CountUsedTextures(const String& path) override;
        uint32_t GetUsedTextureCount() const override { return uint32_t(m_manager.GetUsedTextureCount()); }
        String GetUsedTexture(uint32_t index) const override { return m_manager.GetUsedTexture(int32_t(index)); }

    private:
        CAnimatixManager& m_manager;
    };
    // The UI's atlas look-up.
    class CUIAdapter : public IUIAnimatix
    {
    public:
        explicit CUIAdapter(CAnimatixManager& manager) : m_manager(manager) {}
        Ptr<IUIAtlas> GetAtlas(const String& name) override;
        // The 2D animation's tags ("<BTN>", "<I>"), in white.
        UniString ParseTextMarkup(const UniString& text, TDynArray<uint32_t>& format) override;

    private:
        CAnimatixManager& m_manager;
    };

    static SAnimatixServices MakeServices(CFileSystem& files, IAnimatixTextures& textures, IVideoService& video,
                                          CSoundService& sound, const std::function<uint32_t()>& frameCounter,
                                          const SAnimatixProgramLinks& links);

    CAnimatixTextures m_textures;
    CAnimatixManager m_manager;
    CAnimatixManager* m_previous;
    CScriptAdapter m_script{m_manager};
    CUIAdapter m_ui{m_manager};
    // The application's last count: the file and the texture names.
    String m_countedName;
    std::vector<String> m_countedTextures;
};
