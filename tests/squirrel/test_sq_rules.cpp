// Rules of the reference interpreter that scripts can observe, group by
// group, and the error texts it gives.
#include "SqCases.h"

// Tables of short scripts, each paired with the exact text it must print, pin down what a script
// can observe of the language. An expected text that starts with "ERROR: " stands for a script
// ended by an uncaught runtime or compile error, with the message after the prefix. Apart from the
// two error handler tests, the tables go to ExpectCases. Those two drive a VM themselves: one puts
// a common setup script before each case, the other calls script functions from the host with
// different sq_call flags.
TEST(SqRules, DeleteTakesAWholePostfixExpression) {
  const SqCase cases[] = {
      {R"(function mk() { return {a = 1}; } print(delete mk().a); print(" " + typeof mk))", "1 function"},
      {R"(local t = {a = {b = 2}}; print(delete t.a["b"]); print(" " + ("b" in t.a)))", "2 false"},
      {R"(g <- 1; delete g; print("g" in getroottable()))", "false"},
      {R"(class Point { x = 1 } delete Point().x)", "ERROR: cannot delete a slot from instance"},
      {R"(local x = 1; delete x)", "ERROR: cannot delete a local"},
      {R"(local t = {}; delete t.nope)", "ERROR: the index 'nope' does not exist"},
  };
  ExpectCases(cases);
}

// A.who() fetches the function from the class but runs it with the 'this' of the calling function.
// This is how a derived class reaches a base method or constructor it overrides:
// ::Base.constructor(a, b) inside D's constructor fills the new D instance, so d.x is 1 and d.y is
// 2.
TEST(SqRules, ClassMembersCalledThroughTheClassGetTheCallersThis) {
  // In the first case B().who() runs on a B instance, and A.who() inherits that 'this', so n is
  // B's "b" and not A's "a". Called from the main script, 'this' is the root table, so the same
  // function finds the global n.
  const SqCase cases[] = {
      {R"(class A { n = "a"; function who() { return "A:" + n; } }
          class B extends A { n = "b"; function who() { return "B>" + A.who(); } }
          print(B().who()))",
       "B>A:b"},
      {R"(class A { n = "a"; function who() { return "A:" + n; } } n <- "root"; print(A.who()))", "A:root"},
      {R"(class A { function who() { return n; } } n <- "r"; print(::A.who() + A["who"]()))", "rr"},
      {R"(class Base { x = 0; y = 0; constructor(a, b) { x = a; y = b; } }
          class D extends Base { constructor(a, b) { ::Base.constructor(a, b); } }
          local d = D(1, 2); print(d.x + " " + d.y))",
       "1 2"},
      // built-in methods still get the class
      {R"(class A { function f() {} } print(A.rawin("f") + " " + A.rawin("g")))", "true false"},
  };
  ExpectCases(cases);
}

// A function body does not see the locals around it. A bare name that is neither its own local, a
// parameter nor listed after the colon is looked up as a slot, so the first case prints the global
// "root" although a local x is in scope where f is defined.
TEST(SqRules, EnclosingLocalsAreSeenOnlyThroughTheFreeVariableList) {
  // Listed variables are read-only inside the function, so plain assignment, both forms of ++ and
  // compound assignment are each tried. Constants and enum members used as targets are refused
  // with the same text, although no free variable is involved there.
  const SqCase cases[] = {
      {R"(x <- "root"; local x = "local"; function f() { return x; } print(f()))", "root"},
      {R"(local x = "local"; local f = function() : (x) { return x; }; print(f()))", "local"},
      {R"(local a = 1; local f = function() : (a) { a = 2; })", "ERROR: free variables cannot be modified"},
      {R"(local a = 1; local f = function() : (a) { a++; })", "ERROR: free variables cannot be modified"},
      {R"(local a = 1; local f = function() : (a) { ++a; })", "ERROR: free variables cannot be modified"},
      {R"(local a = 1; local f = function() : (a) { a += 1; })", "ERROR: free variables cannot be modified"},
      {R"(const C = 1; C = 2)", "ERROR: free variables cannot be modified"},
      {R"(enum E { A } E.A = 3)", "ERROR: free variables cannot be modified"},
      {R"(enum E { A } E.A++)", "ERROR: free variables cannot be modified"},
  };
  ExpectCases(cases);
}

