// Table-driven script checks: each snippet runs in a fresh VM and must print
// exactly the expected text ("ERROR: <message>" for an uncaught error).
#pragma once
#include "SqTestVm.h"

#include <gtest/gtest.h>

struct SqCase {
  const char *source;
  const char *expected;
};

template <size_t N> void ExpectCases(const SqCase (&cases)[N]) {
  for (const SqCase &c : cases) {
    SqTestVm vm;
    EXPECT_EQ(vm.Run(c.source), c.expected) << "script: " << c.source;
  }
}
