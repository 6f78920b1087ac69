// More of the C API: threads driven from C, generators, weak references,
// free variables, environments, registry and const tables, debug queries.
#include "SqTestVm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A value that isn't a string gives a readable marker instead of a null pointer, so a failed
// expectation shows it. The return copies the characters out, so the result outlives a later pop
// of the stack slot.
std::string Str(HSQUIRRELVM v, SQInteger idx) {
  const SQChar *s = nullptr;
  if (SQ_FAILED(sq_getstring(v, idx, &s))) return "<not a string>";
  return s;
}

// sq_getinteger leaves i untouched when it fails, so a value that isn't numeric shows up as the
// starting number.
SQInteger Int(HSQUIRRELVM v, SQInteger idx) {
  SQInteger i = -12345;
  sq_getinteger(v, idx, &i);
  return i;
}

// Nets one extra stack slot: sq_get replaces the key with the value, then the root table beneath
// it is removed. The name must exist, because a failed sq_get leaves no value and the remove would
// then take the slot below the root table.
void GetGlobal(HSQUIRRELVM v, const char *name) {
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  sq_get(v, -2);
  sq_remove(v, -2);
}

// The string on top becomes the value that the thread's caller receives. The result of
// sq_suspendvm must be returned as it is, since that is how the VM learns that this native call
// suspends.
SQInteger SuspendFromC(HSQUIRRELVM v) {
  sq_pushstring(v, "from C", -1);
  return sq_suspendvm(v);
}

} // namespace

TEST(SqApiThreads, SuspendAndWakeUpFromC) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  sq_pushroottable(v);
  sq_pushstring(v, "csuspend", -1);
  sq_newclosure(v, SuspendFromC, 0);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  t.Run("function body(a) { local w = csuspend(); return a + \":\" + w; }");

  // The thread object is pushed on v's stack, and that slot keeps th alive. It is therefore popped
  // only after the last use of th.
  HSQUIRRELVM th = sq_newthread(v, 256);
  ASSERT_NE(th, nullptr);
  EXPECT_EQ(sq_gettype(v, -1), OT_THREAD);
  HSQUIRRELVM got = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getthread(v, -1, &got)));
  EXPECT_EQ(got, th);
  EXPECT_EQ(sq_getvmstate(th), SQ_VMSTATE_IDLE);

  // The new thread shares v's root table, so it finds "body", but the closure and its arguments
  // must go on its own stack.
  GetGlobal(th, "body");
  sq_pushroottable(th);
  sq_pushstring(th, "arg", -1);
  // The count of 2 covers the root table as 'this' plus "arg". A suspended call counts as a
  // success.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(th, 2, SQTrue, SQTrue)));
  EXPECT_EQ(sq_getvmstate(th), SQ_VMSTATE_SUSPENDED);
  EXPECT_EQ(Str(th, -1), "from C");
  sq_pop(th, 1);

  sq_pushstring(th, "woken", -1);
  // The first flag takes the top value as the result of csuspend() inside body, so w is "woken"
  // and the return is "arg" + ":" + "woken".
  ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(th, SQTrue, SQTrue, SQTrue, SQFalse)));
  EXPECT_EQ(Str(th, -1), "arg:woken");
  EXPECT_EQ(sq_getvmstate(th), SQ_VMSTATE_IDLE);
  // The function has finished, so there is no suspended call left to wake.
  EXPECT_TRUE(SQ_FAILED(sq_wakeupvm(th, SQFalse, SQFalse, SQFalse, SQFalse)));
  sq_pop(v, 1);

  // the main VM cannot suspend
  EXPECT_EQ(t.Run("csuspend()"), "ERROR: cannot suspend through native calls/metamethods");
}

TEST(SqApiGenerators, ResumeFromC) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  t.Run("function gen() { yield 1; yield 2; }");
  GetGlobal(v, "gen");
  sq_pushroottable(v);
  // Calling a generator function runs none of its body; it only yields the generator object.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
  EXPECT_EQ(sq_gettype(v, -1), OT_GENERATOR);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_resume(v, SQTrue, SQFalse)));
  EXPECT_EQ(Int(v, -1), 1);
  // sq_resume expects the generator on top, so each yielded value is popped before the next
  // resume.
  sq_pop(v, 1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_resume(v, SQTrue, SQFalse)));
  EXPECT_EQ(Int(v, -1), 2);
  sq_pop(v, 1);
  // This resume runs past the last yield and ends the generator, so the one after it must fail.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_resume(v, SQFalse, SQFalse)));
  EXPECT_TRUE(SQ_FAILED(sq_resume(v, SQFalse, SQFalse)));
  sq_pop(v, 2);
  EXPECT_EQ(sq_gettop(v), 0);
}

