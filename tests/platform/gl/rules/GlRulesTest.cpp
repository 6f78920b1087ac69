// The GL back-end's plain rules, without a context: the format table, the
// semantic map and enumeration on synthetic SDL answers.
#include "platform/gpu/gl/GlEnumeration.h"
#include "platform/gpu/gl/GlFormats.h"
#include "platform/gpu/gl/GlVertexInputs.h"

#include <GL/glcorearb.h>
#include <gtest/gtest.h>

namespace gpu
{
namespace
{

TEST(GlFormatTable, RowsFollowTheDeviceLayout)
{
    // The expected row for one format. A clientFormat of 0 goes with the compressed rows here, and
    // flags are compared as a whole, so an extra flag fails as surely as a missing one.
    struct SCase
    {
        Format format;
        uint32_t internal;
        uint32_t clientFormat;
        uint32_t flags;
    };
    const SCase cases[] = {
        {Format::BC1_UNORM, 0x83F1, 0, GL_FORMAT_COMPRESSED},
        {Format::BC3_UNORM, 0x83F3, 0, GL_FORMAT_COMPRESSED},
        {Format::A8_UNORM, GL_R8, GL_RED, GL_FORMAT_ALPHA_FROM_RED},
        {Format::B8G8R8A8_UNORM, GL_RGBA8, GL_BGRA, 0},
        {Format::B8G8R8X8_UNORM, GL_RGBA8, GL_BGRA, GL_FORMAT_ALPHA_ONE},
        {Format::R8G8B8A8_UINT, GL_RGBA8UI, GL_RGBA_INTEGER, GL_FORMAT_INTEGER},
        {Format::D16_UNORM, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, 0},
        {Format::D32_FLOAT, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, 0},
        {Format::D24_UNORM_S8_UINT, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_FORMAT_SWAP_D24S8},
        {Format::D32_FLOAT_S8X24_UINT, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, 0},
        {Format::X24_TYPELESS_G8_UINT, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL,
         GL_FORMAT_STENCIL_VIEW | GL_FORMAT_SWAP_D24S8},
        {Format::R10G10B10A2_UNORM, GL_RGB10_A2, GL_RGBA, 0},
    };
    for (const SCase& c : cases)
    {
        const SGlFormat& row = GetGlFormat(c.format);
        // Names the format in the failure output, since the checks below would otherwise print
        // only numbers.
        SCOPED_TRACE(GetFormatInfo(c.format).name);
        EXPECT_EQ(row.format, c.format);
        EXPECT_EQ(row.internalFormat, c.internal);
        EXPECT_EQ(row.clientFormat, c.clientFormat);
        EXPECT_EQ(row.flags, c.flags);
    }
    // Count lies one past the last format; looking it up must give a row without storage instead
    // of reading beyond the table.
    EXPECT_EQ(GetGlFormat(Format::Count).internalFormat, 0u);
    // Every known format but the view-only depth codes has storage.
    for (uint32_t f = 1; f < uint32_t(Format::Count); ++f)
        EXPECT_NE(GetGlFormat(Format(f)).internalFormat, 0u) << GetFormatInfo(Format(f)).name;
}

TEST(GlFormatTable, TypelessTargetsAreStoredInTheirColourTwin)
{
    // The bind flags settle what a typeless format becomes: R32 is a depth format when bound as
    // depth-stencil, but a float colour format when bound only as a render target. R24G8 keeps its
    // depth-stencil storage even as a render target.
    EXPECT_EQ(GetGlStorageFormat(Format::R32_TYPELESS, BIND_DEPTH_STENCIL | BIND_SHADER_RESOURCE),
              uint32_t(GL_DEPTH_COMPONENT32F));
    EXPECT_EQ(GetGlStorageFormat(Format::R32_TYPELESS, BIND_RENDER_TARGET), uint32_t(GL_R32F));
    EXPECT_EQ(GetGlStorageFormat(Format::R16_TYPELESS, BIND_RENDER_TARGET), uint32_t(GL_R16));
    EXPECT_EQ(GetGlStorageFormat(Format::R24G8_TYPELESS, BIND_RENDER_TARGET), uint32_t(GL_DEPTH24_STENCIL8));
}

TEST(GlFormatTable, D24S8TexelsSwapBothWays)
{
    // The swap moves the stencil byte from the top of the word to the bottom and shifts depth up
    // by 8 bits: 0x07ABCDEF becomes 0xABCDEF07. It works in place, and the second call must
    // restore the input exactly. Stencil 255 beside depth 1 shows that neither part leaks into the
    // other.
    uint32_t texels[2] = {0x07ABCDEFu, 0xFF000001u};   // stencil 7 / 255, depth in the low bits
    SwapD24S8ToGl(texels, 2);
    EXPECT_EQ(texels[0], 0xABCDEF07u);
    EXPECT_EQ(texels[1], 0x000001FFu);
    SwapD24S8FromGl(texels, 2);
    EXPECT_EQ(texels[0], 0x07ABCDEFu);
    EXPECT_EQ(texels[1], 0xFF000001u);
}

TEST(GlSemanticMap, EverySemanticHasItsFixedLocation)
{
    // A semantic name and index with the attribute location expected, or -1 for none. TEXCOORD n
    // maps to 4 + n for n up to 5, so index 5 gives 9 and index 6 is refused rather than running
    // into BLENDWEIGHT at 10. Names match whatever their case, and POSITION takes index 0 but not
    // 1.
    struct SCase
    {
        const char* name;
        uint32_t index;
        int32_t location;
    };
    const SCase cases[] = {
        {"POSITION", 0, 0},     {"TANGENT", 0, 1},      {"COLOR", 0, 2},         {"NORMAL", 0, 3},
        {"TEXCOORD", 0, 4},     {"TEXCOORD", 5, 9},     {"BLENDWEIGHT", 0, 10},  {"BLENDINDICES", 0, 11},
        {"BINORMAL", 0, 12},    {"texcoord", 2, 6},     {"TEXCOORD", 6, -1},     {"POSITION", 1, -1},
        {"PSIZE", 0, -1},       {"", 0, -1},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(GetGlVertexLocation(c.name, c.index), c.location) << c.name << c.index;
    // A null name has to be answered like an unknown one. It stands outside the table because the
    // loop streams the name into its failure message.
    EXPECT_EQ(GetGlVertexLocation(nullptr, 0), -1);
    // Location 11 belongs to BLENDINDICES, the one input read as integers; the other locations
    // must report false.
    for (uint32_t location = 0; location < kGlVertexLocations; ++location)
        EXPECT_EQ(IsGlIntegerLocation(location), location == 11u) << location;
}

// Makes a synthetic display whose desktop starts at the origin, so width and height are also its
// right and bottom edges. Leaving the name empty exercises the fallback name.
SGlDisplay Display(int32_t width, int32_t height, std::vector<SGlDisplayMode> modes, std::string name = "")
{
    SGlDisplay display;
    display.name = std::move(name);
    display.bounds = {0, 0, width, height};
    display.modes = std::move(modes);
    return display;
}

TEST(GlEnumeration, ModesFollowSdlWithTheLinuxRules)
{
    // One machine's display and the exact mode list expected for a 1280 x 720 window. Order
    // matters: listed modes come first, in their own order, and added ones follow.
    struct SCase
    {
        const char* machine;
        SGlDisplay display;
        std::vector<ModeDesc> expected;
    };
    // Refresh rates are fractions; whole hertz are written over 1, which the denominator check
    // below expects of each returned mode.
    auto mode = [](uint32_t w, uint32_t h, uint32_t hz) {
        ModeDesc m;
        m.width = w;
        m.height = h;
        m.refreshRate = {hz, 1};
        return m;
    };
    // Added modes run at 60 Hz. With 800 x 600 at 60 and 1600 x 900 at 30, the desktop size is
    // added again at 60. An 800 x 600 desktop also gets the window size, but a 1024 x 768 one
    // without modes gets just its own size, although the window is wider. A 0 x 0 desktop is not
    // added as a mode.
    const SCase cases[] = {
        {"a desktop", Display(1920, 1080, {{1920, 1080, 144}, {1280, 720, 60}}),
         {mode(1920, 1080, 144), mode(1280, 720, 60)}},
        {"Xvfb: refresh 0 is 60", Display(1920, 1080, {{1920, 1080, 0}}), {mode(1920, 1080, 60)}},
        {"offscreen: one 0 x 0 mode, no desktop", Display(0, 0, {{0, 0, 0}}), {mode(0, 0, 60), mode(1280, 720, 60)}},
        {"no usable mode: the desktop is added", Display(1600, 900, {{800, 600, 60}, {1600, 900, 30}}),
         {mode(800, 600, 60), mode(1600, 900, 30), mode(1600, 900, 60)}},
        {"a narrow desktop: the window size is added", Display(800, 600, {{800, 600, 60}}),
         {mode(800, 600, 60), mode(1280, 720, 60)}},
        {"no modes at all", Display(1024, 768, {}), {mode(1024, 768, 60)}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.machine);
        const std::vector<ModeDesc> modes = MakeGlModes(c.display, 1280, 720);
        // Stops here on a length mismatch, because the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ(modes.size(), c.expected.size());
        for (size_t i = 0; i < modes.size(); ++i)
        {
            EXPECT_EQ(modes[i].width, c.expected[i].width) << i;
            EXPECT_EQ(modes[i].height, c.expected[i].height) << i;
            EXPECT_EQ(modes[i].refreshRate.numerator, c.expected[i].refreshRate.numerator) << i;
            EXPECT_EQ(modes[i].refreshRate.denominator, 1u) << i;
        }
    }
}

TEST(GlEnumeration, OutputsAndAdapter)
{
    const OutputDesc named = MakeGlOutput(Display(1920, 1080, {}, "DP-1"), 0);
    EXPECT_EQ(named.deviceName, u"DP-1");
    EXPECT_EQ(named.desktopRect.right, 1920);
    // Without a name the output is called DISPLAY plus its index counted from one, so index 1
    // gives DISPLAY2.
    EXPECT_EQ(MakeGlOutput(Display(800, 600, {}), 1).deviceName, u"DISPLAY2");

    // With dedicated memory reported, system memory is left out and shared stays 0; with none, as
    // for the software renderer below, the system's amount is reported as shared. The casts come
    // before the shifts because 8 << 30 does not fit in a 32-bit int.
    const AdapterDesc dedicated = MakeGlAdapter("Radeon", uint64_t(8) << 30, uint64_t(32) << 30);
    EXPECT_EQ(dedicated.description, u"Radeon");
    EXPECT_EQ(dedicated.dedicatedVideoMemory, uint64_t(8) << 30);
    EXPECT_EQ(dedicated.sharedSystemMemory, 0u);
    const AdapterDesc software = MakeGlAdapter("llvmpipe", 0, uint64_t(16) << 30);
    EXPECT_EQ(software.dedicatedVideoMemory, 0u);
    EXPECT_EQ(software.sharedSystemMemory, uint64_t(16) << 30);
}

TEST(GlEnumeration, MemTotalIsReadFromMeminfo)
{
    // Text in the style of /proc/meminfo and the bytes expected from it. With kB the number is
    // multiplied by 1024, so 2048 kB gives 2097152; without a unit it is taken as bytes. The line
    // need not come first or end in a newline. Missing digits, a stray letter after them, or a
    // number too large for 64 bits all give 0.
    struct SCase
    {
        const char* text;
        uint64_t bytes;
    };
    const SCase cases[] = {
        {"MemTotal:       16314760 kB\nMemFree: 1 kB\n", uint64_t(16314760) * 1024},
        {"MemFree: 1 kB\nMemTotal: 2048 kB", uint64_t(2048) * 1024},
        {"MemTotal: 2048", 2048},
        {"MemTotal: kB\n", 0},
        {"MemTotal: 12x kB\n", 0},
        {"MemTotal: 99999999999999999999 kB\n", 0},
        {"", 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ParseMemTotal(c.text), c.bytes) << c.text;
}

} // namespace
} // namespace gpu
