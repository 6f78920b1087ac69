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
// Goal: our VM within 2x Lua 5.4 on each workload. Figures, before and after
// the round that cut the cost of calls, on the development machine (15
// processors shared with seven other developers' builds and tests, load
// average 45 to 60): twelve runs of eleven iterations, six pinned to each
// of processors 11 and 12, the old and the new program interleaved; medians
// of the best CPU times, and of the ratio (ours / Lua 5.4's) with its range
// over the twelve runs in brackets:
//
//   workload                               ours before  ours after  Lua 5.4  ratio before      ratio after
//   fib      fib(30), a global function       142 ms       92 ms     74 ms   1.96 (1.65-2.20)  1.36 (1.14-1.56)
//   arith    3M integer and float steps       100 ms       81 ms     67 ms   1.48 (1.20-1.98)  1.23 (0.88-1.78)
//   sort     50000 numbers, script compare    105 ms       78 ms     44 ms   2.57 (1.93-3.19)  1.65 (1.37-1.84)
//   table    20000 string keys made and read   24 ms       30 ms     78 ms   0.32 (0.20-0.43)  0.36 (0.22-0.49)
//   strings  10000 lines of 40 parts          109 ms      105 ms     89 ms   1.26 (1.16-1.80)  1.24 (1.08-1.66)
//
// The load makes single runs wide (the slowest iteration of a run up to 2.4
// times its best on either side), so the instruction counts of one run()
// under callgrind (the shell's start-up taken off) are the steadier measure:
//   fib 1367M -> 1057M (Lua 802M), arith 1272M -> 1083M (929M),
//   sort 1009M -> 725M (406M), table 116M -> 110M (229M),
//   strings 971M -> 944M (860M).
// (table's medians in ms moved within the noise; its count fell.) Where the
// time went and what changed:
// - Calls: a call with as many arguments as parameters and its return now
//   need only the frame record; the loop keeps its instruction pointer in a
//   register (it had been spilled to memory and reloaded at every
//   instruction, the loop having lost its frame pointer register to one call
//   with a seventh argument); literals are read through the frame record;
//   frames lost a spare slot that every call set up and cleared; a call of a
//   bare name reads the name and sets 'this' in one instruction.
// - Conditions: a comparison that a jump tests at once is one instruction
//   (fib's n < 2, every loop's test, the compare function's < and >).
// - sort: the array's sort is the reference's heap sort (the order of equal
//   elements and of the compare calls is the reference's), which calls the
//   compare function 1.85 times as often as Lua's quicksort does (1.51M
//   against 0.82M calls), so each call must cost about half of Lua's. A
//   call from native code now enters and leaves as a plain call too, the
//   comparator is looked up once per sort, and the heap's next two levels
//   are prefetched while the comparator runs (a sift's children lie far
//   apart in a large array; a fifth of the sort's time went to waiting on
//   them).
// - strings: some 40% of the time is the hash and the string table lookup
//   that every new string needs (a Squirrel string is one object per text,
//   so every one is interned); left as it is, within the goal.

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