TEST(SqApiObjects, WeakRefsFreeVarsEnvAndTables) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  sq_newtable(v);
  sq_weakref(v, -1);
  EXPECT_EQ(sq_gettype(v, -1), OT_WEAKREF);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getweakrefval(v, -1)));
  EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
  sq_pop(v, 1);
  // The stack slot held the only strong reference, so removing it frees the table and the weak
  // reference then gives null.
  sq_remove(v, -2); // the table dies
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getweakrefval(v, -1)));
  EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
  sq_pop(v, 2);
  sq_pushinteger(v, 3);
  // Integers aren't reference counted, so sq_weakref pushes the plain value.
  sq_weakref(v, -1);
  EXPECT_EQ(sq_gettype(v, -1), OT_INTEGER);
  sq_pop(v, 2);

  t.Run("local k = 10; f <- function(a) : (k) { return a + k; }");
  GetGlobal(v, "f");
  SQUnsignedInteger np = 0, nf = 0;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getclosureinfo(v, -1, &np, &nf)));
  // The hidden 'this' counts as a parameter, so f(a) reports 2.
  EXPECT_EQ(np, 2u);
  EXPECT_EQ(nf, 1u);
  // On success this also pushes the variable's value, which the caller must pop. An index out of
  // range returns null and pushes nothing.
  const SQChar *name = sq_getfreevariable(v, -1, 0);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "k");
  EXPECT_EQ(Int(v, -1), 10);
  sq_pop(v, 1);
  EXPECT_EQ(sq_getfreevariable(v, -1, 5), nullptr);
  sq_pushinteger(v, 100);
  // The closure is at -2 because the new value lies on top; the call pops that value. f(1) then
  // gives 1 + 100 = 101 instead of 11.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_setfreevariable(v, -2, 0)));
  sq_pushroottable(v);
  sq_pushinteger(v, 1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQFalse)));
  EXPECT_EQ(Int(v, -1), 101);
  sq_pop(v, 2);

  t.Run("g <- function() { return this.name; }");
  GetGlobal(v, "g");
  sq_newtable(v);
  sq_pushstring(v, "name", -1);
  sq_pushstring(v, "env", -1);
  sq_newslot(v, -3, SQFalse);
  HSQOBJECT env;
  sq_getstackobj(v, -1, &env);
  // sq_bindenv pops the table and the bound closure keeps only a weak reference to it. Without
  // this reference the environment would die before the call; sq_release balances it afterwards.
  sq_addref(v, &env);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_bindenv(v, -2)));
  sq_pushnull(v); // any 'this': the bound one wins
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
  EXPECT_EQ(Str(v, -1), "env");
  // Drops the result, the bound closure and the original g, since binding makes a new closure.
  sq_pop(v, 3);
  sq_release(v, &env);

  sq_pushregistrytable(v);
  EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
  sq_pop(v, 1);
  sq_newtable(v);
  sq_pushstring(v, "K", -1);
  sq_pushinteger(v, 7);
  sq_newslot(v, -3, SQFalse);
  // Constants are resolved at compile time, so the table must be set before the script that uses K
  // is compiled.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_setconsttable(v)));
  EXPECT_EQ(t.Run("print(K)"), "7");
  sq_newtable(v);
  // The new root table is empty, so library functions such as print are gone. Any script that
  // needs them has to run before this.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_setroottable(v)));
  EXPECT_EQ(t.Run("print(1)"), "ERROR: the index 'print' does not exist");
  EXPECT_EQ(sq_gettop(v), 0);
}

TEST(SqApiObjects, MiscellaneousCalls) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  t.Run("class A { x = 1 } class B extends A {}");
  GetGlobal(v, "A");
  GetGlobal(v, "B");
  ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));
  // sq_instanceof takes the instance at -1 and the class at -2, so the stack order decides what is
  // tested.
  EXPECT_TRUE(sq_instanceof(v) == SQTrue); // instance of B, class B
  sq_remove(v, -2);
  EXPECT_TRUE(sq_instanceof(v) == SQTrue); // an instance of B is an A
  sq_pop(v, 1);
  GetGlobal(v, "B");
  ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -2)));
  EXPECT_TRUE(sq_instanceof(v) == SQFalse); // an instance of A is not a B
  sq_pop(v, 3);

  sq_newclass(v, SQFalse);
  // The size must be set before the first instance, which locks the class. Each instance then
  // carries its own 32 bytes, reached through sq_getinstanceup.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_setclassudsize(v, -1, 32)));
  ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));
  SQUserPointer up = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &up, nullptr)));
  ASSERT_NE(up, nullptr);
  memset(up, 0x5A, 32);
  EXPECT_EQ(sq_getsize(v, -1), 32);
  EXPECT_TRUE(SQ_FAILED(sq_setclassudsize(v, -2, 8))); // locked
  sq_pop(v, 2);

  sq_newtable(v);
  sq_pushstring(v, "a", -1);
  sq_pushinteger(v, 1);
  sq_newslot(v, -3, SQFalse);
  sq_pushstring(v, "a", -1);
  // Pops the key and, with the last flag set, pushes the removed value.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_rawdeleteslot(v, -2, SQTrue)));
  EXPECT_EQ(Int(v, -1), 1);
  sq_pop(v, 1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_clear(v, -1)));
  EXPECT_EQ(sq_getsize(v, -1), 0);
  SQBool b = SQTrue;
  sq_tobool(v, -1, &b);
  EXPECT_TRUE(b);
  sq_pushinteger(v, 0);
  sq_tobool(v, -1, &b);
  EXPECT_FALSE(b);
  sq_pop(v, 2);

  SQChar *pad = sq_getscratchpad(v, 100);
  ASSERT_NE(pad, nullptr);
  memset(pad, 'x', 100);

  HSQUIRRELVM th = sq_newthread(v, 256);
  sq_pushinteger(v, 5);
  // Copies the value across and leaves the original on v, hence the pop of two there: the 5 and
  // the thread.
  sq_move(th, v, -1);
  EXPECT_EQ(Int(th, -1), 5);
  sq_pop(v, 2);
}

