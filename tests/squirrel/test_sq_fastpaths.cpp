// The interpreter's short paths (reads by a constant integer key, ::name,
// member calls found in place, native calls without copies) give what the
// general paths give: the same values, the same errors, nothing cached.
#include "SqCases.h"
#include "squirrel/sqopcodes.h"
#include "sqframe.h"

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>

namespace {

// Runs "o[K]" with K written in the source and with K in a variable: both
// must print expected (a caught error prints its text).
void ExpectSameRead(const char *setup, const char *key, const char *expected) {
  const std::string literal = std::string(setup) + "; try { print(o[" + key + "]); } catch (e) { print(e); }";
  const std::string variable =
      std::string(setup) + "; local k = " + key + "; try { print(o[k]); } catch (e) { print(e); }";
  SqTestVm a, b;
  EXPECT_EQ(a.Run(literal), expected) << literal;
  EXPECT_EQ(b.Run(variable), expected) << variable;
}

SQInteger NativeSumOrNotANumber(HSQUIRRELVM v) {
  SQInteger n = sq_gettop(v), s = 0;
  for (SQInteger i = 2; i <= n; i++) {
    SQInteger x = 0;
    if (SQ_FAILED(sq_getinteger(v, i, &x))) return sq_throwerror(v, "not a number");
    s += x;
  }
  sq_pushinteger(v, s);
  return 1;
}

// Answers with its last argument, left where it is on the stack.
SQInteger NativeLast(HSQUIRRELVM) { return 1; }

// Empties its frame and still answers one value: the slot below the frame.
SQInteger NativeEmptied(HSQUIRRELVM v) {
  sq_settop(v, 0);
  return 1;
}

// Grows the stack well past its first size before it answers.
SQInteger NativeGrow(HSQUIRRELVM v) {
  for (int i = 0; i < 5000; i++) sq_pushinteger(v, i);
  return 1;
}

// Prints, for every argument, what sq_getinteger, sq_getfloat and sq_getbool
// read ("-" for a refusal), and fails when the frame readers over
// sq_getframe's view read anything else or the view's count is not the top.
SQInteger NativeFrameReads(HSQUIRRELVM v) {
  const SQObject *slots = nullptr;
  SQInteger count = -1;
  sq_getframe(v, &slots, &count);
  if (count != sq_gettop(v)) return sq_throwerror(v, "frame count differs");
  std::string out;
  for (SQInteger i = 2; i <= count; i++) {
    SQInteger ai = -7, fi = -7;
    SQFloat af = -7.0f, ff = -7.0f;
    SQBool ab = 7, fb = 7;
    const SQRESULT ri = sq_getinteger(v, i, &ai), rf = sq_getfloat(v, i, &af), rb = sq_getbool(v, i, &ab);
    SQUserPointer ap = nullptr, fp = nullptr, at = nullptr, ft = nullptr;
    const SQRESULT ru = sq_getuserdata(v, i, &ap, &at);
    if (sq_objgetinteger(&slots[i - 1], &fi) != ri || fi != ai || sq_objgetfloat(&slots[i - 1], &ff) != rf ||
        memcmp(&ff, &af, sizeof ff) != 0 || sq_objgetbool(&slots[i - 1], &fb) != rb || fb != ab ||
        sq_objgetuserdata(&slots[i - 1], &fp, &ft) != ru || fp != ap || ft != at)
      return sq_throwerror(v, "frame read differs");
    if (SQ_SUCCEEDED(ru)) out += "U";
    out += (SQ_SUCCEEDED(ri) ? std::to_string(ai) : "-") + "/" +
           (SQ_SUCCEEDED(rf) ? std::to_string(double(af)) : "-") + "/" + (SQ_SUCCEEDED(rb) ? (ab ? "T" : "F") : "-") +
           " ";
  }
  sq_pushstring(v, out.c_str(), -1);
  return 1;
}

// A new user data value of 8 bytes tagged with its own address.
SQInteger NativeUserData(HSQUIRRELVM v) {
  SQUserPointer p = sq_newuserdata(v, 8);
  sq_settypetag(v, -1, p);
  return 1;
}

void SetNative(HSQUIRRELVM v, const char *name, SQFUNCTION f, SQInteger nparams = 0, const char *mask = nullptr) {
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  sq_newclosure(v, f, 0);
  if (nparams) sq_setparamscheck(v, nparams, mask);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
}

// The compiled stream of src (with debug info when the VM has it enabled);
// "" when it does not compile.
std::string CompiledStream(HSQUIRRELVM v, const char *src) {
  std::string bytes;
  if (SQ_FAILED(sq_compilebuffer(v, src, (SQInteger)strlen(src), "stream", SQTrue))) return bytes;
  auto write = [](SQUserPointer up, SQUserPointer p, SQInteger n) -> SQInteger {
    static_cast<std::string *>(up)->append(static_cast<const char *>(p), (size_t)n);
    return n;
  };
  if (SQ_FAILED(sq_writeclosure(v, write, &bytes))) bytes.clear();
  sq_pop(v, 1);
  return bytes;
}

// Reads a compiled stream and runs it: "refused" when the reader refuses
// it, else the integer it returns (or "failed").
std::string ReadAndRun(HSQUIRRELVM v, const std::string &bytes) {
  struct Reader {
    const std::string *bytes;
    size_t pos;
  } reader{&bytes, 0};
  auto read = [](SQUserPointer up, SQUserPointer p, SQInteger n) -> SQInteger {
    Reader *r = static_cast<Reader *>(up);
    const size_t take = std::min((size_t)n, r->bytes->size() - r->pos);
    memcpy(p, r->bytes->data() + r->pos, take);
    r->pos += take;
    return (SQInteger)take;
  };
  const SQInteger top = sq_gettop(v);
  if (SQ_FAILED(sq_readclosure(v, read, &reader))) {
    sq_settop(v, top);
    return "refused";
  }
  sq_pushroottable(v);
  SQInteger r = 0;
  const bool ran = SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)) && SQ_SUCCEEDED(sq_getinteger(v, -1, &r));
  sq_settop(v, top);
  return ran ? std::to_string(r) : "failed";
}

} // namespace

