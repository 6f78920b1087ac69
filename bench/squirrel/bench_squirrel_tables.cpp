// Tables of integer keys at scale, our VM beside Lua 5.4 (workloads/tables.nut
// and tables.lua: the same functions, the same results, checked). Keys are
// i * step for i = 1 .. n; with step 1 Lua keeps them in its array part, with
// step -1 in its hash part. Times are CPU times of the call alone, the best
// over the iterations (each Lua figure the best of two runs in a child).
//
// - BM_BuildRead/step: 1M keys made in a new table, then read back once.
//   Counters sq_ms, lua_ms, ratio (sq_ms / lua_ms), and the spreads (slowest
//   over best, minus one).
// - BM_Lookup/n/step: a read t[i * step] in passes over a table of n keys in
//   order (4M reads in all), the loop alone taken off: sq_ns, lua_ns, ratio.
// - BM_PeakMemory/step: peak resident memory of a fresh process (the shell
//   sq, or lua5.4) that makes a table of 4M keys, less that of one that makes
//   none: sq_mb, lua_mb, ratio.
//
// Goals: 1M keys made and read within 1.5x Lua's hash part and 2x its array
// part; peak memory within 1.5x Lua's; our lookup cost flat from 1k to 4M
// keys within 2x.
//
// Figures, before and after the round that gave tables a dense form and a
// new hashed one, on the development machine (15 processors shared with
// other developers' builds and tests, load average 18 to 28): five runs
// pinned to processor 1, the old and the new program by turns, medians
// (each run's figure its best iteration); peak memory from three runs:
//
//   BM_BuildRead, 1M keys         ours before  ours after  Lua 5.4   ratio before  ratio after
//   keys 1..n (Lua's array part)     203 ms       18 ms      23 ms       8.6          0.78
//   keys -1..-n (Lua's hash part)    189 ms       48 ms      59 ms       3.3          0.82
//   ours with keys 1..n against Lua's hash part: 3.4 -> 0.30.
//
//   BM_Lookup, ns a read          1k     100k     1M     4M    4M / 1k
//   ours before, keys 1..n        5.7    11.2    75.5   82.2    14
//   ours after, keys 1..n         2.4     2.5     2.3    2.2    0.94
//   ours before, keys -1..-n      5.5     9.8    73.6   79.1    14
//   ours after, keys -1..-n       3.7     3.7     5.2    5.2    1.39
//   Lua 5.4, keys 1..n            2.0     2.0     1.9    2.0
//   Lua 5.4, keys -1..-n          3.9     3.8     3.8    3.8
//
//   BM_PeakMemory, 4M keys        ours before  ours after  Lua 5.4   ratio before  ratio after
//   keys 1..n                        185 MB       61 MB      64 MB       2.9          0.95
//   keys -1..-n                      185 MB      138 MB     144 MB       1.3          0.96
//   (ours before measured the same way from the old shell: the old program
//   measured its side in a fork of itself.)
//
// Instruction counts of one buildread(1M) under callgrind: 661M -> 348M
// with keys 1..n (Lua 338M), 661M -> 472M with keys -1..-n (Lua 690M).
// What the time had gone to and what changed: every key hashed to a random
// bucket (a multiplicative hash), so each read of a large table waited on a
// cache miss for the bucket and another for the node, and every table
// reserved as many 40-byte nodes as it had 8-byte buckets (48 bytes an
// entry). Now a table whose keys are consecutive integers made in
// increasing order (a counting loop's keys) is one array of values, 16
// bytes an entry, read by an index; any other table keeps 32-byte nodes
// and as many 32-bit buckets as node places (36 bytes an entry), an integer
// key's bucket being its low bits with the bits above folded in, so keys
// made in order sit side by side in both arrays. Both arrays grow in place
// by sq_vm_realloc, and reads, stores and new slots of tables end in place
// in the execution loop. Iteration stays in insertion order in both forms.

#include "SqLuaRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include "tests/support/BuildPaths.h"

