// Generators, threads and the cycle collector.
#include "SqCases.h"

// The while loop compares with null, so a yielded 0 does not end it, while the final return null
// does. A generator that runs off its end becomes dead on that resume without an error; only the
// next resume throws. With geny(1, 5), vargc is 1 and vargv[0] is 5, so the yields are 1 + 1 = 2
// and then 5.
TEST(SqCoroutines, Generators) {
  const SqCase cases[] = {
      {"function geny(n) { for (local i = 0; i < n; i++) yield i; return null; }"
       "local g = geny(3); local x; while ((x = resume g) != null) print(x)",
       "012"},
      {"function geny() { yield 1; yield 2; } foreach (i, v in geny()) print(i + \":\" + v + \" \")", "0:1 1:2 "},
      {"function geny() { yield 1; } local g = geny(); print(g.getstatus()); resume g; resume g; print(g.getstatus())",
       "suspendeddead"},
      {"function geny() { yield 1; } local g = geny(); resume g; resume g; resume g",
       "ERROR: resuming dead generator"},
      {"function geny() { try { yield 1; throw \"e\"; } catch (e) { yield \"caught \" + e; } }"
       "foreach (v in geny()) print(v + \" \")",
       "1 caught e "},
      {"function geny(a, ...) { yield a + vargc; yield vargv[0]; } local g = geny(1, 5); print(resume g); print(resume g)",
       "25"},
      {"resume 5", "ERROR: trying to resume a 'integer',only genenerator can be resumed"},
  };
  ExpectCases(cases);
}

// Values cross both ways: call(1) returns what suspend was given, 1 + 1 = 2, and wakeup("w") makes
// "w" the result of that suspend. A finished thread goes back to idle, not dead. In the s1/s2 case
// one call and five wakeups give six pieces. The last loop tests the status before printing, so
// the result of the wakeup that ends the thread is not printed.
TEST(SqCoroutines, Threads) {
  const SqCase cases[] = {
      {"function co(a) { local r = ::suspend(a + 1); ::print(\"got \" + r + \" \"); return \"done\"; }"
       "local t = ::newthread(co); print(t.getstatus() + \" \"); print(t.call(1) + \" \"); print(t.getstatus() + \" \");"
       "print(t.wakeup(\"w\") + \" \" + t.getstatus())",
       "idle 2 suspended got w done idle"},
      {"function s1() { ::suspend(\"s1\"); return s2(); } function s2() { ::suspend(\"s2\"); return s1(); }"
       "local t = ::newthread(s1); local r = t.call(); for (local i = 0; i < 5; i++) r += t.wakeup(); print(r)",
       "s1s2s1s2s1s2"},
      {"function co() { throw \"thread error\"; } local t = ::newthread(co); t.call()", "ERROR: thread error"},
      {"local t = ::newthread(function() {}); t.wakeup()", "ERROR: cannot wakeup a idle thread"},
      {"function co() { foreach (v in [1,2,3]) ::suspend(v); } local t = ::newthread(co); local s = t.call();"
       "while (t.getstatus() == \"suspended\") { print(s); s = t.wakeup(); }",
       "123"},
  };
  ExpectCases(cases);
}

// Each cycle is cut off by setting its locals to null, since a local still holding it would keep
// it reachable. The self-holding array counts as one collected object, and a table still in use
// counts as none. A weak reference does not keep its instance alive, so ref() gives null after the
// collection.
TEST(SqCoroutines, CycleCollector) {
  const SqCase cases[] = {
      {"local a = {}; local b = {p = a}; a.p <- b; a = null; b = null; print(collectgarbage() >= 2)", "true"},
      {"local a = []; a.append(a); a = null; print(collectgarbage())", "1"},
      {"local t = {x = 1}; print(collectgarbage() + \" \" + t.x)", "0 1"},
      {"class N { next = null } local n = N(); n.next = n; local w = n.weakref(); n = null; collectgarbage();"
       "print(w.ref())",
       "null"},
  };
  ExpectCases(cases);
}
