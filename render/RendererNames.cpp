#include "render/RendererNames.h"

namespace
{
#define CORV_RENDERER_NAME_TEXT(id, text) text,
constexpr const char* kRendererCommandHelp[] = {CORV_RENDERER_COMMAND_HELP(CORV_RENDERER_NAME_TEXT)};
constexpr const char* kLineRendererNames[] = {CORV_LINE_RENDERER_NAMES(CORV_RENDERER_NAME_TEXT)};
constexpr const char* kAnimatixRendererNames[] = {CORV_ANIMATIX_RENDERER_NAMES(CORV_RENDERER_NAME_TEXT)};
constexpr const char* kRenderTargetNames[] = {CORV_RENDER_TARGET_NAMES(CORV_RENDERER_NAME_TEXT)};
constexpr const char* kLightRendererNames[] = {CORV_LIGHT_RENDERER_NAMES(CORV_RENDERER_NAME_TEXT)};
constexpr const char* kShaderCachePaths[] = {CORV_SHADER_CACHE_PATHS(CORV_RENDERER_NAME_TEXT)};
constexpr const char* kInitialShotPaths[] = {CORV_INITIAL_SHOT_PATHS(CORV_RENDERER_NAME_TEXT)};
#undef CORV_RENDERER_NAME_TEXT
} // namespace

constinit TConstantGroup<ERendererCommandHelp, String, char> RendererCommandHelp(kRendererCommandHelp);
constinit TConstantGroup<ELineRendererName, String, char> LineRendererNames(kLineRendererNames);
constinit TConstantGroup<EAnimatixRendererName, String, char> AnimatixRendererNames(kAnimatixRendererNames);
constinit TConstantGroup<ERenderTargetName, String, char> RenderTargetNames(kRenderTargetNames);
constinit TConstantGroup<ELightRendererName, String, char> LightRendererNames(kLightRendererNames);
constinit TConstantGroup<EShaderCachePath, String, char> ShaderCachePaths(kShaderCachePaths);
constinit TConstantGroup<EInitialShotPath, String, char> InitialShotPaths(kInitialShotPaths);
