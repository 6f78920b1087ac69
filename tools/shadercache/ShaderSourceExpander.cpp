/*
 * Turns a shader source and its nested includes into one text and keeps a list of the files that
 * went into it. Expansion is a depth-first recursion: the output text and file list grow across
 * the whole walk, while a stack holds only the files open at the moment. The "#line" directives
 * written on the way carry indexes into the file list, and the message rewriting uses the same
 * list to turn those indexes back into names, so it needs the list of the very expansion that was
 * compiled.
 */
#include "tools/shadercache/ShaderSourceExpander.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace
{
bool ReadText(const std::filesystem::path& file, std::string& text)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

// The quoted name of an include line, "" when the line is no include;
// malformed is set for "#include" without a quoted name.
std::string IncludeName(const std::string& line, bool& malformed)
{
    // An empty result alone does not tell an ordinary line from a broken include, so callers must
    // test malformed first. Blanks are accepted before and after the '#'.
    malformed = false;
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#')
        return std::string();
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0)
        return std::string();
    const size_t open = line.find('"', i + 7);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos || close == open + 1)
    {
        malformed = true;
        return std::string();
    }
    return line.substr(open + 1, close - open - 1);
}
} // namespace

CShaderSourceExpander::CShaderSourceExpander(std::filesystem::path sourceFolder) : m_folder(std::move(sourceFolder))
{
}

bool CShaderSourceExpander::Expand(const std::string& name, SExpandedSource& out, std::string& error) const
{
    out = SExpandedSource();
    std::vector<std::string> stack;
    const std::string fileName = name + ".glsl";
    return ExpandFile(m_folder / fileName, fileName, out, stack, error);
}

bool CShaderSourceExpander::ExpandFile(const std::filesystem::path& file, const std::string& shownName,
                                       SExpandedSource& out, std::vector<std::string>& stack,
                                       std::string& error) const
{
    // Only files still open count as a cycle. A file that was finished earlier may be included
    // again, and its text is then expanded a second time.
    if (std::find(stack.begin(), stack.end(), shownName) != stack.end())
    {
        error = "include cycle: ";
        for (const std::string& entry : stack)
            error += entry + " -> ";
        error += shownName;
        return false;
    }
    if (stack.size() >= size_t(kMaxDepth))
    {
        error = shownName + ": includes nested deeper than " + std::to_string(kMaxDepth);
        return false;
    }
    std::string text;
    if (!ReadText(file, text))
    {
        // An empty stack means the top source itself failed. Otherwise its last entry is the file
        // whose include line asked for this one.
        error = stack.empty() ? shownName + ": cannot be read"
                              : stack.back() + ": included file " + shownName + " cannot be read";
        return false;
    }
    // A file included twice keeps its first index, so an index always stands for one name. When
    // the file is new, the distance to the end is the index that push_back is about to give it.
    auto known = std::find(out.files.begin(), out.files.end(), shownName);
    const size_t index = size_t(known - out.files.begin());
    if (known == out.files.end())
        out.files.push_back(shownName);
    stack.push_back(shownName);
    out.text += "#line 1 " + std::to_string(index) + "\n";
    std::istringstream lines(text);
    std::string line;
    uint32_t number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        bool malformed = false;
        const std::string include = IncludeName(line, malformed);
        if (malformed)
        {
            error = shownName + ":" + std::to_string(number) + ": #include needs a quoted file name";
            return false;
        }
        if (include.empty())
        {
            out.text += line + "\n";
            continue;
        }
        if (include.find('/') != std::string::npos || include.find('\\') != std::string::npos)
        {
            error = shownName + ":" + std::to_string(number) + ": include \"" + include +
                    "\" must name a file of the include folder";
            return false;
        }
        const std::string includeShown = std::string(kIncludeFolder) + "/" + include;
        if (!ExpandFile(m_folder / kIncludeFolder / include, includeShown, out, stack, error))
            return false;
        out.text += "#line " + std::to_string(number + 1) + " " + std::to_string(index) + "\n";
    }
    // Only success pops the stack. A failure ends the whole expansion, and the stack is local to
    // Expand.
    stack.pop_back();
    return true;
}

std::string CShaderSourceExpander::DescribeCompilerMessage(const std::string& log,
                                                           const std::vector<std::string>& files)
{
    std::istringstream lines(log);
    std::string line;
    std::string result;
    while (std::getline(lines, line))
    {
        // "ERROR: 3:12: 'x' : undeclared identifier"
        const size_t colon = line.find(": ");
        // With file 3 named "include/a.glsli", "ERROR: 3:12: 'x'" becomes "ERROR:
        // include/a.glsli:12: 'x'". The text after the first ": " must begin with a number, then
        // ':', and the number must be a known index.
        size_t end = 0;
        if (colon != std::string::npos)
        {
            const std::string rest = line.substr(colon + 2);
            try
            {
                const unsigned long file = std::stoul(rest, &end);
                if (end < rest.size() && rest[end] == ':' && file < files.size())
                    line = line.substr(0, colon + 2) + files[file] + rest.substr(end);
            }
            catch (const std::exception&)
            {
            }
        }
        if (!line.empty())
            result += line + "\n";
    }
    return result;
}
