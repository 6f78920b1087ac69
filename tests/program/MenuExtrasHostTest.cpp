// The artbook's pictures as the program hands them to the page: a picture
// counts as ready only once the renderer holds its image, so a file whose
// image never arrives keeps the page saying it is loading.
#include "support/ui/UITestKit.h"

#include "app/System.h"
#include "program/MenuExtrasHost.h"

#include <gtest/gtest.h>

namespace
{

class MenuExtrasHostTest : public UITest
{
};

TEST_F(MenuExtrasHostTest, APictureWhoseImageNeverArrivesIsNeverReady)
{
    // The scratch folder's texture files are not images the renderer can
    // read: their resources exist, their images never do.
    WriteTexture("artbook_broken");
    resources->BuildTextureIndex();
    CSystem system;
    CMenuExtrasHost host(system);
    const uint32_t picture = host.RequestPicture(String("artbook_broken"));
    ASSERT_NE(picture, 0u);
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame();
        EXPECT_FALSE(host.IsPictureReady(picture)) << frame;
    }
    host.ReleasePicture(picture);
    EXPECT_FALSE(host.IsPictureReady(picture));
    EXPECT_FALSE(host.IsPictureReady(0));
}

} // namespace
