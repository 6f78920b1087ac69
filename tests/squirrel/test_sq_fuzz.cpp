// Damaged source never crashes the compiler: every sample, mutated many
// times with a fixed seed, either compiles or fails with an error.
#include "SqTestVm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Returns an empty string when the file cannot be opened, which the test takes as the signal to
// skip.
std::string ReadSample(const std::string &name) {
  std::ifstream f("/work/shared/reference/squirrel/samples/" + name + ".nut", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Xorshift generator: the fixed seed repeats the same mutations on every run. The state must not
// be zero, or it would stay zero.
struct Rng {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint64_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
};

} // namespace

TEST(SqFuzz, MutatedSourcesCompileOrFail) {
  const char *names[] = {"class", "classattributes", "coroutines", "delegation", "generators",
                         "list",  "matrix",          "metamethods", "methcall",  "flow"};
  const char tokens[] = "{}()[];,.:=<>+-*/%!&|^~\"'@#\n ";
  Rng rng;
  // One VM serves all rounds, so anything a failed compile leaves behind meets the next source.
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  int compiled = 0, failed = 0;
  for (const char *name : names) {
    std::string src = ReadSample(name);
    if (src.empty()) GTEST_SKIP() << "reference samples not present";
    for (int round = 0; round < 150; round++) {
      std::string m = src;
      int edits = 1 + (int)(rng.Next() % 4);
      // Erasing can empty the text, and the modulo below needs a size above zero.
      for (int e = 0; e < edits && !m.empty(); e++) {
        size_t pos = rng.Next() % m.size();
        switch (rng.Next() % 3) {
        // The - 1 leaves out the literal's terminating null.
        case 0: m[pos] = tokens[rng.Next() % (sizeof(tokens) - 1)]; break;
        case 1: m.erase(pos, 1 + rng.Next() % 8); break;
        default: m.insert(pos, 1, tokens[rng.Next() % (sizeof(tokens) - 1)]); break;
        }
      }
      if (SQ_SUCCEEDED(sq_compilebuffer(v, m.c_str(), (SQInteger)m.size(), name, SQFalse))) {
        compiled++;
        // Success leaves the closure on the stack, failure leaves nothing; the check below holds
        // for both.
        sq_pop(v, 1);
      } else {
        failed++;
      }
      ASSERT_EQ(sq_gettop(v), 0);
    }
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(compiled, 0);
}
