// The C API driven directly: stack, values, tables, arrays, userdata,
// classes and instances, native closures, calls and errors.
#include "SqAllocCounter.h"
#include "SqTestVm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Pushes the error and then its text, and pops both, so the stack ends as it began. The text is
// copied into a std::string before the pop, since the pointer belongs to the VM's string.
std::string LastErrorAsText(HSQUIRRELVM v) {
  sq_getlasterror(v);
  sq_tostring(v, -1);
  const SQChar *s = "";
  sq_getstring(v, -1, &s);
  std::string r = s;
  sq_pop(v, 2);
  return r;
}

// Reads without converting or popping. The placeholder makes a comparison fail readably where a
// null pointer would break the std::string.
std::string TopString(HSQUIRRELVM v) {
  const SQChar *s = nullptr;
  if (SQ_FAILED(sq_getstring(v, -1, &s))) return "<not a string>";
  return s;
}

// Binds a native function as a global and leaves the stack as it was. With nparams 0 no parameter
// check is set.
void SetGlobal(HSQUIRRELVM v, const char *name, SQFUNCTION f, SQInteger nparams = 0, const char *mask = nullptr) {
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  sq_newclosure(v, f, 0);
  // This works on the closure at the top, so it has to come before sq_newslot pops the closure
  // into the root table at -3.
  if (nparams) sq_setparamscheck(v, nparams, mask);
  sq_setnativeclosurename(v, -1, name);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
}

} // namespace

// Positive indices count from 1 at the bottom, negative ones from -1 at the top.
TEST(SqApiStack, TopPushPopRemoveAndIndices) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  EXPECT_EQ(sq_gettop(v), 0);
  sq_pushinteger(v, 1);
  sq_pushinteger(v, 2);
  sq_pushinteger(v, 3);
  SQInteger i = 0;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, -1, &i)));
  EXPECT_EQ(i, 3);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, 1, &i)));
  EXPECT_EQ(i, 1);
  // Taking slot 2 out of 1, 2, 3 closes the gap, so slot 2 then reads 3.
  sq_remove(v, 2);
  EXPECT_EQ(sq_gettop(v), 2);
  sq_getinteger(v, 2, &i);
  EXPECT_EQ(i, 3);
  sq_push(v, 1);
  sq_getinteger(v, -1, &i);
  EXPECT_EQ(i, 1);
  // The stack holds 1, 3, 1 here; raising the top from 3 to 5 fills the two new slots with null.
  sq_settop(v, 5);
  EXPECT_EQ(sq_gettop(v), 5);
  EXPECT_EQ(sq_gettype(v, -1), OT_NULL);
  sq_poptop(v);
  sq_pop(v, 2);
  EXPECT_EQ(sq_gettop(v), 2);
  // beyond the top: fails, reads nothing
  EXPECT_TRUE(SQ_FAILED(sq_getinteger(v, 3, &i)));
  // With two values left, -3 points below the bottom, and 0 names no slot at all.
  EXPECT_TRUE(SQ_FAILED(sq_getinteger(v, -3, &i)));
  EXPECT_TRUE(SQ_FAILED(sq_getinteger(v, 0, &i)));
  sq_settop(v, 0);
  EXPECT_EQ(sq_gettop(v), 0);
  // Popping more than the stack holds leaves it empty and doesn't drive the top below zero.
  sq_pop(v, 3);
  EXPECT_EQ(sq_gettop(v), 0);
}

TEST(SqApiValues, FetchAndConvert) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  sq_pushfloat(v, 2.75f);
  SQInteger i = 0;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, -1, &i)));
  // A float read as an integer loses its fraction: 2.75 gives 2.
  EXPECT_EQ(i, 2);
  sq_pushinteger(v, 4294967295LL);
  SQFloat f = 0;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getfloat(v, -1, &f)));
  // The value needs more than 32 signed bits. As a float it rounds to 4294967296, hence the
  // tolerant comparison.
  EXPECT_FLOAT_EQ(f, 4294967295.0f);
  SQBool b = SQFalse;
  // Numbers convert to each other, but an integer isn't accepted as a bool.
  EXPECT_TRUE(SQ_FAILED(sq_getbool(v, -1, &b)));
  sq_pushbool(v, SQTrue);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getbool(v, -1, &b)));
  EXPECT_TRUE(b);
  const SQChar *s = nullptr;
  EXPECT_TRUE(SQ_FAILED(sq_getstring(v, -1, &s)));
  // An explicit length of 3 takes just "abc"; the -1 passed elsewhere means up to the terminator.
  sq_pushstring(v, "abcdef", 3);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s)));
  EXPECT_STREQ(s, "abc");
  EXPECT_EQ(sq_getsize(v, -1), 3);
  int x;
  sq_pushuserpointer(v, &x);
  SQUserPointer p = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getuserpointer(v, -1, &p)));
  EXPECT_EQ(p, &x);
  EXPECT_EQ(sq_gettype(v, -1), OT_USERPOINTER);

  struct Case {
    void (*push)(HSQUIRRELVM);
    const char *text;
  };
  const Case cases[] = {
      {[](HSQUIRRELVM v) { sq_pushinteger(v, 4294967295LL); }, "4294967295"},
      {[](HSQUIRRELVM v) { sq_pushinteger(v, -5); }, "-5"},
      {[](HSQUIRRELVM v) { sq_pushfloat(v, 0.5f); }, "0.5"},
      {[](HSQUIRRELVM v) { sq_pushbool(v, SQTrue); }, "true"},
      {[](HSQUIRRELVM v) { sq_pushbool(v, SQFalse); }, "false"},
      {[](HSQUIRRELVM v) { sq_pushnull(v); }, "null"},
      {[](HSQUIRRELVM v) { sq_pushuserpointer(v, nullptr); }, "(userpointer : 0x0000000000000000)"},
  };
  for (const Case &c : cases) {
    c.push(v);
    sq_tostring(v, -1);
    EXPECT_EQ(TopString(v), c.text);
    // sq_tostring pushes the text above the value and keeps the value, so two pops are needed.
    sq_pop(v, 2);
  }
  sq_newtable(v);
  sq_tostring(v, -1);
  std::string tt = TopString(v);
  // The address changes from run to run, so only the prefix and the length are checked: 11
  // characters, 16 hex digits and the closing bracket make 28.
  EXPECT_EQ(tt.rfind("(table : 0x", 0), 0u) << tt;
  EXPECT_EQ(tt.size(), strlen("(table : 0x") + 16 + 1);
}