TEST(SqFastPaths, ConstantIntegerKeysReadAsAnyKey) {
  struct {
    const char *setup, *key, *expected;
  } const cases[] = {
      {"local o = [10, 20, 30]", "0", "10"},
      {"local o = [10, 20, 30]", "2", "30"},
      {"local o = [10, 20, 30]", "3", "the index '3' does not exist"},
      {"local o = [10, 20, 30]", "-1", "the index '-1' does not exist"},
      {"local o = [10, 20, 30]", "2147483647", "the index '2147483647' does not exist"},
      {"local o = [10, 20, 30]", "4294967296", "the index '4294967296' does not exist"},
      {"local o = []", "0", "the index '0' does not exist"},
      {"local o = {[1] = \"one\"}", "1", "one"},
      {"local o = {[1.0] = \"float\"}", "1", "the index '1' does not exist"},
      {"local o = delegate {[0] = \"delegated\"} : {}", "0", "delegated"},
      {"local o = \"abc\"", "1", "98"},
      {"local o = \"abc\"", "3", "the index '3' does not exist"},
      {"local o = null", "0", "the index '0' does not exist"},
      {"local o = 5", "0", "the index '0' does not exist"},
      {"class C { function _get(i) { return i * 2; } } local o = C()", "21", "42"},
      {"class C { function _get(i) { throw \"no \" + i; } } local o = C()", "7", "the index '7' does not exist"},
      {"local t = {}; local o = [t.weakref()]", "0", "(table : 0x"},
  };
  for (const auto &c : cases) {
    if (std::string(c.expected) == "(table : 0x") {
      // a weak reference reads as its object, whichever key form
      SqTestVm a;
      EXPECT_EQ(a.Run(std::string(c.setup) + "; print(typeof o[0]); local k = 0; print(typeof o[k])"), "tabletable");
      continue;
    }
    ExpectSameRead(c.setup, c.key, c.expected);
  }
}

// Every expression form a constant-key or ::name read can sit in compiles
// as before: stores, compound stores, increments, calls, conditionals,
// reads across lines and the register that held the container.
TEST(SqFastPaths, FusedReadsInEveryExpressionForm) {
  const SqCase cases[] = {
      {"local a = [1, [2, 3]]; print(a[1][0] + a[1][1])", "5"},
      {"local a = [1, 2]; a[0] += 5; a[1] = a[0]; print(a[0] + \" \" + a[1])", "6 6"},
      {"local a = [1, 2]; print(a[1]++ + \" \" + a[1] + \" \" + ++a[0] + \" \" + a[0]--)", "2 3 2 2"},
      {"local a = [1, 2]; local x = a[1]; x += 1; print(x + \" \" + a[1])", "3 2"},
      {"local a = [1, 2]; local c = false; print((c ? a[0] : a[1]) + \" \" + (c || a[0]) + \" \" + (a[0] && a[1]))",
       "2 1 2"},
      {"local a = [1, 2], b = [3, 4]; local c = false; print((c ? a : b)[1])", "4"},
      {"local a = [function(x) { return x * 3; }]; print(a[0](4))", "12"},
      {"local a = [[7]]; a = a[0]; a = a[0]; print(a)", "7"},
      {"local a = [5, 6]; print(a[\n1\n])", "6"},
      {"local a = [5, 6]; local i = 0; print(a[i ? 0 : 1])", "6"},
      {"local t = {[0] = \"x\"}; delete t[0]; print(t.len())", "0"},
      {"local a = [1, 2, 3]; local s = 0; foreach (v in a) s += a[2] * v; print(s)", "18"},
      {"g <- 4; print(::g + ::g * 2)", "12"},
      {"g <- [1, 2]; print(::g[1])", "2"},
      {"g <- {h = {i = 9}}; print(::g.h.i)", "9"},
      {"::g <- 1; ::g = 2; ::g += 3; ::g++; print(::g)", "6"},
      {"print(::nothere)", "ERROR: the index 'nothere' does not exist"},
      {"delegate {d = \"from the delegate\"} : getroottable(); print(::d)", "from the delegate"},
      {"local c = true; g <- 1; print(c ? ::g : 0)", "1"},
  };
  ExpectCases(cases);
}