// Null compares with other kinds without an error, unlike the mixed comparisons in ErrorTexts such
// as a table against a bool. It is equal to itself, so null >= null holds while null < null does
// not. This is what lets sort() order an array holding nulls: 5, null, -1 becomes null, -1, 5.
TEST(SqRules, NullOrdersBelowEverything) {
  const SqCase cases[] = {
      {R"(print((null < 0) + " " + ("" > null) + " " + (null >= null) + " " + (null < null) + " " + (null < {})))",
       "true true true false true"},
      {R"(local a = [5, null, -1]; a.sort(); foreach (x in a) print((x == null ? "null" : x) + " "))", "null -1 5 "},
  };
  ExpectCases(cases);
}

// Plain assignment to a class slot fails even when the slot exists; only <- may replace or add
// one, and creating an instance locks the class against that too.
TEST(SqRules, ClassSlotsChangeOnlyThroughNewSlotBeforeTheFirstInstance) {
  // In the second case both slots are set before K() first runs, so the sum is 2 + 3 = 5. In the
  // third, s has become a per-instance field: k.s = 6 changes k alone and K.s stays 5.
  const SqCase cases[] = {
      {R"(class K { a = 1 } K.a = 2)", "ERROR: the index 'a' does not exist"},
      {R"(class K { a = 1 } K.a <- 2; K.b <- 3; print(K().a + K().b))", "5"},
      // a replaced static becomes a field
      {R"(class K { static s = 1 } K.s <- 5; local k = K(); k.s = 6; print(k.s + " " + K.s))", "6 5"},
      {R"(class K { a = 1 } K(); K.a <- 2)", "ERROR: trying to modify a class that has already been instantiated"},
      {R"(class K { a = 1 } K(); K.b <- 2)", "ERROR: trying to modify a class that has already been instantiated"},
  };
  ExpectCases(cases);
}

// The instanceof messages name the right operand's type first, so 1 instanceof K reports "a class
// and a integer". Derivation counts one way only: an L is a K, but a K is not an L. An instance
// without _nexti cannot be iterated, even if its class has fields.
TEST(SqRules, IterationAndInstanceofNeedTheRightKinds) {
  const SqCase cases[] = {
      {R"(class C { x = 1 } foreach (k in C()) print(k))", "ERROR: _nexti failed"},
      {R"(class K {} print(1 instanceof K))", "ERROR: cannot apply instanceof between a class and a integer"},
      {R"(class K {} print(K() instanceof {}))", "ERROR: cannot apply instanceof between a table and a instance"},
      {R"(class K {} class L extends K {} print((L() instanceof K) + " " + (K() instanceof L)))", "true false"},
  };
  ExpectCases(cases);
}

// Concatenation gives null the form used for values without a text of their own, type name and
// address, while print(null) writes the plain word. The address is sixteen zeros, so these texts
// assume 64-bit pointers.
TEST(SqRules, NullInStringConcatenation) {
  const SqCase cases[] = {
      {R"(print("v=" + null))", "v=(null : 0x0000000000000000)"},
      {R"(print(null + "=v"))", "(null : 0x0000000000000000)=v"},
      {R"(local s = "v="; s += null; print(s))", "v=(null : 0x0000000000000000)"},
      {R"(print(null))", "null"},
  };
  ExpectCases(cases);
}

