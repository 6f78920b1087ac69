// Functions, closures, outer values, parameters and calls.
#include "SqCases.h"

TEST(SqFunctions, ParametersAndVarargs) {
  // Defaults fill only the missing trailing arguments: f(1) is 1 + 10 + 20 = 31 and f(1,2) is 1 +
  // 2 + 20 = 23. Both too few and too many arguments are errors. vargc leaves out the named
  // parameters, so g(5, 1, 1) gives 5 + 2 = 7. A default expression can read a local of the
  // declaring scope, here k * 2 = 6, though the function body could not.
  const SqCase cases[] = {
      {"function f(x, y = 10, z = 20) { return x + y + z; } print(f(1) + \" \" + f(1,2) + \" \" + f(1,2,3))",
       "31 23 6"},
      {"function f(x, y = 10) { return x + y; } f()", "ERROR: wrong number of parameters"},
      {"function f(x) { return x; } f(1, 2)", "ERROR: wrong number of parameters"},
      {"function g(...) { local s = 0; for(local i = 0; i < vargc; i++) s += vargv[i]; return s; } print(g(1,2,3,4))",
       "10"},
      {"function g(a, ...) { return a + vargc; } print(g(5) + \" \" + g(5, 1, 1))", "5 7"},
      {"function g(...) { return vargv[3]; } g(1)", "ERROR: vargv index out of range"},
      {"local k = 3; function d(a = k * 2) { return a; } print(d())", "6"},
  };
  ExpectCases(cases);
}

// Calls with as many arguments as parameters and returns that leave nothing
// behind take a short path; these run beside the ones that do not (defaults,
// variable arguments, bound environments, traps, constructors, generators, a
// stack that must grow) and every value comes back whole.
TEST(SqFunctions, CallsAndReturnsOfEveryKind) {
  // The first script starts with a string, so each later value is appended as text: 1 and 2 give
  // "12", not 3. drop returns a table nobody uses, and four calls must still sum 0 + 1 + 2 + 3 =
  // 6. t(false) runs again after a caught throw to show that no trap lingers. depth cannot reuse
  // its frame, since 1 + is still pending, so 5000 calls are live at once. The generator's final
  // -1 is not part of the iteration.
  const SqCase cases[] = {
      {"function id(x) { return x; } local s = \"a\" + 1;"
       " print(id(s) + id(1.5) + id(null) + id([1]).len() + id({k = 2}).k + id(id)(true))",
       "a11.5(null : 0x0000000000000000)12true"},
      {"function f(...) { return vargc; } print(f() + \" \" + f(1, 2))", "0 2"},
      {"function f(a, ...) { return vargc + a; } print(f(1) + \" \" + f(1, 2, 3))", "1 3"},
      {"function f(a, b = 5) { return a + b; } print(f(1) + \" \" + f(1, 1))", "6 2"},
      {"::n <- 0; function drop(x) { ::n += x; return {}; } for (local i = 0; i < 4; i++) drop(i); print(::n)", "6"},
      {"function t(x) { try { if (x) throw \"e\"; return \"in\"; } catch (e) { return \"caught\"; } }"
       " print(t(false) + t(true) + t(false))",
       "incaughtin"},
      {"class C { v = 0; constructor(x) { v = x; } function get() { return v; } } print(C(3).get() + C(4).v)", "7"},
      {"function g(n) { for (local i = 0; i < n; i++) yield i; return -1; } local r = \"\";"
       " foreach (x in g(3)) r += x; print(r)",
       "012"},
      {"function depth(n) { local pad = [n]; return n == 0 ? 0 : 1 + depth(n - 1); } print(depth(5000))", "5000"},
      {"local e = {v = 7}; local f = (function(a) { return v + a; }).bindenv(e); print(f(1) + f(2))", "17"},
      {"function f(a) { return; } print(f(1))", "null"},
      {"function f(a, b) { return b; } local t = [1, 2]; print(f(t, \"x\") + f.call(this, 1, 2))", "x2"},
  };
  ExpectCases(cases);
}

TEST(SqFunctions, ClosuresCaptureByValue) {
  // The value is copied when the closure is created, so h still doubles 10 after x becomes 100.
  // With nested functions each level has to list the variable: the middle one captures a so that
  // the inner one can take it from there. The leading "" in the mk script makes the results join
  // as "78" instead of adding up to 15.
  const SqCase cases[] = {
      {"local x = 10; local h = function() : (x) { return x * 2; }; x = 100; print(h())", "20"},
      {"function mk(n) { return function() : (n) { return n; } } print(\"\" + mk(7)() + mk(8)())", "78"},
      {"function outer() { local a = 1; return function() : (a) { return function() : (a) { return a + 1; } } }"
       " print(outer()()())",
       "2"},
      {"local x = 1, y = 2; local f = function(a) : (x, y) { return a + x + y; }; print(f(10))", "13"},
      // enclosing locals are seen only through the list
      {"x <- \"root\"; local x = \"local\"; function f() { return x; } print(f())", "root"},
      {"function outer() { local a = 1; return function() { return a; } } print(outer()())",
       "ERROR: the index 'a' does not exist"},
  };
  ExpectCases(cases);
}

TEST(SqFunctions, EnvironmentAndCalls) {
  // bindenv does not keep its environment alive: the table literal has no other owner, so this is
  // null, while e is held by its local and still answers. loopy returns the call itself and reuses
  // its frame for 100000 levels, whereas deep has + 1 pending and overflows. In the "1233" script
  // t.n++ yields 1, t.n reads 2, ++t.n yields 3 and t.n-- yields 3 before lowering it.
  const SqCase cases[] = {
      {"g <- 5; function f() { return g; } print(f())", "5"},
      {"function f() { zz = 3; } f()", "ERROR: the index 'zz' does not exist"},
      {"function f() { return this.v; } local t = {v = 9, f = f}; print(t.f())", "9"},
      {"function f(a, b) { return this.v + a + b; } print(f.call({v=1}, 2, 3) + \" \" + f.acall([{v=10}, 2, 3]))",
       "6 15"},
      {"function f() { throw \"x\"; } print(f.pcall(this) == null)", "ERROR: x"},
      {"function f() { return v; } local e = {v = \"bound\"}; local b = f.bindenv(e); print(b())", "bound"},
      {"function f() { return this; } local b = f.bindenv({}); print(b())", "null"},
      {"local t = {}; function t::m() { return 4; } print(t.m())", "4"},
      {"print(::print == print)", "true"},
      {"local f = 5; f()", "ERROR: attempt to call 'integer'"},
      {"function fib(n) { return n < 2 ? n : fib(n-1) + fib(n-2); } print(fib(20))", "6765"},
      {"function loopy(n) { if (n == 0) return \"done\"; return loopy(n - 1); } print(loopy(100000))", "done"},
      {"function deep(n) { return deep(n + 1) + 1; } deep(0)", "ERROR: stack overflow"},
      {"local f = compilestring(\"return 1 + 2\"); print(f())", "3"},
      {"compilestring(\"local = \")", "ERROR: expected 'IDENTIFIER'"},
      {"print(__LINE__)", "1"},
      {"local t = {a = {}}; t.a.b <- 1; print(t.a.b = 5); local x = [1]; print(x[0]++ + \" \" + x[0])", "51 2"},
      {"local t = {n = 1}; print(\"\" + t.n++ + t.n + ++t.n + t.n--)", "1233"},
      {"function f(a, b) { return a + b; } local t = {x = 1}; print(f(delete t.x, 2))", "3"},
  };
  ExpectCases(cases);
}
