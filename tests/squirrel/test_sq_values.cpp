// Numbers, strings, booleans and conversions.
#include "SqCases.h"

// Division truncates toward zero and the remainder takes the dividend's sign, so -7/2 is -3 and
// -7%3 is -1. Zero divisors raise errors, as do bit operations that mix in a float.
TEST(SqValues, IntegersAreSixtyFourBit) {
  // -1>>>60 shifts zeros in and leaves four one bits, 15, while >> keeps the sign. The largest
  // integer plus one wraps to the smallest. In 5 & 3 | 8 ^ 1 the parts are 1 and 9, and 1 | 9 is
  // 9; it would be 8 if | bound tighter than ^.
  const SqCase cases[] = {
      {"print(7/2 + \" \" + 7%3 + \" \" + -7/2 + \" \" + -7%3)", "3 1 -3 -1"},
      {"print(1<<40)", "1099511627776"},
      {"print(0xFFFFFFFF)", "4294967295"},
      {"print(-1>>>60)", "15"},
      {"print(-16>>2)", "-4"},
      {"print(0x7FFFFFFFFFFFFFFF + 1)", "-9223372036854775808"},
      {"print(075)", "61"},
      {"print('a')", "97"},
      {"print(5 & 3 | 8 ^ 1)", "9"},
      {"print(~5)", "-6"},
      {"local a = 5; a += 3; a -= 1; a *= 2; a /= 7; a %= 3; print(a)", "2"},
      {"print(1/0)", "ERROR: division by zero"},
      {"print(1%0)", "ERROR: modulo by zero"},
      {"print(1 << 2.0)", "ERROR: bitwise op between 'integer' and 'float'"},
  };
  ExpectCases(cases);
}

// 16777217 is 2^24 + 1, which a 32-bit float cannot hold, so it rounds to 16777216 and the two
// compare equal.
TEST(SqValues, FloatsAreThirtyTwoBit) {
  // A number literal takes in a second dot, so a method call on a float literal needs parentheses.
  // Dividing a float by integer zero gives infinity, not an error.
  const SqCase cases[] = {
      {"print(7.0/2)", "3.5"},
      {"print(0.5 + 1)", "1.5"},
      {"print(1e3)", "1000"},
      {"print(1.5e-2)", "0.015"},
      {"print(3.0)", "3"},
      {"print(16777217.0 == 16777216.0)", "true"},
      {"print(1 == 1.0)", "true"},
      {"print(2.5.tointeger())", "ERROR: invalid numeric format"},
      {"print((2.7).tointeger() + \" \" + (-2.7).tointeger())", "2 -2"},
      {"print(typeof (1 + 1.0))", "float"},
      {"print(1.0/0 > 1e30)", "true"},
  };
  ExpectCases(cases);
}

// Indexing or iterating a string yields character codes, so s[0] of "hello" is 104. Negative slice
// bounds count from the end: "abcdef".slice(1,-1) is "bcde".
TEST(SqValues, StringsAndConversions) {
  const SqCase cases[] = {
      {"print(\"a\" + 1 + 2.5 + null + true)", "a12.5(null : 0x0000000000000000)true"},
      {"print(1 + \"b\")", "1b"},
      {"local s = \"hello\"; print(s.len() + s.toupper() + s.slice(1,3) + s.find(\"l\") + s[0])", "5HELLOel2104"},
      {"print(\"Hello\".tolower() + \"abc\".slice(-2) + \"abcdef\".slice(1,-1))", "hellobcbcde"},
      {"print(\"abc\".find(\"z\"))", "null"},
      {"print(\"abcabc\".find(\"c\", 3))", "5"},
      {"print(\"10\".tointeger() + 1)", "11"},
      {"print(\"2.5\".tofloat() * 2)", "5"},
      {"print(\"1e3\".tofloat())", "1000"},
      {"print(\"xyz\".tointeger())", "ERROR: cannot convert the string"},
      {"print((65).tochar())", "A"},
      {"print(\"tab\\there\\n\")", "tab\there\n"},
      {"print(\"\\x41\\\\\\\"\")", "A\\\""},
      {"print(@\"a\\nb\"\"c\")", "a\\nb\"c"},
      {"print(\"a\" < \"b\")", "true"},
      {"print(\"abc\" == \"ab\" + \"c\")", "true"},
      {"print(\"abc\"[5])", "ERROR: the index '5' does not exist"},
      {"print(\"abc\".slice(2, 1))", "ERROR: wrong indexes"},
      {"print(\"abc\".slice(0, 9))", "ERROR: slice out of range"},
      {"foreach(i, c in \"ab\") print(i + \":\" + c + \" \")", "0:97 1:98 "},
  };
  ExpectCases(cases);
}

// Null, false, 0 and 0.0 count as false but the empty string counts as true. && and || yield one
// of their operands, not a boolean.
TEST(SqValues, TruthAndEquality) {
  const SqCase cases[] = {
      {"print(!0 + \" \" + !1 + \" \" + !null + \" \" + !\"\")", "true false true false"},
      {"print(null == false)", "false"},
      {"print(0.0 ? \"t\" : \"f\")", "f"},
      {"print(null || 5)", "5"},
      {"print(3 && 4)", "4"},
      {"print(null && 4)", "null"},
      {"print(typeof 1 + typeof 1.0 + typeof \"s\" + typeof null + typeof true)", "integerfloatstringnullbool"},
      {"print(typeof {} + typeof [] + typeof print + typeof function(){})", "tablearrayfunctionfunction"},
      {"print(1 < 2 && 2 <= 2 && 3 > 2 && 3 >= 3)", "true"},
      {"print(1 < \"a\")", "ERROR: comparsion between '1' and 'a'"},
      {"print(type(1.5))", "float"},
      {"print(true.tointeger() + false.tofloat())", "1"},
  };
  ExpectCases(cases);
}
