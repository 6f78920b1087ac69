// Tables, arrays, delegation and weak references.
#include "SqCases.h"

TEST(SqContainers, Tables) {
  const SqCase cases[] = {
      {"local t = {a=1, b=2, [3]=\"x\"}; t.c <- 4; delete t.a; print(t.len() + \" \" + (\"b\" in t) + (\"a\" in t))",
       "3 truefalse"},
      {"local t = {b=1, a=2, c=3}; foreach(k, v in t) print(k + v)", "b1a2c3"},
      {"local t = {}; t[1] <- \"i\"; t[1.0] <- \"f\"; t[\"1\"] <- \"s\"; print(t.len())", "3"},
      {"local t = {}; t.x = 1", "ERROR: the index 'x' does not exist"},
      {"local t = {}; t[null] <- 1", "ERROR: null cannot be used as index"},
      {"local t = {x=1}; print(delete t.x); print(t.len())", "10"},
      {"local t = {}; delete t.y", "ERROR: the index 'y' does not exist"},
      {"local t = {a=1}; print(t.rawget(\"a\") + \" \" + t.rawin(\"a\") + \" \" + t.rawin(\"b\"))", "1 true false"},
      {"local t = {}; t.rawset(\"k\", 5); print(t.k + \" \" + t.rawdelete(\"k\") + \" \" + t.len())", "5 5 0"},
      {"local t = {a=1,b=2}; t.clear(); print(t.len())", "0"},
      {"local t = {a=1}; local c = clone t; c.a = 2; print(t.a + \" \" + c.a)", "1 2"},
      {"local t = {a=1, function f() { return a; }}; print(t.f())", "1"},
      {"local t = {a=1,b=2,c=3,d=4}; delete t.b; t.e <- 5; delete t.a; t.b <- 6; foreach(k,v in t) print(k)", "cdeb"},
      {"local t = {}; for (local i = 0; i < 1000; i++) t[i] <- i; for (local i = 0; i < 1000; i += 2) delete t[i];"
       "local s = 0; foreach(k, v in t) s += v; print(t.len() + \" \" + s)",
       "500 250000"},
  };
  ExpectCases(cases);
}

