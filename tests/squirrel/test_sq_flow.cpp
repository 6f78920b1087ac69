// Statements: conditionals, loops, switch, exceptions, const and enum.
#include "SqCases.h"

TEST(SqFlow, Loops) {
  // The first script shows the order of steps: i grows before both tests, so 1, 3 and 5 are
  // skipped, 2 and 4 are printed, and 6 breaks. In the nested loops, break at i == 1 leaves only
  // the inner loop, so the i == 2 row still prints, and continue at j == 1 still runs j++. The
  // last two scripts differ only in the line break: a newline ends a statement, a space does not.
  const SqCase cases[] = {
      {"local i = 0; while (true) { i++; if (i > 5) break; if (i % 2) continue; print(i); }", "24"},
      {"local i = 3; do { print(i); i--; } while (i > 0)", "321"},
      {"for (local i = 0, j = 10; i < 3; i++, j--) print(i + j + \" \")", "10 10 10 "},
      {"for (local i = 0; i < 3; i++) { for (local j = 0; j < 3; j++) { if (j == 1) continue; if (i == 1) break;"
       "print(i + \"\" + j + \" \"); } }",
       "00 02 20 22 "},
      {"local s = 0; foreach (v in [1,2,3]) s += v; print(s)", "6"},
      {"foreach (i, v in [\"a\",\"b\"]) { if (i == 0) continue; print(v); }", "b"},
      {"local n = 0; for (;;) { if (++n == 4) break; } print(n)", "4"},
      {"foreach (x in 5) print(x)", "ERROR: cannot iterate integer"},
      {"if (0) print(\"a\"); else if (null) print(\"b\"); else print(\"c\")", "c"},
      {"local a = 1\nlocal b = 2\nprint(a + b)", "3"},
      {"local a = 1 local b = 2", "ERROR: end of statement expected (; or lf)"},
  };
  ExpectCases(cases);
}

TEST(SqFlow, Switch) {
  // A matched case runs on into the next until a break, so 3 prints "three" and "four" but never
  // reaches default. A continue inside a switch belongs to the enclosing loop: i == 1 prints
  // nothing and the loop goes on to 2. Case 2 matches the float 2.0 by value but not the string
  // "2".
  const SqCase cases[] = {
      {"switch (3) { case 1: print(\"one\"); case 3: print(\"three\"); case 4: print(\"four\"); break; default: "
       "print(\"def\"); }",
       "threefour"},
      {"switch (\"x\") { case \"y\": print(1); break; default: print(\"d\"); }", "d"},
      {"for (local i = 0; i < 3; i++) { switch (i) { case 1: continue; default: print(i); } }", "02"},
      {"local r = \"\"; foreach (v in [1, 2.0, \"2\"]) { switch (v) { case 2: r += \"two \"; break; default: r += \"other \"; } }"
       "print(r)",
       "other two other "},
  };
  ExpectCases(cases);
}

TEST(SqFlow, Exceptions) {
  // Leaving a try by break, continue or return must also drop its trap. In the script printing
  // "12", f returns from inside its try, and the later throw 2 must land in the outer catch, not
  // in the one f left behind. A throw inside a catch goes to the next try outward, so 1 becomes e
  // + 1 = 2. In the last script two passes leave the try normally before the third throws, and the
  // catch still reads i as 2.
  const SqCase cases[] = {
      {"try { throw \"boom\"; } catch (e) { print(\"caught \" + e); }", "caught boom"},
      {"try { throw {code = 5}; } catch (e) { print(e.code); }", "5"},
      {"try { local q = null; q.foo(); } catch (e) { print(e); }", "the index 'foo' does not exist"},
      {"try { 1 + {}; } catch (e) { print(e); }", "arith op + on between 'integer' and 'table'"},
      {"function f() { throw \"in f\"; } try { f(); } catch (e) { print(e); }", "in f"},
      {"try { try { throw 1; } catch (e) { throw e + 1; } } catch (e) { print(e); }", "2"},
      {"for (local i = 0; i < 3; i++) { try { if (i == 1) break; print(i); } catch (e) {} } print(\"end\")", "0end"},
      {"function f() { try { return 1; } catch (e) {} } print(f()); try { throw 2; } catch (e) { print(e); }", "12"},
      {"local t = [1,2]; foreach (v in t) { try { throw v; } catch (e) { print(e); continue; } print(\"x\"); }", "12"},
      {"throw \"top\"", "ERROR: top"},
      {"assert(1 == 2)", "ERROR: assertion failed"},
      {"local r = \"\"; function g() : (r) { for (local i = 0; i < 3; i++) { try { if (i == 2) throw \"e\"; } catch (x) "
       "{ return r + \"caught\" + i; } } } print(g())",
       "caught2"},
  };
  ExpectCases(cases);
}