TEST(SqApiValues, HandlesKeepObjectsAlive) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  HSQOBJECT o;
  sq_resetobject(&o);
  sq_newarray(v, 2);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getstackobj(v, -1, &o)));
  // sq_getstackobj copies the handle without taking a reference. Without this call the pop below
  // would free the array and leave the handle dangling.
  sq_addref(v, &o);
  sq_pop(v, 1);
  // The handle's reference is now the only one, so a size of 2 shows the array outlived its stack
  // slot.
  sq_pushobject(v, o);
  EXPECT_EQ(sq_getsize(v, -1), 2);
  sq_pop(v, 1);
  EXPECT_EQ(o._type, OT_ARRAY);
  sq_addref(v, &o);
  EXPECT_FALSE(sq_release(v, &o)); // one handle reference left
  EXPECT_EQ(o._type, OT_ARRAY);
  // The second release matches the second sq_addref: it returns true and resets the handle to
  // null.
  EXPECT_TRUE(sq_release(v, &o));
  EXPECT_EQ(o._type, OT_NULL);
  // the handle count is the host's own, whoever else holds the object
  sq_newtable(v);
  HSQOBJECT h;
  sq_getstackobj(v, -1, &h);
  sq_addref(v, &h);
  // True comes back although the stack still holds the table, which therefore lives on after the
  // handle lets go.
  EXPECT_TRUE(sq_release(v, &h));
  EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
  sq_pop(v, 1);
  HSQOBJECT n;
  sq_resetobject(&n);
  sq_pushinteger(v, 7);
  sq_getstackobj(v, -1, &n);
  EXPECT_EQ(sq_objtointeger(&n), 7);
  EXPECT_FLOAT_EQ(sq_objtofloat(&n), 7.0f);
  // An integer has no string to point at, so this returns null and converts nothing.
  EXPECT_EQ(sq_objtostring(&n), nullptr);
  sq_pop(v, 1);
}

TEST(SqApiTables, SlotsGetSetNextAndErrors) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  sq_newtable(v);
  sq_pushstring(v, "a", -1);
  sq_pushinteger(v, 1);
  // With key and value pushed, the table sits at -3. sq_newslot pops both, so the table is on top
  // again.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
  sq_pushstring(v, "a", -1);
  sq_pushinteger(v, 2);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse))); // replaces
  sq_pushinteger(v, 10);
  sq_pushstring(v, "ten", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_rawset(v, -3)));
  // Setting "a" twice made one slot and the integer key 10 the other.
  EXPECT_EQ(sq_getsize(v, -1), 2);
  EXPECT_EQ(sq_gettop(v), 1);

  sq_pushstring(v, "a", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  SQInteger i = 0;
  sq_getinteger(v, -1, &i);
  EXPECT_EQ(i, 2);
  sq_pop(v, 1);

  sq_pushstring(v, "missing", -1);
  EXPECT_TRUE(SQ_FAILED(sq_get(v, -2)));
  EXPECT_EQ(sq_gettop(v), 1); // key popped
  EXPECT_EQ(LastErrorAsText(v), "the index doesn't exist");

  sq_pushnull(v);
  sq_pushinteger(v, 1);
  // A refused key is popped together with its value, so the top is back to 1 below.
  EXPECT_TRUE(SQ_FAILED(sq_newslot(v, -3, SQFalse)));
  EXPECT_EQ(LastErrorAsText(v), "null is not a valid key");
  EXPECT_EQ(sq_gettop(v), 1);

  sq_pushstring(v, "b", -1);
  sq_pushinteger(v, 3);
  EXPECT_TRUE(SQ_FAILED(sq_set(v, -3))); // set needs an existing slot
  EXPECT_EQ(sq_gettop(v), 1);

  std::string seen;
  sq_pushnull(v);
  // sq_next wants the iterator on top and the container under it, and pushes key and value above
  // them. The starting null asks for the first slot.
  while (SQ_SUCCEEDED(sq_next(v, -2))) {
    sq_tostring(v, -2);
    seen += TopString(v) + "=";
    sq_pop(v, 1);
    sq_tostring(v, -1);
    seen += TopString(v) + ";";
    // Drops the value's text, the value and the key, so that the iterator is on top for the next
    // sq_next.
    sq_pop(v, 3);
  }
  // The iterator stays behind when the walk ends.
  sq_pop(v, 1);
  EXPECT_EQ(seen, "a=2;10=ten;");

  sq_pushstring(v, "a", -1);
  // SQTrue asks for the deleted value, which is pushed and read back as 2.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_deleteslot(v, -2, SQTrue)));
  sq_getinteger(v, -1, &i);
  EXPECT_EQ(i, 2);
  sq_pop(v, 1);
  EXPECT_EQ(sq_getsize(v, -1), 1);

  ASSERT_TRUE(SQ_SUCCEEDED(sq_clone(v, -1)));
  EXPECT_EQ(sq_getsize(v, -1), 1);
  // The clone was pushed above its source, so this removes both.
  sq_pop(v, 2);
  EXPECT_EQ(sq_gettop(v), 0);

  sq_pushinteger(v, 5);
  sq_pushstring(v, "k", -1);
  // An integer can't be indexed. The failed call still pops the key, which leaves one value to
  // pop.
  EXPECT_TRUE(SQ_FAILED(sq_get(v, -2)));
  sq_pop(v, 1);
}

