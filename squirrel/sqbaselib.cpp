// The base library (global functions) and the default delegates of every kind.
#include "sqarray.h"
#include "sqclass.h"
#include "sqclosure.h"
#include "sqstring.h"
#include "sqtable.h"
#include "squserdata.h"
#include "sqvm.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <algorithm>

// Argument n of the running native (1 = 'this'); callers check the count.
static SQObjectPtr &arg(HSQUIRRELVM v, SQInteger n) { return v->_stack[v->_stackbase + n - 1]; }

// Picks the number's type from its text: a '.', 'e' or 'E' anywhere in it selects strtod and a
// float, otherwise strtoll reads a decimal integer. "42" gives the integer 42, "1e3" the float
// 1000.0. Only a string with no leading number fails, since end is compared with s and not with
// the string's end, so "12 px" gives 12.
static bool str2num(const SQChar *s, SQObjectPtr &res) {
  const SQChar *p = s;
  while (*p == ' ' || *p == '\t') p++;
  char *end;
  if (strpbrk(s, ".eE") && !(p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) {
    double r = strtod(s, &end);
    if (s == end) return false;
    res = (SQFloat)r;
  } else {
    long long r = strtoll(s, &end, 10);
    if (s == end) return false;
    res = (SQInteger)r;
  }
  return true;
}

// Like the other natives here, it returns how many results it left on top of the stack: 1 for a
// value, 0 for none, SQ_ERROR for a failure.
static SQInteger base_collectgarbage(HSQUIRRELVM v) {
  sq_pushinteger(v, sq_collectgarbage(v));
  return 1;
}

static SQInteger base_getroottable(HSQUIRRELVM v) {
  v->Push(v->_roottable);
  return 1;
}

static SQInteger base_getconsttable(HSQUIRRELVM v) {
  v->Push(_ss(v)->_consts);
  return 1;
}

static SQInteger base_setroottable(HSQUIRRELVM v) {
  // The counted reference keeps the old root table alive while sq_setroottable replaces it, so
  // that it can be returned to the script afterwards.
  SQObjectPtr o = v->_roottable;
  if (SQ_FAILED(sq_setroottable(v))) return SQ_ERROR;
  v->Push(o);
  return 1;
}

static SQInteger base_setconsttable(HSQUIRRELVM v) {
  // Same order as in base_setroottable: the old table is held first, replaced next and pushed
  // last, and it is not pushed if the replacement fails.
  SQObjectPtr o = _ss(v)->_consts;
  if (SQ_FAILED(sq_setconsttable(v))) return SQ_ERROR;
  v->Push(o);
  return 1;
}

static SQInteger base_seterrorhandler(HSQUIRRELVM v) {
  // The handler is taken from the top of the stack, which is why base_funcs demands exactly two
  // values, 'this' and the handler.
  sq_seterrorhandler(v);
  return 0;
}

static SQInteger base_setdebughook(HSQUIRRELVM v) {
  sq_setdebughook(v);
  return 0;
}

static SQInteger base_enabledebuginfo(HSQUIRRELVM v) {
  SQBool b;
  // The flag is read as a truth value, so the script need not pass a real bool.
  sq_tobool(v, 2, &b);
  sq_enabledebuginfo(v, b);
  return 0;
}

// Builds a table with the slots func, src, line and locals for one call level, and returns nothing
// when sq_stackinfos knows no such level. Each slot is made by pushing a key and a value above the
// table and calling sq_createslot with -3, which consumes both and leaves the table on top again.
static SQInteger base_getstackinfos(HSQUIRRELVM v) {
  SQInteger level;
  SQStackInfos si;
  SQInteger seq = 0;
  const SQChar *name = nullptr;
  sq_getinteger(v, -1, &level);
  if (SQ_SUCCEEDED(sq_stackinfos(v, level, &si))) {
    const SQChar *fn = si.funcname ? si.funcname : "unknown";
    const SQChar *src = si.source ? si.source : "unknown";
    sq_newtable(v);
    sq_pushstring(v, "func", -1);
    sq_pushstring(v, fn, -1);
    sq_createslot(v, -3);
    sq_pushstring(v, "src", -1);
    sq_pushstring(v, src, -1);
    sq_createslot(v, -3);
    sq_pushstring(v, "line", -1);
    sq_pushinteger(v, si.line);
    sq_createslot(v, -3);
    sq_pushstring(v, "locals", -1);
    sq_newtable(v);
    seq = 0;
    // sq_getlocal pushes the local's value and returns its name, or null after the last one.
    // Because createslot wants the key below the value, the name and then a copy of the value are
    // pushed. The stack is now locals table, value, name, value, which puts the table at -4. The
    // pop then drops the first value, so the next round starts with the table on top.
    while ((name = sq_getlocal(v, level, seq))) {
      sq_pushstring(v, name, -1);
      sq_push(v, -2);
      sq_createslot(v, -4);
      sq_pop(v, 1);
      seq++;
    }
    // The filled locals table is now on top, its key "locals" below it and the result table at -3.
    sq_createslot(v, -3);
    return 1;
  }
  return 0;
}

static SQInteger base_assert(HSQUIRRELVM v) {
  if (v->IsFalse(arg(v, 2))) return sq_throwerror(v, "assertion failed");
  return 0;
}

static void printfunc_out(HSQUIRRELVM v, const SQChar *s) {
  SQPRINTFUNCTION pf = sq_getprintfunc(v);
  // The text goes in as an argument of "%s", so percent signs in a script's string are printed and
  // not read as format directives. With no print function set, the output is dropped.
  if (pf) pf(v, "%s", s);
}

static SQInteger base_print(HSQUIRRELVM v) {
  SQObjectPtr res;
  // ToString can fail, and its error is then passed on before anything is printed.
  if (!v->ToString(arg(v, 2), res)) return SQ_ERROR;
  printfunc_out(v, _stringval(res));
  return 0;
}

static SQInteger base_error(HSQUIRRELVM v) { return base_print(v); }

static SQInteger base_compilestring(HSQUIRRELVM v) {
  SQInteger nargs = sq_gettop(v);
  const SQChar *src = nullptr, *name = "unnamedbuffer";
  SQInteger size;
  sq_getstring(v, 2, &src);
  // The size comes from the string object and not from a search for a terminator. The buffer name
  // is optional and stays "unnamedbuffer" when only the source is given.
  size = sq_getsize(v, 2);
  if (nargs > 2) sq_getstring(v, 3, &name);
  if (SQ_SUCCEEDED(sq_compilebuffer(v, src, size, name, SQFalse))) return 1;
  return SQ_ERROR;
}

static SQInteger base_newthread(HSQUIRRELVM v) {
  SQObjectPtr func = arg(v, 2);
  SQInteger stksize = 64;
  // The requested 64 is below the floor of 256, so each thread starts with a stack size of 256.
  HSQUIRRELVM newv = sq_newthread(v, stksize < 256 ? 256 : stksize);
  // sq_newthread left the thread on top, so the function is now at -2. It is copied to the new
  // thread's stack, from where thread_call takes it for each run.
  sq_move(newv, v, -2);
  (void)func;
  return 1;
}

static SQInteger base_suspend(HSQUIRRELVM v) {
  // the suspend value, if any, goes on top for the VM to hand to the waker
  if (sq_gettop(v) > 1) sq_push(v, 2);
  // The result of sq_suspendvm must be returned unchanged, as it is how the VM learns that this
  // native suspends the thread and does not simply return.
  return sq_suspendvm(v);
}

static SQInteger base_array(HSQUIRRELVM v) {
  SQInteger size = tointeger(arg(v, 2));
  // Both limits are tested before anything is allocated. A size of 0 is valid and gives an empty
  // array.
  if (size < 0) return sq_throwerror(v, "cannot create an array with a negative size");
  if (size > SQ_MAX_CONTAINER_SIZE) return sq_throwerror(v, "array too big");
  SQArray *a = SQArray::Create(_ss(v), 0);
  // ao owns the array from here on, before it is resized and pushed. Without a third argument the
  // elements are null.
  SQObjectPtr ao(a);
  if (sq_gettop(v) > 2) a->Resize(size, arg(v, 3));
  else a->Resize(size);
  v->Push(ao);
  return 1;
}

static SQInteger base_type(HSQUIRRELVM v) {
  v->Push(SQObjectPtr(SQString::Create(_ss(v), GetTypeName(arg(v, 2)))));
  return 1;
}

// Each row holds the name, the function, the parameter check and the type mask, and a null name
// ends the list. The count includes 'this': a positive number is exact, a negative one a minimum,
// so -2 for "compilestring" means 'this', the source and perhaps a buffer name. A null mask leaves
// the types unchecked. Several functions index from the top of the stack and depend on the exact
// counts.
static const SQRegFunction base_funcs[] = {
    {"seterrorhandler", base_seterrorhandler, 2, nullptr},
    {"setdebughook", base_setdebughook, 2, nullptr},
    {"enabledebuginfo", base_enabledebuginfo, 2, nullptr},
    {"getstackinfos", base_getstackinfos, 2, ".n"},
    {"getroottable", base_getroottable, 1, nullptr},
    {"setroottable", base_setroottable, 2, nullptr},
    {"getconsttable", base_getconsttable, 1, nullptr},
    {"setconsttable", base_setconsttable, 2, nullptr},
    {"assert", base_assert, 2, nullptr},
    {"print", base_print, 2, nullptr},
    {"error", base_error, 2, nullptr},
    {"compilestring", base_compilestring, -2, ".ss"},
    {"newthread", base_newthread, 2, ".c"},
    {"suspend", base_suspend, -1, nullptr},
    {"array", base_array, -2, ".n"},
    {"type", base_type, 2, nullptr},
    {"collectgarbage", base_collectgarbage, 1, "t"},
    {nullptr, nullptr, 0, nullptr}};

// ---------------- default delegates ----------------

static SQInteger default_delegate_len(HSQUIRRELVM v) {
  // sq_getsize looks at the type itself, so tables, arrays and strings share this one function.
  v->Push(SQObjectPtr(sq_getsize(v, 1)));
  return 1;
}

static SQInteger default_delegate_tofloat(HSQUIRRELVM v) {
  SQObjectPtr &o = arg(v, 1);
  switch (sqtype(o)) {
  case OT_STRING: {
    SQObjectPtr res;
    // The string is first parsed as whatever number it looks like and then converted: "42" becomes
    // the integer 42 and then 42.0. Text without a leading number raises an error, whereas a type
    // not listed in this switch gives null.
    if (str2num(_stringval(o), res)) {
      v->Push(SQObjectPtr(tofloat(res)));
      break;
    }
    return sq_throwerror(v, "cannot convert the string");
  }
  case OT_INTEGER:
  case OT_FLOAT: v->Push(SQObjectPtr(tofloat(o))); break;
  case OT_BOOL: v->Push(SQObjectPtr((SQFloat)(_integer(o) ? 1 : 0))); break;
  default: v->Push(SQObjectPtr()); break;
  }
  return 1;
}

static SQInteger default_delegate_tointeger(HSQUIRRELVM v) {
  SQObjectPtr &o = arg(v, 1);
  switch (sqtype(o)) {
  case OT_STRING: {
    SQObjectPtr res;
    // The mirror of tofloat: "2.0" is parsed as the float 2.0 and then turned into the integer 2.
    if (str2num(_stringval(o), res)) {
      v->Push(SQObjectPtr(tointeger(res)));
      break;
    }
    return sq_throwerror(v, "cannot convert the string");
  }
  case OT_INTEGER:
  case OT_FLOAT: v->Push(SQObjectPtr(tointeger(o))); break;
  // The payload is reduced to exactly 1 or 0.
  case OT_BOOL: v->Push(SQObjectPtr((SQInteger)(_integer(o) ? 1 : 0))); break;
  default: v->Push(SQObjectPtr()); break;
  }
  return 1;
}

static SQInteger default_delegate_tostring(HSQUIRRELVM v) {
  SQObjectPtr res;
  if (!v->ToString(arg(v, 1), res)) return SQ_ERROR;
  v->Push(res);
  return 1;
}

static SQInteger obj_delegate_weakref(HSQUIRRELVM v) {
  sq_weakref(v, 1);
  return 1;
}

// The status of sq_clear doubles as the result count: success is 0, so the script gets no value
// back. table_rawset, array_append and array_reverse return their status in the same way.
static SQInteger obj_clear(HSQUIRRELVM v) { return sq_clear(v, -1); }

static SQInteger number_delegate_tochar(HSQUIRRELVM v) {
  SQObjectPtr &o = arg(v, 1);
  SQChar c = (SQChar)tointeger(o);
  // c is a single character with no terminator after it, so the length 1 has to be passed.
  v->Push(SQObjectPtr(SQString::Create(_ss(v), &c, 1)));
  return 1;
}

static SQInteger table_rawdelete(HSQUIRRELVM v) {
  // SQTrue asks for the deleted slot's value to be left on the stack, and that value is what the
  // script receives.
  if (SQ_FAILED(sq_rawdeleteslot(v, 1, SQTrue))) return SQ_ERROR;
  return 1;
}

static SQInteger container_rawexists(HSQUIRRELVM v) {
  // On success the fetched value stays on the stack below the bool. That does no harm, because a
  // return of 1 takes just the top value.
  if (SQ_SUCCEEDED(sq_rawget(v, -2))) {
    sq_pushbool(v, SQTrue);
    return 1;
  }
  sq_pushbool(v, SQFalse);
  return 1;
}

static SQInteger table_rawset(HSQUIRRELVM v) { return sq_rawset(v, -3); }

static SQInteger table_rawget(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_rawget(v, -2)) ? 1 : SQ_ERROR; }

