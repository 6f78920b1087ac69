/*
 * Defines the three name groups from the same lists that the header uses to declare them.
 */
#include "resources/RendererResourceNames.h"

CORV_DEFINE_CONSTANT_GROUP(LineRendererNames, ELineRendererName, String, char, CORV_LINE_RENDERER_NAMES)
CORV_DEFINE_CONSTANT_GROUP(RenderTargetNames, ERenderTargetName, String, char, CORV_RENDER_TARGET_NAMES)
CORV_DEFINE_CONSTANT_GROUP(LightRendererNames, ELightRendererName, String, char, CORV_LIGHT_RENDERER_NAMES)
