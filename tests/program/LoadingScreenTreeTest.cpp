// The program's loading-screen tree over the built "hud\loading.aix": it
// lays its objects out inside the safe region and draws them.
#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixRenderer.h"
#include "filesystem/FileSystem.h"
#include "program/LoadingScreenTree.h"
#include "render/RendererFixture.h"
#include "resources/TextureRes.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

namespace
{
// Answers each texture request with the same member texture and a fixed 1024 x 1024 size, whatever
// name is asked for, so the tree's textures need no image files.
class COneTexture : public IAnimatixTextures
{
public:
    CTextureRes* Acquire(const String&) override { return &m_texture; }
    Vec2 GetSize(CTextureRes*) override { return Vec2(1024.0f, 1024.0f); }
    // Nothing is counted or freed here: the texture is a member and lives as long as this object.
    void Release(CTextureRes*) override {}

private:
    CTextureRes m_texture{CPath(String("loading_test"))};
};
} // namespace

class LoadingScreenTreeTest : public RendererTest
{
};

TEST_F(LoadingScreenTreeTest, TheTreeIsDrawnInsideTheSafeRegion)
{
    CRenderer& r = Make();
    CAnimatixRenderer drawer(r, nullptr);
    drawer.Init(CAnimatixRenderer::kDefaultVertexCapacity);
    CFileSystem files{String(build_paths::kDataRoot)};
    COneTexture textures;
    SAnimatixServices services;
    // The services point at locals declared before the manager, which therefore outlive it.
    services.files = &files;
    services.textures = &textures;
    CAnimatixManager manager(services);
    CAnimatixManager* previous = CAnimatixManager::SetCurrent(&manager);

    // The callback captures the drawer by reference, so the drawer has to outlive the tree.
    std::unique_ptr<ILoadingScreenTree> tree = CAnimatixLoadingTree::Open(manager, [&drawer] { return &drawer; });
    ASSERT_TRUE(tree) << "hud\\loading.aix of the build";
    tree->Update(0.5f);
    tree->Draw(1.0f);
    // A canvas without its outline clipped every object away.
    EXPECT_GT(r.GetMainFrame().GetRenderList(0).GetCount(), 0u);

    // The tree goes while its manager is still running and current; the previous manager is put
    // back last, before this local one is destroyed.
    tree.reset();
    manager.Shutdown();
    CAnimatixManager::SetCurrent(previous);
}
