/*
 * Turns one stage's GLSL text into an SCompiledStage, or an error text at the first rule it
 * breaks. CompileGlslStage runs glslang twice over the same text: a preprocess pass, whose output
 * yields the texture lines that survive the defines, then a full parse and link for reflection.
 * The map of texture lines joins the two, because ReflectSamplers looks up the reflected samplers
 * in it by uniform name. ReflectBlocks goes first and fills the constants; both write into the
 * same output. An SGlslangProcess must be alive around all of this.
 */
#include "tools/shadercache/GlslStageCompiler.h"

#include "resources/ObjectShaderParams.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace
{
constexpr int kGlslVersion = 450;
constexpr int kPerDrawBinding = 1;
// The view block, the per-draw block, the third block (bones, lights) and
// the shader constant tables.
constexpr int kMaxBlockBinding = 3;
constexpr int kMaxPixelUnit = 16;
// Pixel units 0 to 10 get a binding record; units 11 to 16 get only a sampler slot.
constexpr uint32_t kPixelRecordSlots = 11;
const char* const kPerDrawBlock = "PerDraw";

struct STextureLine
{
    std::string key;
    std::string defaultTexture;
    int samplerSlot = -1;
};

// The text comes by reference because setStrings keeps the address of the pointer instead of
// copying the string. A by-value parameter would leave the shader with a dangling address once
// this returns, so the caller's pointer and its characters must outlive the shader.
void SetUp(glslang::TShader& shader, EShLanguage language, const char* const& text)
{
    shader.setStrings(&text, 1);
    shader.setEnvInput(glslang::EShSourceGlsl, language, glslang::EShClientOpenGL, kGlslVersion);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetNone, glslang::EShTargetSpv_1_0);
}

