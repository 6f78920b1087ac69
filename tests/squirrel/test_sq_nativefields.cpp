// Native fields (sq_setnativefield): reads of a declared name are answered
// from the instance's memory without calling the class's native _get, and
// give what that _get would give; whenever a condition of the declaration no
// longer holds the read goes through _get again. The fixture's _get counts
// its calls, so the tests see which path answered.
#include "SqTestVm.h"
#include "sqnativefields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct SPoint {
  int32_t i = 0;
  int64_t l = 0;
  float f = 0.0f;
  bool b = false;
};

int g_getterCalls = 0;

// The class's _get: answers the declared names from the object, counting.
SQInteger PointGet(HSQUIRRELVM v) {
  ++g_getterCalls;
  const SQChar *name = nullptr;
  SQUserPointer up = nullptr;
  sq_getstring(v, 2, &name);
  if (SQ_FAILED(sq_getinstanceup(v, 1, &up, nullptr)) || !up) return sq_throwerror(v, "no object");
  const SPoint *p = static_cast<const SPoint *>(up);
  const std::string n = name ? name : "";
  if (n == "i") sq_pushinteger(v, p->i);
  else if (n == "l") sq_pushinteger(v, p->l);
  else if (n == "f") sq_pushfloat(v, p->f);
  else if (n == "b") sq_pushbool(v, p->b);
  else sq_pushstring(v, ("getter " + n).c_str(), -1);
  return 1;
}

SQInteger OtherGet(HSQUIRRELVM v) {
  sq_pushstring(v, "other", -1);
  return 1;
}

class SqNativeFields : public ::testing::Test {
protected:
  void SetUp() override {
    g_getterCalls = 0;
    v = t.vm();
    // class Point { _get = PointGet; _vi, _vl, _vf, _vb: records }
    sq_pushroottable(v);
    sq_pushstring(v, "Point", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newclass(v, SQFalse)));
    Slot("_get", [&] { sq_newclosure(v, PointGet, 0); });
    for (const char *guard : {"_vi", "_vl", "_vf", "_vb"}) Slot(guard, [&] { sq_newuserdata(v, 8); });
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
  }

  template <class F> void Slot(const char *name, F push) {
    sq_pushstring(v, name, -1);
    push();
    sq_newslot(v, -3, SQFalse);
  }

  // Declares on the root-table class className; the result of the call.
  SQRESULT Declare(const char *className, const char *name, SQInteger kind, size_t offset, const char *guard,
                   SQFUNCTION getter = PointGet) {
    sq_pushroottable(v);
    sq_pushstring(v, className, -1);
    sq_get(v, -2);
    const SQRESULT r = sq_setnativefield(v, -1, name, kind, offset, guard, getter);
    sq_pop(v, 2);
    return r;
  }

  void DeclareAll() {
    ASSERT_TRUE(SQ_SUCCEEDED(Declare("Point", "i", SQ_NATIVEFIELD_INT32, offsetof(SPoint, i), "_vi")));
    ASSERT_TRUE(SQ_SUCCEEDED(Declare("Point", "l", SQ_NATIVEFIELD_INT64, offsetof(SPoint, l), "_vl")));
    ASSERT_TRUE(SQ_SUCCEEDED(Declare("Point", "f", SQ_NATIVEFIELD_FLOAT, offsetof(SPoint, f), "_vf")));
    ASSERT_TRUE(SQ_SUCCEEDED(Declare("Point", "b", SQ_NATIVEFIELD_BOOL, offsetof(SPoint, b), "_vb")));
  }

  // root[global] = a new instance of className holding object.
  void Expose(const char *global, const char *className, SPoint *object) {
    sq_pushroottable(v);
    sq_pushstring(v, global, -1);
    sq_pushstring(v, className, -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -3)));
    ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));
    sq_remove(v, -2);
    sq_setinstanceup(v, -1, object);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
  }

  SqTestVm t;
  HSQUIRRELVM v = nullptr;
  SPoint point;
};