// Integer keys made in counting order keep a table dense; any other key or
// removal turns it hashed. Either way the table iterates in insertion order,
// finds every key and keeps its positions through the change.
TEST(SqContainers, IntegerKeysInEitherForm) {
  const std::string walk = "function walk(t) { local s = \"\"; foreach (k, v in t) s += k + \"=\" + v + \" \"; return s; }";
  const SqCase cases[] = {
      // a string key, then the next integer, after counting keys
      {"local t = {}; t[1] <- 1; t[2] <- 2; t[3] <- 3; t.a <- 4; t[4] <- 5; print(walk(t) + t.len())",
       "1=1 2=2 3=3 a=4 4=5 5"},
      // removing a middle key and adding it back puts it last
      {"local t = {}; for (local i = 0; i < 4; i++) t[i] <- i; delete t[1]; t[1] <- 9; print(walk(t))",
       "0=0 2=2 3=3 1=9 "},
      // removing the last key keeps counting from there; a gap does not
      {"local t = {}; for (local i = 0; i < 3; i++) t[i] <- i; delete t[2]; t[2] <- 7; t[5] <- 5; t[3] <- 3;"
       "print(walk(t) + (4 in t) + (5 in t))",
       "0=0 1=1 2=7 5=5 3=3 falsetrue"},
      // counting down, from a negative start, and across the largest integer
      {"local t = {}; for (local i = 0; i > -5; i--) t[i] <- -i; print(walk(t) + t[-4])", "0=0 -1=1 -2=2 -3=3 -4=4 4"},
      {"local t = {}; for (local i = -2; i < 2; i++) t[i] <- i * i; print(walk(t) + t[-2] + t[1])",
       "-2=4 -1=1 0=0 1=1 41"},
      {"local t = {}; t[9223372036854775807] <- 1; t[-9223372036854775807 - 1] <- 2; t[0] <- 3;"
       "print(walk(t) + (0 in t) + t[-9223372036854775807 - 1])",
       "9223372036854775807=1 -9223372036854775808=2 0=3 true2"},
      // integers, floats, bools and strings of one value are distinct keys
      {"local t = {}; t[0] <- \"i0\"; t[1] <- \"i1\"; t[1.0] <- \"f1\"; t[true] <- \"b\"; t[\"1\"] <- \"s\";"
       "print(t.len() + \" \" + t[1] + t[1.0] + t[true] + t[\"1\"] + t[0])",
       "5 i1f1bsi0"},
      // keys a power-of-two stride apart, which share their low bits
      {"local t = {}, s = 0; for (local i = 0; i < 3000; i++) t[i << 40] <- i; for (local i = 0; i < 3000; i++) s += t[i << 40];"
       "for (local i = 1; i < 3000; i += 2) delete t[i << 40]; print(s + \" \" + t.len() + \" \" + (3 << 40 in t) + (4 << 40 in t))",
       "4498500 1500 falsetrue"},
      // a clear lets the table count again from any key; a clone is its own
      {"local t = {}; for (local i = 0; i < 5; i++) t[i] <- i; t.clear(); t[7] <- 1; t[8] <- 2;"
       "local c = clone t; c[9] <- 3; c[7] = 0; print(walk(t) + \"| \" + walk(c))",
       "7=1 8=2 | 7=0 8=2 9=3 "},
      {"local t = {a=1}; t[0] <- 2; t[1] <- 3; delete t.a; local c = clone t; c.b <- 4; print(walk(c) + walk(t))",
       "0=2 1=3 b=4 0=2 1=3 "},
      // a walk goes on where it was when a new key turns the table hashed
      {"local t = {}; for (local i = 0; i < 5; i++) t[i] <- i; foreach (k, v in t) { if (k == 1) t.x <- 9; print(k + \" \"); }",
       "0 1 2 3 4 x "},
      // weak references and delegates behave as in any table
      {"local t = {}, a = [1]; t[0] <- a.weakref(); t[1] <- 2; print(t[0][0]); a = null; print(\" \" + t[0] + \" \" + t.len())",
       "1 (null : 0x0000000000000000) 2"},
      {"local d = {}; d[0] <- \"from d\"; local t = delegate d : {}; t[1] <- 1; print(t[0] + \" \" + t.rawin(0))",
       "from d false"},
      // a cycle through a counting table is freed by the collector
      {"local t = {}; t[0] <- t; t[1] <- [t]; t = null; print(collectgarbage() >= 2)", "true"},
      // many keys, then every other one removed
      {"local t = {}, s = 0; for (local i = 0; i < 100000; i++) t[i] <- i; for (local i = 0; i < 100000; i += 2) delete t[i];"
       "foreach (k, v in t) s += k - v + 1; t[0] <- 0; print(s + \" \" + t.len())",
       "50000 50001"},
  };
  for (const SqCase &c : cases) {
    SqTestVm vm;
    EXPECT_EQ(vm.Run(walk + c.source), c.expected) << "script: " << c.source;
  }
}

// Walking and reading arrays (the interpreter's in-place paths): the walk
// sees the array as it is at each step, a read may overwrite the register
// that held the array, and every other index still errs.
TEST(SqContainers, ArrayWalksAndReads) {
  const SqCase cases[] = {
      {"local a = [1,2,3]; foreach (v in a) { if (v == 1) a.append(4); print(v); }", "1234"},
      {"local a = [1,2,3,4]; foreach (i, v in a) { a.pop(); print(i + \":\" + v + \" \"); }", "0:1 1:2 "},
      {"local a = [[7]]; a = a[0]; a = a[0]; print(a)", "7"},
      {"local a = [1]; print(a[-1])", "ERROR: the index '-1' does not exist"},
      {"local a = [1]; print(a[0.0])", "1"},
      {"local t = {}; local a = [t.weakref()]; print(typeof a[0]); foreach (v in a) print(\" \" + typeof v)",
       "table table"},
      {"local a = []; foreach (v in a) print(v); print(\"empty\")", "empty"},
  };
  ExpectCases(cases);
}

