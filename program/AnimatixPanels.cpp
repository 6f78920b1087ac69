/*
 * Adapts the panel interface to the 2D animation manager and the Animatix renderer.
 * CreateWorldObject puts a handle into m_objects, and StartObject adds a CPanel to m_panels,
 * through which the player reads the entity's bounds, matrix and cursor; both maps use the tree's
 * address as key. RemoveObject takes both entries out again. A CPanel keeps a plain reference to
 * its entity, so it may not be asked anything once the entity is gone.
 */
#include "program/AnimatixPanels.h"

#include <vector>

#include "animatix/AnimatixRenderer.h"
#include "entities/EntityAnimatix.h"

CAnimatixPanels::CAnimatixPanels(CAnimatixManager& manager, std::function<CAnimatixRenderer*()> renderer)
    : m_manager(manager), m_renderer(std::move(renderer))
{
}

CAnimatixPanels::~CAnimatixPanels()
{
    // Panels left at the end (the world went first) are let go with the
    // player's shutdown; only the holds are dropped here.
    m_panels.clear();
    m_objects.clear();
}

CAnimatixObject* CAnimatixPanels::AsTree(const IScriptAnimatixObject* object)
{
    // The cast gives null both for a null pointer and for an object of another class, so callers
    // need a single test.
    return dynamic_cast<CAnimatixObject*>(const_cast<IScriptAnimatixObject*>(object));
}

IScriptAnimatixObject* CAnimatixPanels::CreateWorldObject(const String& name, const TDynArray<Vec2>& outline)
{
    const std::vector<Vec2> points(outline.Data(), outline.Data() + outline.Count());
    CAnimatixObject::Handle object = m_manager.LoadForEntity(name, points);
    if (!object)
        return nullptr;
    // This handle outlives the local one, which keeps the returned raw pointer valid until
    // RemoveObject or the destructor drops it.
    m_objects[object.Get()] = object;
    return object.Get();
}

int32_t CAnimatixPanels::StartObject(IScriptAnimatixObject* object, float blendIn, const Vec2& canvasSize,
                                     CEntityAnimatix* owner, bool sound)
{
    CAnimatixObject* tree = AsTree(object);
    if (tree == nullptr || owner == nullptr)
        return -1;
    // The player receives the raw pointer to this CPanel, so a repeated start reuses the one
    // already made instead of replacing it under a running play.
    std::unique_ptr<CPanel>& panel = m_panels[tree];
    if (!panel)
        panel = std::make_unique<CPanel>(*owner);
    return m_manager.StartOnEntity(tree, blendIn, canvasSize, panel.get(), sound);
}

bool CAnimatixPanels::StopObject(IScriptAnimatixObject* object, float time)
{
    CAnimatixObject* tree = AsTree(object);
    return tree != nullptr && m_manager.StopOnEntity(tree, time);
}

void CAnimatixPanels::RemoveObject(IScriptAnimatixObject* object)
{
    CAnimatixObject* tree = AsTree(object);
    if (tree == nullptr)
        return;
    // The manager lets go first, because it may still use the CPanel pointer from StartObject. The
    // handle in m_objects can be the last one, so tree must not be used after the final erase.
    m_manager.RemoveObject(tree);
    m_panels.erase(tree);
    m_objects.erase(tree);
}

bool CAnimatixPanels::IsObjectPrepared(const IScriptAnimatixObject* object)
{
    CAnimatixObject* tree = AsTree(object);
    return tree != nullptr && m_manager.IsPrepared(tree);
}

void CAnimatixPanels::DrawAnimatix(const SAnimatixDraw& draw)
{
    // Both an unset function and a null result mean that there is nothing to draw with yet.
    CAnimatixRenderer* renderer = m_renderer ? m_renderer() : nullptr;
    CAnimatixObject* tree = AsTree(draw.object);
    if (renderer == nullptr || tree == nullptr)
        return;
    // Minimum x, y, z and then maximum x, y, z. The array lives only until this method returns, so
    // the renderer must not keep the pointer.
    const float canvas[6] = {draw.canvasBox.min.x, draw.canvasBox.min.y, draw.canvasBox.min.z,
                             draw.canvasBox.max.x, draw.canvasBox.max.y, draw.canvasBox.max.z};
    SAnimatixDrawTree call;
    call.tree = tree;
    call.sortGroup = draw.renderList;
    call.hud = draw.hud;
    call.transform = draw.matrix;
    call.alpha = draw.alpha;
    call.canvasRect = canvas;
    call.bounds = &draw.worldBox;
    call.cullTest = draw.cullTest;
    renderer->DrawAnimatix(call);
}

AABB CAnimatixPanels::CPanel::GetLocalBounds()
{
    return m_entity.GetLocalBounds();
}

Matrix44 CAnimatixPanels::CPanel::GetRenderMatrix()
{
    return m_entity.GetRenderMatrix();
}

AABB CAnimatixPanels::CPanel::GetWorldBounds()
{
    return m_entity.GetBoundingBox();
}

bool CAnimatixPanels::CPanel::GetCursor(Vec2& cursor)
{
    if (!m_entity.HasCursor())
        return false;
    // The output is written only together with a true result; otherwise the caller's value stays.
    cursor = m_entity.GetLastCursor();
    return true;
}
