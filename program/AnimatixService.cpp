/*
 * Runs the 2D animation player for the application, the scripts, the UI, the input and the world.
 * MakeServices turns the program's links into callbacks that the manager calls during updates and
 * draws; in the other direction, small adapters translate each caller's requests into manager
 * calls. The manager, the sound adapter and the renderer are shared state, and the renderer exists
 * only between InitRenderer and ShutdownRenderer, so drawing tests for it each time. Plays are
 * addressed by id, and most of the lookups here do nothing or return false when the id no longer
 * has a tree.
 */
#include "program/AnimatixService.h"

#include <memory>
#include <string>

#include "animatix/AnimatixText.h"
#include "app/EventManager.h"
#include "app/FrameClock.h"
#include "filesystem/FileSystem.h"
#include "media/SoundEngine.h"
#include "media/SoundInstance.h"
#include "program/ProgramReport.h"
#include "program/SoundService.h"
#include "render/Renderer.h"
#include "render/draw/LineRender.h"
#include "script/api/ScriptApiAnimatixNatives.h"

// Runs inside the constructor's initialiser list, before m_manager exists. It may use m_sounds and
// capture this because m_textures, m_sounds and m_renderer are declared ahead of m_manager and so
// are already built; moving m_manager above them would break that.
SAnimatixServices CAnimatixService::MakeServices(CFileSystem& files, IAnimatixTextures& textures,
                                                 IVideoService& video, CSoundService& sound,
                                                 const std::function<uint32_t()>& frameCounter,
                                                 const SAnimatixProgramLinks& links)
{
    SAnimatixServices services;
    services.sounds = &m_sounds;
    // The link pointer is copied into the callback, so the callback does not depend on the links
    // parameter staying alive. Without a clock the service keeps its default.
    if (links.clock != nullptr)
        services.clocks = [clock = links.clock] {
            return SAnimatixClocks{clock->GetGameDelta(), clock->GetRealDelta(), clock->GetGameTime()};
        };
    services.keyHeld = links.keyHeld;
    // The plays' cursor is the UI's pointer turned y up on the trees'
    // viewport, as the pointer moves reach them.
    if (links.pointer)
        services.mouse = [pointer = links.pointer, screen = links.screen] {
            const Vec2 position = pointer();
            // The height is asked for on every call, so a resized viewport counts at once; without
            // a screen link the default height is used. With a height of 1080, a pointer at y 100
            // becomes y 980.
            const float height = screen ? screen().viewportHeight : SAnimatixScreen().viewportHeight;
            return Vec2(position.x, height - position.y);
        };
    services.videoPlaying = links.videoPlaying;
    // Trees are drawn as overlays once the renderer exists.
    services.drawTree = [this](CAnimatixObject& tree, float alpha) {
        // The callback captures this and not the renderer, so it follows InitRenderer and
        // ShutdownRenderer while the manager lives on.
        if (m_renderer)
            m_renderer->DrawOverlay(tree, alpha);
    };
    if (links.lines != nullptr)
        services.drawRect = [lines = links.lines](const Vec2& centre, const Vec2& size, uint32_t color) {
            // The y axis is flipped, so the rectangle's upper edge gives the smaller y. With an
            // output height of 1080, centre (100, 200) and size (40, 20), lo is (80, 870) and hi
            // is (120, 890).
            const float height = float(lines->GetRenderer().GetOutputHeight());
            // The drawer's 2D space has y down.
            const Vec2 lo(centre.x - size.x * 0.5f, height - (centre.y + size.y * 0.5f));
            const Vec2 hi(centre.x + size.x * 0.5f, height - (centre.y - size.y * 0.5f));
            lines->FillRect2D(color, lo, hi, line_render::kList2D);
        };
    services.agentEvent = [](int32_t scriptId, CAnimatixObject& object, const String& name, int32_t param) {
        ScriptApiNatives::SendAnimatixEvent(scriptId, &object, object.id.GetText(), name.GetText(), param);
    };
    services.panelActiveChanged = [](int32_t play, bool onPanel) {
        ScriptApiNatives::NoticeAnimatixPanelActive(play, onPanel);
    };
    // The plays' camera: where screen plays are heard, which world panels
    // are too small to advance.
    if (links.view != nullptr)
        services.camera = [view = links.view] {
            SAnimatixCamera camera;
            SAnimatixViewCamera active;
            // When the view has no camera, the result keeps its defaults; active is set only past
            // this test.
            if (!view->GetCamera(active))
                return camera;
            camera.active = true;
            camera.position = active.position;
            camera.viewProjection = active.viewProjection;
            camera.nearLimit = active.nearLimit;
            camera.stereo = active.stereo;
            // The camera looks down its view's negative z axis.
            camera.direction = -active.axes[2];
            camera.stereoConvergence = active.stereoConvergence;
            return camera;
        };
    services.castRay = links.castRay;
    services.screen = links.screen;
    services.applicationPaused = links.applicationPaused;
    services.localization = links.localization;
    services.fonts = links.fonts;
    services.frontEnd = links.frontEnd;
    services.dynamicTexture = links.dynamicTexture;
    services.dynamicTextureSize = links.dynamicTextureSize;
    services.files = &files;
    services.textures = &textures;
    services.video = &video;
    services.frameCounter = frameCounter;
    // A bound instance loads the event's data; it is let go at once.
    services.preloadSound = [&sound](const String& event) {
        // The engine is asked for at each call because the sound service may have none at the
        // moment; the preload is then skipped.
        CSoundEngine* engine = sound.GetEngine();
        if (engine == nullptr)
            return;
        engine->Lock();
        std::unique_ptr<CSoundInstance> instance(new CSoundInstance(*engine));
        instance->Init(event.GetText());
        // Destroys the instance before Unlock, so its creation, binding and release all happen
        // under the engine's lock. Leaving it to the end of the scope would release it after the
        // unlock.
        instance.reset();
        engine->Unlock();
    };
    return services;
}

