/*
 * Expands the includes of shader sources written into a folder per test, and checks the resulting
 * text, the list of files used and the messages for broken includes. The position of a file in
 * that list is the number its line marks carry, so the same list later turns compiler positions
 * back into file names.
 */
#include "tools/shadercache/ShaderSourceExpander.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
class ShaderSourceExpanderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CTest runs each test of the program on its own, at the same time:
        // one folder per test.
        m_folder = std::filesystem::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder / "include");
    }
    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(m_folder / name, std::ios::binary) << text;
    }
    bool Expand(const std::string& name, SExpandedSource& out, std::string& error)
    {
        // A new expander for each call, so nothing is carried from one expansion to the next. The
        // name is given without its .glsl ending.
        return CShaderSourceExpander(m_folder).Expand(name, out, error);
    }

    std::filesystem::path m_folder;
};

TEST_F(ShaderSourceExpanderTest, IncludesAreExpandedInPlaceWithLineMarks)
{
    Write("main.glsl", "// top\n#include \"a.glsli\"\nvoid main() {}\n");
    Write("include/a.glsli", "  #  include \"b.glsli\"\nfloat a;\n");
    Write("include/b.glsli", "float b;\n");
    SExpandedSource out;
    std::string error;
    ASSERT_TRUE(Expand("main", out, error)) << error;
    EXPECT_EQ(out.text, "#line 1 0\n// top\n"
                        "#line 1 1\n"
                        "#line 1 2\nfloat b;\n"
                        "#line 2 1\nfloat a;\n"
                        "#line 3 0\nvoid main() {}\n");
    EXPECT_EQ(out.files, (std::vector<std::string>{"main.glsl", "include/a.glsli", "include/b.glsli"}));
    // The compiler's "file:line" become names.
    EXPECT_EQ(CShaderSourceExpander::DescribeCompilerMessage("ERROR: 2:1: 'b' : redefinition\nERROR: 1 compilation errors",
                                                             out.files),
              "ERROR: include/b.glsli:1: 'b' : redefinition\nERROR: 1 compilation errors\n");
}

TEST_F(ShaderSourceExpanderTest, BrokenIncludesAreRefusedNamingTheFile)
{
    struct SCase
    {
        const char* main;
        const char* expected;
    };
    Write("include/loop.glsli", "#include \"back.glsli\"\n");
    Write("include/back.glsli", "#include \"loop.glsli\"\n");
    // The cycle message lists the chain up to the file that repeats. Malformed directives are
    // reported with their line, an unreadable file without one.
    const SCase cases[] = {
        {"#include \"loop.glsli\"\n", "include cycle: main.glsl -> include/loop.glsli -> include/back.glsli -> "
                                      "include/loop.glsli"},
        {"#include \"none.glsli\"\n", "main.glsl: included file include/none.glsli cannot be read"},
        {"#include <a.glsli>\n", "main.glsl:1: #include needs a quoted file name"},
        {"#include \"../main.glsl\"\n", "main.glsl:1: include \"../main.glsl\" must name a file of the include folder"},
    };
    for (const SCase& c : cases)
    {
        // Each case overwrites the same main.glsl, while the two files of the loop stay in place.
        Write("main.glsl", c.main);
        SExpandedSource out;
        std::string error;
        EXPECT_FALSE(Expand("main", out, error)) << c.main;
        EXPECT_EQ(error, c.expected);
    }
    SExpandedSource out;
    std::string error;
    EXPECT_FALSE(Expand("absent", out, error));
    EXPECT_EQ(error, "absent.glsl: cannot be read");
}
} // namespace
