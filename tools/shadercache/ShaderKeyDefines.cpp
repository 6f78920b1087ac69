/*
 * Splits a shader key into a source name and a list of defines, then formats the defines as
 * preprocessor lines. Names and values are checked against a narrow character set before they are
 * accepted, so a key cannot bring spaces or line breaks into the generated text.
 */
#include "tools/shadercache/ShaderKeyDefines.h"

#include "filesystem/Path.h"
#include "resources/ShaderRes.h"

#include <cctype>

namespace
{
bool IsIdentifier(const std::string& text)
{
    // The cast matters: the cctype functions are undefined for negative char values.
    if (text.empty() || !(std::isalpha(uint8_t(text[0])) || text[0] == '_'))
        return false;
    for (char c : text)
        if (!(std::isalnum(uint8_t(c)) || c == '_'))
            return false;
    return true;
}

// A number as the preprocessor takes it: digits, an optional point and an
// optional sign in front.
bool IsNumber(const std::string& text)
{
    // A sign is skipped only if something follows it. "-1.5" passes; "-", "." and "1.2.3" do not.
    size_t i = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i)
    {
        if (std::isdigit(uint8_t(text[i])))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}
} // namespace

bool MakeShaderKeyDefines(const std::string& key, SShaderKeyDefines& out, std::string& error)
{
    out = SShaderKeyDefines();
    // The same splitting as the shader resources' paths.
    const CPath path = CShaderRes::MakePath(String(key.c_str()));
    if (path.IsEmpty())
    {
        error = "empty key";
        return false;
    }
    out.sourceName = path[0].GetText();
    if (!IsIdentifier(out.sourceName))
    {
        error = "source name \"" + out.sourceName + "\" is not a plain name";
        return false;
    }
    for (uint32_t i = 1; i < path.GetCount(); ++i)
    {
        const std::string keyword = path[i].GetText();
        const size_t equals = keyword.find('=');
        const std::string name = keyword.substr(0, equals);
        // Only the first '=' splits, so "A=B=C" has the value "B=C" and is refused, as is the
        // empty value of "A=".
        const std::string value = equals == std::string::npos ? "1" : keyword.substr(equals + 1);
        if (!IsIdentifier(name) || !(IsIdentifier(value) || IsNumber(value)))
        {
            error = "keyword \"" + keyword + "\" is not NAME or NAME=VALUE";
            return false;
        }
        out.defines.emplace_back(name, value);
        // Preprocessor conditions cannot compare names as text, so MODE=Fast also defines
        // MODE_Fast for #ifdef. COUNT=4 gives COUNT alone.
        if (equals != std::string::npos && IsIdentifier(value))
            out.defines.emplace_back(name + "_" + value, "1");
    }
    return true;
}

std::string FormatShaderDefines(const SShaderKeyDefines& defines)
{
    std::string text;
    for (const auto& [name, value] : defines.defines)
        text += "#define " + name + " " + value + "\n";
    return text;
}