namespace {
std::string g_info;
SQInteger Inspect(HSQUIRRELVM v) {
  SQFunctionInfo fi;
  // Level 0 is this native function itself, so level 1 is the script function that called it.
  if (SQ_SUCCEEDED(sq_getfunctioninfo(v, 1, &fi))) g_info = std::string(fi.name) + "@" + fi.source;
  const SQChar *name;
  SQInteger seq = 0;
  // Each hit pushes the local's value along with returning its name, so the loop pops it to keep
  // the stack level. A null name ends the walk.
  while ((name = sq_getlocal(v, 1, seq++))) {
    g_info += std::string(" ") + name;
    sq_pop(v, 1);
  }
  return 0;
}
std::string g_notified;
SQInteger Notified(HSQUIRRELVM v) {
  const SQChar *s = "";
  sq_getstring(v, 2, &s);
  // Appending makes a repeated notification visible: two calls would give "seenseen".
  g_notified += s;
  return 0;
}
} // namespace

TEST(SqApiDebug, FunctionInfoLocalsAndNotifyAll) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  sq_pushroottable(v);
  sq_pushstring(v, "inspect", -1);
  sq_newclosure(v, Inspect, 0);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  t.Run("function probe(a, b) { local c = a + b; inspect(); return c; } probe(1, 2);", "dbg.nut");
  EXPECT_EQ(g_info, "probe@dbg.nut c b a this"); // the last declared first

  g_notified.clear();
  sq_newclosure(v, Notified, 0);
  sq_seterrorhandler(v);
  // The script below catches its own exception, which would normally never reach the handler; this
  // flag reports caught ones too.
  sq_notifyallexceptions(v, SQTrue);
  GetGlobal(v, "compilestring");
  EXPECT_EQ(sq_gettop(v), 1);
  sq_pop(v, 1);
  const char *src = "try { throw \"seen\"; } catch (e) {}";
  sq_compilebuffer(v, src, (SQInteger)strlen(src), "n", SQTrue);
  sq_pushroottable(v);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue)));
  EXPECT_EQ(g_notified, "seen");
  sq_pop(v, 1);
}

TEST(SqApiClasses, DerivedClassCopiesBaseMembersAtCreation) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  sq_pushroottable(v);
  sq_pushstring(v, "Base", -1);
  sq_newclass(v, SQFalse);
  sq_pushstring(v, "early", -1);
  sq_pushinteger(v, 1);
  sq_newslot(v, -3, SQFalse);
  // a userdata default is a field: every instance starts with the same one
  sq_pushstring(v, "_vdata", -1);
  sq_newuserdata(v, 8);
  sq_newslot(v, -3, SQFalse);
  sq_newslot(v, -3, SQFalse); // root.Base
  sq_pushstring(v, "Derived", -1);
  sq_pushstring(v, "Base", -1);
  sq_get(v, -3);
  // The base class on top is replaced by the new class, so the stack is root, "Derived", class,
  // and -3 still names the root table.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_newclass(v, SQTrue)));
  sq_newslot(v, -3, SQFalse); // root.Derived
  sq_pushstring(v, "Base", -1);
  sq_get(v, -2);
  sq_pushstring(v, "late", -1);
  sq_pushinteger(v, 2);
  // Deriving doesn't lock Base, but creating an instance does, so the slot must be added before
  // the script below runs. Derived copied its members earlier and doesn't gain "late".
  ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
  sq_pop(v, 2);
  EXPECT_EQ(t.Run("print(Derived().early + \" \" + (\"late\" in Derived()) + \" \" + (\"late\" in Base()) + \" \" +"
                  "typeof Derived()._vdata + \" \" + (Derived()._vdata == Base()._vdata))"),
            "1 false true userdata true");
}
