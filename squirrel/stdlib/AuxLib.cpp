// Error handlers and the call-stack dump, printed through the VM's print
// function in the layout of the reference interpreter:
//
//   AN ERROR HAS OCCURED [message]
//
//   CALLSTACK
//   *FUNCTION [name()] source line [n]
//
//   LOCALS
//   [name] value
#include "sqstdaux.h"

namespace sqstd {

namespace {

void printLocal(HSQUIRRELVM v, SQPRINTFUNCTION pf, const SQChar *name) {
  switch (sq_gettype(v, -1)) {
    case OT_NULL: pf(v, "[%s] NULL\n", name); break;
    case OT_INTEGER: {
      SQInteger i = 0;
      sq_getinteger(v, -1, &i);
      pf(v, "[%s] %lld\n", name, static_cast<long long>(i));
      break;
    }
    case OT_FLOAT: {
      SQFloat f = 0;
      sq_getfloat(v, -1, &f);
      pf(v, "[%s] %.14g\n", name, static_cast<double>(f));
      break;
    }
    case OT_STRING: {
      const SQChar *s = nullptr;
      sq_getstring(v, -1, &s);
      pf(v, "[%s] \"%s\"\n", name, s);
      break;
    }
    case OT_BOOL: {
      SQBool b = SQFalse;
      sq_getbool(v, -1, &b);
      pf(v, "[%s] %s\n", name, b ? "true" : "false");
      break;
    }
    case OT_TABLE: pf(v, "[%s] TABLE\n", name); break;
    case OT_ARRAY: pf(v, "[%s] ARRAY\n", name); break;
    case OT_CLOSURE: pf(v, "[%s] CLOSURE\n", name); break;
    case OT_NATIVECLOSURE: pf(v, "[%s] NATIVECLOSURE\n", name); break;
    case OT_GENERATOR: pf(v, "[%s] GENERATOR\n", name); break;
    case OT_USERPOINTER: pf(v, "[%s] USERPOINTER\n", name); break;
    case OT_USERDATA: pf(v, "[%s] USERDATA\n", name); break;
    case OT_THREAD: pf(v, "[%s] THREAD\n", name); break;
    case OT_CLASS: pf(v, "[%s] CLASS\n", name); break;
    case OT_INSTANCE: pf(v, "[%s] INSTANCE\n", name); break;
    case OT_WEAKREF: pf(v, "[%s] WEAKREF\n", name); break;
    default: pf(v, "[%s] UNKNOWN\n", name); break;
  }
}

bool isNativeFrame(const SQStackInfos &si) { return si.line < 0; }

SQInteger runtimeErrorHandler(HSQUIRRELVM v) {
  SQPRINTFUNCTION pf = sq_getprintfunc(v);
  if (!pf) return 0;
  const SQChar *text = nullptr;
  if (sq_gettop(v) >= 2 && SQ_SUCCEEDED(sq_getstring(v, 2, &text))) {
    pf(v, "\nAN ERROR HAS OCCURED [%s]\n", text);
  } else {
    pf(v, "\nAN ERROR HAS OCCURED [unknown]\n");
  }
  sqstd_printcallstack(v);
  return 0;
}

void compilerErrorHandler(HSQUIRRELVM v, const SQChar *desc, const SQChar *source, SQInteger line,
                          SQInteger column) {
  SQPRINTFUNCTION pf = sq_getprintfunc(v);
  if (!pf) return;
  pf(v, "%s line = (%lld) column = (%lld) : error %s\n", source ? source : "unknown", static_cast<long long>(line),
     static_cast<long long>(column), desc ? desc : "");
}

}  // namespace

}  // namespace sqstd

extern "C" void sqstd_printcallstack(HSQUIRRELVM v) {
  SQPRINTFUNCTION pf = sq_getprintfunc(v);
  if (!pf) return;
  SQInteger top = sq_gettop(v);
  SQStackInfos si;
  // Inside a native (the error handler, or a host function printing the
  // stack) the innermost frame is that native itself: leave it out.
  SQInteger first = 0;
  if (SQ_SUCCEEDED(sq_stackinfos(v, 0, &si)) && sqstd::isNativeFrame(si)) first = 1;
  pf(v, "\nCALLSTACK\n");
  for (SQInteger level = first; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level) {
    pf(v, "*FUNCTION [%s()] %s line [%lld]\n", si.funcname ? si.funcname : "unknown",
       si.source ? si.source : "unknown", static_cast<long long>(si.line));
  }
  pf(v, "\nLOCALS\n");
  // Locals of the innermost nine frames only (natives count, listing
  // nothing): a runaway recursion would otherwise bury the message under
  // thousands of frames of locals.
  const SQInteger localLevels = 9;
  for (SQInteger level = first; level < first + localLevels && SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level) {
    for (SQUnsignedInteger seq = 0;; ++seq) {
      const SQChar *name = sq_getlocal(v, static_cast<SQUnsignedInteger>(level), seq);
      if (!name) break;
      sqstd::printLocal(v, pf, name);
      sq_poptop(v);
    }
  }
  sq_settop(v, top);
}

extern "C" void sqstd_seterrorhandlers(HSQUIRRELVM v) {
  sq_setcompilererrorhandler(v, sqstd::compilerErrorHandler);
  sq_newclosure(v, sqstd::runtimeErrorHandler, 0);
  sq_seterrorhandler(v);
}