// Nothing is cached: a slot changed, added or removed between two runs of
// the same instruction is seen.
TEST(SqFastPaths, ChangedSlotsAreSeen) {
  const SqCase cases[] = {
      {"g <- 1; function f() { return ::g; } local r = \"\" + f(); ::g = 2; r += f(); delete ::g; g <- 3; r += f();"
       "print(r)",
       "123"},
      {"g <- 1; function f() { return ::g; } f(); delete ::g; f()", "ERROR: the index 'g' does not exist"},
      {"local t = {f = function() { return 1; }}; local r = \"\"; for (local i = 0; i < 3; i++) {"
       " r += t.f(); t.f = function() : (i) { return i + 10; } } print(r)",
       "11011"},
      {"Q <- {M = function() { return \"a\"; }}; function call() { return ::Q.M(); } local r = call();"
       "::Q.M = function() { return \"b\"; }; r += call(); ::Q <- {M = function() { return \"c\"; }}; print(r + call())",
       "abc"},
      {"local a = [1, 2, 3]; local r = 0; for (local i = 0; i < 3; i++) { r += a[1]; a[1] = a[1] * 10; } print(r)",
       "222"},
      {"local a = [1, 2, 3]; a.pop(); a.pop(); try { a[1]; } catch (e) print(e)", "the index '1' does not exist"},
  };
  ExpectCases(cases);
}

// Members called through classes, instances and tables: 'this', missing
// members and metamethods as through the general lookup.
TEST(SqFastPaths, MemberCallsFoundInPlace) {
  const SqCase cases[] = {
      {"class C { static s = 1; function m() { return this; } } local t = {C = C}; "
       "print((C.m() == getroottable()) + \" \" + (t.C.m() == getroottable()))",
       "true true"},
      {"class C { function m(a) { return a * 2; } } print(C().m(4))", "8"},
      {"local t = {function m() { return this.v; }, v = 3}; print(t.m())", "3"},
      {"class C { } C.nope()", "ERROR: the index 'nope' does not exist"},
      {"local t = {}; t.nope()", "ERROR: the index 'nope' does not exist"},
      {"local t = delegate {function m() { return \"delegate\"; }} : {}; print(t.m())", "delegate"},
      {"class C { function _get(k) { return function() : (k) { return \"got \" + k; }; } } print(C().x())", "got x"},
      {"local a = [3, 1, 2]; a.sort(); print(a.len() + \"\" + a[0])", "31"},
      {"local k = \"m\"; local t = {m = function() { return 5; }}; print(t[k]())", "5"},
  };
  ExpectCases(cases);
}

// ::name.member( runs as one instruction where the compiler can merge the
// two reads: each form gives what the general lookup gives (the reference
// on every line reads the global through getroottable() instead), 'this'
// included, and the same error texts.
TEST(SqFastPaths, RootMemberCallsAsTheGeneralLookup) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  SetNative(v, "sum", NativeSumOrNotANumber);
  const std::string setup =
      "class C { static s = 7; function m(a = 0) { return this; } function n(x) { return x * 2; } }\n"
      "class D { v = 5; function m() { return this.v; } function _get(k) { return function() : (k) { return k; }; } }\n"
      "T <- {v = 3, m = function() { return this.v; }, s = sum};\n"
      "I <- D(); A <- [3, 1, 2]; S <- \"abc\"; N <- null; K <- C;\n"
      "delegate {fromdelegate = {m = function() { return \"d\"; }}} : getroottable();\n"
      "local keep = {m = function() { return \"weak\"; }}; W <- keep.weakref();\n"
      "function out(x) { try { return \"\" + x(); } catch (e) { return \"E:\" + e; } }\n";
  struct Case {
    const char *fused, *general, *expected;
  };
  const Case cases[] = {
      {"::C.m() == getroottable()", "getroottable().C.m() == getroottable()", "true"},
      {"{f = function() { return ::C.m() == this; }}.f()", "{f = function() { return getroottable().C.m() == this; }}.f()",
       "true"},
      {"::C.n(4)", "getroottable().C.n(4)", "8"},
      {"::K.n(::C.n(1))", "getroottable().K.n(getroottable().C.n(1))", "4"},
      {"::T.m() + ::T.s(1, 2)", "getroottable().T.m() + getroottable().T.s(1, 2)", "6"},
      {"::I.m() + ::I.other()", "getroottable().I.m() + getroottable().I.other()", "5other"},
      {"::A.len() + \"\" + ::A.top()", "getroottable().A.len() + \"\" + getroottable().A.top()", "32"},
      {"::S.len()", "getroottable().S.len()", "3"},
      {"::fromdelegate.m()", "getroottable().fromdelegate.m()", "d"},
      {"::W.m()", "getroottable().W.m()", "weak"},
      {"::nothere.m()", "getroottable().nothere.m()", "E:the index 'nothere' does not exist"},
      {"::C.nope()", "getroottable().C.nope()", "E:the index 'nope' does not exist"},
      {"::T.nope()", "getroottable().T.nope()", "E:the index 'nope' does not exist"},
      {"::N.m()", "getroottable().N.m()", "E:the index 'm' does not exist"},
      {"::C.s()", "getroottable().C.s()", "E:attempt to call 'integer'"},
  };
  for (const Case &c : cases) {
    const std::string fused = setup + "print(out(function() { return " + c.fused + "; }))";
    const std::string general = setup + "print(out(function() { return " + c.general + "; }))";
    EXPECT_EQ(t.Run(fused), c.expected) << c.fused;
    EXPECT_EQ(t.Run(general), c.expected) << c.general;
  }
  // a global replaced, a member replaced and a global deleted between calls
  EXPECT_EQ(t.Run("Q <- {M = function() { return 1; }}; function f() { return ::Q.M(); } local r = \"\" + f();"
                  "::Q.M = function() { return 2; }; r += f(); ::Q <- C2 <- class { static function M() { return 3; } };"
                  "r += f(); delete ::Q; try { f(); } catch (e) r += \" \" + e; print(r)"),
            "123 the index 'Q' does not exist");
  // the name's literal beyond the first 256 (its index spans both bytes)
  // and beyond the first 65536 (no merge)
  for (int literals : {300, 70000}) {
    std::string src = "G <- {m = function() { return \"far\"; }}; local t = {";
    for (int i = 0; i < literals; ++i) src += "k" + std::to_string(i) + " = 0, ";
    src += "}; print(::G.m())";
    EXPECT_EQ(t.Run(src), "far") << literals;
  }
}

