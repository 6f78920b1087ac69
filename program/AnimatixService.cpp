#include "program/AnimatixService.h"

#include <memory>
#include <string>

#include "animatix/AnimatixText.h"
#include "filesystem/FileSystem.h"
#include "media/SoundEngine.h"
#include "media/SoundInstance.h"
#include "program/ProgramReport.h"
#include "program/SoundService.h"

SAnimatixServices CAnimatixService::MakeServices(CFileSystem& files, IAnimatixTextures& textures,
                                                 IVideoService& video, CSoundService& sound,
                                                 const std::function<uint32_t()>& frameCounter,
                                                 const SAnimatixProgramLinks& links)
{
    SAnimatixServices services;
    services.screen = links.screen;
    services.applicationPaused = links.applicationPaused;
    services.localization = links.localization;
    services.fonts = links.fonts;
    services.dynamicTexture = links.dynamicTexture;
    services.dynamicTextureSize = links.dynamicTextureSize;
    services.files = &files;
    services.textures = &textures;
    services.video = &video;
    services.frameCounter = frameCounter;
    // A bound instance loads the event's data; it is let go at once.
    services.preloadSound = [&sound](const String& event) {
        CSoundEngine* engine = sound.GetEngine();
        if (engine == nullptr)
            return;
        engine->Lock();
        std::unique_ptr<CSoundInstance> instance(new CSoundInstance(*engine));
        instance->Init(event.GetText());
        instance.reset();
        engine->Unlock();
    };
    return services;
}

CAnimatixService::CAnimatixService(CFileSystem& files, CResourceManager<CTextureRes>& textures, IVideoService& video,
                                   CSoundService& sound, const std::function<uint32_t()>& frameCounter,
                                   const SAnimatixProgramLinks& links)
    : m_textures(textures)
    , m_manager(MakeServices(files, m_textures, video, sound, frameCounter, links))
    , m_previous(CAnimatixManager::SetCurrent(&m_manager))
{
}

CAnimatixService::~CAnimatixService()
{
    m_manager.Shutdown();
    CAnimatixManager::SetCurrent(m_previous);
}

int CAnimatixService::CountUsedTextures(const char* name)
{
    m_countedName = String(name != nullptr ? name : "");
    const int count = m_manager.CountUsedTextures(m_countedName);
    m_countedTextures.clear();
    for (int i = 0; i < count; ++i)
        m_countedTextures.push_back(m_manager.GetUsedTexture(i));
    return count;
}

String CAnimatixService::GetUsedTexture(int index)
{
    return m_manager.GetUsedTexture(index);
}

void CAnimatixService::Shutdown()
{
    m_manager.Shutdown();
}

void CAnimatixService::Report(CReportWriter& out)
{
    out.Line("atlases %u with %u entries, prototypes cached %u, files not loadable %u", m_manager.GetAtlasCount(),
             m_manager.GetAtlasEntryCount(), m_manager.GetPrototypeCount(), m_manager.GetRefusedCount());
    out.Line("objects updated %u, items gathered %u (last frame)", m_manager.GetObjectsUpdatedLastFrame(),
             m_manager.GetItemsGatheredLastFrame());
    if (m_countedName.IsEmpty())
        return;
    std::string names;
    for (const String& texture : m_countedTextures)
        names += (names.empty() ? "" : " ") + std::string(texture.GetText());
    out.Line("application's textures of %s: %u (%s)", m_countedName.GetText(), uint32_t(m_countedTextures.size()),
             names.c_str());
}

void CAnimatixService::CScriptAdapter::PreLoad(const String& path)
{
    m_manager.PreLoad(m_manager.GetServices().files->GetDataFolder() + path);
}

int32_t CAnimatixService::CScriptAdapter::CountUsedTextures(const String& path)
{
    return m_manager.CountUsedTexturesOfPath(m_manager.GetServices().files->GetDataFolder() + path);
}

Ptr<IUIAtlas> CAnimatixService::CUIAdapter::GetAtlas(const String& name)
{
    return Ptr<IUIAtlas>(m_manager.GetAtlas(name).Get());
}

UniString CAnimatixService::CUIAdapter::ParseTextMarkup(const UniString& text, TDynArray<uint32_t>& format)
{
    std::vector<uint32_t> attributes;
    bool buttons = false;
    const UniString plain = ParseTextTags(text, 0xFFFFFFFFu, attributes, buttons);
    for (uint32_t attribute : attributes)
        format.PushBack(attribute);
    return plain;
}
