#pragma once

// Compiles one stage of a shader key with glslang and derives what the cache
// stores with it: the reflection block's contents and the sampler slot of
// each texture unit (our program header, platform/gpu/gl/GlProgram.h).
//
// Reflection rules:
// - Per-draw constants are the members of the uniform block "PerDraw" at
//   binding 1; each member's name must be an entry of the per-object
//   parameter table (resources/ObjectShaderParams.h) with the table's byte
//   size, at the compiler's std140 offset; the block's size is the constant
//   size. Any other block at binding 1 is a pass's register block and
//   reflects size 0. Blocks may use bindings 0 to 2 only.
// - Each sampler with layout(binding = N) is the texture of unit N: pixel
//   units 0-16, the vertex stage's unit 17 (its slot 0). It must be
//   described by a line, read after the defines are applied,
//     #pragma texture(UNIFORM, KEY, DEFAULT_TEXTURE, SAMPLER_SLOT)
//   naming the material key, the default texture name and the sampler slot
//   (0-9) whose sampler object the unit uses. Units 0-10 of the pixel stage
//   and the vertex unit become binding records {KEY, slot, DEFAULT_TEXTURE}.
//
// glslang must be initialised (SGlslangProcess) before use; compiles may run
// on several threads at once.

#include "platform/gpu/gl/GlProgram.h"

#include <cstdint>
#include <string>
#include <vector>

struct SReflectedParameter
{
    uint8_t id = 0;
    uint16_t offset = 0;
};

struct SReflectedBinding
{
    std::string key;
    uint8_t slot = 0;
    std::string defaultTexture;
};

// One stage as the cache holds it, with names not yet made table indices.
struct SCompiledStage
{
    uint32_t constantSize = 0;
    std::vector<SReflectedParameter> parameters;
    std::vector<SReflectedBinding> bindings;
    uint8_t samplerSlots[gpu::kGlTextureUnits];
    std::string source;

    SCompiledStage();
};

// Holds glslang's process-wide state for its lifetime (one at a time).
struct SGlslangProcess
{
    SGlslangProcess();
    ~SGlslangProcess();
    SGlslangProcess(const SGlslangProcess&) = delete;
    SGlslangProcess& operator=(const SGlslangProcess&) = delete;
};

// Compiles source (complete GLSL 4.50, "#version" first) as the stage and
// reflects it. False with the compiler's log or the broken rule.
bool CompileGlslStage(gpu::GlStage stage, const std::string& source, SCompiledStage& out, std::string& error);
