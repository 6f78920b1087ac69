#pragma once

#include <cstdint>
#include <vector>

#include "core/String.h"

// A file path as a list of interned components: the key of every map that is
// looked up by file (archive entries, resource caches). Building splits the
// text once at "\" and "/", drops empty pieces and lowers A to Z (unless built
// with SetKeepCase); "." and ".." and a drive such as "c:" are ordinary
// components. From then on equality and order compare interned identities
// and never characters. Data/Textures/A.dds, data\textures\a.dds and
// \data\\textures\a.dds\ are one path.
//
// The map order puts paths with fewer components first, then follows the
// identities of the components: it is not alphabetical and differs between
// runs. A path is a value used by one thread at a time.
class CPath
{
public:
    // Texts of this many characters or more are refused (the path is empty).
    static constexpr uint32_t kMaxLength = 1024;

    CPath() = default;
    explicit CPath(const String& text);

    // Replaces the content with the lower-cased components of text. A null
    // or empty text gives the empty path; a text of kMaxLength characters or
    // more gives the empty path and false.
    bool Set(const char* text);
    // As Set without lowering the case.
    bool SetKeepCase(const char* text);

    bool operator==(const CPath& other) const;
    bool operator!=(const CPath& other) const { return !(*this == other); }
    bool operator<(const CPath& other) const;

    // True when other's components are this path's first ones; every path
    // begins with the empty path.
    bool BeginsWith(const CPath& other) const;
    // Every component but the last; empty for 0 or 1 components.
    CPath GetParent() const;
    // The components joined by "\", without a leading or trailing separator.
    String ToString() const;

    uint32_t GetCount() const { return uint32_t(m_components.size()); }
    // Unchecked: index must be below GetCount().
    const String& operator[](uint32_t index) const { return m_components[index]; }
    bool IsEmpty() const { return m_components.empty(); }

private:
    bool Build(const char* text, bool lowerCase);

    std::vector<String> m_components;
};

// The engine's normal form of a path text: 'A' to 'Z' lowered and every "/"
// turned into "\". The file system normalises a path once, where it is
// given, and passes the result on.
String NormalisePath(const String& path);

// The file name without folder and extension: the text after the last "/"
// when there is one, else after the last "\", then without its last "." and
// what follows. a/b\c.txt gives b\c; archive.tar.gz gives archive.tar.
String ExtractFileName(const String& path);