std::string Trim(const std::string& text)
{
    // For blank text both searches give npos; testing first alone is enough, and last is then not
    // used.
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The texture lines of the preprocessed text, by uniform name.
bool ReadTextureLines(const std::string& preprocessed, std::map<std::string, STextureLine>& lines,
                      std::string& error)
{
    std::istringstream in(preprocessed);
    std::string line;
    while (std::getline(in, line))
    {
        const std::string trimmed = Trim(line);
        if (trimmed.rfind("#pragma", 0) != 0)
            continue;
        const std::string body = Trim(trimmed.substr(7));
        if (body.rfind("texture", 0) != 0)
            continue;
        const size_t open = body.find('(');
        const size_t close = body.rfind(')');
        std::vector<std::string> fields;
        if (open != std::string::npos && close != std::string::npos && close > open)
        {
            // "texture(g_Map, Diffuse, white, 3)" splits into g_Map, Diffuse, white and 3. An
            // empty piece in the middle stays as an empty field and is refused below; an empty
            // last piece is not produced by getline, so the count falls short of four.
            std::istringstream list(body.substr(open + 1, close - open - 1));
            std::string field;
            while (std::getline(list, field, ','))
                fields.push_back(Trim(field));
        }
        int slot = -1;
        if (fields.size() == 4 && fields[3].size() == 1 && fields[3][0] >= '0' && fields[3][0] <= '9')
            slot = fields[3][0] - '0';
        // The slot test has to come first: slot is 0 or more only when there are exactly four
        // fields, which makes the indexing after it valid.
        if (slot < 0 || fields[0].empty() || fields[1].empty() || fields[2].empty())
        {
            error = "texture line \"" + trimmed + "\" is not texture(UNIFORM, KEY, DEFAULT_TEXTURE, SAMPLER_SLOT 0-9)";
            return false;
        }
        // A second line for the same uniform replaces the first.
        lines[fields[0]] = STextureLine{fields[1], fields[2], slot};
    }
    return true;
}

bool IsSamplerType(int glType)
{
    // Reflection reports types as OpenGL enum values. A sampler type not listed here is refused by
    // ReflectSamplers as a plain uniform outside a block, so a new type must be added here first.
    switch (glType)
    {
    case 0x8B5D: // sampler1D
    case 0x8B5E: // sampler2D
    case 0x8B5F: // sampler3D
    case 0x8B60: // samplerCube
    case 0x8B62: // sampler2DShadow
    case 0x8DC1: // sampler2DArray
    case 0x8DC4: // sampler2DArrayShadow
    case 0x8DC5: // samplerCubeShadow
    case 0x9108: // sampler2DMS
    case 0x8DCA: // isampler2D
    case 0x8DD2: // usampler2D
        return true;
    default:
        return false;
    }
}

// Bytes a block member occupies under std140, 0 for a type no per-object
// parameter has.
uint32_t MemberBytes(const glslang::TObjectReflection& member)
{
    uint32_t element = 0;
    switch (member.glDefineType)
    {
    case 0x1406: // float
    case 0x1404: // int
    case 0x1405: // uint
        element = 4;
        break;
    case 0x8B50: // vec2
        element = 8;
        break;
    case 0x8B51: // vec3
        element = 12;
        break;
    case 0x8B52: // vec4
        element = 16;
        break;
    case 0x8B5C: // mat4
        element = 64;
        break;
    default:
        return 0;
    }
    // The last array element counts without its padding: a float[3] with stride 16 takes 16 * 2 +
    // 4 = 36 bytes, not 48. The byte size in the parameter table has to follow the same rule.
    const uint32_t count = member.size > 1 ? uint32_t(member.size) : 1;
    return count > 1 ? uint32_t(member.arrayStride) * (count - 1) + element : element;
}

bool ReflectBlocks(const glslang::TProgram& program, SCompiledStage& out, std::string& error)
{
    // Stays -1 without a PerDraw block; the second loop then skips every uniform, and the constant
    // size and parameter list stay empty.
    int perDraw = -1;
    for (int i = 0; i < program.getNumUniformBlocks(); ++i)
    {
        const glslang::TObjectReflection& block = program.getUniformBlock(i);
        const int binding = block.getBinding();
        // glslang reports -1 for a block without an explicit binding, so a forgotten layout fails
        // here too.
        if (binding < 0 || binding > kMaxBlockBinding)
        {
            error = "uniform block " + block.name + " needs layout(binding = 0 to 3)";
            return false;
        }
        if (block.name == kPerDrawBlock)
        {
            if (binding != kPerDrawBinding)
            {
                error = "uniform block PerDraw must use binding 1";
                return false;
            }
            perDraw = i;
            out.constantSize = uint32_t(block.size);
        }
    }
    for (int i = 0; i < program.getNumUniformVariables(); ++i)
    {
        const glslang::TObjectReflection& member = program.getUniform(i);
        // For a block member, index is the number of its block; it is negative for a uniform
        // outside blocks, which ReflectSamplers handles.
        if (member.index < 0 || member.index != perDraw)
            continue;
        const uint8_t id = FindObjectShaderParam(String(member.name.c_str()));
        if (id == kNoObjectShaderParam)
        {
            error = "PerDraw member " + member.name + " is not a per-object parameter";
            return false;
        }
        const uint32_t bytes = MemberBytes(member);
        if (bytes != GetObjectShaderParam(id).bytes)
        {
            error = "PerDraw member " + member.name + " takes " + std::to_string(bytes) + " bytes; the parameter has " +
                    std::to_string(GetObjectShaderParam(id).bytes);
            return false;
        }
        out.parameters.push_back(SReflectedParameter{id, uint16_t(member.offset)});
    }
    // Puts the parameters in order of rising offset, whatever order reflection listed them in.
    std::sort(out.parameters.begin(), out.parameters.end(),
              [](const SReflectedParameter& a, const SReflectedParameter& b) { return a.offset < b.offset; });
    return true;
}

bool ReflectSamplers(gpu::GlStage stage, const glslang::TProgram& program,
                     const std::map<std::string, STextureLine>& lines, SCompiledStage& out, std::string& error)
{
    for (int i = 0; i < program.getNumUniformVariables(); ++i)
    {
        const glslang::TObjectReflection& uniform = program.getUniform(i);
        if (uniform.index >= 0)
            continue;
        if (!IsSamplerType(uniform.glDefineType))
        {
            error = "uniform " + uniform.name + " lies outside a block (only samplers may)";
            return false;
        }
        const int unit = uniform.getBinding();
        const bool vertex = stage == gpu::GlStage::Vertex;
        // The vertex stage may sample from its one unit only, the pixel stage from units 0 to 16.
        // A missing binding arrives as -1 and fails either test.
        if (vertex ? unit != int(gpu::kGlVertexTextureUnit) : (unit < 0 || unit > kMaxPixelUnit))
        {
            error = "sampler " + uniform.name + " needs layout(binding = " + (vertex ? "17" : "0 to 16") + ")";
            return false;
        }
        const auto line = lines.find(uniform.name);
        if (line == lines.end())
        {
            error = "sampler " + uniform.name + " has no #pragma texture line";
            return false;
        }
        // The slot is kept under the real unit number, while the record uses the stage's own
        // numbering. Pixel unit 12 with slot 3 sets samplerSlots[12] to 3 and adds no record; the
        // vertex unit 17 sets samplerSlots[17] and adds a record with slot 0.
        out.samplerSlots[unit] = uint8_t(line->second.samplerSlot);
        if (vertex || uint32_t(unit) < kPixelRecordSlots)
            out.bindings.push_back(
                SReflectedBinding{line->second.key, uint8_t(vertex ? 0 : unit), line->second.defaultTexture});
    }
    std::sort(out.bindings.begin(), out.bindings.end(),
              [](const SReflectedBinding& a, const SReflectedBinding& b) { return a.slot < b.slot; });
    return true;
}
} // namespace