TEST_F(SqNativeFields, ReadsEachKindFromMemoryWithoutTheCall) {
  DeclareAll();
  point = {-7, int64_t(1) << 40, 2.5f, true};
  Expose("p", "Point", &point);
  EXPECT_EQ(t.Run("print(p.i + \" \" + p.l + \" \" + p.f + \" \" + p.b)"), "-7 1099511627776 2.5 true");
  EXPECT_EQ(t.Run("print(typeof p.i + typeof p.f + typeof p.b)"), "integerfloatbool");
  EXPECT_EQ(g_getterCalls, 0);
  point.i = 9;
  point.b = false;
  EXPECT_EQ(t.Run("print(p[\"i\"] + \" \" + p.b)"), "9 false") << "the memory as it is now";
  EXPECT_EQ(g_getterCalls, 0);
  // undeclared names and non-string keys still reach the getter
  EXPECT_EQ(t.Run("print(p.q)"), "getter q");
  EXPECT_EQ(g_getterCalls, 1);
  // a raw read never calls _get, so it sees no field either
  EXPECT_EQ(t.Run("print(p.rawin(\"i\"))"), "false");
}

TEST_F(SqNativeFields, EveryBrokenConditionGoesThroughTheGetter) {
  DeclareAll();
  point.i = 4;
  Expose("p", "Point", &point);
  Expose("empty", "Point", nullptr);
  t.Run("class Own extends Point { function _get(k) { return \"own \" + k } }\n"
        "class Plain extends Point {}");
  Expose("own", "Own", &point);
  Expose("plain", "Plain", &point);

  // a derived class inherits the fields; its own _get replaces them
  EXPECT_EQ(t.Run("print(plain.i + \" \" + own.i)"), "4 own i");
  EXPECT_EQ(g_getterCalls, 0);
  // no object: the getter's error, as the index's
  EXPECT_EQ(t.Run("try { print(empty.i) } catch (e) { print(e) }"), "the index 'i' does not exist");
  EXPECT_EQ(g_getterCalls, 1);
  // the record the getter looks up replaced on this instance
  EXPECT_EQ(t.Run("p._vi = 5; print(p.i)"), "4");
  EXPECT_EQ(g_getterCalls, 2);
  // removed (a class made before keeps its copy)
  ASSERT_TRUE(SQ_SUCCEEDED(Declare("Point", "f", SQ_NATIVEFIELD_NONE, 0, nullptr, nullptr)));
  Expose("q", "Point", &point);
  EXPECT_EQ(t.Run("print(q.i + \" \" + q.f + \" \" + plain.f)"), "4 0 0");
  EXPECT_EQ(g_getterCalls, 3) << "only the removed field calls";
}

TEST_F(SqNativeFields, DeclarationsThatCannotHoldAreRefused) {
  t.Run("Point.x <- 1\nTable <- {}");
  struct SCase {
    const char *className, *name;
    SQInteger kind;
    const char *guard;
    SQFUNCTION getter;
    const char *why;
  };
  const SCase cases[] = {
      {"Point", "x", SQ_NATIVEFIELD_INT32, "_vi", PointGet, "a member answers first"},
      {"Point", "tostring", SQ_NATIVEFIELD_INT32, "_vi", PointGet, "the default delegate answers first"},
      {"Point", "i", SQ_NATIVEFIELD_INT32, "_vmissing", PointGet, "no guard member"},
      {"Point", "i", SQ_NATIVEFIELD_INT32, "_vi", OtherGet, "another getter"},
      {"Point", "i", 7, "_vi", PointGet, "unknown kind"},
      {"Table", "i", SQ_NATIVEFIELD_INT32, "_vi", PointGet, "no class"},
  };
  for (const SCase &c : cases) {
    const SQInteger top = sq_gettop(v);
    EXPECT_TRUE(SQ_FAILED(Declare(c.className, c.name, c.kind, 0, c.guard, c.getter))) << c.why;
    EXPECT_EQ(sq_gettop(v), top);
  }
  point.i = 3;
  Expose("p", "Point", &point);
  EXPECT_EQ(t.Run("print(p.i + \" \" + typeof p.tostring())"), "3 string");
  EXPECT_EQ(g_getterCalls, 1) << "nothing was declared";
}

// Misses are cached beside hits: a member added after a miss is found.
TEST(SqClassMemberCache, MemberAddedAfterAMissIsFound) {
  SqTestVm t;
  EXPECT_EQ(t.Run("class C {}\n"
                  "local k = \"x\" + \"y\"\n"
                  "local seen = k in C\n"
                  "try { C[k] } catch (e) { print(e + \"; \") }\n"
                  "C.xy <- 5\n"
                  "print(seen + \" \" + C[k] + \" \" + C().xy)"),
            "the index 'xy' does not exist; false 5 5");
}

} // namespace
