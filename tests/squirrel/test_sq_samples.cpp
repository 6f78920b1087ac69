// The reference samples run through the VM print what their .out files hold.
// Lines printed while iterating a table or a class may come in another order
// (ours is insertion order), so those samples compare their lines as sets.
#include "SqTestVm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Whole scripts from this directory are run, and all they print, plus a closing exit line, is
// compared with the recorded .out file beside each. RunSample prepares the VM and returns the
// text; the tests compare it exactly or as sorted lines. The second test repeats some samples with
// the cycle collector run at each line, where an object freed too early would show. Both tests
// skip if hello.nut cannot be opened.
const char *kSamples = "/work/shared/reference/squirrel/samples";

// A file that cannot be opened reads as empty text, so a missing .out file shows up as a mismatch.
std::string ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Sorting keeps duplicates, so a line printed twice must also be expected twice.
std::vector<std::string> SortedLines(const std::string &s) {
  std::vector<std::string> lines;
  std::stringstream ss(s);
  std::string l;
  while (std::getline(ss, l)) lines.push_back(l);
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct Sample {
  const char *name;
  bool unordered;
};

std::string RunSample(const std::string &name, bool collectEveryLine = false) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  sq_pushroottable(v);
  sq_pushstring(v, "ARGS", -1);
  sq_newarray(v, 0);
  sq_pushstring(v, "5", -1);
  sq_arrayappend(v, -2);
  // Takes the key and the array off the stack, leaving the root table for the pop below.
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  std::string src = ReadFile(std::string(kSamples) + "/" + name + ".nut");
  if (collectEveryLine) {
    // the sample runs compiled with line events; each line first runs the cycle collector
    std::string quoted;
    // Inside a verbatim string a quote is written twice, so say "hi" becomes say ""hi"".
    for (char c : src) {
      quoted += c;
      if (c == '"') quoted += '"';
    }
    // Debug info must be on before compilestring runs, as it affects only code compiled
    // afterwards.
    src = "enabledebuginfo(true); setdebughook(function(t, s, l, f) { collectgarbage(); });\n"
          "compilestring(@\"" + quoted + "\", \"" + name + ".nut\")();";
  }
  std::string out = t.Run(src, name + ".nut");
  // The .out files end with an exit status, so one is derived here from the output.
  return out + "exit " + (out.find("ERROR: ") != std::string::npos ? "1" : "0") + "\n";
}

} // namespace

TEST(SqSamples, PrintWhatTheReferencePrinted) {
  const Sample samples[] = {
      {"ackermann", false}, {"array", false},    {"class", false},   {"classattributes", true},
      {"coroutines", false}, {"delegation", false}, {"fibonacci", false}, {"flow", false},
      {"generators", false}, {"hello", false},   {"list", false},    {"loops", false},
      {"matrix", false},    {"metamethods", true}, {"methcall", false}, {"tailstate", false},
  };
  std::ifstream probe(std::string(kSamples) + "/hello.nut");
  if (!probe) GTEST_SKIP() << "reference samples not present";
  for (const Sample &s : samples) {
    std::string expected = ReadFile(std::string(kSamples) + "/" + s.name + ".out");
    std::string got = RunSample(s.name);
    if (s.unordered) EXPECT_EQ(SortedLines(got), SortedLines(expected)) << s.name;
    else EXPECT_EQ(got, expected) << s.name;
  }
}

TEST(SqSamples, SurviveACollectionAtEveryLine) {
  const Sample samples[] = {{"class", false},      {"coroutines", false}, {"delegation", false},
                            {"generators", false}, {"tailstate", false},  {"classattributes", true}};
  std::ifstream probe(std::string(kSamples) + "/hello.nut");
  if (!probe) GTEST_SKIP() << "reference samples not present";
  for (const Sample &s : samples) {
    std::string expected = ReadFile(std::string(kSamples) + "/" + s.name + ".out");
    std::string got = RunSample(s.name, true);
    if (s.unordered) EXPECT_EQ(SortedLines(got), SortedLines(expected)) << s.name;
    else EXPECT_EQ(got, expected) << s.name;
  }
}
