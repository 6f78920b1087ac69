#pragma once
// The world's Animatix panels (CEntityAnimatix) playing through the 2D
// animation player: registration, starts and stops, the cursor and the
// blend weight map onto the manager's world-panel operations, and a panel's
// drawing onto the Animatix renderer. The manager holds a panel's object
// until the panel's RemoveObject. Main thread.

#include <map>
#include <memory>

#include "animatix/AnimatixManager.h"
#include "entities/AnimatixManager.h"

class CAnimatixRenderer;
class CEntityAnimatix;

class CAnimatixPanels : public IAnimatixManager
{
public:
    // renderer: asked for each draw (null until the start-up makes it).
    CAnimatixPanels(CAnimatixManager& manager, std::function<CAnimatixRenderer*()> renderer);
    ~CAnimatixPanels() override;

    IScriptAnimatixObject* CreateWorldObject(const String& name, const TDynArray<Vec2>& outline) override;
    int32_t StartObject(IScriptAnimatixObject* object, float blendIn, const Vec2& canvasSize, CEntityAnimatix* owner,
                        bool sound) override;
    bool StopObject(IScriptAnimatixObject* object, float time) override;
    void SetCursor(int32_t play, const Vec2& cursor) override { m_manager.HoverPanel(play, cursor); }
    void RemoveObject(IScriptAnimatixObject* object) override;
    bool IsObjectPrepared(const IScriptAnimatixObject* object) override;
    float GetBlendWeight(int32_t play) override { return m_manager.GetBlendFactor(play); }
    void DrawAnimatix(const SAnimatixDraw& draw) override;

private:
    // What the player asks of one panel.
    class CPanel : public IAnimatixPanel
    {
    public:
        explicit CPanel(CEntityAnimatix& entity) : m_entity(entity) {}
        bool NeedsUpdate() override { return true; }
        AABB GetLocalBounds() override;
        Matrix44 GetRenderMatrix() override;
        AABB GetWorldBounds() override;
        bool GetCursor(Vec2& cursor) override;

    private:
        CEntityAnimatix& m_entity;
    };
    static CAnimatixObject* AsTree(const IScriptAnimatixObject* object);

    CAnimatixManager& m_manager;
    std::function<CAnimatixRenderer*()> m_renderer;
    // The objects made for panels, held until their RemoveObject, and each
    // started panel's face for the player.
    std::map<const CAnimatixObject*, CAnimatixObject::Handle> m_objects;
    std::map<const CAnimatixObject*, std::unique_ptr<CPanel>> m_panels;
};