// Natives called from loops over array reads: counts and kinds checked,
// errors thrown and caught, results whichever slot they come from, the stack
// grown inside a native and deep script recursion around one.
TEST(SqFastPaths, NativeCallsFromLoops) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  SetNative(v, "sum", NativeSumOrNotANumber);
  SetNative(v, "two", NativeSumOrNotANumber, 3, ".nn");
  SetNative(v, "last", NativeLast);
  SetNative(v, "emptied", NativeEmptied);
  SetNative(v, "grow", NativeGrow);
  const SqCase cases[] = {
      {"local s = [[1, 2], [3, 4], [5, 6]]; local n = 0; foreach (p in s) n += ::sum(p[0], p[1]); print(n)", "21"},
      {"local s = [[1, 2], [3, \"x\"]]; local n = 0; foreach (p in s) try { n += two(p[0], p[1]); } catch (e) print(e);"
       "print(\" \" + n)",
       "parameter 2 has an invalid type 'string' ; expected: 'integer|float' 3"},
      {"local s = [[1], [3, 4]]; foreach (p in s) try { print(two(p[0], p.len() > 1 ? p[1] : 0, 1)); } catch (e) "
       "print(e + \";\")",
       "wrong number of parameters;wrong number of parameters;"},
      {"local n = 0; foreach (x in [1, \"a\", 2]) try { n += sum(x); } catch (e) print(e + \" \"); print(n)",
       "not a number 3"},
      {"local a = [1, 2, 3]; foreach (i, x in a) { if (i == 0) a.append(sum(x, 10)); } print(a.len() + \" \" + a[3])",
       "4 11"},
      {"local r = \"\"; foreach (x in [\"a\", [1], null]) r += typeof last(x); print(r)", "stringarraynull"},
      {"local o = {}; print(typeof last(o) + \" \" + (last(o) == o))", "table true"},
      {"print(typeof emptied(1, 2))", "function"},
      {"local r = grow(); print(r + \" \" + sum(1, 2))", "4999 3"},
      {"function down(n) { return n == 0 ? sum(grow(), 1) : down(n - 1); } print(down(3000))", "5000"},
      {"function deep(n) { return n == 0 ? sum(n, 1) : 1 + deep(n - 1); } print(deep(5000))", "5001"},
      {"function tail(a) { return ::sum(a, 1); } print(tail(2) + \" \" + tail(\"x\"))", "ERROR: not a number"},
      {"function tail(a) { return ::sum(a, 1); } print(tail(2))", "3"},
      {"local co = ::newthread(function() { return ::suspend(\"s\"); }); print(co.call() + \" \" + co.wakeup(\"w\"))",
       "s w"},
  };
  for (const SqCase &c : cases) EXPECT_EQ(t.Run(c.source), c.expected) << c.source;
  EXPECT_EQ(sq_gettop(v), 0);
}