TEST(SqApiTables, DelegatesAndCompare) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  sq_newtable(v); // child
  sq_newtable(v); // parent
  sq_pushstring(v, "x", -1);
  sq_pushinteger(v, 5);
  sq_newslot(v, -3, SQFalse);
  // Pops the parent and attaches it to the child below it.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_setdelegate(v, -2)));
  sq_pushstring(v, "x", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  SQInteger i;
  sq_getinteger(v, -1, &i);
  EXPECT_EQ(i, 5);
  sq_pop(v, 1);
  sq_pushstring(v, "x", -1);
  // sq_get found x through the delegate; sq_rawget looks in the table itself and must miss.
  EXPECT_TRUE(SQ_FAILED(sq_rawget(v, -2)));
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getdelegate(v, -1)));
  EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
  sq_pop(v, 2);

  sq_pushinteger(v, 1);
  sq_pushinteger(v, 2);
  // The lower slot is the left operand: 1 against 2 is negative, "b" against "a" positive. The
  // operands stay on the stack, hence the pops.
  EXPECT_LT(sq_cmp(v), 0);
  sq_pop(v, 2);
  sq_pushstring(v, "b", -1);
  sq_pushstring(v, "a", -1);
  EXPECT_GT(sq_cmp(v), 0);
  sq_pop(v, 2);
}

TEST(SqApiArrays, AppendInsertResizeRemove) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  // The contents go 0,1,2, then 0,9,1,2 after the insert, 9,1,2 after the removal, 9,1,2,null,null
  // after the resize and null,null,2,1,9 after the reverse. That puts 9 at index 4 and makes it
  // the value popped last.
  sq_newarray(v, 0);
  for (int n = 0; n < 3; n++) {
    sq_pushinteger(v, n);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayappend(v, -2)));
  }
  sq_pushinteger(v, 9);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayinsert(v, -2, 1)));
  EXPECT_EQ(sq_getsize(v, -1), 4);
  sq_pushinteger(v, 9);
  // Index 10 lies past the four elements. The value is popped even so, and the array keeps its
  // size.
  EXPECT_TRUE(SQ_FAILED(sq_arrayinsert(v, -2, 10)));
  EXPECT_EQ(sq_gettop(v), 1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayremove(v, -1, 0)));
  EXPECT_TRUE(SQ_FAILED(sq_arrayremove(v, -1, 7)));
  ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayresize(v, -1, 5)));
  // A negative size is refused and leaves the five elements in place.
  EXPECT_TRUE(SQ_FAILED(sq_arrayresize(v, -1, -1)));
  EXPECT_EQ(sq_getsize(v, -1), 5);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayreverse(v, -1)));
  sq_pushinteger(v, 4);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  SQInteger i;
  sq_getinteger(v, -1, &i);
  EXPECT_EQ(i, 9);
  sq_pop(v, 1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_arraypop(v, -1, SQTrue)));
  sq_getinteger(v, -1, &i);
  EXPECT_EQ(i, 9);
  sq_pop(v, 1);
  EXPECT_EQ(sq_getsize(v, -1), 4);
  sq_newtable(v);
  sq_pushinteger(v, 1);
  EXPECT_TRUE(SQ_FAILED(sq_arrayappend(v, -2)));
  sq_pop(v, 3);
}

namespace {
// The hook gets just a pointer and a size, so it reports through these globals. Tests using them
// set the count to 0 first, or releases from an earlier test would add to it.
int g_releases = 0;
SQInteger g_released_size = -1;
SQUserPointer g_released_ptr = nullptr;
SQInteger CountRelease(SQUserPointer p, SQInteger size) {
  g_releases++;
  g_released_ptr = p;
  g_released_size = size;
  return 1;
}
} // namespace

