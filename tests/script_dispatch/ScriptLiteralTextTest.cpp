// The data-only reader of saved script text: every literal form gives the
// value the language gives the same text, and anything beyond plain data is
// refused whole, with nothing run and the stack as it was.
#include <gtest/gtest.h>

#include <string>

#include "ScriptValueTestVm.h"
#include "script/ReadScriptLiteralFromText.h"

namespace
{
// Feeds text to the literal reader and compares the outcome with what the script VM makes of a
// matching expression. Accepted text must leave one value on the VM's stack; refused text must
// leave the stack height alone and give a reason. A script function with a visible side effect
// serves as a tripwire for text that gets executed instead of read. The size is passed along with
// the pointer, so a zero byte counts as part of the text.
bool Read(CScriptValueTestVm& vm, const std::string& text, const char** why = nullptr)
{
    return ReadScriptLiteralFromText(vm.vm(), text.data(), text.size(), why);
}
} // namespace

TEST(ScriptLiteralText, EveryLiteralFormReadsAsTheLanguageReadsIt)
{
    // text, the expression the language gives the same value with
    const struct
    {
        const char* text;
        // Compared through TopEquals, so it has to be written in a form the VM accepts, commas
        // included: "[1 2 3]" is checked against "[1, 2, 3]".
        const char* expected;
    } cases[] = {
        {"null", "null"},
        {"return true;", "true"},
        {"  false  ", "false"},
        {"42", "42"},
        {"-42", "-42"},
        {"- /* minus, then */ 7", "-7"},
        {"0x7fFF", "32767"},
        {"0xFFFFFFFFFFFFFFFF", "-1"},
        {"'a'", "97"},
        {"'\\n'", "10"},
        {"-'a'", "-97"},
        {"1.5", "1.5"},
        {"-2.25e2", "-225.0"},
        {"3e-2", "0.03"},
        {"1.", "1.0"},
        {"\"tab\\tquote\\\" back\\\\ hex\\x41 end\"", "\"tab\\tquote\\\" back\\\\ hex\\x41 end\""},
        {"@\"verbatim \"\"quoted\"\" \\n\"", "@\"verbatim \"\"quoted\"\" \\n\""},
        {"[]", "[]"},
        {"[1, 2.5, \"three\", [null], {}]", "[1, 2.5, \"three\", [null], {}]"},
        {"[1 2 3]", "[1, 2, 3]"},
        {"[1, 2, ]", "[1, 2]"},
        {"{ a = 1, b = \"x\" c = [true] }", "{ a = 1, b = \"x\", c = [true] }"},
        {"{ [\"with space\"] = 1, [7] = 2, [-3] = 3 }", "{ [\"with space\"] = 1, [7] = 2, [-3] = 3 }"},
        {"# hash comment\n// line comment\n/* block */ return { qm_Time = 1.5 } ; // after",
         "{ qm_Time = 1.5 }"},
        {"{\n  a = 1\n  b = { c = [ { d = -0.5 } ] }\n}", "{ a = 1, b = { c = [ { d = -0.5 } ] } }"},
    };
    CScriptValueTestVm vm;
    for (const auto& row : cases)
    {
        const char* why = nullptr;
        ASSERT_TRUE(Read(vm, row.text, &why)) << row.text << ": " << (why ? why : "");
        // Exactly one value: leftovers from building nested tables or arrays would show here as a
        // height above 1.
        EXPECT_EQ(sq_gettop(vm.vm()), 1) << row.text;
        EXPECT_TRUE(vm.TopEquals(row.expected)) << row.text;
        // The rows share one VM, so the stack is emptied to make the height check of the next row
        // start from zero.
        sq_settop(vm.vm(), 0);
    }
}

TEST(ScriptLiteralText, NestingStopsAtTheCap)
{
    CScriptValueTestVm vm;
    // A depth of 3 gives "[[[]]]": balanced brackets, so the depth is the one thing that can make
    // it fail.
    const auto nested = [](int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); };
    ASSERT_TRUE(Read(vm, nested(kMaxScriptLiteralDepth)));
    EXPECT_EQ(sq_gettop(vm.vm()), 1);
    sq_settop(vm.vm(), 0);
    const char* why = nullptr;
    // One level past the cap, with the reason checked as well, so that a refusal for some other
    // cause does not pass for the depth limit.
    EXPECT_FALSE(Read(vm, nested(kMaxScriptLiteralDepth + 1), &why));
    EXPECT_STREQ(why, "nested too deep");
    EXPECT_EQ(sq_gettop(vm.vm()), 0);
    // Far past the cap: refused before the reader's own recursion grows.
    EXPECT_FALSE(Read(vm, std::string(100000, '{')));
    EXPECT_EQ(sq_gettop(vm.vm()), 0);
}

TEST(ScriptLiteralText, AnythingButPlainDataIsRefusedAndNothingRuns)
{
    CScriptValueTestVm vm;
    // Mark sets the global ran to 1 when called, and some rows assign to ran directly. The value
    // is read back after the loop, so it must start at a known 0.
    ASSERT_TRUE(vm.Run("ran <- 0; function Mark() { ::ran = 1; return 1; }"));
    // Several rows are near misses of accepted text. "1 2" fails because one text holds one value,
    // though "[1 2 3]" is a valid array; "[1,,2]" fails though "[1, 2, ]" passes; keys 1.5 and
    // null fail where strings and integers pass.
    const char* refused[] = {
        "",
        "return",
        "Mark()",
        "{ a = Mark() }",
        "[::Mark()]",
        "ran = 5",
        "::ran <- 2",
        "ran",
        "{ a = ran }",
        "1 + 2",
        "-\"text\"",
        "--1",
        "1 2",
        "{} []",
        "return 1; Mark()",
        "\"unterminated",
        "\"line\nbreak\"",
        "'ab'",
        "''",
        "[1, 2",
        "{ a = 1",
        "{ a 1 }",
        "{ a == 1 }",
        "{ [1.5] = 1 }",
        "{ [null] = 1 }",
        "{ null = 1 }",
        "{ function f() {} }",
        "function() { return 1 }",
        "[1,,2]",
        "0x",
        "0x12345678901234567",
        "012",
        "1.2.3",
        "12abc",
        "1e",
        "\"bad escape \\q\"",
        "/* open comment",
        "99999999999999999999999",
        "@'x'",
        "class A {}",
    };
    for (const char* text : refused)
    {
        const char* why = nullptr;
        EXPECT_FALSE(Read(vm, text, &why)) << text;
        EXPECT_NE(why, nullptr) << text;
        EXPECT_EQ(sq_gettop(vm.vm()), 0) << text;
    }
    // A zero byte inside the text refuses it too (the text is not cut there).
    const std::string zero("[1]\0[2]", 7);
    // The 7 bytes are 3 + 1 + 3. Built without the length, the string would stop at the zero and
    // hold just "[1]", which is valid.
    EXPECT_FALSE(Read(vm, zero));
    EXPECT_EQ(sq_gettop(vm.vm()), 0);
    // The stack below the reader's work is left as found.
    sq_pushinteger(vm.vm(), 5);
    // The call sits in the third place, so the refusal comes after two good elements; whatever was
    // built for them must be gone, leaving the 5 pushed above.
    EXPECT_FALSE(Read(vm, "[1, 2, Mark()]"));
    EXPECT_EQ(sq_gettop(vm.vm()), 1);
    sq_settop(vm.vm(), 0);
    ASSERT_TRUE(vm.Push("::ran"));
    EXPECT_TRUE(vm.TopEquals("0")) << "nothing ran";
}