// Runs of constant-index reads of one array into consecutive registers (the
// f(a[0], a[1], a[2]) argument pattern) read as the separate reads: each
// script also runs with every constant index written as "_z + N" (a GET by a
// register, no run), and both must print expected.
TEST(SqFastPaths, IndexReadRunsAsSeparateReads) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  SetNative(v, "sum", NativeSumOrNotANumber);
  const std::string setup =
      "_z <- 0; function f(...) { local r = \"\"; for (local i = 0; i < vargc; i++) { local x = vargv[i]; "
      "r += (x == null ? \"null\" : typeof x == \"table\" ? \"table\" : x) + \",\"; } return r; }\n"
      "function out(g) { try { return g(); } catch (e) { return \"E:\" + e; } }\n";
  const SqCase cases[] = {
      {"local a = [1, 2.5, \"s\"]; return f(a[0], a[1], a[2])", "1,2.5,s,"},
      {"local a = [1, 2, 3, 4, 5, 6, 7, 8, 9]; return f(a[2], a[3], a[4], a[5], a[6], a[7], a[8])", "3,4,5,6,7,8,9,"},
      {"local a = [1, 2]; return f(a[0], a[1], a[2])", "E:the index '2' does not exist"},
      {"local a = [1, 2]; return f(a[1], a[2])", "E:the index '2' does not exist"},
      {"local a = []; return f(a[0], a[1])", "E:the index '0' does not exist"},
      {"local a = [1, 2]; return f(a[-1], a[0])", "E:the index '-1' does not exist"},
      {"local a = [1, 2, 3]; return f(a[1], a[0], a[2])", "2,1,3,"},
      {"local a = [1, 2, 3]; return f(a[0], a[0], a[1])", "1,1,2,"},
      {"local a = [1, 2, 3], b = [4, 5, 6]; return f(a[0], b[1], a[2])", "1,5,3,"},
      {"local a = {[0] = \"x\", [1] = \"y\"}; return f(a[0], a[1])", "x,y,"},
      {"local a = delegate {[1] = \"d\"} : {[0] = \"x\"}; return f(a[0], a[1])", "x,d,"},
      {"local a = \"abc\"; return f(a[0], a[1], a[2])", "97,98,99,"},
      {"local a = \"ab\"; return f(a[0], a[1], a[2])", "E:the index '2' does not exist"},
      {"local a = null; return f(a[0], a[1])", "E:the index '0' does not exist"},
      {"local a = 5; return f(a[0], a[1])", "E:the index '0' does not exist"},
      {"class C { function _get(i) { return i * 10; } } local a = C(); return f(a[0], a[1], a[2])", "0,10,20,"},
      {"local t = {}; local a = [t.weakref(), 1, {}]; return f(a[0], a[1], a[2])", "table,1,table,"},
      {"local a = [null, [1], {}]; return f(a[0], a[1][0], a[2])", "null,1,table,"},
      {"local a = [1, 2, 3]; local c = true; return f(c ? a[0] : a[1], a[2]) + f(!c ? a[0] : a[1], a[2])",
       "1,3,2,3,"},
      {"local a = [1, 2, 3]; return f(a[0] || a[1], a[2], a[0] && a[1], a[2])", "1,3,2,3,"},
      {"local a = [1, 2, 3]; local x = a[0], y = a[1], z = a[2]; return f(x, y, z)", "1,2,3,"},
      {"local a = [1, 2, 3]; return f(a[0],\n a[1],\n a[2]) + f(a[0], a[1], a[5])",
       "E:the index '5' does not exist"},
      {"local r = \"\"; foreach (s in [[1, 2, 3], [4, 5], [6, 7, 8], 9]) { try { r += f(s[0], s[1], s[2]); } "
       "catch (e) { r += \"E:\" + e; } r += \";\"; } return r",
       "1,2,3,;E:the index '2' does not exist;6,7,8,;E:the index '0' does not exist;"},
      {"local a = [1, 2, 3]; local r = \"\"; for (local i = 0; i < 3; i++) { try { r += f(a[0], a[1], a[2]); } "
       "catch (e) { r += \"E:\" + e; } a[i % 2] = -i; if (i == 1) a.pop(); } return r",
       "1,2,3,0,2,3,E:the index '2' does not exist"},
      {"local a = [4, 5, 6]; return sum(a[0], a[1], a[2]) + sum(a[1], a[2])", "26"},
      {"local a = [[4, 5], 6]; a = f(a[0][0], a[0][1], a[1]); return a", "4,5,6,"},
  };
  for (const SqCase &c : cases) {
    const std::string fused = setup + "print(out(function() { " + c.source + "; }))";
    const std::string general = std::regex_replace(fused, std::regex(R"(\[(-?\d+)\])"), "[_z + $1]");
    EXPECT_EQ(t.Run(fused), c.expected) << c.source;
    EXPECT_EQ(t.Run(general), c.expected) << general;
  }
}

// A run of index reads travels in compiled streams; the reader takes it only
// with its other reads after it, operand for operand.
TEST(SqFastPaths, IndexReadRunsInCompiledStreams) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  const std::string bytes = CompiledStream(
      v, "function g(x, y, z) { return x * 100 + y * 10 + z; } local a = [4, 5, 6]; return g(a[0], a[1], a[2])");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(ReadAndRun(v, bytes), "456");
  // the run: three instructions of 8 bytes (int32 index, opcode, target,
  // array register, count), indices 0, 1, 2 into consecutive targets
  size_t at = std::string::npos;
  for (size_t i = 0; i + 24 <= bytes.size() && at == std::string::npos; i++) {
    SQInt32 k[3];
    for (int n = 0; n < 3; n++) memcpy(&k[n], bytes.data() + i + 8 * n, 4);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes.data() + i);
    if (k[0] == 0 && k[1] == 1 && k[2] == 2 && b[4] != b[12] && b[12] == b[20] && b[13] == b[5] + 1 &&
        b[21] == b[5] + 2 && b[6] == b[14] && b[6] == b[22] && b[7] == 3 && b[15] == 0 && b[23] == 0)
      at = i;
  }
  ASSERT_NE(at, std::string::npos);
  struct Damage {
    size_t offset;
    unsigned char value;
    const char *expected;
  };
  const unsigned char target = (unsigned char)bytes[at + 5], array = (unsigned char)bytes[at + 6];
  const Damage damages[] = {
      {7, 4, "refused"},                           // one read more than follow
      {7, 1, "refused"},                           // a run of one
      {7, 2, "456"},                               // a shorter run is still the same reads
      {8, 7, "refused"},                           // the second read's index
      {13, (unsigned char)(target + 2), "refused"}, // the second read's target
      {14, (unsigned char)(array + 1), "refused"},  // the second read's array
      {15, 1, "refused"},                          // a follower carrying a count
      {4, (unsigned char)bytes[at + 12], "456"},   // the first as a plain read
  };
  for (const Damage &d : damages) {
    std::string damaged = bytes;
    damaged[at + d.offset] = (char)d.value;
    EXPECT_EQ(ReadAndRun(v, damaged), d.expected) << d.offset << " " << int(d.value);
  }
  // all three reading from a register among the run's targets
  std::string damaged = bytes;
  for (size_t offset : {6, 14, 22}) damaged[at + offset] = (char)(target + 1);
  EXPECT_EQ(ReadAndRun(v, damaged), "refused");
  for (size_t offset : {6, 14, 22}) damaged[at + offset] = 0;
  EXPECT_EQ(ReadAndRun(v, damaged), "failed"); // a register outside the run: accepted, reads a non-array
}

