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
// Figures on the development machine (8 cores shared with seven other
// developers' builds, load average near 30; three runs of eleven iterations;
// ratio = our best CPU time / Lua 5.4's, lowest to highest of the three):
//   fib      fib(30), a global function      1.83 .. 1.99  (106 .. 113 ms)
//   arith    3M integer and float steps      1.38 .. 1.46
//   sort     50000 numbers, script compare   1.87 .. 1.97
//   table    20000 string keys made and read 0.32 .. 0.36
//   strings  10000 lines of 40 parts         1.40 .. 1.78
// The runs were noisy: within one run the slowest iteration took 17% to
// 320% longer than the best on either side, so only the bests compare. sort
// stays near 2: the array's sort is the reference's heap sort (the order of
// equal elements and of the compare calls is the reference's), which calls
// the compare function 1.85 times as often as Lua's quicksort does (1.51M
// against 0.82M calls); per call the two are close. fib's time goes to the
// call and return themselves (frame set-up, the frame's slots cleared, the
// global lookup of fib).
#include "squirrel.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include "tests/support/BuildPaths.h"

namespace {

const std::string kWorkloads = build_paths::kSqWorkloadsFolder;
const char *kLua = "/usr/bin/lua5.4";

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// A workload's Squirrel side: the script compiled and run once (defining
// run()), then run() called on demand.
class SqWorkload {
public:
  explicit SqWorkload(const std::string &path) {
    _v = sq_open(1024);
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string src = ss.str();
    _ok = !src.empty() && SQ_SUCCEEDED(sq_compilebuffer(_v, src.c_str(), (SQInteger)src.size(), path.c_str(), SQFalse));
    if (_ok) {
      sq_pushroottable(_v);
      _ok = SQ_SUCCEEDED(sq_call(_v, 1, SQFalse, SQFalse));
    }
    sq_settop(_v, 0);
  }
  ~SqWorkload() { sq_close(_v); }
  bool ok() const { return _ok; }
  // CPU seconds of one run() call; negative when it fails
  double Time() {
    sq_pushroottable(_v);
    sq_pushstring(_v, "run", -1);
    bool done = SQ_SUCCEEDED(sq_get(_v, -2));
    sq_pushroottable(_v);
    const double t0 = CpuSeconds();
    done = done && SQ_SUCCEEDED(sq_call(_v, 1, SQFalse, SQFalse));
    const double t = CpuSeconds() - t0;
    sq_settop(_v, 0);
    return done ? t : -1;
  }

private:
  HSQUIRRELVM _v;
  bool _ok = false;
};

// The Lua side: a child lua5.4 runs the script's run() twice and prints the
// better CPU time; negative when it cannot.
double LuaTime(const std::string &path) {
  // Appended rather than joined with +: GCC 12 takes the + chain on a
  // temporary for a write past the string's end (a false -Warray-bounds).
  const std::string cmd = std::string(kLua)
                              .append(" -e \"dofile('")
                              .append(path)
                              .append("') local b = 1e9 for k = 1, 2 do local t = os.clock() run() "
                                      "b = math.min(b, os.clock() - t) end io.write(b)\"");
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[64] = {};
  const size_t n = fread(buf, 1, sizeof buf - 1, p);
  const int st = pclose(p);
  return n > 0 && st == 0 ? std::atof(buf) : -1;
}

void RunWorkload(benchmark::State &state, const char *name) {
  SqWorkload sq(kWorkloads + "/" + name + ".nut");
  if (!sq.ok()) {
    state.SkipWithError("script does not compile or set up");
    return;
  }
  const std::string lua = kWorkloads + "/" + name + ".lua";
  const bool haveLua = access(kLua, X_OK) == 0;
  double sqBest = 1e30, sqWorst = 0, luaBest = 1e30, luaWorst = 0;
  for (auto _ : state) {
    const double a = sq.Time(), b = sq.Time();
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