// SetCurrent returns the manager that was current before, which the destructor puts back. Services
// that overlap in time therefore have to be destroyed in the reverse order of their construction.
CAnimatixService::CAnimatixService(CFileSystem& files, CResourceManager<CTextureRes>& textures, IVideoService& video,
                                   CSoundService& sound, const std::function<uint32_t()>& frameCounter,
                                   const SAnimatixProgramLinks& links)
    : m_links(links)
    , m_textures(textures)
    , m_sounds(sound)
    , m_manager(MakeServices(files, m_textures, video, sound, frameCounter, links))
    , m_previous(CAnimatixManager::SetCurrent(&m_manager))
{
    // The listener is a member with a default initialiser, so it is complete before this body
    // runs. Its address is also what Shutdown passes to unsubscribe it.
    if (m_links.events != nullptr)
        m_links.events->Subscribe(String("eventViewportResized"), &m_resize);
}

CAnimatixService::~CAnimatixService()
{
    // Plays and caches go while the renderer still exists, since the draw callback reaches it. The
    // previous manager becomes current again only after both are down.
    m_manager.Shutdown();
    ShutdownRenderer();
    CAnimatixManager::SetCurrent(m_previous);
}

void CAnimatixService::InitRenderer(int size)
{
    // Without a renderer link the player still runs its plays; m_renderer stays null and the draw
    // paths skip their work.
    if (m_links.renderer == nullptr)
        return;
    // A repeated call keeps the existing object and applies the links and the size to it again.
    if (!m_renderer)
        m_renderer = std::make_unique<CAnimatixRenderer>(*m_links.renderer, m_links.shaders);
    m_renderer->SetView(m_links.view);
    m_renderer->SetTextures(m_links.postProcessTarget, m_links.lightCube);
    if (m_links.lines != nullptr)
        m_renderer->SetChunkBoxDrawer([lines = m_links.lines](const AABB& box, const Matrix44& transform) {
            lines->DrawOrientedBox3D(0xFFFFFF00u, box, transform, 29);
        });
    // A size of zero or less selects the renderer's default vertex capacity.
    m_renderer->Init(uint32_t(size > 0 ? size : int(CAnimatixRenderer::kDefaultVertexCapacity)));
}

void CAnimatixService::ShutdownRenderer()
{
    if (m_renderer)
        m_renderer->Shutdown();
    m_renderer.reset();
}

int CAnimatixService::StartAnimation(const char* name, float blendIn, int ordering, bool withSound,
                                     bool useSafeRegion)
{
    // A null name is passed on as an empty one. The order becomes a float because the manager's
    // Start takes it that way, as the script adapter does.
    return m_manager.Start(String(name != nullptr ? name : ""), blendIn, float(ordering), withSound, useSafeRegion);
}

void CAnimatixService::SetCanvas(int playId)
{
    // The play's own flag decides between viewport and safe region; an id that is not playing is
    // ignored.
    if (const CAnimatixManager::CPlaying* play = m_manager.FindPlaying(playId))
        m_manager.SetCanvas(play->m_object.Get(), play->m_useSafeRegion);
}