// The exact counts fix the stack layout: with 2 values the table is at -2 for rawget and rawin,
// and with 3 it is at -3 for rawset. Loosening a count would make those offsets miss the table.
static const SQRegFunction table_funcs[] = {
    {"len", default_delegate_len, 1, "t"},
    {"rawget", table_rawget, 2, "t"},
    {"rawset", table_rawset, 3, "t"},
    {"rawdelete", table_rawdelete, 2, "t"},
    {"rawin", container_rawexists, 2, "t"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {"clear", obj_clear, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

static SQInteger array_append(HSQUIRRELVM v) { return sq_arrayappend(v, -2); }

static SQInteger array_extend(HSQUIRRELVM v) {
  SQArray *a = _array(arg(v, 1));
  // A counted copy, so the source array stays alive independently of its stack slot.
  SQObjectPtr other = arg(v, 2);
  SQArray *b = _array(other);
  // The count is read once, before anything is appended. When an array is extended by itself, the
  // loop therefore stops after the original elements and does not chase the growing size.
  SQInteger n = b->Size();
  if (a->Size() + n > SQ_MAX_CONTAINER_SIZE) return sq_throwerror(v, "array too big");
  for (SQInteger i = 0; i < n; i++) a->Append(b->_values[i]);
  // Dropping the argument brings 'this' back to the top, so the extended array itself is returned
  // and calls can be chained.
  sq_pop(v, 1);
  return 1;
}

static SQInteger array_reverse(HSQUIRRELVM v) { return sq_arrayreverse(v, -1); }

static SQInteger array_pop(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_arraypop(v, 1, SQTrue)) ? 1 : SQ_ERROR; }

static SQInteger array_top(HSQUIRRELVM v) {
  SQArray *a = _array(arg(v, 1));
  // Top has no check of its own, so the empty array must be caught here.
  if (a->Size() > 0) {
    v->Push(a->Top());
    return 1;
  }
  return sq_throwerror(v, "top() on a empty array");
}

static SQInteger array_insert(HSQUIRRELVM v) {
  SQObjectPtr &o = arg(v, 1), &idx = arg(v, 2), &val = arg(v, 3);
  // The size limit is tested first, as Insert checks nothing but the index. An index equal to the
  // size is accepted and appends.
  if (_array(o)->Size() >= SQ_MAX_CONTAINER_SIZE) return sq_throwerror(v, "array too big");
  if (!_array(o)->Insert(tointeger(idx), val)) return sq_throwerror(v, "index out of range");
  return 0;
}

static SQInteger array_remove(HSQUIRRELVM v) {
  SQObjectPtr &o = arg(v, 1), &idx = arg(v, 2);
  if (!sq_isnumeric(idx)) return sq_throwerror(v, "wrong type");
  SQObjectPtr val;
  // The value has to be copied out before Remove drops its slot. Get also does the range check, so
  // a bad index ends in the error below and leaves the array untouched.
  if (_array(o)->Get(tointeger(idx), val)) {
    _array(o)->Remove(tointeger(idx));
    v->Push(val);
    return 1;
  }
  return sq_throwerror(v, "idx out of range");
}

static SQInteger array_resize(HSQUIRRELVM v) {
  SQObjectPtr &o = arg(v, 1), &nsize = arg(v, 2);
  // Stays null unless a third argument is given, so growing without a fill value adds nulls.
  SQObjectPtr fill;
  if (sq_isnumeric(nsize)) {
    SQInteger n = tointeger(nsize);
    if (n < 0) return sq_throwerror(v, "resizing to a negative size");
    if (n > SQ_MAX_CONTAINER_SIZE) return sq_throwerror(v, "array too big");
    if (sq_gettop(v) > 2) fill = arg(v, 3);
    _array(o)->Resize(n, fill);
    return 0;
  }
  return sq_throwerror(v, "size must be a number");
}

// The sort's orders of two elements: Compare answers below, equal or above
// zero in ret, false on an error. The VM's own order:
struct VmOrder {
  HSQUIRRELVM v;
  bool Compare(const SQObjectPtr &a, const SQObjectPtr &b, SQInteger &ret) { return v->ObjCmp(a, b, ret); }
};

// What a compare function answers, called with the root table as 'this'. A
// script function (kScript) runs straight in the VM, as an execution of its
// own that does not notify the error handler; anything else callable goes
// through Call.
template <bool kScript> class CalledOrder {
public:
  // fn is copied because it refers to a stack slot, and the stack may be moved when it grows
  // during the sort.
  CalledOrder(HSQUIRRELVM v, const SQObjectPtr &fn) : _v(v), _fn(fn) {}

  // Inline: the sort's inner loop runs on it.
  SQ_HOT_INLINE bool Compare(const SQObjectPtr &a, const SQObjectPtr &b, SQInteger &ret) {
    SQVM *const v = _v;
    const SQInteger base = v->_top;
    // a and b live in the array, not on the stack, so the stack may grow first
    if (!v->EnsureStack(base + 3)) [[unlikely]] {
      v->Raise_Error("stack overflow");
      return false;
    }
    // Taken only after EnsureStack, since growing the stack can move its storage and leave an
    // earlier pointer dangling.
    SQObjectPtr *const args = v->_stack.data() + base;
    args[0] = v->_roottable;
    args[1] = a;
    args[2] = b;
    // The call's frame is the three slots from base on: 'this', a and b. _top must be past them
    // before the function starts.
    v->_top = base + 3;
    bool ok;
    if constexpr (kScript) {
      ok = v->Execute(_fn, 3, base, _res, SQFalse);
      // a script call that ran cleared its arguments with its frame
      if (ok) v->_top = base;
      else if (v->_top > base) v->Pop(v->_top - base);
    } else {
      ok = v->Call(_fn, 3, base, _res, SQFalse);
      // Whatever the call left above base is removed, so the stack is equally high before and
      // after a comparison, however many the sort makes.
      if (v->_top > base) v->Pop(v->_top - base);
    }
    if (ok && sqtype(_res) == OT_INTEGER) [[likely]] {
      ret = _integer(_res);
      return true;
    }
    return Answer(ok, ret);
  }

private:
  // Compare's other outcomes: a failed call, a float, anything else.
  bool Answer(bool ok, SQInteger &ret) {
    if (!ok) {
      // An error string set by the failed call is kept, because it tells the script more. The
      // general message is raised only if there is none.
      if (!sq_isstring(_v->_lasterror)) _v->Raise_Error("compare func failed");
      return false;
    }
    if (sqtype(_res) == OT_FLOAT) {
      ret = sq_float2int(_float(_res));
      return true;
    }
    _v->Raise_Error("numeric value expected as return value of the compare function");
    return false;
  }

  HSQUIRRELVM _v;
  SQObjectPtr _fn;  // held for the whole sort
  SQObjectPtr _res; // the last answer (a number, unless it is wrong)
};

// Arrays of integers only, or of strings without NUL bytes only, sort
// without calling back: equal elements are then identical, so any correct
// sort gives what the heap sort gives.
static bool _sort_plain(SQArray *a) {
  SQInteger n = a->Size();
  SQObjectType t = sqtype(a->_values[0]);
  if (t != OT_INTEGER && t != OT_STRING) return false;
  for (SQInteger i = 0; i < n; i++) {
    const SQObjectPtr &o = a->_values[i];
    // strcmp stops at the first NUL, so "a" and "a\0b" would count as equal though they differ.
    // Comparing strlen with _len finds such strings and leaves them to the heap sort.
    if (sqtype(o) != t || (t == OT_STRING && (SQInteger)strlen(_stringval(o)) != _string(o)->_len)) return false;
  }
  if (t == OT_INTEGER) {
    std::vector<SQInteger> vals((size_t)n);
    for (SQInteger i = 0; i < n; i++) vals[(size_t)i] = _integer(a->_values[i]);
    std::sort(vals.begin(), vals.end());
    // Only the integer payloads are overwritten. The slots are known to hold integers, so their
    // type tags stay right and no reference counts are involved.
    for (SQInteger i = 0; i < n; i++) _integer(a->_values[i]) = vals[(size_t)i];
    return true;
  }
  SQObjectPtr *p = a->_values.data();
  std::sort(p, p + n, [](const SQObjectPtr &x, const SQObjectPtr &y) { return strcmp(_stringval(x), _stringval(y)) < 0; });
  return true;
}

// Sinks the element at root until neither child is greater, looking no further than bottom, which
// is inclusive. The children of r are 2r and 2r+1, so index 1 heads the real tree. Index 0 sits
// above it with the candidates 0 and 1, which means it can be compared with itself. False means an
// error has been raised, and the array may then be partly sorted.
template <typename Order>
static bool _hsort_sift_down(HSQUIRRELVM v, SQArray *arr, SQInteger root, SQInteger bottom, Order &order) {
  SQInteger maxChild;
  SQInteger done = 0;
  SQInteger ret;
  SQInteger root2;
  while (((root2 = root * 2) <= bottom) && (!done)) {
    // the candidates of the next two levels (4 and 16 elements in a row),
    // far from these in a large heap, are fetched while the comparator runs
    const SQObjectPtr *const vals = arr->_values.data();
    // The two candidates here have four children between them: for root 4 they are 8 and 9, and
    // their children 16 to 19. The bound keeps the prefetch inside the heap.
    if (root2 * 2 + 3 <= bottom) {
      __builtin_prefetch(vals + root2 * 2);
      __builtin_prefetch(vals + root2 * 2 + 3);
    }
    if (root2 * 4 + 15 <= bottom) {
      const SQObjectPtr *const g = vals + root2 * 4; // four lines of four
      __builtin_prefetch(g);
      __builtin_prefetch(g + 4);
      __builtin_prefetch(g + 8);
      __builtin_prefetch(g + 12);
    }
    // With a single child there is nothing to choose, and reading root2 + 1 would leave the heap.
    if (root2 == bottom) {
      maxChild = root2;
    } else {
      SQInteger size = arr->Size();
      if (!order.Compare(arr->_values[root2], arr->_values[root2 + 1], ret)) return false;
      // The comparator may be a script function that changes this very array. The size is compared
      // before an index is used again, because a shrunken array would no longer hold these
      // elements.
      if (arr->Size() != size) {
        v->Raise_Error("array resized during sort");
        return false;
      }
      // A tie goes to the right child.
      if (ret > 0) maxChild = root2;
      else maxChild = root2 + 1;
    }
    SQInteger size = arr->Size();
    if (!order.Compare(arr->_values[root], arr->_values[maxChild], ret)) return false;
    if (arr->Size() != size) {
      v->Raise_Error("array resized during sort");
      return false;
    }
    if (ret < 0) {
      // root equals maxChild only at index 0, where an element was compared with itself. An order
      // that calls an element less than itself contradicts itself, and without this stop the loop
      // would stay at index 0 for as long as the answer is the same.
      if (root == maxChild) {
        v->Raise_Error("inconsistent compare function");
        return false;
      }
      std::swap(arr->_values[root], arr->_values[maxChild]);
      root = maxChild;
    } else {
      done = 1;
    }
  }
  return true;
}

// Builds a heap with the greatest element at index 0, then repeatedly moves that element behind
// the shrinking heap. For [3, 1, 2], building gives [3, 2, 1]. Swapping the ends gives [1, 2, 3],
// sifting the first two gives [2, 1, 3], and the last swap leaves [1, 2, 3]. Equal elements may
// change their relative order.
template <typename Order> static bool _hsort(HSQUIRRELVM v, SQArray *a, Order &order) {
  SQInteger i;
  SQInteger array_size = a->Size();
  // a compare function that resizes the array would leave the sort outside it
  auto unchanged = [&]() {
    if (a->Size() == array_size) return true;
    v->Raise_Error("array resized during sort");
    return false;
  };
  // Goes from the middle down to 0, so that both subtrees are heaps before their parent is sifted.
  // Elements past the middle have no children.
  for (i = (array_size / 2); i >= 0; i--) {
    if (!_hsort_sift_down(v, a, i, array_size - 1, order) || !unchanged()) return false;
  }
  for (i = array_size - 1; i >= 1; i--) {
    // The greatest remaining element goes to its final place i, and the heap then ends at i - 1.
    std::swap(a->_values[0], a->_values[i]);
    if (!_hsort_sift_down(v, a, 0, i - 1, order) || !unchanged()) return false;
  }
  return true;
}

// func: the compare function's stack index in the sort's frame, or -1 for none
static bool _hsort(HSQUIRRELVM v, SQObjectPtr &arr, SQInteger func) {
  SQArray *a = _array(arr);
  if (func < 0) {
    VmOrder order{v};
    return _hsort(v, a, order);
  }
  const SQObjectPtr &fn = v->_stack[v->_stackbase + func - 1];
  // The kind of function is settled once for the whole sort, so the comparison loop is compiled
  // separately for each kind and need not test it again.
  if (sqtype(fn) == OT_CLOSURE) {
    CalledOrder<true> order(v, fn);
    return _hsort(v, a, order);
  }
  CalledOrder<false> order(v, fn);
  return _hsort(v, a, order);
}

static SQInteger array_sort(HSQUIRRELVM v) {
  SQInteger func = -1;
  // Holds the array during the sort, in which script code may run and drop its other references.
  SQObjectPtr o = arg(v, 1);
  if (_array(o)->Size() > 1) {
    if (sq_gettop(v) == 2) func = 2;
    // The shortcut applies only without a compare function, since a custom order could differ from
    // the natural one.
    if (func < 0 && _sort_plain(_array(o))) return 0;
    if (!_hsort(v, o, func)) return SQ_ERROR;
  }
  return 0;
}

// Copies the elements from sidx up to but not including eidx into a new array. Negative indexes
// count from the end: with five elements, slice(1, -1) becomes 1 to 4 and copies three, and
// slice(-2) becomes 3 to 5 and copies two. Equal indexes give an empty array.
static SQInteger array_slice(HSQUIRRELVM v) {
  SQInteger sidx, eidx;
  SQObjectPtr o = arg(v, 1);
  SQInteger alen = _array(o)->Size();
  if (SQ_FAILED(sq_getinteger(v, 2, &sidx))) return SQ_ERROR;
  eidx = alen;
  if (sq_gettop(v) > 2 && SQ_FAILED(sq_getinteger(v, 3, &eidx))) return SQ_ERROR;
  if (sidx < 0) sidx = alen + sidx;
  if (eidx < 0) eidx = alen + eidx;
  if (eidx < sidx) return sq_throwerror(v, "wrong indexes");
  // Since sidx <= eidx already holds, testing the upper bound of eidx and the lower bound of sidx
  // is enough for both.
  if (eidx > alen || sidx < 0) return sq_throwerror(v, "slice out of range");
  SQArray *arr = SQArray::Create(_ss(v), eidx - sidx);
  SQObjectPtr ao(arr);
  // Slots are copied directly and not through Get, so a weak reference in the array stays a weak
  // reference in the slice.
  for (SQInteger i = sidx, n = 0; i < eidx; i++, n++) arr->_values[n] = _array(o)->_values[i];
  v->Push(ao);
  return 1;
}

// The masks protect the casts in the functions above: "aa" guarantees that extend's argument
// really is an array before _array is applied to it. Both append and push name the same function.
static const SQRegFunction array_funcs[] = {
    {"len", default_delegate_len, 1, "a"},
    {"append", array_append, 2, "a"},
    {"extend", array_extend, 2, "aa"},
    {"push", array_append, 2, "a"},
    {"pop", array_pop, 1, "a"},
    {"top", array_top, 1, "a"},
    {"insert", array_insert, 3, "an"},
    {"remove", array_remove, 2, "an"},
    {"resize", array_resize, -2, "an"},
    {"reverse", array_reverse, 1, "a"},
    {"sort", array_sort, -1, "ac"},
    {"slice", array_slice, -1, "ann"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {"clear", obj_clear, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

static SQInteger string_slice(HSQUIRRELVM v) {
  SQInteger sidx, eidx;
  SQObjectPtr o = arg(v, 1);
  SQInteger slen = _string(o)->_len;
  if (SQ_FAILED(sq_getinteger(v, 2, &sidx))) return SQ_ERROR;
  eidx = slen;
  if (sq_gettop(v) > 2 && SQ_FAILED(sq_getinteger(v, 3, &eidx))) return SQ_ERROR;
  if (sidx < 0) sidx = slen + sidx;
  if (eidx < 0) eidx = slen + eidx;
  if (eidx < sidx) return sq_throwerror(v, "wrong indexes");
  if (eidx > slen || sidx < 0) return sq_throwerror(v, "slice out of range");
  // Index rules are those of array_slice: "hello".slice(1, -1) runs from 1 to 4 and gives the
  // three characters "ell". o keeps the source string alive while its characters are read.
  v->Push(SQObjectPtr(SQString::Create(_ss(v), &_stringval(o)[sidx], eidx - sidx)));
  return 1;
}

static SQInteger string_find(HSQUIRRELVM v) {
  SQInteger top, start_idx = 0;
  const SQChar *str, *substr, *ret;
  if (((top = sq_gettop(v)) > 1) && SQ_SUCCEEDED(sq_getstring(v, 1, &str)) &&
      SQ_SUCCEEDED(sq_getstring(v, 2, &substr))) {
    if (top > 2) sq_getinteger(v, 3, &start_idx);
    SQInteger len = sq_getsize(v, 1);
    // A start equal to the length is allowed and points at the terminator, where only an empty
    // substring matches. A start outside the string gives null, like a failed search, and raises
    // no error.
    if (start_idx >= 0 && start_idx <= len) {
      ret = strstr(&str[start_idx], substr);
      if (ret) {
        // The position counts from the start of the string and not from start_idx:
        // "hello".find("l", 3) gives 3. As strstr is used, the search ends at the first NUL byte.
        sq_pushinteger(v, (SQInteger)(ret - str));
        return 1;
      }
    }
    return 0;
  }
  return sq_throwerror(v, "invalid param");
}

static SQInteger string_case(HSQUIRRELVM v, bool upper) {
  SQObjectPtr o = arg(v, 1);
  SQInteger len = _string(o)->_len;
  SQChar *sNew = _ss(v)->GetScratchPad(len + 1);
  // Works byte by byte. The cast to unsigned char is required, because toupper and tolower are
  // undefined for negative values, which a plain char above 127 may have.
  for (SQInteger i = 0; i < len; i++)
    sNew[i] = (SQChar)(upper ? toupper((unsigned char)_stringval(o)[i]) : tolower((unsigned char)_stringval(o)[i]));
  v->Push(SQObjectPtr(SQString::Create(_ss(v), sNew, len)));
  return 1;
}
static SQInteger string_tolower(HSQUIRRELVM v) { return string_case(v, false); }
static SQInteger string_toupper(HSQUIRRELVM v) { return string_case(v, true); }

static const SQRegFunction string_funcs[] = {
    {"len", default_delegate_len, 1, "s"},
    {"tointeger", default_delegate_tointeger, 1, "s"},
    {"tofloat", default_delegate_tofloat, 1, "s"},
    {"tostring", default_delegate_tostring, 1, "."},
    {"slice", string_slice, -1, " s n  n"},
    {"find", string_find, -2, "s s n "},
    {"tolower", string_tolower, 1, "s"},
    {"toupper", string_toupper, 1, "s"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr}};

static const SQRegFunction number_funcs[] = {
    {"tointeger", default_delegate_tointeger, 1, "n|b"},
    {"tofloat", default_delegate_tofloat, 1, "n|b"},
    {"tostring", default_delegate_tostring, 1, "."},
    {"tochar", number_delegate_tochar, 1, "n|b"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {nullptr, nullptr, 0, nullptr}};

static SQInteger closure_pcall(HSQUIRRELVM v) {
  // The closure is this native's own 'this' at index 1, with the callee's 'this' and arguments
  // above it. This is just the layout sq_call expects: f.pcall(env, 5) has three values on the
  // stack and two parameters. The last SQFalse keeps the error handler from being notified, but a
  // failure still reaches the caller as an error.
  return SQ_SUCCEEDED(sq_call(v, sq_gettop(v) - 1, SQTrue, SQFalse)) ? 1 : SQ_ERROR;
}

static SQInteger closure_call(HSQUIRRELVM v) {
  return SQ_SUCCEEDED(sq_call(v, sq_gettop(v) - 1, SQTrue, SQTrue)) ? 1 : SQ_ERROR;
}

// Spreads the array onto the stack above a fresh copy of the closure. Its first element serves as
// 'this', so f.acall([env, 1, 2]) calls f with three parameters, and an empty array is refused.
static SQInteger _closure_acall(HSQUIRRELVM v, SQBool raiseerror) {
  SQObjectPtr aparams = arg(v, 2);
  SQArray *aparamsarr = _array(aparams);
  SQInteger nparams = aparamsarr->Size();
  if (nparams < 1) return sq_throwerror(v, "wrong number of parameters"); // no 'this'
  v->Push(arg(v, 1));
  for (SQInteger i = 0; i < nparams; i++) v->Push(aparamsarr->_values[i]);
  return SQ_SUCCEEDED(sq_call(v, nparams, SQTrue, raiseerror)) ? 1 : SQ_ERROR;
}

static SQInteger closure_acall(HSQUIRRELVM v) { return _closure_acall(v, SQTrue); }
static SQInteger closure_pacall(HSQUIRRELVM v) { return _closure_acall(v, SQFalse); }

static SQInteger closure_bindenv(HSQUIRRELVM v) {
  // sq_bindenv takes the environment from the top of the stack and leaves the newly bound closure
  // there as the result.
  if (SQ_FAILED(sq_bindenv(v, 1))) return SQ_ERROR;
  return 1;
}

static const SQRegFunction closure_funcs[] = {
    {"call", closure_call, -2, "c"},
    {"pcall", closure_pcall, -2, "c"},
    {"acall", closure_acall, 2, "ca"},
    {"pacall", closure_pacall, 2, "ca"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {"bindenv", closure_bindenv, 2, "c x|y|t"},
    {nullptr, nullptr, 0, nullptr}};

static SQInteger generator_getstatus(HSQUIRRELVM v) {
  SQObjectPtr &o = arg(v, 1);
  switch (_generator(o)->_state) {
  case SQGenerator::eSuspended: v->Push(SQObjectPtr(SQString::Create(_ss(v), "suspended"))); break;
  case SQGenerator::eRunning: v->Push(SQObjectPtr(SQString::Create(_ss(v), "running"))); break;
  case SQGenerator::eDead: v->Push(SQObjectPtr(SQString::Create(_ss(v), "dead"))); break;
  }
  return 1;
}

static const SQRegFunction generator_funcs[] = {
    {"getstatus", generator_getstatus, 1, "g"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

// Starts an idle thread and runs it until it returns, fails or suspends. The function stays at the
// bottom of the thread's stack between runs, so a finished thread can be called again. Results and
// errors have to be carried across by hand, as each thread has a stack and a _lasterror of its
// own.
static SQInteger thread_call(HSQUIRRELVM v) {
  SQObjectPtr o = arg(v, 1);
  if (sqtype(o) == OT_THREAD) {
    SQInteger nparams = sq_gettop(v);
    HSQUIRRELVM thread = _thread(o);
    if (sq_getvmstate(thread) != SQ_VMSTATE_IDLE) return sq_throwerror(v, "wrong status");
    // Keeps the thread referenced while its own code runs, when the script may drop other
    // references to it.
    SQObjectPtr keep = o;
    // the thread function sits on the thread's stack: 'this' is the root table
    thread->Push(thread->_stack[0]);
    thread->Push(thread->_roottable);
    // Copies arguments 2 to nparams. With the root table as 'this' they make exactly nparams:
    // t.call(7) has two values here, and the thread function gets the root table and 7.
    for (SQInteger i = 2; i < (nparams + 1); i++) sq_move(thread, v, i);
    if (SQ_SUCCEEDED(sq_call(thread, nparams, SQTrue, SQFalse))) {
      sq_move(v, thread, -1);
      sq_pop(thread, 1);
      // After a normal return only the function is kept. A suspended thread still has live frames
      // on its stack, and cutting them would leave thread_wakeup nothing to resume.
      if (!thread->_suspended) sq_settop(thread, 1);
      return 1;
    }
    sq_settop(thread, 1);
    // The error was recorded in the other thread, so it is copied to the caller before the failure
    // is reported here.
    v->_lasterror = thread->_lasterror;
    return SQ_ERROR;
  }
  return sq_throwerror(v, "wrong parameter");
}

static SQInteger thread_wakeup(HSQUIRRELVM v) {
  SQObjectPtr o = arg(v, 1);
  if (sqtype(o) == OT_THREAD) {
    SQVM *thread = _thread(o);
    SQObjectPtr keep = o;
    SQInteger state = sq_getvmstate(thread);
    if (state != SQ_VMSTATE_SUSPENDED) {
      switch (state) {
      case SQ_VMSTATE_IDLE: return sq_throwerror(v, "cannot wakeup a idle thread");
      case SQ_VMSTATE_RUNNING: return sq_throwerror(v, "cannot wakeup a running thread");
      }
    }
    SQInteger wakeupret = sq_gettop(v) > 1 ? 1 : 0;
    // The optional argument is passed to the thread, where it becomes the result of the suspend
    // call that stopped it.
    if (wakeupret) sq_move(thread, v, 2);
    if (SQ_SUCCEEDED(sq_wakeupvm(thread, wakeupret, SQTrue, SQTrue, SQFalse))) {
      sq_move(v, thread, -1);
      sq_pop(thread, 1);
      // Idle now means the function has finished, so the stack is cut back to the function for the
      // next call. If the thread has suspended again, its frames must stay.
      if (sq_getvmstate(thread) == SQ_VMSTATE_IDLE) sq_settop(thread, 1);
      return 1;
    }
    sq_settop(thread, 1);
    v->_lasterror = thread->_lasterror;
    return SQ_ERROR;
  }
  return sq_throwerror(v, "wrong parameter");
}

static SQInteger thread_getstatus(HSQUIRRELVM v) {
  SQObjectPtr &o = arg(v, 1);
  switch (sq_getvmstate(_thread(o))) {
  case SQ_VMSTATE_IDLE: sq_pushstring(v, "idle", -1); break;
  case SQ_VMSTATE_RUNNING: sq_pushstring(v, "running", -1); break;
  case SQ_VMSTATE_SUSPENDED: sq_pushstring(v, "suspended", -1); break;
  default: return sq_throwerror(v, "internal VM error");
  }
  return 1;
}

static const SQRegFunction thread_funcs[] = {
    {"call", thread_call, -1, "v"},
    {"wakeup", thread_wakeup, -1, "v"},
    {"getstatus", thread_getstatus, 1, "v"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

static SQInteger class_getattributes(HSQUIRRELVM v) {
  return SQ_SUCCEEDED(sq_getattributes(v, -2)) ? 1 : SQ_ERROR;
}

static SQInteger class_setattributes(HSQUIRRELVM v) {
  // The class, the key and the new value occupy -3 to -1, which relies on the exact count of 3 in
  // class_funcs.
  return SQ_SUCCEEDED(sq_setattributes(v, -3)) ? 1 : SQ_ERROR;
}

static SQInteger class_instance(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_createinstance(v, -1)) ? 1 : SQ_ERROR; }

static const SQRegFunction class_funcs[] = {
    {"getattributes", class_getattributes, 2, "y."},
    {"setattributes", class_setattributes, 3, "y.."},
    {"rawin", container_rawexists, 2, "y"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {"instance", class_instance, 1, "y"},
    {nullptr, nullptr, 0, nullptr}};

static SQInteger instance_getclass(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getclass(v, 1)) ? 1 : SQ_ERROR; }

static const SQRegFunction instance_funcs[] = {
    {"getclass", instance_getclass, 1, "x"},
    {"rawin", container_rawexists, 2, "x"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

static SQInteger weakref_ref(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_getweakrefval(v, 1)) ? 1 : SQ_ERROR; }

static const SQRegFunction weakref_funcs[] = {
    {"ref", weakref_ref, 1, "r"},
    {"weakref", obj_delegate_weakref, 1, nullptr},
    {"tostring", default_delegate_tostring, 1, "."},
    {nullptr, nullptr, 0, nullptr}};

// Turns one of the lists above into a table of native closures, reading rows up to the null name.
// to owns the table from the start and is what the caller stores.
static SQObjectPtr CreateDefaultDelegate(HSQUIRRELVM v, const SQRegFunction *funcz) {
  SQTable *t = SQTable::Create(_ss(v), 0);
  SQObjectPtr to(t);
  for (SQInteger i = 0; funcz[i].name; i++) {
    SQNativeClosure *nc = SQNativeClosure::Create(_ss(v), funcz[i].f);
    nc->_nparamscheck = funcz[i].nparamscheck;
    nc->_name = SQString::Create(_ss(v), funcz[i].name);
    // A row without a mask leaves _typecheck as it was created, so just the parameter count is
    // checked.
    if (funcz[i].typemask) sq_compile_typemask(nc->_typecheck, funcz[i].typemask);
    t->NewSlot(SQObjectPtr(SQString::Create(_ss(v), funcz[i].name)), SQObjectPtr(nc));
  }
  return to;
}

// Must run before scripts use these functions. The delegates go into the shared state, so VMs that
// share it use the same ones, whereas the global functions and constants go into the root table of
// v. The stack ends as high as it began.
void sq_base_register(HSQUIRRELVM v) {
  SQSharedState *ss = _ss(v);
  ss->_table_default_delegate = CreateDefaultDelegate(v, table_funcs);
  ss->_array_default_delegate = CreateDefaultDelegate(v, array_funcs);
  ss->_string_default_delegate = CreateDefaultDelegate(v, string_funcs);
  ss->_number_default_delegate = CreateDefaultDelegate(v, number_funcs);
  ss->_closure_default_delegate = CreateDefaultDelegate(v, closure_funcs);
  ss->_generator_default_delegate = CreateDefaultDelegate(v, generator_funcs);
  ss->_thread_default_delegate = CreateDefaultDelegate(v, thread_funcs);
  ss->_class_default_delegate = CreateDefaultDelegate(v, class_funcs);
  ss->_instance_default_delegate = CreateDefaultDelegate(v, instance_funcs);
  ss->_weakref_default_delegate = CreateDefaultDelegate(v, weakref_funcs);

  sq_pushroottable(v);
  for (SQInteger i = 0; base_funcs[i].name; i++) {
    sq_pushstring(v, base_funcs[i].name, -1);
    sq_newclosure(v, base_funcs[i].f, 0);
    sq_setnativeclosurename(v, -1, base_funcs[i].name);
    // Applies to the closure on top of the stack, so it must come before sq_createslot moves the
    // closure into the root table.
    sq_setparamscheck(v, base_funcs[i].nparamscheck, base_funcs[i].typemask);
    sq_createslot(v, -3);
  }
  sq_pushstring(v, "_version_", -1);
  sq_pushstring(v, SQUIRREL_VERSION, -1);
  sq_createslot(v, -3);
  sq_pushstring(v, "_charsize_", -1);
  // The three sizes are in bytes and let a script find out how this build stores characters,
  // integers and floats.
  sq_pushinteger(v, sizeof(SQChar));
  sq_createslot(v, -3);
  sq_pushstring(v, "_intsize_", -1);
  sq_pushinteger(v, sizeof(SQInteger));
  sq_createslot(v, -3);
  sq_pushstring(v, "_floatsize_", -1);
  sq_pushinteger(v, sizeof(SQFloat));
  sq_createslot(v, -3);
  // Removes the root table pushed before the loop.
  sq_pop(v, 1);
}
