// The standalone interpreter run as a user runs it: what it prints for an
// uncaught error or a compile error, its exit status and its arguments.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include "support/BuildPaths.h"

namespace {

struct ShellRun {
  std::string out;
  int status = -1;
};

// Runs script from the file name.nut.
ShellRun RunShellNamed(const std::string &name, const std::string &script, const std::string &args = "") {
  const std::string path = name + ".nut";
  std::ofstream(path, std::ios::binary) << script;
  ShellRun r;
  // Appended rather than joined with +: GCC 12 takes the + chain on a
  // temporary for a write past the string's end (a false -Warray-bounds).
  const std::string command = std::string(build_paths::kSqShellProgram).append(" ").append(path).append(" ").append(args);
  FILE *p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::remove(path.c_str());
  return r;
}

// Runs script from a file named after the running test (tests may run at once).
ShellRun RunShell(const std::string &script, const std::string &args = "") {
  return RunShellNamed(::testing::UnitTest::GetInstance()->current_test_info()->name(), script, args);
}

TEST(SqShell, UncaughtErrorDumpEndsWithTheErrorLine) {
  ShellRun r = RunShell("local k = 2;\n"
                        "local h = function(a, b) : (k) { local c = a + b; local d = c * k; return d.zz; };\n"
                        "h(1, 2);\n");
  EXPECT_EQ(r.out, "\nAN ERROR HAS OCCURED [the index 'zz' does not exist]\n\n"
                   "CALLSTACK\n"
                   "*FUNCTION [unknown()] UncaughtErrorDumpEndsWithTheErrorLine.nut line [2]\n"
                   "*FUNCTION [main()] UncaughtErrorDumpEndsWithTheErrorLine.nut line [3]\n\n"
                   "LOCALS\n"
                   "[k] 2\n[d] 6\n[c] 3\n[b] 2\n[a] 1\n[this] TABLE\n"
                   "[h] CLOSURE\n[k] 2\n[this] TABLE\n"
                   "Error [the index 'zz' does not exist]\n");
  EXPECT_EQ(r.status, 1);
}

TEST(SqShell, OnlyTheNineInnermostFramesListLocals) {
  ShellRun r = RunShell("function f(n) { local mark = n; if (n == 0) throw \"deep\"; f(n - 1); }\nf(20);\n");
  size_t locals = r.out.find("LOCALS\n");
  ASSERT_NE(locals, std::string::npos);
  std::string tail = r.out.substr(locals);
  size_t frames = 0;
  for (size_t at = tail.find("[this]"); at != std::string::npos; at = tail.find("[this]", at + 1)) ++frames;
  EXPECT_EQ(frames, 9u);
  EXPECT_NE(tail.find("[mark] 0\n[n] 0\n[this] TABLE\n[mark] 1\n"), std::string::npos) << tail;
  EXPECT_EQ(r.status, 1);
}

TEST(SqShell, CompileErrorLineThenTheErrorLine) {
  ShellRun r = RunShell("local x = 1\nlocal = 2\n");
  EXPECT_EQ(r.out, "CompileErrorLineThenTheErrorLine.nut line = (2) column = (8) : error expected 'IDENTIFIER'\n"
                   "Error [expected 'IDENTIFIER']\n");
  EXPECT_EQ(r.status, 1);
}

TEST(SqShell, ArgumentsReachTheScriptThroughArgsOnly) {
  ShellRun r = RunShell("print(ARGS.len() + \" \" + ARGS[0] + ARGS[1]);\n", "a b");
  EXPECT_EQ(r.out, "2 ab");
  EXPECT_EQ(r.status, 0);
}

// Scripts whose whole output was compared line by line with the reference
// interpreter's.
TEST(SqShell, ConformsToTheReferenceOutput) {
  const struct {
    const char *name;
    const char *script;
    const char *expected;
    int status;
  } cases[] = {
      // a call refused for its arguments is an error like any other: the try
      // around call() catches it, so the handler hears of nothing
      {"call_wrong_arguments_caught",
       "function f() { return 1; }\n"
       "try { f.call(this, 1); } catch (e) { print(\"caught \" + e + \"\\n\"); }\n"
       "try { f.acall([this, 1]); } catch (e) { print(\"caught \" + e + \"\\n\"); }\n"
       "try { f.pcall(this, 1); } catch (e) { print(\"caught \" + e + \"\\n\"); }\n"
       "try { f.pacall([this, 1]); } catch (e) { print(\"caught \" + e + \"\\n\"); }\n"
       "print(\"done\\n\");\n",
       "caught wrong number of parameters\ncaught wrong number of parameters\n"
       "caught wrong number of parameters\ncaught wrong number of parameters\ndone\n",
       0},
      // uncaught, it is reported once, from where call() was called
      {"call_wrong_arguments_uncaught",
       "function f() { return 1; }\n"
       "f.call(this, 1);\n",
       "\nAN ERROR HAS OCCURED [wrong number of parameters]\n\n"
       "CALLSTACK\n"
       "*FUNCTION [main()] call_wrong_arguments_uncaught.nut line [2]\n\n"
       "LOCALS\n"
       "[this] TABLE\n"
       "Error [wrong number of parameters]\n",
       1},
      // an error nothing catches inside a resumed generator: its frame heads
      // the call stack, with its locals
      {"generator_error_uncaught",
       "class Consumer {\n"
       "  function take(g) {\n"
       "    return resume g;\n"
       "  }\n"
       "}\n"
       "function producer(limit) {\n"
       "  if (limit < 3) throw \"too few\";\n"
       "  yield limit;\n"
       "}\n"
       "local c = Consumer();\n"
       "c.take(producer(2));\n",
       "\nAN ERROR HAS OCCURED [too few]\n\n"
       "CALLSTACK\n"
       "*FUNCTION [producer()] generator_error_uncaught.nut line [7]\n"
       "*FUNCTION [take()] generator_error_uncaught.nut line [3]\n"
       "*FUNCTION [main()] generator_error_uncaught.nut line [11]\n\n"
       "LOCALS\n"
       "[limit] 2\n[this] TABLE\n"
       "[g] GENERATOR\n[this] INSTANCE\n"
       "[c] INSTANCE\n[this] TABLE\n"
       "Error [too few]\n",
       1},
  };
  for (const auto &c : cases) {
    ShellRun r = RunShellNamed(c.name, c.script);
    EXPECT_EQ(r.out, c.expected) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

}  // namespace
