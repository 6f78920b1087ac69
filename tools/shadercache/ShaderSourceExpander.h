#pragma once

// Reads a shader source and expands its includes, so the text held in the
// cache is complete. A line `#include "NAME.glsli"` is replaced by that file
// of the include folder, itself expanded. Each file's text is preceded by
// "#line 1 F" and followed by the line where its includer resumes, F being
// the file's index in the expansion's file list, so the compiler's messages
// can name the file and line (DescribeCompilerMessage).
//
// Files are read from the operating system's folders; one expander is used
// by one thread.

#include <filesystem>
#include <string>
#include <vector>

struct SExpandedSource
{
    std::string text;
    // Index 0 is the source itself, then every include in first-use order.
    std::vector<std::string> files;
};

class CShaderSourceExpander
{
public:
    static constexpr const char* kIncludeFolder = "include";
    static constexpr int kMaxDepth = 32;

    // sourceFolder holds NAME.glsl and the include folder.
    explicit CShaderSourceExpander(std::filesystem::path sourceFolder);

    // Expands sourceFolder/NAME.glsl. False with a reason naming the file for
    // a missing or unreadable file, a missing include, an include cycle or
    // an include line without a quoted name.
    bool Expand(const std::string& name, SExpandedSource& out, std::string& error) const;

    // Rewrites "ERROR: F:L: ..." lines of a compiler log into "FILE:L: ...".
    static std::string DescribeCompilerMessage(const std::string& log, const std::vector<std::string>& files);

private:
    bool ExpandFile(const std::filesystem::path& file, const std::string& shownName, SExpandedSource& out,
                    std::vector<std::string>& stack, std::string& error) const;

    std::filesystem::path m_folder;
};
