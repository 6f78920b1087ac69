/*
 * Turns OBJ text into vertices and triangles in one pass over its lines. ReadObjMesh cuts off a
 * line at a time, NextWord takes words from its front, and ParseFloat and ParseCorner accept a
 * word only when the whole tested text is a number. Results are appended to out and corners are
 * resolved against the vertices already there, so out has to start empty and a vertex line must
 * precede the faces that use it.
 */
#include "ObjMesh.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace
{
    // With at most 65535 vertices the highest 0-based index is 65534, so a resolved corner fits
    // uint16_t.
    constexpr size_t kMaxCount = 0xFFFF;

    // The next blank-separated word of line, advancing it; empty at the end.
    std::string_view NextWord(std::string_view& line)
    {
        size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string_view::npos)
        {
            line = {};
            return {};
        }
        line.remove_prefix(start);
        size_t end = line.find_first_of(" \t\r");
        std::string_view word = line.substr(0, end);
        line.remove_prefix(end == std::string_view::npos ? line.size() : end);
        return word;
    }

    bool ParseFloat(std::string_view word, float& value)
    {
        // strtof needs a terminated string, which a view into the text does not give. It also
        // accepts words such as nan and inf, hence the test for a finite value.
        std::string text(word);
        char* end = nullptr;
        errno = 0;
        value = std::strtof(text.c_str(), &end);
        return !text.empty() && end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
    }

    // A face corner's vertex index (the part before any '/'), resolved to
    // 0-based; false when it names no vertex read so far.
    bool ParseCorner(std::string_view word, size_t vertexCount, uint16_t& index)
    {
        std::string text(word.substr(0, word.find('/')));
        char* end = nullptr;
        errno = 0;
        long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || end != text.c_str() + text.size() || errno != 0 || value == 0)
            return false;
        // With 4 vertices read, 4 and -1 both resolve to 3, while 5 gives 4 and -5 gives -1, which
        // the range check refuses.
        long resolved = value > 0 ? value - 1 : long(vertexCount) + value;
        if (resolved < 0 || resolved >= long(vertexCount))
            return false;
        index = uint16_t(resolved);
        return true;
    }
}

bool ReadObjMesh(const char* text, size_t size, SObjMesh& out, std::string& error)
{
    std::string_view rest(text, size);
    size_t lineNumber = 0;
    auto fail = [&](const char* why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (!rest.empty())
    {
        ++lineNumber;
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);

        std::string_view keyword = NextWord(line);
        if (keyword == "v")
        {
            Vec3 p;
            for (int k = 0; k < 3; ++k)
            {
                if (!ParseFloat(NextWord(line), p[k]))
                    return fail("a vertex needs three finite numbers");
            }
            if (out.vertices.size() == kMaxCount)
                return fail("more than 65535 vertices");
            out.vertices.push_back(p);
        }
        else if (keyword == "f")
        {
            PathLib::CNavmesh::CTriangleVertexes triangle;
            for (int k = 0; k < 3; ++k)
            {
                if (!ParseCorner(NextWord(line), out.vertices.size(), triangle.index[k]))
                    return fail("a face corner names no vertex read so far");
            }
            // A fourth word, such as the last corner of a quad, fails the read instead of being
            // dropped.
            if (!NextWord(line).empty())
                return fail("only triangle faces are read");
            if (out.triangles.size() == kMaxCount)
                return fail("more than 65535 triangles");
            out.triangles.push_back(triangle);
        }
    }
    return true;
}
