#pragma once

// The bytes of a GL program as the shader cache holds them after the
// reflection block (which this back-end never reads), little-endian:
//   "GLSL", u8 format version (1), u8 stage (0 vertex, 1 pixel),
//   18 u8 sampler slots, u32 source length, the GLSL 4.50 source.
// Slot entry u names the sampler slot (0-9) whose sampler object is bound
// to texture unit u at draw time, 255 for none; units 0-16 are the pixel
// resource slots, unit 17 the vertex slot. Constant slots 0-2 are uniform
// block bindings 0-2 shared by both stages; vertex inputs use the fixed
// locations of GlVertexInputs.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gpu
{

constexpr uint32_t kGlTextureUnits = 18;
constexpr uint32_t kGlVertexTextureUnit = 17;
constexpr uint8_t kGlNoSampler = 255;
constexpr uint32_t kGlSamplerSlots = 10;
constexpr uint8_t kGlProgramVersion = 1;

enum class GlStage : uint8_t
{
    Vertex = 0,
    Pixel = 1,
};

struct SGlProgramHeader
{
    GlStage stage = GlStage::Vertex;
    uint8_t samplerSlots[kGlTextureUnits];
    std::string_view source;   // points into the parsed bytes

    SGlProgramHeader();
};

// Parses program bytes; false with a reason ("wrong magic", "source length
// past the end" ...) for anything but a whole, valid header. The source may
// be followed by more bytes, which are ignored.
bool ParseGlProgram(const uint8_t* bytes, size_t size, SGlProgramHeader& header, std::string& reason);

// Whether a pixel program's source reads window rows: gl_FragCoord or the
// vertical derivative, which count rows from the bottom in a window's
// framebuffer and from the top in a texture's (under the upper-left clip
// origin).
bool ReadsWindowRows(std::string_view source);
// The source with rows counted from the top in a window's framebuffer:
// gl_FragCoord redeclared with the upper-left origin and the vertical
// derivatives negated, after the leading #version and #extension lines.
std::string MakeWindowRowsSource(std::string_view source);

// The bytes of a program (tests, benchmarks, the tools that write the cache).
std::vector<uint8_t> BuildGlProgram(GlStage stage, const uint8_t (&samplerSlots)[kGlTextureUnits],
                                    std::string_view source);
// All units without a sampler.
std::vector<uint8_t> BuildGlProgram(GlStage stage, std::string_view source);

} // namespace gpu
