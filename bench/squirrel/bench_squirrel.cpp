// VM speed on typical script work: recursive calls, loops, string building,
// table and class access. Each benchmark compiles once and times the calls.
//
// Before and after the round that cut the cost of calls and gave tables a
// dense form (nine runs pinned to processor 1, the old and the new program
// by turns, load average 12 to 16; medians of the CPU time per iteration):
// RecursiveFib 11.5 -> 7.8 ms, NumericLoop 17.5 -> 9.8 ms, StringBuilding
// 0.66 -> 0.58 ms, TableAccess 0.79 -> 0.66 ms, ClassMethods 9.0 -> 5.7 ms,
// LongKeysDifferingEarly 1.18 -> 0.65 ms. Single runs move by a fifth with
// the machine's load; the instruction counts fell in every one.
#include "sqstdstring.h"
#include "squirrel.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

class Script {
public:
  explicit Script(const char *src) {
    _v = sq_open(1024);
    sq_pushroottable(_v);
    sqstd_register_stringlib(_v);
    sq_pop(_v, 1);
    sq_compilebuffer(_v, src, (SQInteger)strlen(src), "bench", SQFalse);
    sq_pushroottable(_v);
    sq_call(_v, 1, SQFalse, SQFalse);
    sq_pop(_v, 1);
    sq_pushroottable(_v);
    sq_pushstring(_v, "run", -1);
    sq_get(_v, -2);
  }
  ~Script() { sq_close(_v); }
  void Run() {
    sq_pushroottable(_v);
    sq_call(_v, 1, SQFalse, SQFalse);
  }

private:
  HSQUIRRELVM _v;
};

void BM_RecursiveFib(benchmark::State &state) {
  Script s("function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } function run() { return fib(25); }");
  for (auto _ : state) s.Run();
}
BENCHMARK(BM_RecursiveFib);

void BM_NumericLoop(benchmark::State &state) {
  Script s("function run() { local s = 0; for (local i = 0; i < 1000000; i++) s += i * 2 % 7; return s; }");
  for (auto _ : state) s.Run();
}
BENCHMARK(BM_NumericLoop);

void BM_StringBuilding(benchmark::State &state) {
  Script s("function run() { local s = \"\"; for (local i = 0; i < 2000; i++) s += i; return s.len(); }");
  for (auto _ : state) s.Run();
}
BENCHMARK(BM_StringBuilding);

void BM_TableAccess(benchmark::State &state) {
  Script s("function run() { local t = {}; for (local i = 0; i < 10000; i++) t[\"k\" + (i % 100)] <- i;"
           "local sum = 0; foreach (k, v in t) sum += v; return sum; }");
  for (auto _ : state) s.Run();
}
BENCHMARK(BM_TableAccess);

void BM_ClassMethods(benchmark::State &state) {
  Script s("class P { x = 0; y = 0; function move(d) { x += d; y -= d; return this; } }"
           "function run() { local p = P(); for (local i = 0; i < 100000; i++) p.move(1); return p.x; }");
  for (auto _ : state) s.Run();
}
BENCHMARK(BM_ClassMethods);

// Long keys that differ only near their start: every byte must reach the
// hash, or they crowd one bucket.
void BM_LongKeysDifferingEarly(benchmark::State &state) {
  Script s("PAD <- \"\"; for (local i = 0; i < 634; i++) PAD += \"x\";"
           "KEYS <- []; for (local i = 0; i < 20000; i++) KEYS.append(format(\"%05d\", i) + PAD);"
           "function run() { local t = {}; foreach (k in KEYS) t[k] <- 1; return t.len(); }");
  for (auto _ : state) s.Run();
}
BENCHMARK(BM_LongKeysDifferingEarly);

} // namespace
