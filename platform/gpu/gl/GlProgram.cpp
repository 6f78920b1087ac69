/*
 * Packs GLSL source into the shader cache's byte form, unpacks it again, and rewrites pixel source
 * for drawing into a window's framebuffer. The parser checks the header from front to back and
 * hands out a view of the source, so the input bytes must outlive the parsed header. The builders
 * write the same layout but check nothing: a bad sampler slot or an empty source is only refused
 * at the next parse.
 */
#include "platform/gpu/gl/GlProgram.h"

#include <algorithm>
#include <cstring>

namespace gpu
{

namespace
{
constexpr char kMagic[4] = {'G', 'L', 'S', 'L'};
// 4 + 1 + 1 + 18 + 4 = 28 bytes: the slots start at byte 6, the length at 24, the source at 28.
constexpr size_t kHeaderSize = 4 + 1 + 1 + kGlTextureUnits + 4;
} // namespace

SGlProgramHeader::SGlProgramHeader()
{
    // Zero would not do as the default, since 0 is a valid sampler slot.
    std::fill(std::begin(samplerSlots), std::end(samplerSlots), kGlNoSampler);
}

bool ParseGlProgram(const uint8_t* bytes, size_t size, SGlProgramHeader& header, std::string& reason)
{
    // A failed parse leaves the stage at Vertex and the source empty, but slots read before a bad
    // one stay filled.
    header = SGlProgramHeader();
    if (bytes == nullptr || size < kHeaderSize)
    {
        reason = "program shorter than its header";
        return false;
    }
    if (std::memcmp(bytes, kMagic, 4) != 0)
    {
        reason = "wrong magic (not a GLSL program)";
        return false;
    }
    if (bytes[4] != kGlProgramVersion)
    {
        reason = "unknown program format version " + std::to_string(bytes[4]);
        return false;
    }
    if (bytes[5] > uint8_t(GlStage::Pixel))
    {
        reason = "unknown stage " + std::to_string(bytes[5]);
        return false;
    }
    for (uint32_t unit = 0; unit < kGlTextureUnits; ++unit)
    {
        const uint8_t slot = bytes[6 + unit];
        if (slot >= kGlSamplerSlots && slot != kGlNoSampler)
        {
            reason = "texture unit " + std::to_string(unit) + " names sampler slot " + std::to_string(slot);
            return false;
        }
        header.samplerSlots[unit] = slot;
    }
    const uint8_t* lengthBytes = bytes + 6 + kGlTextureUnits;
    // Shifts make the value independent of the host's byte order and alignment: 2C 01 00 00 gives
    // 300.
    const uint32_t length = uint32_t(lengthBytes[0]) | uint32_t(lengthBytes[1]) << 8 | uint32_t(lengthBytes[2]) << 16 |
                            uint32_t(lengthBytes[3]) << 24;
    // size is at least kHeaderSize here, so the subtraction cannot wrap.
    if (length == 0 || length > size - kHeaderSize)
    {
        reason = length == 0 ? "empty source" : "source length past the end";
        return false;
    }
    header.stage = GlStage(bytes[5]);
    header.source = std::string_view(reinterpret_cast<const char*>(bytes + kHeaderSize), length);
    return true;
}

bool ReadsWindowRows(std::string_view source)
{
    // A plain text search: dFdy also finds dFdyFine and dFdyCoarse, and a mention in a comment
    // counts too.
    return source.find("gl_FragCoord") != std::string_view::npos || source.find("dFdy") != std::string_view::npos;
}

std::string MakeWindowRowsSource(std::string_view source)
{
    // Past the directives that must come first: the version and the
    // extensions (a redeclaration is a declaration, allowed only after them).
    size_t at = 0;
    // Blank and // lines are stepped over without moving the insertion point, so only a directive
    // after them carries it further. Any other line ends the scan.
    for (size_t line = 0; line < source.size();)
    {
        size_t end = source.find('\n', line);
        end = end == std::string_view::npos ? source.size() : end + 1;
        std::string_view text = source.substr(line, end - line);
        const size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos || text.substr(first).starts_with("//"))
        {
            line = end;
            continue;
        }
        text = text.substr(first);
        if (!text.starts_with("#version") && !text.starts_with("#extension"))
            break;
        at = end;
        line = end;
    }
    std::string result(source.substr(0, at));
    if (!result.empty() && result.back() != '\n')
        result += '\n';
    // A macro's name is not expanded again inside its own expansion, so the inner dFdy is the
    // built-in.
    result += "layout(origin_upper_left) in vec4 gl_FragCoord;\n"
              "#define dFdy(p) (-dFdy(p))\n"
              "#define dFdyFine(p) (-dFdyFine(p))\n"
              "#define dFdyCoarse(p) (-dFdyCoarse(p))\n";
    result += source.substr(at);
    return result;
}

std::vector<uint8_t> BuildGlProgram(GlStage stage, const uint8_t (&samplerSlots)[kGlTextureUnits],
                                    std::string_view source)
{
    uint8_t header[kHeaderSize];
    std::memcpy(header, kMagic, 4);
    header[4] = kGlProgramVersion;
    header[5] = uint8_t(stage);
    std::memcpy(header + 6, samplerSlots, kGlTextureUnits);
    const uint32_t length = uint32_t(source.size());
    for (uint32_t i = 0; i < 4; ++i)
        header[6 + kGlTextureUnits + i] = uint8_t(length >> (8 * i));
    std::vector<uint8_t> bytes(kHeaderSize + source.size());
    std::memcpy(bytes.data(), header, kHeaderSize);
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!source.empty())
        std::memcpy(bytes.data() + kHeaderSize, source.data(), source.size());
    return bytes;
}

std::vector<uint8_t> BuildGlProgram(GlStage stage, std::string_view source)
{
    uint8_t slots[kGlTextureUnits];
    std::fill(std::begin(slots), std::end(slots), kGlNoSampler);
    return BuildGlProgram(stage, slots, source);
}

} // namespace gpu
