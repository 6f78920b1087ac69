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

// A VM with the class Hooked (its instances run Hook when they die) and
// released(), the number of hooks run so far.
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
    sq_pop(v, 1);
  }
};

TEST(SqRelease, HooksRunBeforeTheNextInstruction) {
  HookVm h;
  EXPECT_EQ(h.t.Run("local x = Hooked(); x = null; print(released());"), "1");
  EXPECT_EQ(h.t.Run("local t = [Hooked(), Hooked()]; t.clear(); print(released());"), "3");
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