SCompiledStage::SCompiledStage()
{
    // Zero is a valid sampler slot, so units without a sampler need this marker to be told apart.
    std::fill(std::begin(samplerSlots), std::end(samplerSlots), gpu::kGlNoSampler);
}

SGlslangProcess::SGlslangProcess()
{
    glslang::InitializeProcess();
}

SGlslangProcess::~SGlslangProcess()
{
    glslang::FinalizeProcess();
}

bool CompileGlslStage(gpu::GlStage stage, const std::string& source, SCompiledStage& out, std::string& error)
{
    // Clears what an earlier use left in out. After a failure out can hold part of a result, so
    // callers must go by the return value.
    out = SCompiledStage();
    out.source = source;
    const EShLanguage language = stage == gpu::GlStage::Vertex ? EShLangVertex : EShLangFragment;
    const char* text = source.c_str();
    const EShMessages messages = EShMsgDefault;

    std::string preprocessed;
    {
        // This shader serves the preprocess pass alone; the parse below starts from the original
        // text with a fresh object.
        glslang::TShader shader(language);
        SetUp(shader, language, text);
        // Includes must be expanded before this call, as this includer resolves none.
        glslang::TShader::ForbidIncluder includer;
        if (!shader.preprocess(GetDefaultResources(), kGlslVersion, ENoProfile, false, false, messages,
                               &preprocessed, includer))
        {
            error = shader.getInfoLog();
            return false;
        }
    }
    std::map<std::string, STextureLine> textureLines;
    if (!ReadTextureLines(preprocessed, textureLines, error))
        return false;

    glslang::TShader shader(language);
    SetUp(shader, language, text);
    if (!shader.parse(GetDefaultResources(), kGlslVersion, false, messages))
    {
        error = shader.getInfoLog();
        return false;
    }
    // Declared after the shader so that it is destroyed before it, as glslang requires of a linked
    // program.
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages))
    {
        error = program.getInfoLog();
        return false;
    }
    // The option keeps block members the shader does not read, so unused PerDraw members are
    // checked and recorded as well.
    if (!program.buildReflection(EShReflectionAllBlockVariables))
    {
        error = "reflection failed";
        return false;
    }
    return ReflectBlocks(program, out, error) && ReflectSamplers(stage, program, textureLines, out, error);
}