// The frame view and its readers (for binders reading many numbers at once)
// read each value as the API's reads do: integers, floats both ways
// (truncation, saturation, NaN), bools only as bools, refusals alike.
TEST(SqFastPaths, FrameReadsMatchTheApiReads) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  SetNative(v, "reads", NativeFrameReads);
  SetNative(v, "userdata", NativeUserData);
  const SqCase cases[] = {
      {"print(reads(3, -2))", "3/3.000000/- -2/-2.000000/- "},
      {"print(reads(2.9, -2.9, 0.0))", "2/2.900000/- -2/-2.900000/- 0/0.000000/- "},
      {"print(reads(1e30, -1e30))",
       "9223372036854775807/1000000015047466219876688855040.000000/- "
       "-9223372036854775808/-1000000015047466219876688855040.000000/- "},
      {"print(reads(true, false, null, \"7\", [1], {}))", "-/-/T -/-/F -/-/- -/-/- -/-/- -/-/- "},
      {"print(reads(9223372036854775807))", "9223372036854775807/9223372036854775808.000000/- "},
      {"local nan = 0.0 / 0.0; print(reads(nan).slice(0, 2))", "0/"},
      {"print(reads())", ""},
      {"print(reads(userdata(), 1, userdata()))", "U-/-/- 1/1.000000/- U-/-/- "},
  };
  for (const SqCase &c : cases) EXPECT_EQ(t.Run(c.source), c.expected) << c.source;
}

// With line events on, a fused read still sits on its own line; the stream
// writer and reader carry the fused instructions.
TEST(SqFastPaths, LineEventsAndCompiledStreams) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  sq_enabledebuginfo(v, SQTrue);
  EXPECT_EQ(t.Run("g <- [4, 5];\nlocal a = ::g;\nprint(a[1] +\n a[\n0]);\ntry { a[2]; } catch (e) print(\" \" + e)"),
            "9 the index '2' does not exist");
  EXPECT_EQ(t.Run("Q <- {m = function(x) { return x; }};\nprint(::Q.m(1) +\n ::Q\n.m(2) + ::Q.\nm(3) +\n ::Q.m(\n4));\n"
                  "try { ::Q.n(); } catch (e) print(\" \" + e)"),
            "10 the index 'n' does not exist");
  const char *src = "g <- [4, [5, 6]]; Q <- {m = function(x) { return x; }}; return ::g[1][0] + ::Q.m(::g[0])";
  EXPECT_EQ(ReadAndRun(v, CompiledStream(v, src)), "9");
}

// A call of a bare name reads the name and sets 'this' in one instruction;
// each script also runs with the name read into a local first (a plain read,
// then a call of the local), and both must print expected.
TEST(SqFastPaths, NameCallsAsReadThenCall) {
  SqTestVm t;
  struct Case {
    const char *fused, *general, *expected;
  };
  const Case cases[] = {
      {"return g(1)", "local f = g; return f(1)", "2"},
      {"class C { v = 5; function m() { return g(v) + h(); } function h() { return \"h\" + v; } } return C().m()",
       "class C { v = 5; function m() { local a = g, b = h; return a(v) + b(); } function h() { return \"h\" + v; } }"
       " return C().m()",
       "6h5"},
      {"local t = delegate {f = function() { return \"d\" + this.n; }} : {n = 1}; t.m <- function() { return f(); };"
       " return t.m()",
       "local t = delegate {f = function() { return \"d\" + this.n; }} : {n = 1};"
       " t.m <- function() { local a = f; return a(); }; return t.m()",
       "d1"},
      {"local t = {g = function(x) { return \"own\" + x; }}; t.m <- function() { return g(3); }; return t.m()",
       "local t = {g = function(x) { return \"own\" + x; }}; t.m <- function() { local a = g; return a(3); };"
       " return t.m()",
       "own3"},
      {"return nothere(1)", "local f = nothere; return f(1)", "E:the index 'nothere' does not exist"},
      {"::x <- 5; return x()", "::x <- 5; local f = x; return f()", "E:attempt to call 'integer'"},
      {"return g(g(g(0)))", "local f = g; return f(f(f(0)))", "3"},
  };
  const std::string setup = "function g(x) { return x + 1; }\n"
                            "function out(f) { try { return f(); } catch (e) { return \"E:\" + e; } }\n";
  for (const Case &c : cases) {
    for (const char *src : {c.fused, c.general}) {
      const std::string script = setup + "print(out(function() { " + src + "; }))";
      EXPECT_EQ(t.Run(script), c.expected) << script;
    }
  }
}