TEST(SqFlow, ConstAndEnum) {
  // Enum members without a value count on their own: A and B take 0 and 1, C = 10 does not move
  // the counter, so D is 2 and not 11. A constant hides a root slot of the same name, which stays
  // reachable through ::G, and a plain G cannot be the target of <-. Initialisers must be scalar
  // literals, a negative number included, so the name foo is refused.
  const SqCase cases[] = {
      {"const C = 42; print(C)", "42"},
      {"const S = \"s\"; const F = 1.5; const N = -3; print(S + F + N)", "s1.5-3"},
      {"enum E { A, B, C = 10, D } print(E.A + \" \" + E.B + \" \" + E.C + \" \" + E.D)", "0 1 10 2"},
      {"enum E { A = \"x\" } print(E.A)", "x"},
      {"const G = 1; ::G <- 2; print(G + \" \" + ::G)", "1 2"},
      {"const G = 1; G <- 2", "ERROR: free variables cannot be modified"},
      {"print(getconsttable().rawin(\"NOPE\"))", "false"},
      {"const X = 5; print(getconsttable().X)", "5"},
      {"const Y = foo;", "ERROR: scalar expected : integer,float or string"},
  };
  ExpectCases(cases);
}

// An expression statement is evaluated for its effects: a bare slot read runs
// _get or fails on a missing slot wherever it stands, also as a discarded
// operand of a comma or a for loop's initialiser or step.
TEST(SqFlow, BareExpressionsAreEvaluated) {
  // Text printed before a failure stays in front of the error, which shows the order of
  // evaluation: "first" appears because the left operand of the comma runs before k.y fails. The
  // for scripts fail in different places: an initialiser runs even when the condition is false at
  // once, while a step runs after the first pass. With k.y as the sole step i never changes, so
  // dropping the read would make that loop endless. Reads that succeed must leave the loop
  // undisturbed, hence n still ends at 2.
  const SqCase cases[] = {
      {"local k = {x = 1}; k.y;", "ERROR: the index 'y' does not exist"},
      {"local k = {x = 1}; k.y\nprint(\"after\")", "ERROR: the index 'y' does not exist"},
      {"local k = {x = 1}; k.x; print(\"ok\")", "ok"},
      {"local k = {a = {}}; k.a.b;", "ERROR: the index 'b' does not exist"},
      {"local k = {x = 1}; (k.y);", "ERROR: the index 'y' does not exist"},
      {"local a = [1, 2]; local i = 5; a[i];", "ERROR: the index '5' does not exist"},
      {"local t = {}; t[\"s\"];", "ERROR: the index 's' does not exist"},
      {"undefinedname;", "ERROR: the index 'undefinedname' does not exist"},
      {"::undefinedname;", "ERROR: the index 'undefinedname' does not exist"},
      {"function f(k) { k.y; print(\"not reached\"); } f({})", "ERROR: the index 'y' does not exist"},
      {"function f(...) { vargv[3]; } f(1)", "ERROR: vargv index out of range"},
      {"class C { function _get(i) { ::print(\"get \" + i + \" \"); return 1; } } local c = C(); c.y; c[\"z\"];",
       "get y get z "},
      {"local d = {_get = function(i) { ::print(\"get \" + i); return 0; }}; local k = delegate d : {}; k.y;",
       "get y"},
      {"class C { function f() { this.y; } } C().f()", "ERROR: the index 'y' does not exist"},
      {"local k = {}; k.y, print(\"second\");", "ERROR: the index 'y' does not exist"},
      {"local k = {}; print(\"first\"), k.y;", "firstERROR: the index 'y' does not exist"},
      {"local k = {}; for (k.y; false;) {} print(\"not reached\")", "ERROR: the index 'y' does not exist"},
      {"local k = {}; for (local i = 0; i < 1; k.y) {} print(\"not reached\")",
       "ERROR: the index 'y' does not exist"},
      {"local k = {}; for (local i = 0; i < 1; i++, k.y) {} print(\"not reached\")",
       "ERROR: the index 'y' does not exist"},
      {"local k = {x = 1}; local n = 0; for (k.x; n < 2; n++, k.x) {} print(n)", "2"},
      {"local k = {x = 1}; local a = (k.y, 5);", "ERROR: the index 'y' does not exist"},
  };
  ExpectCases(cases);
}
