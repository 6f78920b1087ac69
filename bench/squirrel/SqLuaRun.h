// Running a workload script in our VM and its Lua 5.4 twin, for the
// benchmarks that set the two side by side. The Squirrel side runs in this
// process; the Lua side runs in a child lua5.4 (Debian's package, where
// installed), so a busy machine disturbs both alike. Times are CPU times of
// the measured call alone.
#pragma once
#include "squirrel.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace sqlua {

inline const char *const kLua = "/usr/bin/lua5.4";

inline bool HaveLua() { return access(kLua, X_OK) == 0; }

inline double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// A script compiled and run once (defining its functions), whose global
// functions are then called on demand with integer arguments.
class SqScript {
public:
  explicit SqScript(const std::string &path) {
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
  ~SqScript() { sq_close(_v); }
  SqScript(const SqScript &) = delete;
  SqScript &operator=(const SqScript &) = delete;
  bool ok() const { return _ok; }

  // CPU seconds of one call of the global function name(args...), its
  // integer result (0 for another kind) in *result; negative when it fails.
  double Time(const char *name, std::initializer_list<SQInteger> args = {}, SQInteger *result = nullptr) {
    sq_pushroottable(_v);
    sq_pushstring(_v, name, -1);
    bool done = SQ_SUCCEEDED(sq_get(_v, -2));
    sq_pushroottable(_v);
    for (SQInteger a : args) sq_pushinteger(_v, a);
    const double t0 = CpuSeconds();
    done = done && SQ_SUCCEEDED(sq_call(_v, (SQInteger)args.size() + 1, SQTrue, SQFalse));
    const double t = CpuSeconds() - t0;
    SQInteger r = 0;
    if (done && sq_gettype(_v, -1) == OT_INTEGER) sq_getinteger(_v, -1, &r);
    if (result) *result = r;
    sq_settop(_v, 0);
    return done ? t : -1;
  }

private:
  HSQUIRRELVM _v;
  bool _ok = false;
};

// What the shell command cmd printed; empty when it could not run or failed.
inline std::string CommandOutput(const std::string &cmd) {
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return pclose(p) == 0 ? out : std::string();
}

// What a child lua5.4 printed after running the script at path and then
// code (Lua statements, with no double quote); empty when it failed.
inline std::string LuaOutput(const std::string &path, const std::string &code) {
  // Appended rather than joined with +: GCC 12 takes the + chain on a
  // temporary for a write past the string's end (a false -Warray-bounds).
  return CommandOutput(std::string(kLua).append(" -e \"dofile('").append(path).append("') ").append(code).append("\""));
}

// The numbers in a child's output, in order.
inline std::vector<double> Numbers(const std::string &text) {
  std::vector<double> v;
  std::istringstream in(text);
  double d;
  while (in >> d) v.push_back(d);
  return v;
}

} // namespace sqlua
