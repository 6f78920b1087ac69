#pragma once
// The codes the meshes' draw submissions share: the view flags of
// AddToRenderList, the passes, the pass flags of a chunk's draw record,
// the techniques, the dissolve variant and where the environment map and
// the light block go. Header only; any thread.

#include <cstdint>

namespace MeshDraw
{
// View flags of AddToRenderList.
constexpr uint32_t kMainView = 1;
constexpr uint32_t kSunShadow = 2;
constexpr uint32_t kMirror = 4;
// Passes.
constexpr uint32_t kMainPass = 0;
constexpr uint32_t kSecondPass = 1;
constexpr uint32_t kSunShadowPass = 2;
constexpr uint32_t kLocalShadowPass = 3;
constexpr uint32_t kOutlinePass = 4;
constexpr uint32_t kMirrorPass = 5;
constexpr uint32_t kPassCount = 6;
// Pass flags.
constexpr uint32_t kSamplesEnvMap = 0x200;
constexpr uint32_t kLitByLights = 0x400;
// The technique that becomes kDissolveTechnique while a chunk fades in
// the first pass.
constexpr int32_t kPlainTechnique = 9;
constexpr int32_t kDissolveTechnique = 10;
constexpr uint8_t kDissolveVariant = 1;
// The env-map slot among the further textures.
constexpr uint32_t kEnvMapSlot = 9;
// Light mode bit: the light block holds lights.
constexpr uint32_t kLightsInBlock = 2;
} // namespace MeshDraw