// Each entry into the VM from native code is an execution; the handler hears
// of an error that no try inside the execution catches, if the execution was
// entered asking for it (call, acall, wakeup), and again in each execution
// out that applies the same rule.
TEST(SqRules, ErrorHandlerRunsOncePerExecutionThatDoesNotCatch) {
  // This goes before every script below. The handler prints "H" and the error, and the catch
  // blocks print "C", so the output shows how often the handler ran and that it ran before the
  // catch.
  const char *setup = R"(seterrorhandler(function(e) { print("H " + e + " "); });
                         function boom() { throw "x"; }
                         function via() { return boom.call(this); }
                         function cmp(a, b) { throw "c"; } )";
  // Take via.call(this): it enters one execution, and boom.call(this) inside it enters a second.
  // Neither catches, so the handler runs once for each before the outer catch prints, giving "H x
  // H x C x". A plain boom() stays in the execution that holds the try, so the handler is silent.
  // So it is for pcall, pacall, sort comparators and metamethods, whose executions are entered
  // without asking for it.
  const SqCase cases[] = {
      {"try { boom.call(this); } catch (e) print(\"C \" + e);", "H x C x"},
      {"try { boom(); } catch (e) print(\"C \" + e);", "C x"},
      {"try { via.call(this); } catch (e) print(\"C \" + e);", "H x H x C x"},
      {"try { boom.acall([this]); } catch (e) print(\"C \" + e);", "H x C x"},
      {"try { boom.pcall(this); } catch (e) print(\"C \" + e);", "C x"},
      {"try { boom.pacall([this]); } catch (e) print(\"C \" + e);", "C x"},
      {"function inner() { try { throw \"y\"; } catch (e) { throw e + \"z\"; } } "
       "try { inner.call(this); } catch (e) print(\"C \" + e);",
       "H yz C yz"},
      {"try { [2, 1].sort(cmp); } catch (e) print(\"C \" + e);", "C c"},
      {"class M { function _add(o) { throw \"m\"; } } try { M() + 1; } catch (e) print(\"C \" + e);",
       "C arith op + on between 'instance' and 'integer'"},
      {"local t = newthread(boom); try { t.call(); } catch (e) print(\"C \" + e);", "C x"},
      // refused before it runs: the execution that called call() decides
      {"try { boom.call(this, 1); } catch (e) print(\"C \" + e);", "C wrong number of parameters"},
      {"function cw() { return boom.acall([this, 1]); } try { cw(); } catch (e) print(\"C \" + e);",
       "C wrong number of parameters"},
      // a resumed generator's error is one of the resuming execution's
      {"function gen() { if (1) throw \"g\"; yield 1; } try { resume gen(); } catch (e) print(\"C \" + e);",
       "C g"},
      {"function gen() { if (1) throw \"g\"; yield 1; } try { foreach (v in gen()) ; } catch (e) print(\"C \" + e);",
       "C g"},
      {"function gen() { try { throw \"g\"; } catch (e) { print(\"in \" + e + \" \"); } yield 1; } resume gen();",
       "in g "},
      {"function sus() { suspend(1); throw \"w\"; } local t = newthread(sus); t.call();"
       "try { t.wakeup(); } catch (e) print(\"C \" + e);",
       "H w C w"},
  };
  // Each case gets a new VM, because the setup's handler and functions, and whatever the script
  // defines, live as long as the VM does.
  for (const SqCase &c : cases) {
    SqTestVm vm;
    EXPECT_EQ(vm.Run(std::string(setup) + c.source), c.expected) << "script: " << c.source;
  }
}

// The last argument of sq_call decides whether the handler hears of an uncaught error. An error
// caught inside the called function is not reported even when the host asks for it.
TEST(SqRules, ErrorHandlerAndHostCalls) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  // The functions become root table slots that outlive this run, as does the handler, so the loop
  // below can fetch each function by name.
  t.Run(R"(seterrorhandler(function(e) { print("H " + e + " "); });
           function boom() { throw "x"; }
           function guarded() { try { boom(); } catch (e) { print("C " + e + " "); } })");
  const struct {
    const char *fn;
    SQBool raise;
    const char *expected;
  } cases[] = {{"boom", SQTrue, "H x "}, {"boom", SQFalse, ""}, {"guarded", SQTrue, "C x "}};
  for (const auto &c : cases) {
    // Drops the text of the previous call, so the comparison covers this one alone.
    t.output().clear();
    sq_pushroottable(v);
    sq_pushstring(v, c.fn, -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_pushroottable(v);
    // The status is left unchecked because boom fails whichever flag is passed; the printed text
    // is what tells the cases apart. The 1 counts the root table pushed above as 'this'.
    sq_call(v, 1, SQFalse, c.raise);
    // Emptying the stack works whether the call succeeded or failed, so no case leaves values
    // behind for the next.
    sq_settop(v, 0);
    EXPECT_EQ(t.output(), c.expected) << c.fn;
  }
}