TEST(SqContainers, Arrays) {
  const SqCase cases[] = {
      {"local a = [3,1,2]; a.sort(); a.append(9); a.insert(0, 0); print(a.len() + \" \" + a[0] + a[1] + a[4] + a.top())",
       "5 0199"},
      {"local a = [1,2,3]; a.reverse(); foreach(i,v in a) print(i + \":\" + v + \" \")", "0:3 1:2 2:1 "},
      {"local a = [1,2,3,4]; print(a.slice(1,3).len() + \" \" + a.pop() + \" \" + a.remove(0) + \" \" + a.len())",
       "2 4 1 2"},
      {"local a = [5,3,8]; a.sort(function(x,y) { return y <=> x; }); print(a[0])", "ERROR: expression expected"},
      {"local a = [5,3,8]; a.sort(function(x,y) { return x > y ? -1 : (x < y ? 1 : 0); }); print(a[0] + \"\" + a[2])",
       "83"},
      {"local a = array(3, 7); print(a.len() + \" \" + a[2])", "3 7"},
      {"local a = array(2); print(a[0])", "null"},
      {"array(-1)", "ERROR: cannot create an array with a negative size"},
      {"local a = [1]; a.resize(3, 0); print(a.len() + \"\" + a[2]); a.resize(1); print(a.len())", "301"},
      {"local a = [1]; a.resize(-1)", "ERROR: resizing to a negative size"},
      {"local a = [1,2]; a.extend([3,4]); print(a.len())", "4"},
      {"local a = [\"x\",\"y\",\"z\",\"w\"]; a.extend(a); a.extend(a); print(a.len() + a[15])", "16w"},
      {"local a = [1]; print(a[1])", "ERROR: the index '1' does not exist"},
      {"local a = [1]; a[5] = 2", "ERROR: the index '5' does not exist"},
      {"local a = []; a.pop()", "ERROR: empty array"},
      {"local a = []; a.top()", "ERROR: top() on a empty array"},
      {"local a = [1,[2,3]]; local b = clone a; b[1][0] = 9; print(a[1][0])", "9"},
      {"local a = [1,2,3]; a.clear(); print(a.len())", "0"},
      {"local a = [3,1,2,5,4]; a.sort(function(x, y) : (a) { a.clear(); return 0; })", "ERROR: array resized during sort"},
      {"local a = [1,2]; a.push(3); print(a.len() + \" \" + (1 in a) + (5 in a))", "3 truefalse"},
  };
  ExpectCases(cases);
}

// A sort with a compare function is the heap sort: its calls come in the
// heap sort's order and equal elements end where it leaves them; what the
// function answers or throws, and what it is, decide as below.
TEST(SqContainers, SortsWithACompareFunction) {
  const SqCase cases[] = {
      {"::calls <- \"\"; local a = [5, 3, 5, 1, 4, 3, 2];"
       "a.sort(function(p, q) { ::calls += p + \"\" + q + \" \"; return p < q ? -1 : p > q ? 1 : 0; });"
       "foreach (x in a) print(x); print(\" \" + ::calls)",
       "1233455 12 43 54 52 35 43 34 55 55 15 15 42 14 33 13 14 14 32 13 13 13 13 32 13 23 23 21 12 12 11 "},
      // 3000 records with 50 distinct keys: the records' order, hashed
      {"local a = [], x = 7; for (local i = 0; i < 3000; i++) { x = (x * 1103515245 + 12345) % 2147483648;"
       " a.append({k = x % 50, id = i}); } a.sort(function(p, q) { return p.k - q.k; });"
       "local h = 0; foreach (e in a) h = (h * 31 + e.id) % 1000000007; print(h)",
       "310182263"},
      {"local a = [3, 1, 2]; a.sort(function(p, q) { return (p - q) * 0.5; }); print(a[0] + \"\" + a[1] + a[2])",
       "123"},
      {"local a = [3, 1, 2]; a.sort(function(p, q, r = 1) { return p - q; }); print(a[0] + \"\" + a[1] + a[2])",
       "123"},
      {"local a = [3, 1, 2]; a.sort(function(...) { return vargv[0] - vargv[1]; }); print(a[0] + \"\" + a[1] + a[2])",
       "123"},
      {"[3, 1, 2].sort(function(p, q) { return \"x\"; })",
       "ERROR: numeric value expected as return value of the compare function"},
      {"[3, 1, 2].sort(function(p, q) { throw 5; })", "ERROR: compare func failed"},
      {"[3, 1, 2].sort(function(p, q) { throw \"s\"; })", "ERROR: s"},
      {"[3, 1, 2].sort(function(p) { return 0; })", "ERROR: wrong number of parameters"},
      {"class C { function _call(t, p, q) { return q - p; } } [3, 1, 2].sort(C())",
       "ERROR: parameter 1 has an invalid type 'instance' ; expected: 'function|function'"},
  };
  ExpectCases(cases);
}

