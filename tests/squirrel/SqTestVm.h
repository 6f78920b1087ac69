// A VM for tests: print output and errors are captured into strings.
#pragma once
#include "squirrel.h"

#include <string>

class SqTestVm {
public:
  SqTestVm();
  ~SqTestVm();
  SqTestVm(const SqTestVm &) = delete;
  SqTestVm &operator=(const SqTestVm &) = delete;

  HSQUIRRELVM vm() const { return _v; }
  // Compiles and runs source; returns what it printed. On a compile or
  // runtime error the text "ERROR: <message>" is appended.
  std::string Run(const std::string &source, const std::string &name = "test");
  // The compile error handler's last report: "source:line:column: message".
  const std::string &compileError() const { return _compileerror; }
  std::string &output() { return _out; }

private:
  static void Print(HSQUIRRELVM v, const SQChar *fmt, ...);
  static void CompileError(HSQUIRRELVM v, const SQChar *desc, const SQChar *src, SQInteger line, SQInteger col);
  HSQUIRRELVM _v;
  std::string _out;
  std::string _compileerror;
};