TEST(SqApiUserdata, TagsAndReleaseHookAtLastReference) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  g_releases = 0;
  // Pushes the userdata and returns its 24-byte payload, the same address that sq_getuserdata and
  // the release hook give later.
  void *payload = sq_newuserdata(v, 24);
  ASSERT_NE(payload, nullptr);
  memset(payload, 0xAB, 24);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_settypetag(v, -1, (SQUserPointer)0x1234)));
  sq_setreleasehook(v, -1, CountRelease);
  SQUserPointer p = nullptr, tag = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getuserdata(v, -1, &p, &tag)));
  EXPECT_EQ(p, payload);
  EXPECT_EQ(tag, (SQUserPointer)0x1234);
  EXPECT_EQ(sq_getsize(v, -1), 24);
  // stored in a table: the table's reference keeps it alive
  sq_pushroottable(v);
  sq_pushstring(v, "ud", -1);
  // Root table and name lie above the userdata, so it is at -3; this pushes a second reference to
  // it for the slot.
  sq_push(v, -3);
  sq_newslot(v, -3, SQFalse);
  // Removes the root table and the first userdata reference, so the slot ::ud holds the last one.
  sq_pop(v, 2);
  EXPECT_EQ(g_releases, 0);
  t.Run("delete ::ud");
  // Objects are reference counted, so the hook has already run when the delete returns; no
  // collection or VM close is needed.
  EXPECT_EQ(g_releases, 1);
  EXPECT_EQ(g_released_ptr, payload);
  EXPECT_EQ(g_released_size, 24);
}

TEST(SqApiClasses, TypeTagsInstancesAndReleaseHooks) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  g_releases = 0;
  sq_pushinteger(v, 1);
  // SQTrue takes the base class from the stack top, where an integer doesn't qualify.
  EXPECT_TRUE(SQ_FAILED(sq_newclass(v, SQTrue)));
  EXPECT_EQ(LastErrorAsText(v), "invalid base type");
  sq_pop(v, 1);

  ASSERT_TRUE(SQ_SUCCEEDED(sq_newclass(v, SQFalse)));
  ASSERT_TRUE(SQ_SUCCEEDED(sq_settypetag(v, -1, (SQUserPointer)0xBA5E)));
  sq_pushstring(v, "value", -1);
  sq_pushinteger(v, 3);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
  // sq_newclass pops its base, so a second reference is pushed to keep the base class on the stack
  // below the derived one.
  sq_push(v, -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_newclass(v, SQTrue))); // derived, base popped
  EXPECT_EQ(sq_gettop(v), 2);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_settypetag(v, -1, (SQUserPointer)0xDE41)));
  SQUserPointer tag = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_gettypetag(v, -1, &tag)));
  EXPECT_EQ(tag, (SQUserPointer)0xDE41);

  ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));
  int host = 0;
  // Ties a host object to the instance. The VM stores the pointer alone, and host is a local that
  // outlives the instance here.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_setinstanceup(v, -1, &host)));
  sq_setreleasehook(v, -1, CountRelease);
  SQUserPointer up = nullptr;
  // The tag check climbs from the derived class to its base, so an instance of 0xDE41 also answers
  // to 0xBA5E. A null tag skips the check, and 0x9999 matches neither class.
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &up, (SQUserPointer)0xBA5E))); // base tag found
  EXPECT_EQ(up, &host);
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &up, nullptr)));
  EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(v, -1, &up, (SQUserPointer)0x9999)));
  EXPECT_EQ(LastErrorAsText(v), "invalid type tag");
  // At -2 lies the derived class itself, which has no instance pointer.
  EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(v, -2, &up, nullptr)));
  EXPECT_EQ(LastErrorAsText(v), "the object is not a class instance");
  // members keep class defaults; no constructor ran
  sq_pushstring(v, "value", -1);
  // The default 3 was declared on the base class, so the derived instance inherited it.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_rawget(v, -2)));
  SQInteger i = 0;
  sq_getinteger(v, -1, &i);
  EXPECT_EQ(i, 3);
  sq_pop(v, 1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getclass(v, -1)));
  sq_pop(v, 1);
  // the class is now locked
  sq_pushstring(v, "late", -1);
  sq_pushinteger(v, 1);
  // Under the value, the key and the instance, the derived class is at -4. sq_createinstance
  // locked it, and the refused key and value are popped.
  EXPECT_TRUE(SQ_FAILED(sq_newslot(v, -4, SQFalse)));
  EXPECT_EQ(LastErrorAsText(v), "trying to modify a class that has already been instantiated");
  sq_pop(v, 1); // the instance: last reference, the hook runs once
  EXPECT_EQ(g_releases, 1);
  // For an instance the hook gets the pointer set by sq_setinstanceup, not memory of the VM.
  EXPECT_EQ(g_released_ptr, &host);
  sq_pop(v, 2);
  EXPECT_EQ(sq_gettop(v), 0);
}

