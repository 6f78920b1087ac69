// Release hooks that call back into the VM: they run at a safe point, never
// inside a store or a cascade of releases, and the VM is sound afterwards.
#include "SqTestVm.h"

#include <gtest/gtest.h>

namespace {

HSQUIRRELVM g_vm = nullptr;
int g_released = 0;
const char *g_onrelease = nullptr; // script function the hook calls, if any

SQInteger Hook(SQUserPointer, SQInteger) {
  g_released++;
  if (!g_onrelease) return 1;
  // a hook may run script: push, call, pop on the VM
  SQInteger top = sq_gettop(g_vm);
  sq_pushroottable(g_vm);
  sq_pushstring(g_vm, g_onrelease, -1);
  if (SQ_SUCCEEDED(sq_get(g_vm, -2))) {
    sq_pushroottable(g_vm);
    sq_call(g_vm, 1, SQFalse, SQFalse);
  }
  sq_settop(g_vm, top);
  return 1;
}

SQInteger HookedConstructor(HSQUIRRELVM v) {
  sq_setreleasehook(v, 1, Hook);
  return 0;
}

SQInteger Released(HSQUIRRELVM v) {
  sq_pushinteger(v, g_released);
  return 1;
}

// emptyandcount(array): empties the array (its last references to what it
// held go) and answers the number of hooks run by the time it returns: a
// hook must not run while a native runs, whoever called it.
SQInteger EmptyAndCount(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_arrayresize(v, 2, 0))) return sq_throwerror(v, "not an array");
  sq_pushinteger(v, g_released);
  return 1;
}

// A VM with the class Hooked (its instances run Hook when they die),
// released(), the number of hooks run so far, and emptyandcount().
struct HookVm {
  SqTestVm t;
  HookVm() {
    g_vm = t.vm();
    g_released = 0;
    g_onrelease = nullptr;
    HSQUIRRELVM v = t.vm();
    sq_pushroottable(v);
    sq_pushstring(v, "Hooked", -1);
    sq_newclass(v, SQFalse);
    sq_pushstring(v, "constructor", -1);
    sq_newclosure(v, HookedConstructor, 0);
    sq_newslot(v, -3, SQFalse);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "released", -1);
    sq_newclosure(v, Released, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "emptyandcount", -1);
    sq_newclosure(v, EmptyAndCount, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
  }
};

TEST(SqRelease, HooksRunBeforeTheNextInstruction) {
  HookVm h;
  EXPECT_EQ(h.t.Run("local x = Hooked(); x = null; print(released());"), "1");
  EXPECT_EQ(h.t.Run("local t = [Hooked(), Hooked()]; t.clear(); print(released());"), "3");
}

// A native that drops the last reference to a hooked instance: the hook
// waits until the native has returned, however the native was reached (the
// loop's own native call, a tail call, through call/acall/pcall, a
// metamethod, a script called from another native), and runs before the
// script's next instruction.
TEST(SqRelease, HooksWaitUntilTheNativeThatReleasedReturns) {
  struct Case {
    const char *script;
    const char *printed;
  };
  const Case cases[] = {
      {"local a = [Hooked()]; local n = emptyandcount(a); print(n + \" \" + released());", "0 1"},
      {"function f(a) { return emptyandcount(a); } print(f([Hooked()]) + \" \" + released());", "0 1"},
      {"local a = [Hooked(), Hooked()]; print(emptyandcount.call(this, a) + \" \" + released());", "0 2"},
      {"local a = [Hooked()]; print(emptyandcount.acall([this, a]) + \" \" + released());", "0 1"},
      {"local a = [Hooked()]; print(emptyandcount.pcall(this, a) + \" \" + released());", "0 1"},
      {"local s = 0; for (local i = 0; i < 3; ++i) s += emptyandcount([Hooked()]); print(s + \" \" + released());",
       "3 3"},
      {"local t = delegate {_get = function(k) { return ::emptyandcount([::Hooked()]); }} : {}; local n = t.x;"
       "print(n + \" \" + released());",
       "0 1"},
      {"n <- -1; local a = [[Hooked()], [Hooked()]];"
       "a.sort(function(x, y) { if (::n < 0) ::n = emptyandcount(x) + emptyandcount(y); return 0; });"
       "print(::n + \" \" + released());",
       "1 2"},
  };
  for (const Case &c : cases) {
    HookVm h;
    EXPECT_EQ(h.t.Run(c.script), c.printed) << c.script;
  }
}