// A comparison that a conditional jump tests at once runs as one
// compare-and-jump: each script also runs with every such condition written
// "!!(...)" (a NOT between them, so no pair), and both must print expected.
TEST(SqFastPaths, CompareAndJumpAsCompareThenJump) {
  SqTestVm t;
  const std::string setup =
      "function all(a, b) { local r = \"\"; if (@(a < b)) r += \"<\"; if (@(a <= b)) r += \"l\"; if (@(a > b)) r += \">\";"
      " if (@(a >= b)) r += \"g\"; return r; }\n"
      "function k(a) { local r = \"\"; if (@(a < 2)) r += \"<\"; if (@(a <= -3)) r += \"l\"; if (@(a > 3000000)) r += \">\";"
      " if (@(a >= 2)) r += \"g\"; return r; }\n"
      "function eq(a, b) { local r = \"\"; if (@(a == b)) r += \"=\"; if (@(a != b)) r += \"!\"; if (@(a == 2)) r += \"2\";"
      " if (@(a != -7)) r += \"n\"; return r; }\n"
      "class V { v = 0; constructor(x) { v = x; } function _cmp(o) { return v - o.v; } }\n"
      "class L { function _cmp(o) { ::line <- getstackinfos(2).line; return 1; } }\n"
      "function out(g) { try { return g(); } catch (e) { return \"E:\" + e; } }\n";
  const SqCase cases[] = {
      {"return all(1, 2) + all(2, 1) + all(2, 2)", "<l>glg"},
      {"return all(-9223372036854775807 - 1, 9223372036854775807) + all(9223372036854775807, -1)", "<l>g"},
      {"return all(1.5, 2) + all(2, 1.5) + all(2.0, 2)", "<l>glg"},
      {"return all(\"a\", \"b\") + all(\"b\", \"a\")", "<l>g"},
      {"return all(V(1), V(2)) + all(V(3), V(2))", "<l>g"},
      {"return k(1) + \",\" + k(2) + \",\" + k(-3) + \",\" + k(3000001) + \",\" + k(2.5) + \",\" + k(-3.5)",
       "<,g,<l,>g,g,<l"},
      {"return all(1, null) + all(null, 1)", ">g<l"},
      {"return k(\"x\")", "E:comparsion between 'x' and '2'"},
      {"return all([], 1)", "E:comparsion between 'array' and '1'"},
      {"local n = 0; while (@(n < 5)) n++; local m = 0; for (local i = 10; @(i > m); i -= 3) m++; return n + \" \" + m",
       "5 3"},
      {"local a = 1, b = 2; return (@(a < b) ? \"y\" : \"n\") + (@(b < a) ? \"y\" : \"n\") + (@(a < 2) ? \"y\" : \"n\")",
       "yny"},
      {"local r = \"\"; foreach (p in [[1, 2, 3], [2, 1, 3], [1, 3, 2], [3, 2, 1]]) { local a = p[0], b = p[1], c = p[2];"
       " if (@(a < b && b < c)) r += \"&\"; else r += \".\"; if (@(a > b || b > c)) r += \"|\"; else r += \".\"; } return r",
       "&..|.|.|"},
      {"local a = 3; return (a < 4 ? @(a > 1) : false) ? \"in\" : \"out\"", "in"},
      {"return eq(2, 2) + \",\" + eq(2, 3) + \",\" + eq(2.0, 2) + \",\" + eq(-7, -7.0) + \",\" + eq(null, null) + \",\" + eq(null, 0)",
       "=2n,!2n,=2n,=,=n,!n"},
      {"local t = {}, nan = 0.0 / 0.0; return eq(t, t) + \",\" + eq(t, {}) + \",\" + eq(\"ab\", \"a\" + \"b\") + \",\" + eq(true, 1) +"
       " \",\" + eq(nan, nan) + \",\" + eq(-0.0, 0.0) + \",\" + eq(2.5, 2)",
       "=n,!n,=n,!n,!n,=n,!n"},
      {"local r = \"\"; foreach (x in [1, 2, \"2\", 3.0, null]) switch (x) { case 1: r += \"a\"; case 2: r += \"b\"; break;"
       " case 3: r += \"c\"; break; default: r += \"d\"; } return r",
       "abbdcd"},
      {"local r = 0; if (@(L() <\n L())) r = 1; return r + \" \" + ::line", "0 8"},
  };
  for (const SqCase &c : cases) {
    const std::string fused = std::regex_replace(setup + "print(out(function() { " + c.source + "; }))",
                                                 std::regex("@\\("), "(");
    const std::string general = std::regex_replace(setup + "print(out(function() { " + c.source + "; }))",
                                                   std::regex("@\\("), "!!(");
    EXPECT_EQ(t.Run(fused), c.expected) << fused;
    EXPECT_EQ(t.Run(general), c.expected) << general;
  }
}

// The compare-and-jump forms travel in compiled streams; the reader takes one
// only with the jump on its register after it.
TEST(SqFastPaths, CompareAndJumpInCompiledStreams) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  // the comparison, and its last operand byte (the order, 3 for <, or 0 for ==)
  const std::pair<const char *, char> forms[] = {{"<", 3}, {"==", 0}};
  for (const auto &[op, order] : forms) {
    const std::string src = std::string("function g(x) { local c = x ") + op + " 1234567; if (x " + op +
                            " 1234567) return c ? 1 : 3; return 2; } return g(5) + g(1234567) + g(1234568)";
    const std::string bytes = CompiledStream(v, src.c_str());
    ASSERT_FALSE(bytes.empty()) << op;
    const std::string expected = ReadAndRun(v, bytes);
    EXPECT_EQ(expected, "5") << op;
    // the two comparisons of x (register 1) with the constant (int32
    // constant, opcode, target, register, order): the plain one first, then
    // the fused one
    std::vector<size_t> at;
    for (size_t i = 0; i + 16 <= bytes.size(); i++) {
      SQInt32 k;
      memcpy(&k, bytes.data() + i, 4);
      if (k == 1234567 && bytes[i + 6] == 1 && bytes[i + 7] == order) at.push_back(i);
    }
    ASSERT_EQ(at.size(), 2u) << op;
    const size_t plain = at[0], fused = at[1];
    const char plainop = bytes[plain + 4], fusedop = bytes[fused + 4];
    ASSERT_NE(plainop, fusedop) << op;
    ASSERT_EQ(bytes[fused + 13], bytes[fused + 5]) << op; // the jump after it tests its register
    struct Damage {
      size_t offset;
      char value;
      const char *expected;
    };
    const Damage damages[] = {
        {fused + 4, plainop, expected.c_str()},                // the plain pair runs the same
        {plain + 4, fusedop, "refused"},                       // no jump after it
        {fused + 13, (char)(bytes[fused + 5] + 1), "refused"}, // a jump on another register
        {fused + 12, bytes[fused + 4], "refused"},             // something else after it
        {fused + 7, 9, "refused"},                             // no such order
    };
    for (const Damage &d : damages) {
      std::string damaged = bytes;
      damaged[d.offset] = d.value;
      EXPECT_EQ(ReadAndRun(v, damaged), d.expected) << op << " " << d.offset << " " << int(d.value);
    }
  }
}

