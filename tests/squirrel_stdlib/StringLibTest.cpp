/*
 * Tests the string library through scripts: format, the strip functions, split and the regexp
 * class. The last test calls sqstd_format directly on the VM stack. Scripts print results or
 * caught error texts, which are compared letter for letter, so rewording a library message breaks
 * these tests.
 */
#include "ScriptFixture.h"

namespace {

using StringLib = ScriptFixture;

TEST_F(StringLib, Format) {
  // format converts numbers to what the letter asks for: %d cuts 2.9 to 2 and %.1f prints 3 as
  // 3.0. 16777217 is 2^24 + 1, which a 32-bit float cannot hold, so printing it exactly needs a
  // wider type, and 0x100000000 does the same for %x beyond 32 bits. Widths and precisions may
  // have two digits: 99 characters, the bar and "ab" give 102, while 100 is refused. The smallest
  // integer is written as a subtraction because its digits alone exceed the largest positive
  // value.
  expectAll({
      {"print(format(\"%s %d 0x%02X\\n\", \"this is a test :\", 123, 10));", "this is a test : 123 0x0A\n"},
      {"print(format(\"%5.2f|%-4d|%x|%c|%%\", 3.14159, 7, 255, 65));", " 3.14|7   |ff|A|%"},
      {"print(format(\"%d %x\", 0x7FFFFFFFFFFFFFFF, 0x100000000));", "9223372036854775807 100000000"},
      {"print(format(\"%d %.1f\", 2.9, 3));", "2 3.0"},
      {"print(format(\"%.0f\", 16777217));", "16777217"},
      {"print(format(\"[%6s][%-6s]\", \"ab\", \"cd\"));", "[    ab][cd    ]"},
      {"try { format(\"%d %d\", 1); } catch (e) print(e);", "not enough paramters for the given format string"},
      {"try { format(\"%s\", 1); } catch (e) print(e);", "string expected for the specified format"},
      {"try { format(\"%d\", \"x\"); } catch (e) print(e);", "integer expected for the specified format"},
      {"try { format(\"%y\", 1); } catch (e) print(e);", "invalid format"},
      {"try { format(\"%*d\", 1, 2); } catch (e) print(e);", "invalid format"},
      {"try { format(\"%ld\", 1); } catch (e) print(e);", "invalid format"},
      {"try { format(\"%\"); } catch (e) print(e);", "invalid format"},
      {"try { format(\"%100d\", 1); } catch (e) print(e);", "width format too long"},
      {"try { format(\"%.100f\", 1.0); } catch (e) print(e);", "precision format too long"},
      {"print(format(\"%99d|%.99s\", 1, \"ab\").len());", "102"},
      {"print(format(\"%d|%s\", -9223372036854775807 - 1, \"x\"));", "-9223372036854775808|x"},
  });
}

TEST_F(StringLib, StripAndSplit) {
  // split treats each character of its second argument as a separator, not the string as a whole.
  // Since empty pieces are dropped, ";;" gives no pieces at all, but an empty separator string is
  // an error. The strip functions leave blanks between words alone.
  expectAll({
      {"print(\"[\" + strip(\" \\t a b \\n\") + \"][\" + lstrip(\"  a \") + \"][\" + rstrip(\"  a \") + \"]\");",
       "[a b][a ][  a]"},
      {"print(\"[\" + strip(\"   \") + \"]\");", "[]"},
      {"local a = split(\"1.2-3;4/5\", \".-/;\"); print(a.len()); foreach (x in a) print(\" \" + x);", "5 1 2 3 4 5"},
      // empty pieces are dropped
      {"local a = split(\"x;;y;\", \";\"); print(a.len()); foreach (x in a) print(\"[\" + x + \"]\");", "2[x][y]"},
      {"print(split(\"\", \";\").len() + \" \" + split(\";;\", \";\").len());", "0 0"},
      {"try { split(\"ab\", \"\"); } catch (e) print(e);", "empty separators string"},
  });
}

TEST_F(StringLib, RegexpClass) {
  // search gives one table with begin and end, and capture gives an array of them with the whole
  // match at index 0; both give null when nothing matches. Groups without a match read 0,0 here,
  // where sqstd::Regex reports -1,-1. A start index moves where the search begins, but positions
  // still count from the start of the string: "b" in "abab" from 2 is found at 3 to 4. A start
  // past the end, such as 4 for "abc", raises an error.
  expectAll({
      {"local ex = regexp(@\"(\\d+) ([a-zA-Z]+)(\\p)\");"
       "local string = \"stuff 123 Test;\";"
       "local res = ex.capture(string);"
       "foreach (i, val in res) print(format(\"match number[%02d] %s\\n\", i, string.slice(val.begin, val.end)));",
       // the group right after the closure [a-zA-Z]+ is not recorded (0, 0)
       "match number[00] 123 Test;\nmatch number[01] 123\nmatch number[02] Test\nmatch number[03] \n"},
      {"local c = regexp(\"([0-9]+)(x)\").capture(\"42x\"); print(c[1].begin + \",\" + c[1].end + \" \" + c[2].begin + \",\" + c[2].end);",
       "0,2 0,0"},
      {"local c = regexp(\"(a)|(b)\").capture(\"xb\"); print(c[1].begin + \",\" + c[1].end + \" \" + c[2].begin + \",\" + c[2].end);",
       "0,0 1,2"},
      {"local c = regexp(\"(ab)+\").capture(\"ababab\"); print(c[0].end + \" \" + c[1].begin + \",\" + c[1].end);", "6 0,2"},
      {"local r = regexp(\"a.*c\").search(\"zabcbbc\"); print(r.begin + \",\" + r.end);", "1,4"},
      {"local r = regexp(\"a+a\").search(\"aaa\"); print(r.begin + \",\" + r.end);", "0,2"},
      {"print(regexp(\"(a)(b(c))\").subexpcount() + \" \" + regexp(\"x\").subexpcount());", "4 1"},
      {"local ex = regexp(\"[a-zA-Z]+\"); local s = \"123 Test;\"; local r = ex.search(s);"
       "print(s.slice(r.begin, r.end));",
       "Test"},
      {"local ex = regexp(\"b\"); local r = ex.search(\"abab\", 2); print(r.begin + \" \" + r.end);", "3 4"},
      {"local r = regexp(@\"\\d+\").capture(\"a1b22\", 2); print(r[0].begin + \" \" + r[0].end);", "3 5"},
      {"print(regexp(\"x\").search(\"abc\") == null);", "true"},
      {"print(regexp(\"x\").capture(\"abc\") == null);", "true"},
      {"local ex = regexp(@\"\\d+\"); print(ex.match(\"123\") + \" \" + ex.match(\"12a\"));", "true false"},
      {"print(typeof regexp(\"a\"));", "regexp"},
      {"try { regexp(\"(\"); } catch (e) print(e);", "expected paren"},
      {"try { regexp(\"[a\"); } catch (e) print(e);", "letter expected"},
      {"try { regexp(\"[]\"); } catch (e) print(e);", "empty class"},
      {"try { regexp(\"[z-a]\"); } catch (e) print(e);", "invalid range"},
      {"try { regexp(\"a{2\"); } catch (e) print(e);", ", or } expected"},
      {"try { regexp(\"a{x}\"); } catch (e) print(e);", "number expected"},
      {"try { regexp(\"a)\"); } catch (e) print(e);", "unexpected character"},
      {"try { regexp(\"a\").search(\"abc\", 4); } catch (e) print(e);", "start index out of range"},
  });
}

TEST_F(StringLib, CApiFormat) {
  // SetUp leaves the stack empty, so the format string lands at index 1, and its arguments must
  // follow it in order at 2 and 3. The length -1 lets the VM measure the string up to its
  // terminator.
  sq_pushstring(m_vm, "%s=%d", -1);
  sq_pushstring(m_vm, "x", -1);
  sq_pushinteger(m_vm, 42);
  SQInteger len = 0;
  SQChar *out = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_format(m_vm, 1, &len, &out)));
  EXPECT_EQ(std::string(out, static_cast<size_t>(len)), "x=42");
  // Clears the stack so that the next string does not sit on top of the earlier arguments.
  sq_settop(m_vm, 0);
  sq_pushstring(m_vm, "%d", -1);
  // Here the format string is alone on the stack and is named from the top as -1; the call has to
  // report failure.
  EXPECT_TRUE(SQ_FAILED(sqstd_format(m_vm, -1, &len, &out)));
  sq_settop(m_vm, 0);
}

}  // namespace