TEST(SqApiClasses, CallingAClassRunsTheConstructor) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  t.Run("class P { n = 0; constructor(a) { n = a * 2; } }");
  sq_pushroottable(v);
  sq_pushstring(v, "P", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_pushroottable(v);
  sq_pushinteger(v, 21);
  // The count 2 covers 'this' and the argument 21. For a class the result is the new instance,
  // whose constructor stores 21 * 2 = 42 in n.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQFalse)));
  EXPECT_EQ(sq_gettype(v, -1), OT_INSTANCE);
  sq_pushstring(v, "n", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  SQInteger n = 0;
  sq_getinteger(v, -1, &n);
  EXPECT_EQ(n, 42);
  // Root table, class, instance and n.
  sq_pop(v, 4);
  EXPECT_EQ(sq_gettop(v), 0);
  // attributes through the API
  EXPECT_EQ(t.Run("class Q </ k = 1 /> { </ m = 2 /> f = 0 }"), "");
  sq_pushroottable(v);
  sq_pushstring(v, "Q", -1);
  sq_get(v, -2);
  sq_pushstring(v, "f", -1);
  // The member's name is replaced on the stack by that member's attribute table.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getattributes(v, -2)));
  EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
  sq_pop(v, 1);
  // A null in place of a name asks for the attributes of the class itself.
  sq_pushnull(v);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getattributes(v, -2)));
  sq_pushstring(v, "k", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_getinteger(v, -1, &n);
  EXPECT_EQ(n, 1);
  sq_pop(v, 4);
}

namespace {
// Adds up its arguments. Slot 1 holds 'this', so they start at slot 2; sq_getinteger also takes
// floats, and anything it can't convert raises a script error.
SQInteger NativeSumOrInvalidType(HSQUIRRELVM v) {
  SQInteger top = sq_gettop(v), sum = 0;
  for (SQInteger n = 2; n <= top; n++) {
    SQInteger x;
    if (SQ_FAILED(sq_getinteger(v, n, &x))) return sq_throwerror(v, "Invalid Instance Type");
    sum += x;
  }
  sq_pushinteger(v, sum);
  return 1;
}

SQInteger NativeFree(HSQUIRRELVM v) {
  // the free variable is the top slot
  const SQChar *s = nullptr;
  // Free variables are pushed after the arguments. For freevar(1, 2) the slots are 'this', 1, 2
  // and "bound", so the top is 4.
  sq_getstring(v, sq_gettop(v), &s);
  sq_pushstring(v, s, -1);
  return 1;
}

// Returning 0 means that no result was pushed, and the script sees null.
SQInteger NativeNothing(HSQUIRRELVM) { return 0; }
} // namespace

TEST(SqApiNatives, ParamsCheckAndErrors) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  SetGlobal(v, "sum", NativeSumOrInvalidType);
  // The count includes 'this', so 3 means exactly two arguments. In the mask '.' accepts any type
  // and 'n' an integer or a float.
  SetGlobal(v, "two", NativeSumOrInvalidType, 3, ".nn");
  // A negative count is a minimum: -2 asks for 'this' and at least one argument.
  SetGlobal(v, "atleast", NativeSumOrInvalidType, -2, nullptr);
  // The count comes from the mask itself: any 'this', an integer or float, then a string. The
  // space is skipped.
  SetGlobal(v, "masked", NativeSumOrInvalidType, SQ_MATCHTYPEMASKSTRING, ".i|f s");
  SetGlobal(v, "nothing", NativeNothing);
  EXPECT_EQ(t.Run("print(sum(1, 2, 3))"), "6");
  EXPECT_EQ(t.Run("print(two(1, 2))"), "3");
  EXPECT_EQ(t.Run("two(1)"), "ERROR: wrong number of parameters");
  // The message numbers arguments without 'this': "x" is in stack slot 3 but is called parameter
  // 2.
  EXPECT_EQ(t.Run("two(1, \"x\")"), "ERROR: parameter 2 has an invalid type 'string' ; expected: 'integer|float'");
  EXPECT_EQ(t.Run("atleast()"), "ERROR: wrong number of parameters");
  EXPECT_EQ(t.Run("print(atleast(4))"), "4");
  EXPECT_EQ(t.Run("masked(1)"), "ERROR: wrong number of parameters");
  EXPECT_EQ(t.Run("masked(1, 2)"), "ERROR: parameter 2 has an invalid type 'integer' ; expected: 'string'");
  EXPECT_EQ(t.Run("print(nothing())"), "null");
  // An error thrown by a native function can be caught by the script like one of its own, with the
  // text as its value.
  EXPECT_EQ(t.Run("try { sum(\"x\"); } catch (e) { print(e); }"), "Invalid Instance Type");

  sq_newclosure(v, NativeSumOrInvalidType, 0);
  // 'z' stands for no type, so the whole mask is refused.
  EXPECT_TRUE(SQ_FAILED(sq_setparamscheck(v, 2, "iz")));
  EXPECT_EQ(LastErrorAsText(v), "invalid typemask");
  sq_pop(v, 1);

  sq_pushroottable(v);
  sq_pushstring(v, "freevar", -1);
  sq_pushstring(v, "bound", -1);
  // The 1 takes "bound" off the stack as the closure's free variable, so the root table is at -3
  // for the next line.
  sq_newclosure(v, NativeFree, 1);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  EXPECT_EQ(t.Run("print(freevar(1, 2))"), "bound");
  EXPECT_EQ(sq_gettop(v), 0);
}