// A return of a branch's value returns from the branch itself, and a return
// of an integer constant is one instruction: the results, and what returns
// do besides (a constructor's instance, a generator's end, traps popped,
// variable arguments dropped, the debug hook's return events), are those of
// the moves, loads and jumps they replace.
TEST(SqFastPaths, ReturnsFromBranches) {
  const SqCase cases[] = {
      {"function f(c, a, b) { return c ? a : b; } print(f(true, [1], 2)[0] + f(false, 1, [2])[0])", "3"},
      {"function s(a, b) { return a < b ? -1 : a > b ? 1 : 0; } local r = [3, 1, 2, 1]; r.sort(s);"
       "print(r[0] + \"\" + r[1] + r[2] + r[3] + s(1, 1) + s(2, 1) + s(1, 2))",
       "112301-1"},
      {"function f(x) { if (x) return 1; else return x == null ? null : 2; } print(f(1) + \" \" + f(0) + \" \" + (f(null) == null))",
       "1 2 true"},
      {"class C { x = 0; constructor(v) { x = v; return v ? 1 : 2; } } print(C(3).x + \" \" + C(0).x)", "3 0"},
      {"function g(x) { yield 1; return x ? 5 : 6; } local it = g(true); print(resume it); print(resume it);"
       "print(\" \" + it.getstatus())",
       "15 dead"},
      {"function va(...) { return vargc ? 1 : 0; } print(va() + \" \" + va(7, 8))", "0 1"},
      // a plain frame's tail call into a function of variable arguments,
      // whose return drops them, then a call that reads vargc afresh
      {"function va(...) { return vargc; } function t() { return va(1, 2, 3); } function u(...) { return vargc; }"
       "print(t() + \" \" + t() + \" \" + u())",
       "3 3 0"},
      // a discarded postfix increment changes the local alone; a read one
      // gives the old value, also where a jump lands after it
      {"local i = 5, j = 0; i++; j = i++; local k = i; for (local n = 0; n < 3; n++) k++;"
       "local c = true; c && i++; local d = c ? i++ : 0; print(i + \" \" + j + \" \" + k + \" \" + d)",
       "9 6 10 8"},
      {"function tr(x) { try { return x ? 1 : 2; } catch (e) {} return 3; }"
       "local s = 0; for (local i = 0; i < 100; i++) s += tr(i % 2); try { throw \"e\"; } catch (e) { print(s + e); }",
       "150e"},
      {"::n <- 0; setdebughook(function(t, s, l, f) { if (t == 'r' && f == \"h\") ::n++; });"
       "function h(x) { return x ? 10 : 20; } local r = h(1) + h(0); setdebughook(null); print(r + \" \" + ::n)",
       "30 2"},
  };
  ExpectCases(cases);
}

// The integer return travels in compiled streams.
TEST(SqFastPaths, ReturnsFromBranchesInCompiledStreams) {
  SqTestVm t;
  const std::string bytes = CompiledStream(
      t.vm(), "function s(a, b) { return a < b ? -1 : a > b ? 1 : 0; } return s(1, 2) * 100 + s(2, 1) * 10 + s(1, 1) + 1000");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(ReadAndRun(t.vm(), bytes), "910");
}

// A new table's slot count is a hint the reader does not check: a stream
// that gives a huge one still runs, the table sized as it fills.
TEST(SqFastPaths, TableSizeHintsFromCompiledStreams) {
  SqTestVm t;
  const std::string bytes = CompiledStream(t.vm(), "local t = {a = 1, b = 2}; t.c <- 3; return t.len()");
  ASSERT_FALSE(bytes.empty());
  size_t at = std::string::npos;
  for (size_t i = 0; i + 5 <= bytes.size() && at == std::string::npos; i++) {
    SQInt32 k;
    memcpy(&k, bytes.data() + i, 4);
    // NEWTABLE into register 1 with no hint
    if (k == 0 && (unsigned char)bytes[i + 4] == _OP_NEWTABLE && bytes[i + 5] == 1) at = i;
  }
  ASSERT_NE(at, std::string::npos);
  std::string huge = bytes;
  const SQInt32 hint = 0x7FFFFFFF;
  memcpy(&huge[at], &hint, 4);
  EXPECT_EQ(ReadAndRun(t.vm(), huge), "3");
}
