// The screenshot CORV_SCREENSHOT_FRAMES asks for shows what the player sees:
// the 2D pass (HUD, UI windows, console, debug text) and the overlay are in
// the picture, and the weapon exactly while r_draw_weapon draws it.
#include "console/definitions/RendererVars.h"
#include "program/RenderWiring.h"
#include "render/util/Screenshot.h"

#include <gtest/gtest.h>

TEST(ProgramScreenshot, ThePictureIncludesTheTwoDimensionalPassAndTheWeaponAsDrawn)
{
    const int weaponBefore = r_draw_weapon.GetInt();
    for (int weapon : {0, 1})
    {
        SCOPED_TRACE(weapon);
        r_draw_weapon.SetInt(weapon);
        const SScreenshotRequest request = CRenderWiring::PlayerScreenshotRequest(1024, 768);
        EXPECT_EQ(request.width, 1024u);
        EXPECT_EQ(request.height, 768u);
        EXPECT_NE(request.flags & SCREENSHOT_PNG, 0u);
        const uint32_t passes = ScreenshotFrameFlags(request.flags);
        // The frame draws the overlay and the HUD under bit 2.
        EXPECT_NE(passes & 2u, 0u);
        EXPECT_EQ((passes & 1u) != 0, weapon != 0);
    }
    r_draw_weapon.SetInt(weaponBefore);
}
