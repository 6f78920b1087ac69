#include "render/RendererNames.h"

CORV_DEFINE_CONSTANT_GROUP(RendererCommandHelp, ERendererCommandHelp, String, char, CORV_RENDERER_COMMAND_HELP)
CORV_DEFINE_CONSTANT_GROUP(AnimatixRendererNames, EAnimatixRendererName, String, char, CORV_ANIMATIX_RENDERER_NAMES)
CORV_DEFINE_CONSTANT_GROUP(ShaderCachePaths, EShaderCachePath, String, char, CORV_SHADER_CACHE_PATHS)