namespace {
std::string g_handled;
// An error handler gets 'this' in slot 1 and the error in slot 2. Level 0 of the call stack is the
// handler itself, so level 1 is the function that failed.
SQInteger RecordingHandler(HSQUIRRELVM v) {
  const SQChar *s = "";
  sq_getstring(v, 2, &s);
  SQStackInfos si;
  g_handled = s;
  if (SQ_SUCCEEDED(sq_stackinfos(v, 1, &si)))
    g_handled += std::string(" @") + si.funcname + ":" + si.source + ":" + std::to_string((long long)si.line);
  return 0;
}
} // namespace

TEST(SqApiCalls, CallWithAndWithoutResultAndErrors) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  t.Run("function add(a, b) { return a + b; }\nfunction bad() {\n  return null.x;\n}");
  sq_pushroottable(v);
  sq_pushstring(v, "add", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_pushroottable(v);
  sq_pushinteger(v, 2);
  sq_pushinteger(v, 3);
  // Three parameters: the root table as 'this', then 2 and 3. They are popped, while the closure
  // stays under the result.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 3, SQTrue, SQTrue)));
  SQInteger r = 0;
  sq_getinteger(v, -1, &r);
  EXPECT_EQ(r, 5);
  EXPECT_EQ(sq_gettop(v), 3); // root, closure, result
  sq_pop(v, 1);
  sq_pushroottable(v);
  sq_pushinteger(v, 2);
  sq_pushinteger(v, 3);
  // Without a result requested nothing is pushed, so the top is one lower than after the call
  // above.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 3, SQFalse, SQTrue)));
  EXPECT_EQ(sq_gettop(v), 2);
  sq_pop(v, 1);

  g_handled.clear();
  sq_newclosure(v, RecordingHandler, 0);
  // Pops the handler, so the root table is on top again and at -2 once the name is pushed.
  sq_seterrorhandler(v);
  sq_pushstring(v, "bad", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_pushroottable(v);
  // The last flag lets the handler run. The error also stays readable through sq_getlasterror
  // after the call.
  EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQTrue, SQTrue)));
  EXPECT_EQ(g_handled, "the index 'x' does not exist @bad:test:3");
  EXPECT_EQ(sq_gettop(v), 2); // balanced: root and closure
  EXPECT_EQ(LastErrorAsText(v), "the index 'x' does not exist");
  g_handled.clear();
  sq_pushroottable(v);
  EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQTrue, SQFalse)));
  EXPECT_EQ(g_handled, ""); // no handler without raiseerror
  sq_pop(v, 2);

  sq_pushnull(v);
  sq_pushroottable(v);
  EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse)));
  EXPECT_EQ(sq_gettop(v), 1); // the callee stays, 'this' is popped
  sq_pop(v, 1);
  EXPECT_EQ(sq_gettop(v), 0);
}

namespace {
SQInteger NativeThrows(HSQUIRRELVM v) { return sq_throwerror(v, "native failed"); }
} // namespace

// Whatever the callee and however the call fails, sq_call pops 'this' and the
// arguments, keeps the callee and pushes nothing, as on success.
TEST(SqApiCalls, FailedCallLeavesTheStackBalanced) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  ASSERT_EQ(t.Run("function throws(a, b) { throw \"script failed\"; }\n"
                  "function one(a) { return a; }\n"
                  "class Ctor { constructor(a, b) { throw \"constructor failed\"; } }\n"
                  "class Callable { function _call(o, a, b) { throw \"_call failed\"; } }\n"
                  "callable <- Callable();\n"
                  "plain <- {};\n"
                  "function add(a, b) { return a + b; }\n"),
            "");
  SetGlobal(v, "native", NativeThrows);
  struct Case {
    const char *callee; // global name; nullptr pushes null
    SQObjectType type;
    const char *error;
  };
  // "one" fails because it gets two arguments for one parameter. The callable instance has a
  // _call, yet the plain refusal is expected, so sq_call doesn't run that metamethod. "add" is the
  // case that succeeds, with the same arguments.
  const Case cases[] = {
      {nullptr, OT_NULL, "attempt to call 'null'"},
      {"plain", OT_TABLE, "attempt to call 'table'"},
      {"throws", OT_CLOSURE, "script failed"},
      {"one", OT_CLOSURE, "wrong number of parameters"},
      {"native", OT_NATIVECLOSURE, "native failed"},
      {"Ctor", OT_CLASS, "constructor failed"},
      {"callable", OT_INSTANCE, "attempt to call 'instance'"},
      {"add", OT_CLOSURE, nullptr},
  };
  for (const Case &c : cases) {
    // Both flags are tried in each combination, so the 8 callees make 32 calls.
    for (SQBool retval : {SQFalse, SQTrue}) {
      for (SQBool raise : {SQFalse, SQTrue}) {
        SCOPED_TRACE(std::string(c.callee ? c.callee : "null") + " retval " + std::to_string(retval) + " raise " +
                     std::to_string(raise));
        sq_pushinteger(v, 77); // below the call: must survive
        if (c.callee) {
          sq_pushroottable(v);
          sq_pushstring(v, c.callee, -1);
          ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
          // Takes the root table out from under the callee, so the callee is in slot 2 directly
          // above the marker, as the checks below expect.
          sq_remove(v, -2);
        } else {
          sq_pushnull(v);
        }
        sq_pushroottable(v);
        sq_pushinteger(v, 1);
        sq_pushinteger(v, 2);
        SQRESULT r = sq_call(v, 3, retval, raise);
        if (c.error) {
          EXPECT_TRUE(SQ_FAILED(r));
          // The marker and the callee, whatever the two flags were.
          EXPECT_EQ(sq_gettop(v), 2);
          EXPECT_EQ(LastErrorAsText(v), c.error);
        } else {
          ASSERT_TRUE(SQ_SUCCEEDED(r));
          EXPECT_EQ(sq_gettop(v), retval ? 3 : 2);
          if (retval) sq_pop(v, 1);
        }
        EXPECT_EQ(sq_gettype(v, 2), c.type);
        SQInteger marker = 0;
        sq_getinteger(v, 1, &marker);
        EXPECT_EQ(marker, 77);
        // Starts the next combination from an empty stack.
        sq_settop(v, 0);
      }
    }
  }
}

