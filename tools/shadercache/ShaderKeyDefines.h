#pragma once

// How a shader key becomes the preprocessor input of its source: the first
// component names the source file ("blit" reads data/shaders/blit.glsl),
// every further component is a keyword. A keyword NAME gives
// "#define NAME 1"; NAME=VALUE gives "#define NAME VALUE" and, when VALUE is
// an identifier, also "#define NAME_VALUE 1", so "decl\DECL_NAME=Mesh\SKINNED"
// defines DECL_NAME (Mesh), DECL_NAME_Mesh and SKINNED. Keys keep their case
// and keyword order: "a//X//Y" and "a//Y//X" are distinct entries with the
// same defines.

#include <string>
#include <utility>
#include <vector>

struct SShaderKeyDefines
{
    std::string sourceName;
    std::vector<std::pair<std::string, std::string>> defines;   // name, value, in keyword order
};

// Splits key at "\" and "/" (empty pieces dropped, as shader paths do).
// False with a reason for an empty key, a source name that is not a plain
// file name, or a keyword that is not NAME or NAME=VALUE with NAME an
// identifier and VALUE an identifier or a number.
bool MakeShaderKeyDefines(const std::string& key, SShaderKeyDefines& out, std::string& error);

// The "#define" lines of the defines, one per line.
std::string FormatShaderDefines(const SShaderKeyDefines& defines);
