// Classes, instances, inheritance, attributes and class metamethods.
#include "SqCases.h"

// Each row pairs a script with its printed output or its "ERROR: " text. In the first, B has no
// constructor of its own, so A's sets x to 21 and B's get() returns 42; the static s is reachable
// through both classes.
TEST(SqClasses, MembersAndInheritance) {
  // Several rows hang on when a class is locked. A.z <- 3 fails once A() has run, but works before
  // it, where z = 3 and the replaced x = 5 sum to 8. Array defaults are shared by reference, so an
  // append through a is seen through b, while a clone has its own fields and b.x = 2 leaves a.x at
  // 1. Class names repeat between rows, so a row should declare every class it uses.
  const SqCase cases[] = {
      {"class A { x = 1; constructor(v) { x = v; } function get() { return x; } static s = \"st\"; }"
       "class B extends A { function get() { return x * 2; } }"
       "local b = B(21); print(b.get() + \" \" + (b instanceof A) + \" \" + (b instanceof B) + \" \" + A.s + \" \" + b.s)",
       "42 true true st st"},
      {"class A { v = 1 } print(typeof A + \" \" + typeof A() + \" \" + A().v)", "class instance 1"},
      {"class A { v = [] } local a = A(), b = A(); a.v.append(1); print(b.v.len())", "1"},
      {"class A { function f() { return \"A\"; } } class B extends A { function f() { return A.f() + \"B\"; } }"
       "print(B().f())",
       "AB"},
      {"class A { constructor() { ::print(\"A\"); } } class B extends A { constructor() { A.constructor(); "
       "::print(\"B\"); } } B()",
       "AB"},
      {"class A {} class B extends A {} print((B.parent == A) + \" \" + (A.parent == null))", "true true"},
      {"class A { x = 1 } local a = A(); a.y <- 2", "ERROR: class instances do not support the new slot operator"},
      {"class A { x = 1 } local a = A(); a.y = 2", "ERROR: the index 'y' does not exist"},
      {"class A { x = 1 } local a = A(); A.z <- 3",
       "ERROR: trying to modify a class that has already been instantiated"},
      {"class A { x = 1 } A.z <- 3; A.x <- 5; print(A().z + A().x)", "8"},
      {"class A { x = 1 } local a = A(); local c = a.getclass(); print(c == A)", "true"},
      {"class A { x = 1 } local a = A(); local b = clone a; b.x = 2; print(a.x + \"\" + b.x)", "12"},
      {"class A { constructor(a, b) {} } A(1)", "ERROR: wrong number of parameters"},
      {"T <- {}; class T.K { v = 7 } print(T.K().v)", "7"},
      {"local C = class { q = 3 }; print(C().q)", "3"},
      {"class A { x = 1; y = 2; function f() {} } foreach (k, v in A) print(k + \" \")", "x y f "},
      {"class A { x = 1; y = 2 } foreach (k, v in A) print(k + v + \" \")", "x1 y2 "},
      {"class A {} local a = A(); print(a.rawin(\"x\") + \" \" + A.rawin(\"x\"))", "false false"},
      {"class A { x = 1 } local i = A.instance(); print(i.x)", "1"},
      {"print(1 instanceof {})", "ERROR: cannot apply instanceof between a table and a integer"},
  };
  ExpectCases(cases);
}

// Attributes of the class itself are stored under null, those of a member under its name. A member
// without any, such as f, gives null, whereas an unknown name is an error.
TEST(SqClasses, Attributes) {
  const SqCase cases[] = {
      {"class A </ tag = \"cls\" /> { </ a = 1, b = \"two\" /> x = null; function f() {} }"
       "print(A.getattributes(null).tag + \" \" + A.getattributes(\"x\").b + \" \" + A.getattributes(\"f\"))",
       "cls two (null : 0x0000000000000000)"},
      {"class A { x = 1 } A.setattributes(\"x\", {k = 5}); print(A.getattributes(\"x\").k)", "5"},
      {"class A { x = 1 } A.getattributes(\"nope\")", "ERROR: wrong index"},
  };
  ExpectCases(cases);
}

// Operators dispatch to the left operand's method, and the results are printed through _tostring:
// 7 % 2 gives "V(1)". Ordering goes through _cmp but == doesn't, so two separate C(1) objects
// compare as unequal.
TEST(SqClasses, Metamethods) {
  // In the iteration row _nexti turns null into 0, then gives 1 and 2, and its null ends the loop;
  // _get supplies each value as k * 10. _call receives the caller's 'this' first, so 41 arrives as
  // a. _cloned runs on the copy with the original as o, giving 1 + 1 = 2. _inherited fires when D
  // is declared, with no instance needed. _newmember takes over adding members, and as this one
  // only prints, x is never stored and rawin gives false.
  const SqCase cases[] = {
      {"class V { x = 0; constructor(a) { x = a; } function _add(o) { return V(x + o.x); }"
       "function _sub(o) { return V(x - o.x); } function _mul(o) { return V(x * o.x); }"
       "function _div(o) { return V(x / o.x); } function _modulo(o) { return V(x % o.x); }"
       "function _unm() { return V(-x); } function _tostring() { return \"V(\" + x + \")\"; } }"
       "print((V(6) + V(2)) + \" \" + (V(6) - V(2)) + \" \" + (V(6) * V(2)) + \" \" + (V(6) / V(2)) + \" \" +"
       "(V(7) % V(2)) + \" \" + (-V(1)))",
       "V(8) V(4) V(12) V(3) V(1) V(-1)"},
      {"class C { n = 0; constructor(a) { n = a; } function _cmp(o) { return n - o.n; } }"
       "print((C(1) < C(2)) + \" \" + (C(3) >= C(2)) + \" \" + (C(1) == C(1)))",
       "true true false"},
      {"class G { function _get(k) { return \"got \" + k; } } print(G().anything)", "got anything"},
      {"class S { function _set(k, v) { ::print(k + \"<-\" + v); } } S().z = 4", "z<-4"},
      {"class T { function _typeof() { return \"tee\"; } } print(typeof T())", "tee"},
      {"class F { function _call(o, a) { return a + 1; } } print(F()(41))", "42"},
      {"class I { i = 0; function _nexti(p) { if (p == null) return 0; if (p < 2) return p + 1; return null; }"
       "function _get(k) { return k * 10; } } foreach (k, v in I()) print(k + \":\" + v + \" \")",
       "0:0 1:10 2:20 "},
      {"class K { v = 1; function _cloned(o) { v = o.v + 1; } } local a = K(); print((clone a).v)", "2"},
      {"class B { function _inherited(attr) { ::print(\"inherited\"); } } class D extends B {}", "inherited"},
      {"class N { function _newmember(k, v, a, s) { ::print(k + \" \"); } x = 1; function f() {} }"
       "print(N.rawin(\"x\"))",
       "x f false"},
  };
  ExpectCases(cases);
}