// The same native called by the host with no script running: the hook runs
// once the native has returned, before sq_call does.
TEST(SqRelease, HooksWaitUntilANativeCalledByTheHostReturns) {
  HookVm h;
  HSQUIRRELVM v = h.t.vm();
  h.t.Run("held <- [Hooked()];");
  const SQInteger top = sq_gettop(v);
  sq_pushroottable(v);
  sq_pushstring(v, "emptyandcount", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_pushroottable(v); // 'this'
  sq_pushroottable(v);
  sq_pushstring(v, "held", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_remove(v, -2);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQFalse))) << h.t.output();
  SQInteger inside = -1;
  sq_getinteger(v, -1, &inside);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(g_released, 1);
  sq_settop(v, top);
}

TEST(SqRelease, HooksRunAtOnceWhenTheHostDropsTheLastReference) {
  HookVm h;
  HSQUIRRELVM v = h.t.vm();
  h.t.Run("keep <- Hooked();");
  sq_pushroottable(v);
  sq_pushstring(v, "keep", -1);
  sq_get(v, -2);
  sq_pushstring(v, "keep", -1);
  sq_deleteslot(v, -3, SQFalse);
  EXPECT_EQ(g_released, 0);
  sq_pop(v, 1); // the instance's last reference
  EXPECT_EQ(g_released, 1);
  sq_pop(v, 1);
}

// The hooks of a dying table's instances call script that makes strings
// equal to the table's keys, which die in the same cascade.
TEST(SqRelease, HooksCallingTheVmDuringACascadeSeeNoDeadStrings) {
  HookVm h;
  g_onrelease = "onrelease";
  // the table is filled in a function, so no stale register keeps it alive
  EXPECT_EQ(h.t.Run("seen <- []; function onrelease() { seen.append(\"key_\" + seen.len()); }"
                    "function fill() { T <- {}; for (local i = 0; i < 200; i++) T[\"key_\" + i] <- Hooked(); }"
                    "fill(); T = null; local ok = seen.len() == 200;"
                    "foreach (i, s in seen) ok = ok && s == \"key_\" + i; print(ok);"),
            "true");
  EXPECT_EQ(g_released, 200);
}

// A store into 'this' or a free variable drops an instance whose hook grows
// the stack; the store's own result must still be right.
TEST(SqRelease, StoresThatReleaseAHookGrowingTheStack) {
  HookVm h;
  g_onrelease = "grow";
  EXPECT_EQ(h.t.Run("function deep(n) { return n == 0 ? 0 : 1 + deep(n - 1); }"
                    "function grow() { deep(3000); }"
                    "x <- Hooked();"
                    "function f() { local a = 7; local r = (x = null); return a + (r == null ? 1 : 0); }"
                    "print(f());"),
            "8");
  EXPECT_EQ(h.t.Run("local o = {v = Hooked()}; function g() { local r = (v = 5); return r; }"
                    "print(g.bindenv(o)() + \" \" + released());"),
            "5 2");
}

TEST(SqRelease, HooksOfObjectsFreedByTheCollector) {
  HookVm h;
  EXPECT_EQ(h.t.Run("local a = {}, b = {h = Hooked()}; a.b <- b; b.a <- a; a = null; b = null;"
                    "collectgarbage(); print(released());"),
            "1");
}

} // namespace
