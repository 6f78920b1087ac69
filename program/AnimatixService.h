#pragma once
// The 2D animation player: the global Animatix manager (made current while
// the service lives) with its caches and plays, and the Animatix renderer
// the application's start-up makes (InitRenderer). The application plays
// its start-up screen through IAnimatixService; the input offers keys and
// the mouse to the plays (IAnimatixMenus), the world tick delivers their
// object events (IWorldAnimatix), and the scripts' CAnimatix class starts
// and steers plays through the script adapter. The trees' update and texts
// reach the screen and its safe region, the application's pause and clocks,
// the translations, the fonts and the sound engine.
//
// Threads: the caches take their own lock and the plays theirs (the
// loading thread's scripts start plays); drawing and input run on the main
// thread.

#include <memory>
#include <vector>

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixRenderer.h"
#include "animatix/AnimatixTextures.h"
#include "app/IEventListener.h"
#include "app/SystemServices.h"
#include "input/InputServices.h"
#include "world/WorldServices.h"
#include "script/api/ScriptAnimatix.h"
#include "ui/UIServices.h"

class CEventManager;
class CFrameClock;
class CLineRender;
class CRenderer;
class CReportWriter;
class CShaderResManager;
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
    // The renderer and its shaders (the Animatix renderer's), the line
    // drawer (hover rectangles), the clocks, the bus (viewport resizes),
    // whether the left mouse button is held, and whether a video is shown.
    CRenderer* renderer = nullptr;
    CShaderResManager* shaders = nullptr;
    CLineRender* lines = nullptr;
    const CFrameClock* clock = nullptr;
    CEventManager* events = nullptr;
    std::function<bool(int32_t key)> keyHeld;
    std::function<bool()> videoPlaying;
    // The pointer the UI forms read: window pixels, y down.
    std::function<Vec2()> pointer;
    // The key placeholders of the texts (null: texts keep them).
    IAnimatixFrontEnd* frontEnd = nullptr;
    // What the renderer's post-process and specular sprites read: the
    // camera and clock, "#rtAnimatixTarget" and "animatix_lightcube".
    IAnimatixView* view = nullptr;
    CTextureRes* postProcessTarget = nullptr;
    CTextureRes* lightCube = nullptr;
    // The physics world's closest hit (the crosshair's stereo depth).
    std::function<bool(const Vec3& from, const Vec3& to, uint32_t filter, Vec3& hit)> castRay;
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
    // Every play and the caches are let go (the application shuts the
    // player down after the scripts).
    void Shutdown() override;
    void InitRenderer(int size) override;
    void ShutdownRenderer() override;
    void UpdateAspect() override { m_manager.UpdateAspect(); }
    void UpdateAnimations() override { m_manager.Update(); }
    void DrawAnimations() override { m_manager.Draw(); }
    int StartAnimation(const char* name, float blendIn, int ordering, bool withSound, bool useSafeRegion) override;
    void StopAnimation(int playId, float blendOut) override { m_manager.Stop(playId, blendOut); }
    void SetDrawInVideo(int playId, bool on) override { m_manager.SetDrawInVideo(playId, on); }
    // The canvas from the play's own choice of viewport or safe region.
    void SetCanvas(int playId) override;
    void AdvanceObject(int playId, float time) override;
    void SetChildVisible(int playId, const char* child, bool visible) override;
    void DrawObject(int playId, float alpha) override;
    void ForceStartChild(int playId, const char* child, float value) override;

    CAnimatixManager& GetManager() { return m_manager; }
    CAnimatixRenderer* GetRenderer() { return m_renderer.get(); }
    IScriptAnimatix& GetScriptAdapter() { return m_script; }
    IUIAnimatix& GetUIAdapter() { return m_ui; }
    IAnimatixMenus& GetInputAdapter() { return m_input; }
    IWorldAnimatix& GetWorldAdapter() { return m_world; }
    // "atlases N with M entries, prototypes cached P, files not loadable R"
    // (refused as damaged, each once), "objects updated U, items gathered G
    // (last frame)", "plays started S, stopped T, playing P, trees drawn D,
    // events delivered E, shaders requested Q",
    // then "application's textures of NAME: K (T1 T2 ...)",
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
        int32_t Start(const String& path, float blendIn, float order, bool flag, bool safeRegion) override;
        bool Stop(int32_t play, float blendOut) override { return m_manager.Stop(play, blendOut); }
        void SetPaused(int32_t play, bool paused) override { m_manager.SetPaused(play, paused); }
        void SetPosition(int32_t play, float x, float y) override { m_manager.SetPosition(play, x, y); }
        void SetSize(int32_t play, float width, float height) override { m_manager.SetSize(play, width, height); }
        bool SetAlpha(int32_t play, float alpha) override { return m_manager.SetAlpha(play, alpha); }
        void SetUseEngineTime(int32_t play, bool on) override { m_manager.SetUseEngineTime(play, on); }
        void SetDrawInVideo(int32_t play, bool on) override { m_manager.SetDrawInVideo(play, on); }
        bool SetDrawInPause(int32_t play, bool on) override { return m_manager.SetDrawInPause(play, on); }
        bool SetCaptureKeys(int32_t play, bool on) override { return m_manager.SetCaptureKeys(play, on); }
        void SetSoundEnabled(int32_t play, bool on) override { m_manager.SetSoundEnabled(play, on); }
        void SetSoundRange(int32_t play, float range) override { m_manager.SetSoundRange(play, range); }
        void SetAllowOnlyOneSound(int32_t play, bool on) override { m_manager.SetAllowOnlyOneSound(play, on); }
        void SetStereoDist(int32_t play, float distance) override { m_manager.SetStereoDist(play, distance); }
        void SetStereoDepthCrosshair(int32_t play) override { m_manager.SetStereoDepthCrosshair(play); }
        bool SetSquirrelId(int32_t play, int32_t scriptId, const Vec2&) override
        {
            return m_manager.SetSquirrelId(play, scriptId);
        }
        // A named object of the play (the root when the name is empty).
        bool SetProperty(int32_t play, const String& item, const String& property, const String& value) override;
        int32_t CountUsedTextures(const String& path) override;
        uint32_t GetUsedTextureCount() const override { return uint32_t(m_manager.GetUsedTextureCount()); }
        String GetUsedTexture(uint32_t index) const override { return m_manager.GetUsedTexture(int32_t(index)); }
        Vec3 GetCursorPosition(int32_t play) override { return m_manager.GetCursorPosition(play); }
        Object* GetById(int32_t play) override;
        bool IsLive(const Object* object) const override;

    private:
        CAnimatixManager& m_manager;
    };
    // The input's offer of keys and the mouse (window pixels, y down).
    class CInputAdapter : public IAnimatixMenus
    {
    public:
        explicit CInputAdapter(CAnimatixManager& manager) : m_manager(manager) {}
        bool IsKeyCaptured(int32_t code) override { return m_manager.IsKeyCaptured(code); }
        bool OnKey(int32_t code, bool down) override { return m_manager.OnKey(code, down); }
        bool OnMouseMove(float x, float y) override { return m_manager.OnMouseMove(Vec2(x, y)); }

    private:
        CAnimatixManager& m_manager;
    };
    class CWorldAdapter : public IWorldAnimatix
    {
    public:
        explicit CWorldAdapter(CAnimatixManager& manager) : m_manager(manager) {}
        void DeliverEvents() override { m_manager.DeliverEvents(); }

    private:
        CAnimatixManager& m_manager;
    };
    // Viewport resizes from the bus.
    class CResizeListener : public IEventListener
    {
    public:
        explicit CResizeListener(CAnimatixManager& manager) : m_manager(manager) {}
        bool OnEvent(const String& name, void*, uint32_t, float) override { return m_manager.OnEvent(name); }

    private:
        CAnimatixManager& m_manager;
    };
    // The sound engine of the moment, by event ids.
    class CSoundsAdapter : public IAnimatixSounds
    {
    public:
        explicit CSoundsAdapter(CSoundService& sound) : m_sound(sound) {}
        uint64_t Play(const String& event, const Vec3& position, float range) override;
        bool IsPlaying(uint64_t sound) override;
        void Stop(uint64_t sound) override;

    private:
        CSoundService& m_sound;
    };
    // The UI's atlas look-up and its windows' animated frames.
    class CUIAdapter : public IUIAnimatix
    {
    public:
        explicit CUIAdapter(CAnimatixManager& manager) : m_manager(manager) {}
        int StartAnimation(const String& name, float blendIn, int order, bool withSound, int flag) override
        {
            return m_manager.Start(name, blendIn, float(order), withSound, flag == 1);
        }
        void StopAnimation(int playId, float blendOut) override { m_manager.Stop(playId, blendOut); }
        void SetUseEngineTime(int playId, bool on) override { m_manager.SetUseEngineTime(playId, on); }
        void SetDrawInVideo(int playId, bool on) override { m_manager.SetDrawInVideo(playId, on); }
        void SetOrder(int playId, float order) override { m_manager.SetOrder(playId, order); }
        float GetDrawAlpha(int playId) override { return m_manager.GetDrawAlpha(playId); }
        bool FindObject(int playId, const String& name, SUIAnimatixObject& out) override;
        void SetUIWindow(int playId, const Ptr<CUIWindow>& window) override;
        void ForceStartReversed(int playId, const String& object) override;
        void DrawWindowFrame(int playId) override { m_manager.DrawHosted(playId); }
        void SetVisible(int playId, bool on) override { m_manager.SetVisible(playId, on); }
        void SetDrawInPause(int playId, bool on) override { m_manager.SetDrawInPause(playId, on); }
        bool OnMouseButton(int playId, int32_t key, bool down) override
        {
            return m_manager.OnKeyForPlay(playId, key, down);
        }
        bool OnMouseMove(int playId, const Vec2& position) override
        {
            return m_manager.OnMouseMoveForPlay(playId, position);
        }
        Ptr<IUIAtlas> GetAtlas(const String& name) override;
        // The 2D animation's tags ("<BTN>", "<I>"); a key's name in the ink
        // of key caps.
        UniString ParseTextMarkup(const UniString& text, TDynArray<uint32_t>& format) override;

    private:
        CAnimatixManager& m_manager;
    };

    SAnimatixServices MakeServices(CFileSystem& files, IAnimatixTextures& textures, IVideoService& video,
                                   CSoundService& sound, const std::function<uint32_t()>& frameCounter,
                                   const SAnimatixProgramLinks& links);

    SAnimatixProgramLinks m_links;
    CAnimatixTextures m_textures;
    CSoundsAdapter m_sounds;
    std::unique_ptr<CAnimatixRenderer> m_renderer;
    CAnimatixManager m_manager;
    CAnimatixManager* m_previous;
    CScriptAdapter m_script{m_manager};
    CUIAdapter m_ui{m_manager};
    CInputAdapter m_input{m_manager};
    CWorldAdapter m_world{m_manager};
    CResizeListener m_resize{m_manager};
    // The application's last count: the file and the texture names.
    String m_countedName;
    std::vector<String> m_countedTextures;
};
