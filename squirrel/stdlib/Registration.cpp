/*
 * Puts native functions and values into tables or classes and looks values up in the registry.
 * Relative indexes are made absolute before anything is pushed, so they keep naming the same
 * target.
 */
#include "squirrel/stdlib/Registration.h"

namespace sqstd {

void registerFunctions(HSQUIRRELVM v, SQInteger idx, const SQRegFunction *list) {
  if (!list) return;
  if (idx < 0) idx = sq_gettop(v) + idx + 1;
  for (const SQRegFunction *f = list; f->name; ++f) {
    sq_pushstring(v, f->name, -1);
    sq_newclosure(v, f->f, 0);
    sq_setparamscheck(v, f->nparamscheck, f->typemask);
    sq_setnativeclosurename(v, -1, f->name);
    sq_newslot(v, idx, SQFalse);
  }
}

void setSlot(HSQUIRRELVM v, SQInteger idx, const SQChar *name) {
  if (idx < 0) idx = sq_gettop(v) + idx + 1;
  sq_pushstring(v, name, -1);
  // Copies the value above its key, the order sq_newslot takes; the original is popped afterwards.
  sq_push(v, -2);
  sq_newslot(v, idx, SQFalse);
  sq_poptop(v);
}

bool getRegistryValue(HSQUIRRELVM v, const SQChar *name) {
  SQInteger top = sq_gettop(v);
  sq_pushregistrytable(v);
  sq_pushstring(v, name, -1);
  if (SQ_FAILED(sq_rawget(v, -2))) {
    sq_settop(v, top);
    return false;
  }
  sq_remove(v, -2);
  return true;
}

}  // namespace sqstd
