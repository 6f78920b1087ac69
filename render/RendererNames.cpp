/*
 * Each line expands one of the header's lists a second time, now into the group's definition, so a
 * new name is added to the list alone; the arguments here must match those of the declaration.
 */
#include "render/RendererNames.h"

CORV_DEFINE_CONSTANT_GROUP(RendererCommandHelp, ERendererCommandHelp, String, char, CORV_RENDERER_COMMAND_HELP)
CORV_DEFINE_CONSTANT_GROUP(LineRendererNames, ELineRendererName, String, char, CORV_LINE_RENDERER_NAMES)
CORV_DEFINE_CONSTANT_GROUP(AnimatixRendererNames, EAnimatixRendererName, String, char, CORV_ANIMATIX_RENDERER_NAMES)
CORV_DEFINE_CONSTANT_GROUP(RenderTargetNames, ERenderTargetName, String, char, CORV_RENDER_TARGET_NAMES)
CORV_DEFINE_CONSTANT_GROUP(LightRendererNames, ELightRendererName, String, char, CORV_LIGHT_RENDERER_NAMES)
CORV_DEFINE_CONSTANT_GROUP(ShaderCachePaths, EShaderCachePath, String, char, CORV_SHADER_CACHE_PATHS)
CORV_DEFINE_CONSTANT_GROUP(InitialShotPaths, EInitialShotPath, String, char, CORV_INITIAL_SHOT_PATHS)
