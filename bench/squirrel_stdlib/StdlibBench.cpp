// Speed of the standard libraries: the regular-expression engine on its own,
// and scripts run through the VM that lean on the string library, string
// building and sorting with a comparator.
#include <benchmark/benchmark.h>

#include <string>

#include "sqstdblob.h"
#include "sqstdio.h"
#include "sqstdmath.h"
#include "sqstdstring.h"
#include "sqstdsystem.h"
#include "squirrel.h"
#include "squirrel/stdlib/Regex.h"

namespace {

// Builds 400 entries, such as "word2 value=74; " for i = 2, and then the tail. The only hyphen in
// the text is in "key-12345", so the benchmark's pattern can match nowhere earlier and a search
// has to get through all the entries first.
std::string sampleText() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "word" + std::to_string(i) + " value=" + std::to_string(i * 37) + "; ";
  text += "key-12345 end";
  return text;
}

// The pattern is compiled and the text built before the loop, so only the search is timed.
// DoNotOptimize uses the result so the compiler cannot drop the call.
void BM_RegexSearchEngine(benchmark::State &state) {
  sqstd::Regex rex;
  rex.compile("[a-z]+-(\\d+)");
  std::string text = sampleText();
  for (auto _ : state) {
    const char *b, *e;
    benchmark::DoNotOptimize(rex.search(text.data(), text.data() + text.size(), &b, &e));
  }
  // Counting the whole text per search is nearly exact, since the match ends four characters
  // before the text does.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RegexSearchEngine);

// A VM with every library and one compiled script, called once per iteration.
class ScriptRunner {
 public:
  // The libraries register into the table on top of the stack, so the root table is pushed first.
  // Emptying the stack afterwards makes the compiled closure land in slot 1, where call() looks
  // for it.
  explicit ScriptRunner(const char *code) {
    m_vm = sq_open(1024);
    sq_pushroottable(m_vm);
    sqstd_register_bloblib(m_vm);
    sqstd_register_iolib(m_vm);
    sqstd_register_mathlib(m_vm);
    sqstd_register_stringlib(m_vm);
    sqstd_register_systemlib(m_vm);
    sq_settop(m_vm, 0);
    m_ok = SQ_SUCCEEDED(sq_compilebuffer(m_vm, code, static_cast<SQInteger>(std::char_traits<char>::length(code)),
                                         "bench", SQFalse));
  }
  ~ScriptRunner() { sq_close(m_vm); }
  bool ok() const { return m_ok; }
  bool call() {
    // Pushes a copy of the closure, because sq_call works on the top of the stack. The root table
    // is the one argument, the script's "this". Cutting back to one slot drops the copy after
    // success or failure, leaving the closure for the next call.
    sq_push(m_vm, 1);
    sq_pushroottable(m_vm);
    bool done = SQ_SUCCEEDED(sq_call(m_vm, 1, SQFalse, SQFalse));
    sq_settop(m_vm, 1);
    return done;
  }

 private:
  HSQUIRRELVM m_vm;
  bool m_ok;
};

// Compiling happens once, outside the timing. An iteration runs the script's whole body, so the
// building of its data is timed too.
void runScript(benchmark::State &state, const char *code) {
  ScriptRunner runner(code);
  if (!runner.ok()) {
    state.SkipWithError("script does not compile");
    return;
  }
  for (auto _ : state) {
    if (!runner.call()) {
      state.SkipWithError("script failed");
      return;
    }
  }
}

// The joined string ends in a comma, so the length test keeps an empty piece away from
// tointeger(). The total comes to 1999000.
void BM_ScriptStringBuilding(benchmark::State &state) {
  runScript(state,
            "local s = \"\";"
            "for (local i = 0; i < 2000; ++i) s += i + \",\";"
            "local parts = split(s, \",\");"
            "local total = 0;"
            "foreach (p in parts) if (p.len() > 0) total += p.tointeger();");
}
BENCHMARK(BM_ScriptStringBuilding);

// For i = 7 the stripped result is "7|n7      |0001.000": strip takes the outer blanks and leaves
// the padding inside.
void BM_ScriptFormatAndStrip(benchmark::State &state) {
  runScript(state,
            "local out = [];"
            "for (local i = 0; i < 1000; ++i) out.append(strip(format(\"  %5d|%-8s|%08.3f  \", i, \"n\" + i, i / 7.0)));");
}
BENCHMARK(BM_ScriptFormatAndStrip);

// A pass finds five matches, and each adds 3 to n: the whole match and two groups. The next search
// starts at the end of the last match, 7 after "alpha=1". A match is never empty, so start moves
// on until capture returns null.
void BM_ScriptRegexp(benchmark::State &state) {
  runScript(state,
            "local ex = regexp(@\"(\\w+)=(\\d+)\");"
            "local text = \"alpha=1 beta=22 gamma=333 delta=4444 epsilon=55555\";"
            "local n = 0;"
            "for (local i = 0; i < 300; ++i) {"
            "  local start = 0;"
            "  local r;"
            "  while ((r = ex.capture(text, start)) != null) { n += r.len(); start = r[0].end; }"
            "}");
}
BENCHMARK(BM_ScriptRegexp);

// Seeding inside the script gives each iteration the same 2000 numbers, and so the same
// comparisons.
void BM_ScriptSortWithComparator(benchmark::State &state) {
  runScript(state,
            "srand(3);"
            "local a = [];"
            "for (local i = 0; i < 2000; ++i) a.append(rand() % 10000);"
            "a.sort(function(x, y) { return x < y ? -1 : (x > y ? 1 : 0); });");
}
BENCHMARK(BM_ScriptSortWithComparator);

}  // namespace