void CAnimatixService::AdvanceObject(int playId, float time)
{
    m_manager.AdvanceObject(false, m_manager.GetById(playId), time);
}

void CAnimatixService::SetChildVisible(int playId, const char* child, bool visible)
{
    CAnimatixObject* root = m_manager.GetById(playId);
    if (root == nullptr || child == nullptr)
        return;
    // The handle declared in the condition holds the child for the length of the call; a name that
    // is not found changes nothing.
    if (CAnimatixObject::Handle found = root->FindChild(String(child), false))
        found->SetVisible(visible);
}

void CAnimatixService::ForceStartChild(int playId, const char* child, float value)
{
    CAnimatixObject* root = m_manager.GetById(playId);
    if (root == nullptr || child == nullptr)
        return;
    if (CAnimatixObject::Handle found = root->FindChild(String(child), false))
        found->ForceStartComplex(0.0f, value, false);
}

void CAnimatixService::DrawObject(int playId, float alpha)
{
    // This draws straight through the renderer and does not go through the manager's Draw.
    CAnimatixObject* root = m_manager.GetById(playId);
    if (root != nullptr && m_renderer)
        m_renderer->DrawOverlay(*root, alpha);
}

uint64_t CAnimatixService::CSoundsAdapter::Play(const String& event, const Vec3& position, float range)
{
    CSoundEngine* engine = m_sound.GetEngine();
    // An id of 0 tells the caller that no sound was started, either for lack of an engine or
    // because the engine gave no instance.
    if (engine == nullptr)
        return 0;
    CSoundInstance* instance = engine->PlayAndForget(event.GetText(), &position);
    if (instance == nullptr)
        return 0;
    // A range of zero or less leaves the rolloff the event already has.
    if (range > 0.0f)
    {
        CSoundInstanceProperties properties;
        properties.fRolloffRange = range;
        instance->SetSoundProperties(properties);
    }
    // The caller gets an id and not the pointer, because a play-and-forget instance is not held
    // here. IsPlaying and Stop look the sound up again by this id.
    return instance->GetId();
}

bool CAnimatixService::CSoundsAdapter::IsPlaying(uint64_t sound)
{
    CSoundEngine* engine = m_sound.GetEngine();
    // Without an engine the answer is that nothing plays.
    return engine != nullptr && engine->IsPlayingById(sound);
}

void CAnimatixService::CSoundsAdapter::Stop(uint64_t sound)
{
    if (CSoundEngine* engine = m_sound.GetEngine())
        engine->StopSoundById(sound);
}

int CAnimatixService::CountUsedTextures(const char* name)
{
    m_countedName = String(name != nullptr ? name : "");
    const int count = m_manager.CountUsedTextures(m_countedName);
    // The names are copied so that Report can still print this count after a script has made
    // another one through the same manager.
    m_countedTextures.clear();
    for (int i = 0; i < count; ++i)
        m_countedTextures.push_back(m_manager.GetUsedTexture(i));
    return count;
}

String CAnimatixService::GetUsedTexture(int index)
{
    // Reads the manager's list and not the copy kept for the report, so the names should be
    // fetched right after the count they belong to.
    return m_manager.GetUsedTexture(index);
}

void CAnimatixService::Shutdown()
{
    // The listener leaves the bus first, so a resize event cannot reach the manager while it shuts
    // down or afterwards.
    if (m_links.events != nullptr)
        m_links.events->UnsubscribeAll(&m_resize);
    m_manager.Shutdown();
}

void CAnimatixService::Report(CReportWriter& out)
{
    out.Line("atlases %u with %u entries, prototypes cached %u, files not loadable %u", m_manager.GetAtlasCount(),
             m_manager.GetAtlasEntryCount(), m_manager.GetPrototypeCount(), m_manager.GetRefusedCount());
    out.Line("objects updated %u, items gathered %u (last frame)", m_manager.GetObjectsUpdatedLastFrame(),
             m_manager.GetItemsGatheredLastFrame());
    out.Line("plays started %u, stopped %u, playing %u, trees drawn %u, events delivered %u, shaders requested %u",
             m_manager.GetPlaysStarted(), m_manager.GetPlaysStopped(), m_manager.GetPlayCount(),
             m_manager.GetTreesDrawn(), m_manager.GetEventsDelivered(),
             m_renderer ? m_renderer->GetRequestedShaderCount() : 0u);
    // An empty name means there is no count to report, which is also the case after a count with a
    // null name.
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
    // The path brings its own leading backslash, so it is appended to the data folder without a
    // separator.
    m_manager.PreLoad(m_manager.GetServices().files->GetDataFolder() + path);
}