namespace {

const std::string kWorkloads = build_paths::kSqWorkloadsFolder;
const std::string kNut = kWorkloads + "/tables.nut";
const std::string kLuaScript = kWorkloads + "/tables.lua";

struct Spread {
  double best = 1e30, worst = 0;
  void Add(double t) {
    best = std::min(best, t);
    worst = std::max(worst, t);
  }
  double Noise() const { return worst > 0 ? worst / best - 1 : 0; }
};

void BM_BuildRead(benchmark::State &state) {
  const SQInteger n = 1000000, step = state.range(0);
  sqlua::SqScript sq(kNut);
  if (!sq.ok()) {
    state.SkipWithError("script does not compile or set up");
    return;
  }
  const bool haveLua = sqlua::HaveLua();
  const std::string call = "buildread(" + std::to_string(n) + ", " + std::to_string(step) + ")";
  Spread ours, lua;
  for (auto _ : state) {
    SQInteger r1 = 0, r2 = 0;
    const double a = sq.Time("buildread", {n, step}, &r1), b = sq.Time("buildread", {n, step}, &r2);
    if (a < 0 || b < 0) {
      state.SkipWithError("script failed");
      return;
    }
    ours.Add(std::min(a, b));
    if (!haveLua) continue;
    const std::vector<double> out = sqlua::Numbers(sqlua::LuaOutput(
        kLuaScript, "local b, r = 1e9 for k = 1, 2 do local t = os.clock() r = " + call +
                        " b = math.min(b, os.clock() - t) end io.write(b, ' ', r)"));
    if (out.size() != 2 || (SQInteger)out[1] != r1) {
      state.SkipWithError("lua5.4 failed or its checksum differs");
      return;
    }
    lua.Add(out[0]);
  }
  state.counters["sq_ms"] = ours.best * 1e3;
  state.counters["sq_spread"] = ours.Noise();
  if (lua.worst > 0) {
    state.counters["lua_ms"] = lua.best * 1e3;
    state.counters["lua_spread"] = lua.Noise();
    state.counters["ratio"] = ours.best / lua.best;
  }
  state.SetLabel(step > 0 ? "keys 1..n (Lua's array part)" : "keys -1..-n (Lua's hash part)");
}
BENCHMARK(BM_BuildRead)->Arg(1)->Arg(-1)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_Lookup(benchmark::State &state) {
  const SQInteger n = state.range(0), step = state.range(1), reps = std::max<SQInteger>(1, 4000000 / n);
  sqlua::SqScript sq(kNut);
  SQInteger filled = 0;
  if (!sq.ok() || sq.Time("fill", {n, step}, &filled) < 0 || filled != n) {
    state.SkipWithError("script does not compile or set up");
    return;
  }
  const bool haveLua = sqlua::HaveLua();
  const std::string args = std::to_string(n) + ", " + std::to_string(step) + ", " + std::to_string(reps);
  Spread ours, lua;
  for (auto _ : state) {
    double r = 1e30, l = 1e30;
    for (int k = 0; k < 2; k++) {
      r = std::min(r, sq.Time("reads", {n, step, reps}));
      l = std::min(l, sq.Time("loops", {n, step, reps}));
    }
    ours.Add((r - l) * 1e9 / (double)(n * reps));
    if (!haveLua) continue;
    const std::vector<double> out = sqlua::Numbers(sqlua::LuaOutput(
        kLuaScript, "fill(" + std::to_string(n) + ", " + std::to_string(step) +
                        ") local r, l = 1e9, 1e9 for k = 1, 2 do local t = os.clock() reads(" + args +
                        ") r = math.min(r, os.clock() - t) t = os.clock() loops(" + args +
                        ") l = math.min(l, os.clock() - t) end io.write(r, ' ', l)"));
    if (out.size() != 2) {
      state.SkipWithError("lua5.4 failed");
      return;
    }
    lua.Add((out[0] - out[1]) * 1e9 / (double)(n * reps));
  }
  state.counters["sq_ns"] = ours.best;
  if (lua.worst > 0) {
    state.counters["lua_ns"] = lua.best;
    state.counters["ratio"] = ours.best / lua.best;
  }
}
BENCHMARK(BM_Lookup)
    ->ArgsProduct({{1000, 100000, 1000000, 4000000}, {1, -1}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The peak resident memory in MB of a fresh process that made a table of n
// keys i * step, less that of one that made none; negative when it fails.
double PeakOurs(SQInteger n, SQInteger step) {
  auto peak = [&](SQInteger keys) {
    const std::vector<double> kb = sqlua::Numbers(sqlua::CommandOutput(
        std::string(build_paths::kSqShellProgram).append(" ").append(kWorkloads).append("/tables_peak.nut ").append(kNut)
            .append(" ").append(std::to_string(keys)).append(" ").append(std::to_string(step))));
    return kb.size() == 1 ? kb[0] : -1e30;
  };
  return (peak(n) - peak(0)) / 1024;
}
double PeakLua(SQInteger n, SQInteger step) {
  auto peak = [&](SQInteger keys) {
    const std::vector<double> kb = sqlua::Numbers(sqlua::LuaOutput(
        kLuaScript, "if " + std::to_string(keys) + " > 0 then fill(" + std::to_string(keys) + ", " +
                        std::to_string(step) +
                        ") end io.write(io.open('/proc/self/status'):read('a'):match('VmHWM:%s*(%d+)'))"));
    return kb.size() == 1 ? kb[0] : -1e30;
  };
  return (peak(n) - peak(0)) / 1024;
}

void BM_PeakMemory(benchmark::State &state) {
  const SQInteger n = 4000000, step = state.range(0);
  double ours = 0, lua = 0;
  for (auto _ : state) {
    ours = PeakOurs(n, step);
    if (ours < 0) {
      state.SkipWithError("script failed");
      return;
    }
    if (!sqlua::HaveLua()) continue;
    lua = PeakLua(n, step);
    if (lua < 0) {
      state.SkipWithError("lua5.4 failed");
      return;
    }
  }
  state.counters["sq_mb"] = ours;
  if (lua > 0) {
    state.counters["lua_mb"] = lua;
    state.counters["ratio"] = ours / lua;
  }
}
BENCHMARK(BM_PeakMemory)->Arg(1)->Arg(-1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
