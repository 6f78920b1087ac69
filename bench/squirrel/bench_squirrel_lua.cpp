// Our VM beside Lua 5.4 on five workloads written in both languages
// (workloads/NAME.nut and NAME.lua): recursive calls, an arithmetic loop, a
// sort with a script compare function, a table with string keys, and
// strings built from parts. Each iteration runs the Squirrel script's run()
// in this process, then, when lua5.4 is installed, the Lua script's in a
// child process, so a busy machine disturbs both alike; each side is timed
// in CPU time around run() alone (best of two calls). Counters: sq_ms and
// lua_ms (the best over the iterations), ratio (sq_ms / lua_ms), and
// sq_spread and lua_spread (slowest over best, minus one: the noise).
//
// Goal: our VM within 1.5x Lua 5.4 on each workload, by instruction counts
// and by time (it was 2x, met the round before: fib 1.36, arith 1.23, sort
// 1.65, table 0.36, strings 1.24 then, under loads of 45 to 60).
//
// Figures, before and after the round that cut the cost of calls again, on
// the development machine (15 processors shared with other developers'
// builds and tests, load average 18 to 28): seven runs of eleven iterations
// pinned to processor 1, the old and the new program by turns; medians of
// the best CPU times, and of the ratio (ours / Lua 5.4's) with its range
// over the seven runs in brackets:
//
//   workload                               ours before  ours after  Lua 5.4  ratio before      ratio after
//   fib      fib(30), a global function        87 ms       73 ms     52 ms   1.65 (1.62-1.68)  1.41 (1.37-1.44)
//   arith    3M integer and float steps        66 ms       50 ms     48 ms   1.39 (1.37-1.59)  1.08 (1.06-1.08)
//   sort     50000 numbers, script compare     51 ms       41 ms     30 ms   1.68 (1.63-1.81)  1.35 (1.29-1.39)
//   table    20000 string keys made and read   11 ms       10 ms     23 ms   0.47 (0.46-0.53)  0.42 (0.39-0.43)
//   strings  10000 lines of 40 parts           78 ms       70 ms     55 ms   1.41 (1.39-1.45)  1.29 (1.27-1.37)
//
// Instruction counts of one run() under callgrind (the shell's start-up
// taken off), the steadier measure: fib 1152M -> 927M (Lua 802M: 1.16x),
// arith 1197M -> 999M (928M: 1.08x), sort 751M -> 555M (405M: 1.37x), table
// 112M -> 100M (229M: 0.44x), strings 958M -> 888M (857M: 1.04x). Where the
// time went and what changed:
// - The loop had lost its frame pointer register again (Get had grown a
//   sixth parameter, so a call of it pushed a seventh argument) and with it
//   the instruction pointer's register: every instruction read and wrote
//   the pointer in memory. Get takes five parameters again.
// - The compiler's straight-line vectorizer paired the copies of a call's
//   stack base and top into one wide load right after the two were stored
//   one by one; the load waited for both stores (the sort's hottest
//   instruction). sqvm.cpp compiles without it.
// - Calls: the closure keeps the argument count that makes a call of it
//   plain, the VM the stack and depth bounds, and a frame entered plain says
//   so, so the checks of a call and of its return are a few compares.
//   Returns: a
//   jump to a return is that return, a branch that moves or loads its value
//   for the return after it returns it at once (fib's n < 2 ? n : ...), and
//   an integer constant returned is one instruction (the compare
//   function's -1, 1 and 0). +, - and * by a constant are each their own
//   code.
// - sort: still the reference's heap sort (the order of equal elements and
//   of the compare calls is the reference's), which calls the compare
//   function 1.85 times as often as Lua's quicksort (1.51M against 0.82M
//   calls): each call costs 367 instructions now against Lua's 494. The
//   call of the compare function is inline in the sort, which takes its
//   order as a type (no tests of which kind per call), and keeps the answer
//   in place.
// - Loops: a postfix increment whose value is not read (a loop's i++) copies
//   no old value.
// - strings: each new string is hashed and looked up in the string table
//   (every Squirrel string is interned). The hash's steps are one multiply
//   deep now, and its last bytes are read in at most two loads inside the
//   text: they had been copied byte by byte and read back as a word, which
//   waited on every one of those stores.

#include "SqLuaRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include "tests/support/BuildPaths.h"

namespace {

const std::string kWorkloads = build_paths::kSqWorkloadsFolder;

// The Lua side: a child lua5.4 runs the script's run() twice and prints the
// better CPU time; negative when it cannot.
double LuaTime(const std::string &path) {
  const std::vector<double> out = sqlua::Numbers(sqlua::LuaOutput(
      path, "local b = 1e9 for k = 1, 2 do local t = os.clock() run() b = math.min(b, os.clock() - t) end io.write(b)"));
  return out.size() == 1 ? out[0] : -1;
}

void RunWorkload(benchmark::State &state, const char *name) {
  sqlua::SqScript sq(kWorkloads + "/" + name + ".nut");
  if (!sq.ok()) {
    state.SkipWithError("script does not compile or set up");
    return;
  }
  const std::string lua = kWorkloads + "/" + name + ".lua";
  const bool haveLua = sqlua::HaveLua();
  double sqBest = 1e30, sqWorst = 0, luaBest = 1e30, luaWorst = 0;
  for (auto _ : state) {
    const double a = sq.Time("run"), b = sq.Time("run");
    if (a < 0 || b < 0) {
      state.SkipWithError("script failed");
      return;
    }
    sqBest = std::min(sqBest, std::min(a, b));
    sqWorst = std::max(sqWorst, std::min(a, b));
    if (haveLua) {
      const double l = LuaTime(lua);
      if (l >= 0) {
        luaBest = std::min(luaBest, l);
        luaWorst = std::max(luaWorst, l);
      }
    }
  }
  state.counters["sq_ms"] = sqBest * 1e3;
  state.counters["sq_spread"] = sqWorst / sqBest - 1;
  if (luaWorst > 0) {
    state.counters["lua_ms"] = luaBest * 1e3;
    state.counters["lua_spread"] = luaWorst / luaBest - 1;
    state.counters["ratio"] = sqBest / luaBest;
  } else {
    state.SetLabel(haveLua ? "lua5.4 failed: no ratio" : "no lua5.4 (scripts/setup installs it): no ratio");
  }
}

#define SQ_VS_LUA(name)                                                                                           \
  void BM_##name(benchmark::State &state) { RunWorkload(state, #name); }                                         \
  BENCHMARK(BM_##name)->Iterations(11)->Unit(benchmark::kMillisecond)
SQ_VS_LUA(fib);
SQ_VS_LUA(arith);
SQ_VS_LUA(sort);
SQ_VS_LUA(table);
SQ_VS_LUA(strings);

} // namespace