namespace {
std::string g_compileerr;
void CompileHandler(HSQUIRRELVM, const SQChar *desc, const SQChar *src, SQInteger line, SQInteger col) {
  g_compileerr = std::string(src) + ":" + std::to_string((long long)line) + ":" + std::to_string((long long)col) +
                 ": " + desc;
}
struct Feed {
  const char *s;
};
// Hands the compiler one character a call and 0 at the end. The cast to unsigned char keeps bytes
// from 0x80 up from turning negative.
SQInteger FeedChar(SQUserPointer p) {
  Feed *f = (Feed *)p;
  return *f->s ? (SQInteger)(unsigned char)*f->s++ : 0;
}
} // namespace

TEST(SqApiCompile, ErrorsAndConstants) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  // Replaces the handler that SqTestVm installed, so reports go to g_compileerr and not to
  // compileError().
  sq_setcompilererrorhandler(v, CompileHandler);
  g_compileerr.clear();
  const char *src = "local a = 1;\nlocal b = [1, 2;\n";
  EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(v, src, (SQInteger)strlen(src), "unknown c++ buffer", SQTrue)));
  EXPECT_EQ(g_compileerr.rfind("unknown c++ buffer:2:", 0), 0u) << g_compileerr;
  EXPECT_EQ(sq_gettop(v), 0);
  g_compileerr.clear();
  EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(v, src, (SQInteger)strlen(src), "x", SQFalse)));
  // With the raise flag off the compile still fails, but the handler isn't called.
  EXPECT_EQ(g_compileerr, "");

  // constants exported before compiling are folded
  sq_pushconsttable(v);
  sq_pushstring(v, "LIMIT", -1);
  sq_pushinteger(v, 99);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  Feed f{"print(LIMIT)"};
  ASSERT_TRUE(SQ_SUCCEEDED(sq_compile(v, FeedChar, &f, "fed", SQTrue)));
  sq_pushroottable(v);
  // The closure is called directly and not through Run, which would have cleared the captured
  // text.
  t.output().clear();
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue)));
  EXPECT_EQ(t.output(), "99");
  sq_pop(v, 1);
}

TEST(SqApiMemory, EveryBlockFreedWithItsSize) {
  // Taken before the VM opens and compared after the inner scope has closed it, so a block the VM
  // keeps shows up as a difference.
  SqAllocStats before = SqAllocSnapshot();
  {
    SqTestVm t;
    // The script covers several kinds of allocation: a class and instance, joined strings, a
    // generator, a weak reference and a table that grows by 200 slots. The slot t.self makes a
    // cycle that reference counts alone can't free, so closing the VM has to break it.
    t.Run("class A { x = [1,2,3]; function f() { return x; } } local a = A(); local t = {a = a, s = \"str\" + 1};"
          "t.self <- t; local g = function() { yield 1; }; foreach (v in g()) {} local w = t.weakref();"
          "for (local i = 0; i < 200; i++) t[i] <- i.tostring();");
    sq_newuserdata(t.vm(), 100);
    sq_pop(t.vm(), 1);
  }
  SqAllocStats after = SqAllocSnapshot();
  EXPECT_GT(after.totalAllocs, before.totalAllocs);
  EXPECT_EQ(after.liveBlocks, before.liveBlocks);
  // Compared with 0 and not with the earlier count, so a mismatch left by a test that ran before
  // this one also fails here.
  EXPECT_EQ(after.sizeMismatches, 0);
}

// Interning finds an existing text before it allocates: a loop joining
// strings that all exist already costs no memory block.
TEST(SqApiMemory, ExistingStringsAreFoundWithoutAllocating) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  // Filling the table creates the fifty key texts, and the table keeps them alive. Each join in
  // the loop then builds a text that already exists.
  t.Run("keys <- {}; for (local i = 0; i < 50; i++) keys[\"key\" + i] <- i;"
        "function join() { local n = 0; for (local i = 0; i < 1000; i++) n += keys[\"key\" + (i % 50)]; return n; }");
  sq_pushroottable(v);
  sq_pushstring(v, "join", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_pushroottable(v);
  // Read after the lookup and the pushes, so that the call alone is counted.
  const long long before = SqAllocSnapshot().totalAllocs;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse)));
  EXPECT_EQ(SqAllocSnapshot().totalAllocs - before, 0);
  SQInteger n = 0;
  sq_getinteger(v, -1, &n);
  // A thousand rounds over fifty keys visit each one 20 times, and 0 to 49 add up to 1225, so the
  // sum is 24500.
  EXPECT_EQ(n, 20 * (49 * 50 / 2));
}

