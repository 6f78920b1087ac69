// Cost of single script operations in nanoseconds, the loop around them
// removed: each benchmark runs a loop of N operations and the same loop with
// the operation left out, and reports the difference per operation in the
// counter ns_per_op (the wall time per iteration covers the whole loop).
// Table-, class-, string-, call- and sort-heavy scripts are made of these.
//
// Before and after the round that gave tables a dense form and cut the cost
// of calls (five runs pinned to processor 1, the old and the new program by
// turns, load average 9 to 21; medians, ns an operation): IntKeyNewSlot 21.0
// -> 4.2, IntKeyNewSlotAfterClear 28.7 -> 4.2, IntKeyGet 18.3 -> 1.8,
// IntKeyDelete 22.4 -> 17.3, StringKeyNewSlot 44.4 -> 28.1, StringKeyGet
// 41.6 -> 24.7, StringKeyDelete 58.6 -> 35.9, ConcatStringInteger 66.7 ->
// 55.0, FieldAddAssign 14.2 -> 11.9, GlobalCall 20.1 -> 13.5, MethodCall
// 24.0 -> 22.2, FieldGet 3.4 -> 3.4, NewInstance 73.3 -> 73.8, SortIntegers
// 52.2 -> 54.8 (its code is unchanged, only moved; a sort alone timed by
// turns came out 1 to 2% slower),
// SortComparator 34.5 -> 24.1, Split20 742 -> 524, FormatIntString 99 -> 99.
#include "sqstdstring.h"
#include "squirrel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace {

// One VM holding the script's globals and two functions: op() runs the
// measured loop and base() the same loop without the operation.
class OpScript {
public:
  OpScript(const std::string &setup, const std::string &op, const std::string &base) {
    _v = sq_open(1024);
    sq_pushroottable(_v);
    sqstd_register_stringlib(_v);
    sq_settop(_v, 0);
    std::string src = setup + "\nfunction op() {\n" + op + "\n}\nfunction base() {\n" + base + "\n}\n";
    _ok = SQ_SUCCEEDED(sq_compilebuffer(_v, src.c_str(), (SQInteger)src.size(), "bench", SQFalse));
    if (_ok) {
      sq_pushroottable(_v);
      _ok = SQ_SUCCEEDED(sq_call(_v, 1, SQFalse, SQFalse));
    }
    sq_settop(_v, 0);
  }
  ~OpScript() { sq_close(_v); }
  bool ok() const { return _ok; }
  bool Call(const char *name) {
    sq_pushroottable(_v);
    sq_pushstring(_v, name, -1);
    bool done = SQ_SUCCEEDED(sq_get(_v, -2));
    if (done) {
      sq_pushroottable(_v);
      done = SQ_SUCCEEDED(sq_call(_v, 1, SQFalse, SQFalse));
    }
    sq_settop(_v, 0);
    return done;
  }
  double Seconds(const char *name) {
    auto t0 = std::chrono::steady_clock::now();
    if (!Call(name)) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

private:
  HSQUIRRELVM _v;
  bool _ok = false;
};

// ops: how many operations one call of op() performs.
void RunOp(benchmark::State &state, const std::string &setup, const std::string &op, const std::string &base,
           double ops) {
  OpScript s(setup, op, base);
  if (!s.ok()) {
    state.SkipWithError("script does not compile or set up");
    return;
  }
  // base and op interleave, each keeping its best time, so a busy machine
  // disturbs both alike
  double basecost = 1e30, best = 1e30;
  for (auto _ : state) {
    double t = s.Seconds("op");
    if (t < 0) {
      state.SkipWithError("script failed");
      return;
    }
    best = std::min(best, t);
    basecost = std::min(basecost, s.Seconds("base"));
  }
  state.counters["ns_per_op"] = (best - basecost) * 1e9 / ops;
}

// A loop of n steps around body, i counting from 0.
std::string Loop(int n, const std::string &body) {
  return "for (local i = 0; i < " + std::to_string(n) + "; i++) { " + body + " }";
}

const int kN = 100000;

void BM_IntKeyNewSlot(benchmark::State &state) {
  RunOp(state, "", "local t = {}; " + Loop(kN, "t[i] <- i;"), "local t = {}; " + Loop(kN, ""), kN);
}
BENCHMARK(BM_IntKeyNewSlot);

void BM_IntKeyNewSlotAfterClear(benchmark::State &state) {
  RunOp(state, "T <- {}; for (local i = 0; i < " + std::to_string(kN) + "; i++) T[i] <- i;",
        "local t = T; t.clear(); " + Loop(kN, "t[i] <- i;"), "local t = T; " + Loop(kN, ""), kN);
}
BENCHMARK(BM_IntKeyNewSlotAfterClear);

void BM_IntKeyGet(benchmark::State &state) {
  RunOp(state, "T <- {}; for (local i = 0; i < " + std::to_string(kN) + "; i++) T[i] <- i;",
        "local t = T, x; " + Loop(kN, "x = t[i];"), "local t = T, x; " + Loop(kN, "x = i;"), kN);
}
BENCHMARK(BM_IntKeyGet);

void BM_IntKeyDelete(benchmark::State &state) {
  std::string fill = Loop(kN, "t[i] <- i;");
  RunOp(state, "", "local t = {}; " + fill + Loop(kN, "delete t[i];"), "local t = {}; " + fill + Loop(kN, ""), kN);
}
BENCHMARK(BM_IntKeyDelete);

const std::string kKeys = "KEYS <- []; for (local i = 0; i < " + std::to_string(kN) + "; i++) KEYS.append(\"key\" + i);";

void BM_StringKeyNewSlot(benchmark::State &state) {
  RunOp(state, kKeys, "local t = {}, k = KEYS; " + Loop(kN, "t[k[i]] <- i;"),
        "local t = {}, k = KEYS, x; " + Loop(kN, "x = k[i];"), kN);
}
BENCHMARK(BM_StringKeyNewSlot);

void BM_StringKeyGet(benchmark::State &state) {
  RunOp(state, kKeys + "T <- {}; foreach (i, k in KEYS) T[k] <- i;", "local t = T, k = KEYS, x; " + Loop(kN, "x = t[k[i]];"),
        "local t = T, k = KEYS, x; " + Loop(kN, "x = k[i];"), kN);
}
BENCHMARK(BM_StringKeyGet);

void BM_StringKeyDelete(benchmark::State &state) {
  std::string fill = Loop(kN, "t[k[i]] <- i;");
  RunOp(state, kKeys, "local t = {}, k = KEYS; " + fill + Loop(kN, "delete t[k[i]];"),
        "local t = {}, k = KEYS, x; " + fill + Loop(kN, "x = k[i];"), kN);
}
BENCHMARK(BM_StringKeyDelete);

void BM_ConcatStringInteger(benchmark::State &state) {
  RunOp(state, "", "local x; " + Loop(kN, "x = \"k\" + i;"), "local x; " + Loop(kN, "x = i;"), kN);
}
BENCHMARK(BM_ConcatStringInteger);

void BM_FieldAddAssign(benchmark::State &state) {
  RunOp(state, "", "local rec = {a = 0}; " + Loop(kN, "rec.a += 1;"), "local rec = {a = 0}; " + Loop(kN, ""), kN);
}
BENCHMARK(BM_FieldAddAssign);

void BM_GlobalCall(benchmark::State &state) {
  RunOp(state, "function f() { return 1; }", Loop(kN, "f();"), Loop(kN, ""), kN);
}
BENCHMARK(BM_GlobalCall);

const std::string kClass = "class P { x = 0; y = 0; constructor(a, b) { x = a; y = b; } function m() { return x; } }";

void BM_MethodCall(benchmark::State &state) {
  RunOp(state, kClass, "local o = P(1, 2); " + Loop(kN, "o.m();"), "local o = P(1, 2); " + Loop(kN, ""), kN);
}
BENCHMARK(BM_MethodCall);

void BM_FieldGet(benchmark::State &state) {
  RunOp(state, kClass, "local o = P(1, 2), v; " + Loop(kN, "v = o.x;"), "local o = P(1, 2), v; " + Loop(kN, "v = i;"),
        kN);
}
BENCHMARK(BM_FieldGet);

void BM_NewInstance(benchmark::State &state) {
  RunOp(state, kClass, "local v; " + Loop(kN, "v = P(1, 2);"), "local v; " + Loop(kN, "v = i;"), kN);
}
BENCHMARK(BM_NewInstance);

const int kSortN = 20000;
const std::string kSortData = "SRC <- []; local s = 12345; for (local i = 0; i < " + std::to_string(kSortN) +
                              "; i++) { s = (s * 1103515245 + 12345) % 2147483648; SRC.append(s); }"
                              "function cmp(a, b) { return a > b ? 1 : a < b ? -1 : 0; }"
                              "NCMP <- 0; function countcmp(a, b) { NCMP++; return a > b ? 1 : a < b ? -1 : 0; }"
                              "SRC.slice(0).sort(countcmp);";

void BM_SortIntegers(benchmark::State &state) {
  RunOp(state, kSortData, "local a = SRC.slice(0); a.sort();", "local a = SRC.slice(0);", kSortN);
}
BENCHMARK(BM_SortIntegers);

// Per comparison: the count comes from a run with a counting comparator.
void BM_SortComparator(benchmark::State &state) {
  double ncmp = 0;
  HSQUIRRELVM v = sq_open(1024);
  std::string src = kSortData + " return NCMP;";
  if (SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), "probe", SQFalse))) {
    sq_pushroottable(v);
    if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse))) {
      SQInteger n = 0;
      sq_getinteger(v, -1, &n);
      ncmp = (double)n;
    }
  }
  sq_close(v);
  if (ncmp <= 0) {
    state.SkipWithError("no comparisons counted");
    return;
  }
  RunOp(state, kSortData, "local a = SRC.slice(0); a.sort(cmp);", "local a = SRC.slice(0);", ncmp);
}
BENCHMARK(BM_SortComparator);

const std::string kLine = "LINE <- \"\"; for (local i = 0; i < 20; i++) LINE += (i ? \",\" : \"\") + \"tok\" + i;";

void BM_Split20(benchmark::State &state) {
  const int n = 10000;
  RunOp(state, kLine, "local s = LINE, x; " + Loop(n, "x = split(s, \",\");"), "local s = LINE, x; " + Loop(n, "x = s;"),
        n);
}
BENCHMARK(BM_Split20);

void BM_FormatIntString(benchmark::State &state) {
  RunOp(state, "", "local x; " + Loop(kN, "x = format(\"%d|%s\", i, \"ab\");"), "local x; " + Loop(kN, "x = i;"), kN);
}
BENCHMARK(BM_FormatIntString);

} // namespace