// A failing metamethod's error becomes the operation's own.
TEST(SqRules, MetamethodErrorsBecomeTheOperationsOwn) {
  // The thrown "no" appears in no expected text: the operation goes on as if the metamethod were
  // absent. Where a default exists the script even succeeds: tostring, typeof and clone give their
  // ordinary results. The slice(0, 14) cuts the text right after "0x", since the address differs
  // from run to run.
  const SqCase cases[] = {
      {R"(class M { function _get(k) { throw "no"; } } M().zz)", "ERROR: the index 'zz' does not exist"},
      {R"(class M { function _set(k, v) { throw "no"; } } M().zz = 1)", "ERROR: the index 'zz' does not exist"},
      {R"(local t = delegate { _get = function(k) { throw "no"; } } : {}; t.q)", "ERROR: the index 'q' does not exist"},
      {R"(class M { function _add(o) { throw "no"; } } M() + 1)",
       "ERROR: arith op + on between 'instance' and 'integer'"},
      {R"(class M { function _mul(o) { throw "no"; } } M() * 1.5)", "ERROR: arith op * on between 'instance' and 'float'"},
      {R"(class M { function _unm() { throw "no"; } } -M())", "ERROR: attempt to negate a instance"},
      {R"(class M { function _call(...) { throw "no"; } } M()())", "ERROR: attempt to call 'instance'"},
      {R"(class M { function _nexti(i) { throw "no"; } } foreach (x in M()) ;)", "ERROR: _nexti failed"},
      {R"(class M { function _delslot(k) { throw "no"; } } delete M().x)", "ERROR: cannot delete a slot from instance"},
      {R"(class M { function _tostring() { throw "no"; } } print(M().tostring().slice(0, 14)))", "(instance : 0x"},
      {R"(class M { function _typeof() { throw "no"; } } print(typeof M()))", "instance"},
      {R"(class M { x = 1; function _cloned(o) { throw "no"; } } print((clone M()).x))", "1"},
      // metamethods that work are unchanged
      {R"(class M { function _get(k) { return k + "!"; } function _unm() { return 3; } } print(M().a + -M()))", "a!3"},
  };
  ExpectCases(cases);
}

// A compiled string yields a main function that accepts only 'this', so passing 5 is refused.
// Storing a function expression in a local gives it no name, so the stack info reports "unknown";
// a declared function reports its own.
TEST(SqRules, MainFunctionsTakeNoArgumentsAndAnonymousFunctionsAreUnknown) {
  const SqCase cases[] = {
      {R"(compilestring("return 1;")(5))", "ERROR: wrong number of parameters"},
      {R"(print(compilestring("return 1;")()))", "1"},
      {R"(local f = function() { return getstackinfos(1).func; }; print(f()))", "unknown"},
      {R"(function named() { return getstackinfos(1).func; } print(named()))", "named"},
  };
  ExpectCases(cases);
}

