#pragma once
// The loading screen's 2D animation in the running program: a copy of
// "\animatix\hud\loading.aix" below the data folder, updated inside the
// safe region's canvas at the screen's own time and drawn as an overlay of
// the 2D pass. The fade-out at the end hands the tree to the 2D
// animation's manager. Main thread.

#include "animatix/AnimatixObject.h"
#include "menus/LoadingServices.h"

#include <functional>
#include <memory>

class CAnimatixManager;
class CAnimatixRenderer;
class CAnimatixService;

class CAnimatixLoadingTree final : public ILoadingScreenTree
{
public:
    // Null when the file is missing or refused (said once by the reader).
    static std::unique_ptr<ILoadingScreenTree> Open(CAnimatixService& animatix);
    // The same over a manager and the renderer it draws with at the time
    // (none yet: nothing drawn); both outlive the tree.
    using RendererSource = std::function<CAnimatixRenderer*()>;
    static std::unique_ptr<ILoadingScreenTree> Open(CAnimatixManager& manager, RendererSource renderer);
    // Clears the tree (a reference cycle) unless its fade-out handed it to
    // the manager, which clears it when the fade ends.
    ~CAnimatixLoadingTree() override;

    void Update(float time) override;
    void Draw(float alpha) override;
    bool Has(const char* id) override { return Find(id) != nullptr; }
    bool IsVisible(const char* id) override;
    void Show(const char* id, bool visible) override;
    void Start(const char* id) override;
    void SetProgress(float p) override;
    void SetText(const char* id, const UniString& text) override;
    void FadeOut(float duration, float delay) override;

private:
    CAnimatixLoadingTree(CAnimatixManager& manager, RendererSource renderer, CAnimatixObject::Handle tree);
    CAnimatixObject::Handle Find(const char* id);

    CAnimatixManager& m_manager;
    RendererSource m_renderer;
    CAnimatixObject::Handle m_tree;
    CAnimatixObject::CState m_loadingRoot;
    bool m_handedOver = false;
};
