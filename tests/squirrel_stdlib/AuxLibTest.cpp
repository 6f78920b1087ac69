/*
 * Runs small scripts and checks what the standard error handlers and the call stack printer write.
 * Handlers are installed first, then runRaising executes a script with errors raised, and the
 * printed text collects in m_output for the test to search. The expected layout is a header, the
 * frames from the innermost outwards, and then the locals. Both the VM and the output come from
 * the fixture, so a test that calls the printer directly sees its text in the same m_output.
 */
#include "ScriptFixture.h"

namespace {

class AuxLib : public ScriptFixture {
 protected:
  // Runs code with errors raised, so the installed handlers print.
  std::string runRaising(const std::string &code) {
    // Drops earlier output, so that the prefix checks in the tests start at this run's text.
    m_output.clear();
    SQInteger top = sq_gettop(m_vm);
    // SQTrue passes compile errors to the compiler error handler; on failure there is no closure
    // to call.
    if (SQ_SUCCEEDED(sq_compilebuffer(m_vm, code.data(), static_cast<SQInteger>(code.size()), "test.nut", SQTrue))) {
      // The root table becomes the script's this and is the single argument counted in sq_call.
      sq_pushroottable(m_vm);
      sq_call(m_vm, 1, SQFalse, SQTrue);
    }
    // Restores the stack whether compiling or running failed, and also drops the closure that
    // sq_call leaves behind.
    sq_settop(m_vm, top);
    return m_output;
  }
};

TEST_F(AuxLib, RuntimeErrorPrintsMessageCallStackAndLocals) {
  sqstd_seterrorhandlers(m_vm);
  std::string out = runRaising(
      "function fail(a) {\n"
      "  local word = \"w\";\n"
      "  local num = 1.5;\n"
      "  throw \"boom\";\n"
      "}\n"
      "fail(42);\n");
  // rfind with position 0 can match only at the start, so comparing with 0 is a prefix test.
  EXPECT_EQ(out.rfind("\nAN ERROR HAS OCCURED [boom]\n\nCALLSTACK\n*FUNCTION [fail()] test.nut line [4]\n", 0), 0u)
      << out;
  EXPECT_NE(out.find("*FUNCTION [main()] test.nut line [6]\n"), std::string::npos) << out;
  size_t locals = out.find("\nLOCALS\n");
  ASSERT_NE(locals, std::string::npos) << out;
  EXPECT_LT(out.find("*FUNCTION [main()]"), locals);
  for (const char *line : {"[a] 42\n", "[word] \"w\"\n", "[num] 1.5\n", "[this] TABLE\n"})
    EXPECT_NE(out.find(line, locals), std::string::npos) << line << " in " << out;
}

TEST_F(AuxLib, DeepRecursionListsEveryFrameButLocalsOfTheInnermostOnly) {
  sqstd_seterrorhandlers(m_vm);
  // r(0) to r(30) are 31 live frames when the throw happens.
  std::string out = runRaising("function r(n) { if (n == 30) throw \"deep\"; local x = r(n + 1); return x; }\nr(0);\n");
  size_t locals = out.find("\nLOCALS\n");
  ASSERT_NE(locals, std::string::npos) << out;
  size_t frames = 0;
  for (size_t at = out.find("*FUNCTION [r()]"); at != std::string::npos; at = out.find("*FUNCTION [r()]", at + 1)) ++frames;
  EXPECT_EQ(frames, 31u);
  size_t locals_n = 0;
  // Starting at the LOCALS heading, this counts one n per listed frame, here the values 30 down to
  // 22.
  for (size_t at = out.find("[n] ", locals); at != std::string::npos; at = out.find("[n] ", at + 1)) ++locals_n;
  EXPECT_EQ(locals_n, 9u);  // the nine innermost frames
  EXPECT_NE(out.find("[n] 30\n", locals), std::string::npos);
}

TEST_F(AuxLib, NonStringErrorsPrintUnknown) {
  sqstd_seterrorhandlers(m_vm);
  std::string out = runRaising("throw 5;");
  EXPECT_EQ(out.rfind("\nAN ERROR HAS OCCURED [unknown]\n", 0), 0u) << out;
}

TEST_F(AuxLib, CompileErrorsPrintSourceLineAndColumn) {
  sqstd_seterrorhandlers(m_vm);
  std::string out = runRaising("local a = 1;\nlocal = 2;\n");
  EXPECT_EQ(out.rfind("test.nut line = (2) column = (", 0), 0u) << out;
  EXPECT_NE(out.find(") : error "), std::string::npos) << out;
}

TEST_F(AuxLib, NothingPrintsWithoutAPrintFunction) {
  sqstd_seterrorhandlers(m_vm);
  // Clearing the print function after installing the handlers proves that they cope with its
  // absence when they run.
  sq_setprintfunc(m_vm, nullptr);
  EXPECT_EQ(runRaising("throw \"x\";"), "");
  sqstd_printcallstack(m_vm);
  EXPECT_EQ(m_output, "");
}

SQInteger printStackNative(HSQUIRRELVM v) {
  sqstd_printcallstack(v);
  return 0;
}

TEST_F(AuxLib, PrintCallStackFromANativeLeavesTheNativeOut) {
  sq_pushroottable(m_vm);
  sq_pushstring(m_vm, "dump", -1);
  sq_newclosure(m_vm, printStackNative, 0);
  // The table lies at -3, under the key and the closure, and sq_newslot pops those two.
  sq_newslot(m_vm, -3, SQFalse);
  // Starting from an empty stack gives the closing sq_gettop check its expected 0.
  sq_settop(m_vm, 0);
  std::string out = runRaising("function g(q) { dump(); }\ng(3);\n");
  EXPECT_EQ(out.rfind("\nCALLSTACK\n*FUNCTION [g()] test.nut line [1]\n*FUNCTION [main()] test.nut line [2]\n", 0), 0u)
      << out;
  size_t locals = out.find("\nLOCALS\n");
  ASSERT_NE(locals, std::string::npos) << out;
  EXPECT_NE(out.find("[q] 3\n", locals), std::string::npos) << out;
  EXPECT_EQ(sq_gettop(m_vm), 0);
}

}  // namespace