int32_t CAnimatixService::CScriptAdapter::Start(const String& path, float blendIn, float order, bool flag,
                                                bool safeRegion)
{
    // The natives hand "\animatix\NAME.aix"; the manager wants the name.
    std::string name = path.GetText();
    const std::string prefix = "\\animatix\\";
    // "\animatix\menu.aix" becomes "menu.aix", while a name without the prefix passes unchanged.
    // The comparison is case-sensitive, and a string shorter than the prefix simply does not
    // match.
    if (name.compare(0, prefix.size(), prefix) == 0)
        name.erase(0, prefix.size());
    return m_manager.Start(String(name.c_str()), blendIn, order, flag, safeRegion);
}

bool CAnimatixService::CScriptAdapter::SetProperty(int32_t play, const String& item, const String& property,
                                                   const String& value)
{
    if (item.IsEmpty())
        return m_manager.SetObjectProperty(play, property, value);
    CAnimatixObject* root = m_manager.GetById(play);
    if (root == nullptr)
        return false;
    CAnimatixObject::Handle found = root->FindChild(item, false);
    // False covers a missing child as well as a property that the child did not accept.
    return found && found->SetProperty(property, value);
}

IScriptAnimatix::Object* CAnimatixService::CScriptAdapter::GetById(int32_t play)
{
    return m_manager.GetById(play);
}

bool CAnimatixService::CScriptAdapter::IsLive(const Object* object) const
{
    // Any object of a tree the player holds.
    auto* animatix = dynamic_cast<CAnimatixObject*>(const_cast<Object*>(object));
    return animatix != nullptr && m_manager.IsRegistered(animatix->GetRoot());
}

int32_t CAnimatixService::CScriptAdapter::CountUsedTextures(const String& path)
{
    return m_manager.CountUsedTexturesOfPath(m_manager.GetServices().files->GetDataFolder() + path);
}

bool CAnimatixService::CUIAdapter::FindObject(int playId, const String& name, SUIAnimatixObject& out)
{
    CAnimatixObject* root = m_manager.GetById(playId);
    // An unknown play gives an empty handle, so one test below covers both a missing play and a
    // missing child.
    CAnimatixObject::Handle found = root != nullptr ? root->FindChild(name, false) : CAnimatixObject::Handle();
    if (!found)
        return false;
    // The output is filled only on success; on false the caller's values are untouched.
    out.visible = found->IsVisible();
    out.alpha = found->state.alpha;
    out.centre = found->state.position;
    out.size = found->state.size;
    return true;
}

void CAnimatixService::CUIAdapter::SetUIWindow(int playId, const Ptr<CUIWindow>& window)
{
    CAnimatixObject* root = m_manager.GetById(playId);
    if (root == nullptr)
        return;
    // The tree has to contain a child called "window" to act as a frame. Without one, neither the
    // window nor the drawing mode changes.
    if (CAnimatixObject::Handle frame = root->FindChild(String("window"), false))
    {
        frame->window = window;
        // With a window set, the host draws the play through DrawWindowFrame; a null window gives
        // the drawing back to the manager.
        m_manager.SetDrawnByHost(playId, window != nullptr);
    }
}

void CAnimatixService::CUIAdapter::ForceStartReversed(int playId, const String& object)
{
    CAnimatixObject* root = m_manager.GetById(playId);
    if (root == nullptr)
        return;
    if (CAnimatixObject::Handle found = root->FindChild(object, false))
        found->ForceStartReversed(1.0f);
}

Ptr<IUIAtlas> CAnimatixService::CUIAdapter::GetAtlas(const String& name)
{
    // The handle from GetAtlas is a temporary that lasts to the end of the statement, so the Ptr
    // is built while the atlas is still held.
    return Ptr<IUIAtlas>(m_manager.GetAtlas(name).Get());
}

UniString CAnimatixService::CUIAdapter::ParseTextMarkup(const UniString& text, TDynArray<uint32_t>& format)
{
    std::vector<uint32_t> attributes;
    bool buttons = false;
    // The parser fills a std::vector, which is then copied into the UI's array type. The buttons
    // result is required by the call but has no use here.
    const UniString plain = ParseTextTags(text, kKeyCapInk, attributes, buttons);
    for (uint32_t attribute : attributes)
        format.PushBack(attribute);
    return plain;
}
