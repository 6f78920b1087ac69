#pragma once
// A VM with the base and standard libraries whose print output is captured,
// for tests that run script snippets against the libraries.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "sqstdaux.h"
#include "sqstdblob.h"
#include "sqstdio.h"
#include "sqstdmath.h"
#include "sqstdstring.h"
#include "sqstdsystem.h"
#include "squirrel.h"

class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_vm = sq_open(1024);
    sq_setforeignptr(m_vm, this);
    sq_setprintfunc(m_vm, capture);
    sq_pushroottable(m_vm);
    sqstd_register_bloblib(m_vm);
    sqstd_register_iolib(m_vm);
    sqstd_register_systemlib(m_vm);
    sqstd_register_mathlib(m_vm);
    sqstd_register_stringlib(m_vm);
    sq_settop(m_vm, 0);
  }
  void TearDown() override { sq_close(m_vm); }

  // Runs a snippet with the root table as 'this' and returns what it printed;
  // a compile or runtime error appends "ERROR: <last error>".
  std::string run(const std::string &code) {
    m_output.clear();
    SQInteger top = sq_gettop(m_vm);
    if (SQ_FAILED(sq_compilebuffer(m_vm, code.data(), static_cast<SQInteger>(code.size()), "test", SQFalse))) {
      appendLastError();
    } else {
      sq_pushroottable(m_vm);
      if (SQ_FAILED(sq_call(m_vm, 1, SQFalse, SQFalse))) appendLastError();
    }
    sq_settop(m_vm, top);
    return m_output;
  }

  void appendLastError() {
    sq_getlasterror(m_vm);
    const SQChar *s = nullptr;
    if (SQ_SUCCEEDED(sq_getstring(m_vm, -1, &s))) {
      m_output += "ERROR: ";
      m_output += s;
    } else {
      m_output += "ERROR: <not a string>";
    }
    sq_poptop(m_vm);
  }

  static void capture(HSQUIRRELVM v, const SQChar *fmt, ...) {
    auto *self = static_cast<ScriptFixture *>(sq_getforeignptr(v));
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n > 0) {
      std::string piece(static_cast<size_t>(n) + 1, '\0');
      std::vsnprintf(piece.data(), piece.size(), fmt, args);
      piece.resize(static_cast<size_t>(n));
      self->m_output += piece;
    }
    va_end(args);
  }

  struct Case {
    const char *code;
    const char *expected;
  };
  void expectAll(std::initializer_list<Case> cases) {
    for (const Case &c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
  }

  HSQUIRRELVM m_vm = nullptr;
  std::string m_output;
};
