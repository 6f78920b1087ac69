// Error positions, call stack information, the debug hook and deep recursion.
#include "SqCases.h"

// Level 1 is the function that calls getstackinfos, and a level past the stack gives null. "return
// f()" is a tail call that replaces g's frame, so level 2 is main; storing the result in a local
// first keeps g there.
TEST(SqDebug, StackInfosAndLocals) {
  const SqCase cases[] = {
      {"function f(a) {\n  local b = a * 2;\n  local s = getstackinfos(1);\n  return s.func + \" \" + s.src + \" \" + s.line"
       " + \" \" + s.locals.a + \" \" + s.locals.b;\n}\nprint(f(4))",
       "f test 3 4 8"},
      {"print(getstackinfos(99))", "null"},
      {"function f() { return getstackinfos(2).func; } function g() { local r = f(); return r; } print(g())", "g"},
      {"function f() { return getstackinfos(2).func; } function g() { return f(); } print(g())", "main"},
  };
  ExpectCases(cases);
}

// Debug info is enabled before compilestring because line events are compiled into the code. Line
// events log their number, and calls and returns log the function name.
TEST(SqDebug, DebugHookSeesCallsLinesAndReturns) {
  const SqCase cases[] = {
      {"local log = [];\n"
       "function hook(type, src, line, name) : (log) { log.append(type.tochar() + (type == 'l' ? line : name)); }\n"
       "enabledebuginfo(true);\n"
       "local f = compilestring(\"function g() {\\n return 2;\\n}\\ng();\", \"dyn\");\n"
       "setdebughook(hook); f(); setdebughook(null);\n"
       "local s = \"\"; foreach (e in log) s += e + \" \"; print(s)",
       "cmain l1 l3 l4 cg l2 rg rmain "},
  };
  ExpectCases(cases);
}

// A string cut off by the end of the source and one cut off by a newline give different errors.
TEST(SqDebug, CommentsAndShebang) {
  const SqCase cases[] = {
      {"#!/usr/bin/sq\nprint(1) # trailing\n// line\n/* block\n */ print(2)", "12"},
      {"/* never closed", "ERROR: missing \"*/\" in comment"},
      {"print(\"unterminated)", "ERROR: unfinished string"},
      {"local s = \"abc\n", "ERROR: newline in a constant"},
  };
  ExpectCases(cases);
}

// One VM runs every script, so it must stay usable after each error. Dropping head frees 300000
// tables, each holding the next, which would take a native frame per table if released
// recursively. In the last script, _get reads the same missing key on this and so triggers itself
// again.
TEST(SqDebug, NoHostStackOverflow) {
  SqTestVm t;
  // a long chain freed at once
  EXPECT_EQ(t.Run("local head = null; for (local i = 0; i < 300000; i++) head = {next = head}; head = null; print(1)"),
            "1");
  // nesting in source is bounded by the compiler
  std::string deep = "print(" + std::string(5000, '(') + "1" + std::string(5000, ')') + ")";
  EXPECT_EQ(t.Run(deep), "ERROR: expression or block nested too deeply");
  std::string blocks;
  // All blocks open before any closes, so they nest 5000 deep instead of following one another.
  for (int i = 0; i < 5000; i++) blocks += "if (1) {";
  blocks += std::string(5000, '}');
  EXPECT_EQ(t.Run(blocks), "ERROR: expression or block nested too deeply");
  // runaway sizes are script errors
  EXPECT_EQ(t.Run("array(1 << 40)"), "ERROR: array too big");
  EXPECT_EQ(t.Run("[].resize(1 << 40)"), "ERROR: array too big");
  // metamethods re-entering the VM are bounded too
  EXPECT_EQ(t.Run("local p = {}; p._get <- function(k) { return this[k]; }; local c = delegate p : {}; c.x"),
            "ERROR: the index 'x' does not exist");
}