// A missed sq_get is an answer hosts ask for every frame (an optional
// slot): whatever the container, it fails with the one fixed message, the
// stack as it was, and costs no memory block once that message exists.
TEST(SqApiMemory, AMissedGetFailsWithItsFixedMessageAndAllocatesNothing) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  ASSERT_EQ(t.Run("class C { a = 1; function _get(k) { throw \"no \" + k; } } class D { b = 2; }"
                  "cases <- [{}, {x = 1}, [1, 2], \"ab\", C(), D(), C]; keys <- [\"missing\", \"z\", \"q\"];"),
            "");
  struct Case {
    const char *what;
    SQInteger index;
    const char *key; // null: the integer 7
    bool runsScript; // its _get runs and makes its own error text
  };
  const Case cases[] = {{"table", 0, "missing", false},
                        {"table with a delegate", 1, "z", false},
                        {"array", 2, nullptr, false},
                        {"string", 3, nullptr, false},
                        {"instance whose _get throws", 4, "q", true},
                        {"instance", 5, "q", false},
                        {"class", 6, "q", false}};
  sq_pushroottable(v);
  sq_pushstring(v, "cases", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_pushinteger(v, 1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  // Gives the second table a delegate holding y. Its key z is in neither, so the lookup has to
  // search both before it misses.
  sq_newtable(v);
  sq_pushstring(v, "y", -1);
  sq_pushinteger(v, 2);
  sq_newslot(v, -3, SQFalse);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_setdelegate(v, -2)));
  sq_pop(v, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sq_pushinteger(v, c.index);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    // Root table, list and container: the height to which each missed lookup must return, with its
    // key popped.
    const SQInteger top = sq_gettop(v);
    // The first miss may intern the message; later ones find it (the keys
    // are interned already: the script holds them).
    for (int round = 0; round < 3; ++round) {
      // The push of the key falls inside the count as well, so it too must cost no block.
      const long long before = SqAllocSnapshot().totalAllocs;
      if (c.key != nullptr)
        sq_pushstring(v, c.key, -1);
      else
        sq_pushinteger(v, 7);
      EXPECT_TRUE(SQ_FAILED(sq_get(v, -2)));
      const long long allocated = SqAllocSnapshot().totalAllocs - before;
      // The first round may create the message, and the throwing _get joins its own text, so
      // neither is held to zero.
      if (round > 0 && !c.runsScript) {
        EXPECT_EQ(allocated, 0) << "round " << round;
      }
      EXPECT_EQ(sq_gettop(v), top);
      // This holds for the throwing _get too: the host sees the fixed message and not the "no q"
      // of the script.
      EXPECT_EQ(LastErrorAsText(v), "the index doesn't exist");
    }
    sq_pop(v, 1);
  }
  sq_pop(v, 2);
  // The script's own lookups still name the missing index.
  EXPECT_EQ(t.Run("local t = {}; print(t.nothing)"), "ERROR: the index 'nothing' does not exist");
}

TEST(SqApiMisuse, BadIndicesAndKindsFailCleanly) {
  SqTestVm t;
  HSQUIRRELVM v = t.vm();
  SQUserPointer p;
  // The stack is empty up to the push below, so no index here names a value, and sq_call asks for
  // more parameters than there are.
  EXPECT_TRUE(SQ_FAILED(sq_getuserdata(v, 5, &p, nullptr)));
  EXPECT_TRUE(SQ_FAILED(sq_setinstanceup(v, -4, nullptr)));
  EXPECT_TRUE(SQ_FAILED(sq_arrayappend(v, 1)));
  EXPECT_TRUE(SQ_FAILED(sq_rawset(v, 1)));
  EXPECT_TRUE(SQ_FAILED(sq_get(v, 1)));
  EXPECT_TRUE(SQ_FAILED(sq_call(v, 3, SQFalse, SQFalse)));
  // These two have no failure code to return: a missing slot reads as null, and its size as -1.
  EXPECT_EQ(sq_gettype(v, 9), OT_NULL);
  EXPECT_EQ(sq_getsize(v, 9), -1);
  // From here the index is valid but the value is an integer, so the calls must fail on its type.
  sq_pushinteger(v, 1);
  EXPECT_TRUE(SQ_FAILED(sq_settypetag(v, -1, nullptr)));
  EXPECT_TRUE(SQ_FAILED(sq_next(v, -1)));
  EXPECT_TRUE(SQ_FAILED(sq_createinstance(v, -1)));
  EXPECT_TRUE(SQ_FAILED(sq_getclass(v, -1)));
  EXPECT_TRUE(SQ_FAILED(sq_setdelegate(v, -1)));
  sq_pop(v, 1);
  EXPECT_EQ(sq_gettop(v), 0);
}