TEST(SqContainers, DelegationAndMetamethods) {
  const SqCase cases[] = {
      {"local p = {x=1}; local c = delegate p : {y=2}; print(c.x + c.y + \" \" + (c.parent == p))", "3 true"},
      {"local p = {x=1}; local c = delegate p : {}; c.x = 5; print(p.x)", "5"},
      {"local p = {function _get(k) { return k + \"!\"; }}; local c = delegate p : {}; print(c.hi)", "hi!"},
      {"local log = \"\"; local p = {function _set(k, v) { ::print(k + \"=\" + v); }}; local c = delegate p : {};"
       "c.z = 3",
       "z=3"},
      {"local p = {function _newslot(k, v) { ::print(\"new \" + k); }}; local c = delegate p : {}; c.q <- 1;"
       "print(\" \" + (\"q\" in c))",
       "new q false"},
      {"local p = {function _delslot(k) { ::print(\"del \" + k); }}; local c = delegate p : {a=1}; delete c.a;"
       "print(\" \" + c.a)",
       "del a 1"},
      {"local p = {function _add(o) { return x + o.x; }}; local a = delegate p : {x=1}; local b = {x=2}; print(a + b)",
       "3"},
      {"local p = {function _cmp(o) { return x - o.x; }}; local a = delegate p : {x=1}; local b = delegate p : {x=2};"
       "print((a < b) + \" \" + (a > b))",
       "true false"},
      {"local p = {function _tostring() { return \"T\"; }}; local a = delegate p : {}; print(a); print(\"\" + a)", "TT"},
      {"local p = {function _typeof() { return \"mine\"; }}; print(typeof delegate p : {})", "mine"},
      {"local p = {function _call(o, a, b) { return a * b; }}; local f = delegate p : {}; print(f(6, 7))", "42"},
      {"local p = {function _cloned(o) { ::print(\"cloned\"); }}; local a = delegate p : {}; local b = clone a", "cloned"},
      {"local p = {function _unm() { return \"neg\"; }}; print(-(delegate p : {}))", "neg"},
      {"local a = {}; local b = delegate a : {}; delegate b : a", "ERROR: delegate cycle detected"},
  };
  ExpectCases(cases);
}

TEST(SqContainers, WeakReferences) {
  const SqCase cases[] = {
      {"local w = {}; local r = w.weakref(); print(typeof r + \" \" + typeof r.ref()); w = null; print(\" \" + r.ref())",
       "weakref table (null : 0x0000000000000000)"},
      {"local t = {}; local a = [1,2]; t.w <- a.weakref(); print(t.w[0]); a = 5; print(\" \" + typeof t.w)", "1 null"},
      {"print((5).weakref())", "5"},
      {"local s = \"str\"; print(s.weakref().ref())", "str"},
  };
  ExpectCases(cases);
}
