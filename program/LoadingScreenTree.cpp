/*
 * Plays the loading screen's animation from a private copy of a preloaded object tree. Open makes
 * the copy, and the constructor sets up the canvas state and runs a first update at time zero, so
 * the tree has been placed before anything draws it. After that the owner calls Update with its
 * own time and Draw with an alpha, while the other methods look objects up by id and change them.
 * FadeOut comes last, because it passes the tree to the manager and changes what the destructor
 * does.
 */
#include "program/LoadingScreenTree.h"

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixRenderer.h"
#include "program/AnimatixService.h"

std::unique_ptr<ILoadingScreenTree> CAnimatixLoadingTree::Open(CAnimatixService& animatix)
{
    // The renderer is fetched again at each draw, so one that appears after the tree was opened is
    // still picked up. The lambda holds the service by reference, so the service must outlive the
    // tree.
    return Open(animatix.GetManager(), [&animatix] { return animatix.GetRenderer(); });
}

std::unique_ptr<ILoadingScreenTree> CAnimatixLoadingTree::Open(CAnimatixManager& manager, RendererSource renderer)
{
    const CAnimatixObject::Handle prototype = manager.PreLoad(manager.AnimatixPath(String("hud\\loading.aix")));
    if (!prototype)
        return nullptr;
    // The changes made here, such as texts, visibility and progress, go to a copy, so the
    // prototype from PreLoad is not altered by SetText or Show.
    CAnimatixObject::Handle tree(new CAnimatixObject());
    tree->CopyFrom(*prototype);
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<ILoadingScreenTree>(new CAnimatixLoadingTree(manager, std::move(renderer), tree));
}

CAnimatixLoadingTree::CAnimatixLoadingTree(CAnimatixManager& manager, RendererSource renderer,
                                           CAnimatixObject::Handle tree)
    : m_manager(manager), m_renderer(std::move(renderer)), m_tree(std::move(tree))
{
    const SAnimatixScreen screen = m_manager.GetScreen();
    m_loadingRoot.isCanvas = true;
    // The position is the centre of the safe region, not its corner: with safeX 96 and safeWidth
    // 1728, x is 96 + 864 = 960.
    m_loadingRoot.position = Vec2(screen.safeX + screen.safeWidth * 0.5f, screen.safeY + screen.safeHeight * 0.5f);
    m_loadingRoot.size = Vec2(screen.safeWidth, screen.safeHeight);
    m_loadingRoot.scale = Vec2(1.0f, 1.0f);
    // The tree's own outline clips its objects; the canvas has no outline
    // to clip by.
    m_tree->clip_children = true;
    m_tree->RewindTimeline(true);
    Update(0.0f);
}

CAnimatixLoadingTree::~CAnimatixLoadingTree()
{
    if (!m_handedOver)
        m_tree->Clear();
}

CAnimatixObject::Handle CAnimatixLoadingTree::Find(const char* id)
{
    return m_tree->FindChild(String(id), false);
}

void CAnimatixLoadingTree::Update(float time)
{
    m_tree->Update(false, time, m_loadingRoot, Ptr<CAnimatixAtlas>());
}

void CAnimatixLoadingTree::Draw(float alpha)
{
    // An empty std::function throws when called, so the source itself is tested before the
    // renderer it returns.
    if (CAnimatixRenderer* renderer = m_renderer ? m_renderer() : nullptr)
        renderer->DrawOverlay(*m_tree, alpha);
}

bool CAnimatixLoadingTree::IsVisible(const char* id)
{
    const CAnimatixObject::Handle found = Find(id);
    return found && found->IsVisible();
}

void CAnimatixLoadingTree::Show(const char* id, bool visible)
{
    if (const CAnimatixObject::Handle found = Find(id))
        found->SetVisible(visible);
}

// Restarts one object from its beginning, forwards at normal speed, and then shows it. An unknown
// id does nothing.
void CAnimatixLoadingTree::Start(const char* id)
{
    if (const CAnimatixObject::Handle found = Find(id))
    {
        found->RewindTimeline(true);
        found->ForceStartComplex(0.0f, 1.0f, false);
        found->SetVisible(true);
    }
}

void CAnimatixLoadingTree::SetProgress(float p)
{
    const SAnimatixScreen screen = m_manager.GetScreen();
    // A viewport width of zero or less is replaced by 1 so that the division below stays defined.
    const float width = screen.viewportWidth > 0.0f ? screen.viewportWidth : 1.0f;
    // The x position is a share of the whole viewport, while p runs over the safe width: p 0.5
    // with a safe width of 1728 in a viewport of 1920 gives 0.45. p is not clamped here.
    if (const CAnimatixObject::Handle found = Find("progress"))
        found->SetPosition(p * screen.safeWidth / width, 0.5f);
}

void CAnimatixLoadingTree::SetText(const char* id, const UniString& text)
{
    if (const CAnimatixObject::Handle found = Find(id))
        found->SetText(String(text).GetText());
}

void CAnimatixLoadingTree::FadeOut(float duration, float delay)
{
    // The canvas state is this object's and goes with it; the manager
    // detaches the tree from it.
    m_manager.FadeOut(m_tree, duration, delay, 200001.0f);
    // From here the destructor leaves the tree alone; clearing it then would empty it in the
    // middle of the manager's fade.
    m_handedOver = true;
}
