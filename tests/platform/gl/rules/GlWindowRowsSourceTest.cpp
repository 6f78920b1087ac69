// The window twin of a pixel program: which sources need one, and where its
// lines go (after the directives GLSL wants first, before any code).
#include "platform/gpu/gl/GlProgram.h"

#include <gtest/gtest.h>

namespace gpu
{
namespace
{

TEST(GlWindowRowsSourceTest, OnlyProgramsReadingRowsNeedATwin)
{
    struct SCase
    {
        const char* source;
        bool readsRows;
    };
    const SCase cases[] = {
        {"void main() { target = texelFetch(image, ivec2(gl_FragCoord.xy), 0); }", true},
        {"void main() { float s = abs(dFdy(z)); }", true},
        {"void main() { float s = dFdx(z) + fwidth(z); target = vec4(gl_FrontFacing ? 1 : 0); }", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ReadsWindowRows(c.source), c.readsRows) << c.source;
}

TEST(GlWindowRowsSourceTest, TheTwinsLinesFollowTheVersionAndExtensions)
{
    const std::string lines = "layout(origin_upper_left) in vec4 gl_FragCoord;\n"
                              "#define dFdy(p) (-dFdy(p))\n"
                              "#define dFdyFine(p) (-dFdyFine(p))\n"
                              "#define dFdyCoarse(p) (-dFdyCoarse(p))\n";
    struct SCase
    {
        const char* before;   // kept ahead of the twin's lines
        const char* after;    // kept after them
    };
    const SCase cases[] = {
        {"#version 450\n", "#define PIXEL_SHADER 1\nvoid main() {}\n"},
        {"#version 450\n// a comment\n#extension GL_ARB_a : enable\n\n  #extension GL_ARB_b : require\n",
         "uniform float x;\nvoid main() {}\n"},
        {"#version 450", ""},
    };
    for (const SCase& c : cases)
    {
        const std::string before = c.before;
        const std::string twin = MakeWindowRowsSource(before + c.after);
        const std::string expectedBefore = before.ends_with('\n') ? before : before + "\n";
        EXPECT_EQ(twin, expectedBefore + lines + c.after) << c.before;
    }
}

} // namespace
} // namespace gpu