// Texts are matched to the letter, including the spelling "comparsion" and the doubled
// 'function|function', so rewording a message in the VM breaks these cases.
TEST(SqRules, ErrorTexts) {
  const SqCase cases[] = {
      // comparisons: numbers and strings by value, other kinds by type
      {R"(2.5 > [])", "ERROR: comparsion between '2.5' and 'array'"},
      {R"("a" < 1)", "ERROR: comparsion between 'a' and '1'"},
      {R"(({}) < true)", "ERROR: comparsion between 'table' and 'bool'"},
      // missing and out-of-range indexes
      {R"(({}).k)", "ERROR: the index 'k' does not exist"},
      {R"([1, 2][5])", "ERROR: the index '5' does not exist"},
      {R"(local a = [1]; a["k"] = 1)", "ERROR: the index 'k' does not exist"},
      {R"(local a = [1]; a[3] = 1)", "ERROR: the index '3' does not exist"},
      {R"("abc"[3])", "ERROR: the index '3' does not exist"},
      {R"("abc"[-1])", "ERROR: the index '-1' does not exist"},
      // null keys
      {R"(local x = {}; x[null] <- 0)", "ERROR: null cannot be used as index"},
      {R"(local x = {}; x[null])", "ERROR: the index 'null' does not exist"},
      {R"(local x = {}; x.rawset(null, 1))", "ERROR: null key"},
      // delegates
      {R"(delegate "s" : {})", "ERROR: using 'string' as delegate"},
      {R"(delegate {} : 7)", "ERROR: delegating a 'integer'"},
      // type masks join with '|'
      {R"(array("x"))", "ERROR: parameter 1 has an invalid type 'string' ; expected: 'integer|float'"},
      {R"([].sort(1))", "ERROR: parameter 1 has an invalid type 'integer' ; expected: 'function|function'"},
      // calls without 'this'
      {R"(function f() {} f.call())", "ERROR: wrong number of parameters"},
      {R"(function f() {} f.pcall())", "ERROR: wrong number of parameters"},
      {R"(function f() {} f.acall([]))", "ERROR: wrong number of parameters"},
      {R"(function f() {} f.pacall([]))", "ERROR: wrong number of parameters"},
      // input that ends inside a block or an argument list
      {"function f() {", "ERROR: expression expected"},
      {"if (1) { print(1);", "ERROR: expression expected"},
      {"print(1,", "ERROR: expression expected"},
      {"print(1", "ERROR: expression expected"},
  };
  ExpectCases(cases);
}

// An enum is known at compile time only: its members are constants, and the
// enum itself is no value (a compiled stream could not hold it).
TEST(SqRules, EnumsAreNotValues) {
  // Members count from 0, so E.A + E.B is 0 + 5. Only the dotted form is resolved by the compiler;
  // E["A"] would need the enum as a value and is refused like the assignment and the foreach.
  const SqCase cases[] = {
      {R"(enum E { A, B = 5 } print(E.A + E.B))", "5"},
      {R"(enum E { A } print(E.B))", "ERROR: unknown enum member 'B'"},
      {R"(enum E { A } local x = E)", "ERROR: an enum cannot be used as a value"},
      {R"(enum E { A } foreach (k, v in E) print(k))", "ERROR: an enum cannot be used as a value"},
      {R"(enum E { A } print(E["A"]))", "ERROR: an enum cannot be used as a value"},
  };
  ExpectCases(cases);
}

// Where the reference gives plainly wrong results, ours stay.
TEST(SqRules, KeptDepartures) {
  // Equality follows IEEE 754: the NaN made by 0.0 / 0.0 differs even from itself, while -0.0
  // equals 0.0.
  const SqCase cases[] = {
      {R"(print("1e3".tofloat()))", "1000"},
      {R"(local n = 0.0 / 0.0; print((n == n) + " " + (-0.0 == 0.0)))", "false true"},
      {R"(const X = 1; print(X))", "1"},
      {R"(local t = {}; print(t.len()))", "0"},
  };
  ExpectCases(cases);
}

// Float to integer saturates; NaN gives 0.
TEST(SqRules, FloatToIntegerSaturates) {
  // 1e30 lies beyond the 64-bit range and gives its largest value, -1e30 its smallest. In range,
  // the fraction is cut toward zero, so -2.9 gives -2 and not -3. Indexes and sizes convert the
  // same way: index 1.5 reads element 1, which is 2, and array(2.7) has two elements.
  const SqCase cases[] = {
      {R"(print((1e30).tointeger()))", "9223372036854775807"},
      {R"(print((-1e30).tointeger()))", "-9223372036854775808"},
      {R"(print((0.0 / 0.0).tointeger()))", "0"},
      {R"(print((2.9).tointeger() + " " + (-2.9).tointeger()))", "2 -2"},
      {R"(print([1, 2][1.5]))", "2"},
      {R"(print(array(2.7).len()))", "2"},
  };
  ExpectCases(cases);
}
