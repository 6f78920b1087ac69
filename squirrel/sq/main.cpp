// The standalone interpreter: sq [-v] [-d] [-c -o OUT] FILE.nut [args...]; with no
// file it reads statements from standard input.
// Runs FILE with the global array ARGS holding the arguments. Output of print
// and of the error handlers goes to standard output. The exit status is 1
// after a compile error or an uncaught runtime error.
#include "squirrel.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if __has_include("sqstdaux.h")
#include "sqstdaux.h"
#include "sqstdblob.h"
#include "sqstdio.h"
#include "sqstdmath.h"
#include "sqstdstring.h"
#include "sqstdsystem.h"
// The macro is set only when sqstdaux.h is on the include path. It decides below whether the local
// error handlers are built and which registration calls main makes.
#define SQ_HAVE_STDLIB 1
#endif

namespace {

// The VM passes a printf-style format with its arguments, so they are forwarded as a va_list.
// Callers must supply the format themselves and hand script text over through %s.
void printfunc(HSQUIRRELVM, const SQChar *s, ...) {
  va_list vl;
  va_start(vl, s);
  vfprintf(stdout, s, vl);
  va_end(vl);
}

#ifndef SQ_HAVE_STDLIB
// Stand-ins for the standard error handlers until the standard library exists.
void PrintCallStack(HSQUIRRELVM v) {
  SQPRINTFUNCTION pf = sq_getprintfunc(v);
  if (!pf) return;
  SQStackInfos si;
  // Level 0 is the running error handler itself, so the trace starts at its caller. The loop ends
  // at the first level sq_stackinfos rejects.
  SQInteger level = 1;
  pf(v, "\nCALLSTACK\n");
  while (SQ_SUCCEEDED(sq_stackinfos(v, level, &si))) {
    pf(v, "*FUNCTION [%s()] %s line [%lld]\n", si.funcname ? si.funcname : "unknown",
       si.source ? si.source : "unknown", (long long)si.line);
    level++;
  }
  pf(v, "\nLOCALS\n");
  for (level = 0; level < 10; level++) {
    SQInteger seq = 0;
    const SQChar *name;
    // A successful sq_getlocal also pushes the variable's value, which is why the type is read at
    // -1. The pop after the switch must run for every kind, including the default case, or the
    // stack would grow with each local.
    while ((name = sq_getlocal(v, level, seq))) {
      seq++;
      switch (sq_gettype(v, -1)) {
      case OT_NULL: pf(v, "[%s] NULL\n", name); break;
      case OT_INTEGER: {
        SQInteger i;
        sq_getinteger(v, -1, &i);
        pf(v, "[%s] %lld\n", name, (long long)i);
        break;
      }
      case OT_FLOAT: {
        SQFloat f;
        sq_getfloat(v, -1, &f);
        pf(v, "[%s] %.14g\n", name, (double)f);
        break;
      }
      case OT_USERPOINTER: pf(v, "[%s] USERPOINTER\n", name); break;
      case OT_STRING: {
        const SQChar *s;
        sq_getstring(v, -1, &s);
        pf(v, "[%s] \"%s\"\n", name, s);
        break;
      }
      case OT_TABLE: pf(v, "[%s] TABLE\n", name); break;
      case OT_ARRAY: pf(v, "[%s] ARRAY\n", name); break;
      case OT_CLOSURE: pf(v, "[%s] CLOSURE\n", name); break;
      case OT_NATIVECLOSURE: pf(v, "[%s] NATIVECLOSURE\n", name); break;
      case OT_GENERATOR: pf(v, "[%s] GENERATOR\n", name); break;
      case OT_USERDATA: pf(v, "[%s] USERDATA\n", name); break;
      case OT_THREAD: pf(v, "[%s] THREAD\n", name); break;
      case OT_CLASS: pf(v, "[%s] CLASS\n", name); break;
      case OT_INSTANCE: pf(v, "[%s] INSTANCE\n", name); break;
      case OT_WEAKREF: pf(v, "[%s] WEAKREF\n", name); break;
      case OT_BOOL: {
        SQBool b;
        sq_getbool(v, -1, &b);
        pf(v, "[%s] %s\n", name, b ? "true" : "false");
        break;
      }
      default: break;
      }
      sq_pop(v, 1);
    }
  }
}

SQInteger RuntimeErrorHandler(HSQUIRRELVM v) {
  SQPRINTFUNCTION pf = sq_getprintfunc(v);
  if (pf) {
    const SQChar *sErr = nullptr;
    if (sq_gettop(v) >= 1) {
      // Slot 1 is 'this' and slot 2 the thrown value. A script may throw something other than a
      // string; sq_getstring then fails and the report says unknown.
      if (SQ_SUCCEEDED(sq_getstring(v, 2, &sErr))) pf(v, "\nAN ERROR HAS OCCURED [%s]\n", sErr);
      else pf(v, "\nAN ERROR HAS OCCURED [unknown]\n");
      PrintCallStack(v);
    }
  }
  return 0;
}

void CompilerErrorHandler(HSQUIRRELVM v, const SQChar *sErr, const SQChar *sSource, SQInteger line,
                          SQInteger column) {
  SQPRINTFUNCTION pf = sq_getprintfunc(v);
  if (pf) pf(v, "%s line = (%lld) column = (%lld) : error %s\n", sSource, (long long)line, (long long)column, sErr);
}

void SetErrorHandlers(HSQUIRRELVM v) {
  sq_setcompilererrorhandler(v, CompilerErrorHandler);
  // sq_seterrorhandler takes the closure from the top of the stack, so the root table main pushed
  // earlier is on top again afterwards.
  sq_newclosure(v, RuntimeErrorHandler, 0);
  sq_seterrorhandler(v);
}
#endif

// The line that closes the report of an uncaught or compile error.
void PrintLastError(HSQUIRRELVM v) {
  // This default stays when the last error is not a string, because sq_getstring then fails
  // without giving a text.
  const SQChar *err = "unknown";
  sq_getlasterror(v);
  sq_getstring(v, -1, &err);
  printf("Error [%s]\n", err);
  // Popped only after printing, since err points into the string held by that stack slot.
  sq_pop(v, 1);
}

SQInteger file_feed(SQUserPointer p) {
  int c = fgetc((FILE *)p);
  // EOF is negative, while the compiler expects 0 at the end of the source. Bytes above 127 arrive
  // as positive values, as fgetc returns them as unsigned char.
  return c == EOF ? 0 : c;
}

struct Args {
  bool version = false;
  bool debuginfo = false;
  bool compileonly = false;
  std::string output;
  std::string file;
  std::vector<std::string> scriptargs;
};

// The bit count is the width of SQInteger, not of a pointer: 8 bytes * 8 prints 64.
void PrintVersion() { printf("%s %s (%d bits)\n", SQUIRREL_VERSION, SQUIRREL_COPYRIGHT, (int)(sizeof(SQInteger) * 8)); }

void PrintUsage() {
  fprintf(stderr, "usage: sq <options> <scriptpath [args]>.\n"
                  "Available options are:\n"
                  "   -c              compiles the file to bytecode(default output 'out.cnut')\n"
                  "   -o              specifies output file for the -c option\n"
                  "   -d              generates debug infos\n"
                  "   -v              displays version infos\n"
                  "   -h              prints help\n");
}

SQInteger read_file(SQUserPointer file, SQUserPointer p, SQInteger size) {
  // With an element size of 1 fread returns a byte count, as SQREADFUNC requires; a count below
  // size tells the VM that the stream ended early.
  return (SQInteger)fread(p, 1, (size_t)size, (FILE *)file);
}

SQInteger write_file(SQUserPointer file, SQUserPointer p, SQInteger size) {
  return (SQInteger)fwrite(p, 1, (size_t)size, (FILE *)file);
}

// Reads statements from standard input and runs each line as it comes; a
// line starting with '=' prints the value of the expression after it.
int Interactive(HSQUIRRELVM v) {
  PrintVersion();
  char line[4096];
  // Becomes 1 at the first line that fails to compile or run and is not reset by later lines that
  // succeed.
  int status = 0;
  for (;;) {
    printf("\nsq>");
    fflush(stdout);
    if (!fgets(line, sizeof(line), stdin)) break;
    std::string src = line;
    while (!src.empty() && (src.back() == '\n' || src.back() == '\r')) src.pop_back();
    if (src == "quit" || src == "exit") break;
    // For example "=1+2" is compiled as "return (1+2)", which leaves 3 as the result of the call.
    if (!src.empty() && src[0] == '=') src = "return (" + src.substr(1) + ")";
    if (SQ_FAILED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), "interactive console", SQTrue))) {
      status = 1;
      // A failed compile pushes no closure, so there is nothing to pop here.
      continue;
    }
    sq_pushroottable(v);
    if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue))) {
      if (sq_gettype(v, -1) != OT_NULL) {
        // sq_tostring pushes the text above the result, so two pops follow: one for the text and
        // one for the result. A null result prints nothing.
        sq_tostring(v, -1);
        const SQChar *s = "";
        sq_getstring(v, -1, &s);
        printf("%s", s);
        sq_pop(v, 1);
      }
      sq_pop(v, 1);
    } else {
      status = 1;
    }
    // sq_call removes its arguments but leaves the closure, on success and on failure alike.
    sq_pop(v, 1);
  }
  printf("\n");
  return status;
}

} // namespace

int main(int argc, char **argv) {
  Args a;
  int i = 1;
  // Options end at the first argument without a dash, and i stays on it. With "sq -d a.nut -x",
  // debuginfo is set, a.nut becomes the file and "-x" goes to the script.
  for (; i < argc; i++) {
    const char *s = argv[i];
    if (s[0] != '-' || a.file.size()) break;
    switch (s[1]) {
    case 'v': a.version = true; break;
    case 'd': a.debuginfo = true; break;
    case 'c': a.compileonly = true; break;
    case 'o':
      if (i + 1 < argc) a.output = argv[++i];
      break;
    case 'h': PrintVersion(); PrintUsage(); return 0;
    default:
      PrintVersion();
      fprintf(stderr, "unknown prameter '-%c'\n", s[1]);
      PrintUsage();
      return 1;
    }
  }
  if (a.version) {
    PrintVersion();
    // With -v alone the program ends here instead of starting the console; with a script named as
    // well, the version is printed and the script still runs.
    if (i >= argc) return 0;
  }
  bool interactive = i >= argc;
  if (!interactive) a.file = argv[i++];
  for (; i < argc; i++) a.scriptargs.push_back(argv[i]);

  HSQUIRRELVM v = sq_open(1024);
  sq_setprintfunc(v, printfunc);
  // The root table stays on top because each register call below adds its names to the table it
  // finds there and leaves it in place.
  sq_pushroottable(v);
#ifdef SQ_HAVE_STDLIB
  sqstd_register_bloblib(v);
  sqstd_register_iolib(v);
  sqstd_register_systemlib(v);
  sqstd_register_mathlib(v);
  sqstd_register_stringlib(v);
  sqstd_seterrorhandlers(v);
#else
  SetErrorHandlers(v);
#endif
  // Must precede compilation, since the compiler decides then whether to emit debug information.
  sq_enabledebuginfo(v, a.debuginfo ? SQTrue : SQFalse);
  if (interactive) {
    sq_pushstring(v, "ARGS", -1);
    sq_newarray(v, 0);
    // The key is at -2 and the array at -1, so the table is at -3. The call pops both, leaving the
    // table on top.
    sq_createslot(v, -3);
    sq_pop(v, 1);
    int status = Interactive(v);
    sq_close(v);
    return status;
  }

  // ARGS holds the script arguments
  sq_pushstring(v, "ARGS", -1);
  sq_newarray(v, 0);
  for (const std::string &s : a.scriptargs) {
    sq_pushstring(v, s.c_str(), -1);
    // The new string is on top and the array just below it; appending pops the string, so the
    // array is on top again for the next round.
    sq_arrayappend(v, -2);
  }
  sq_createslot(v, -3);

  int status = 0;
  FILE *f = fopen(a.file.c_str(), "rb");
  if (!f) {
    printf("Error [cannot open the file]\n");
    sq_close(v);
    return 1;
  }
  // a compiled stream starts with 0xFA 0xFA; anything else is source text
  int c0 = fgetc(f), c1 = fgetc(f);
  // Both loaders need the stream from its first byte. A file shorter than two bytes yields EOF for
  // the missing ones and is treated as source.
  rewind(f);
  SQRESULT r;
  if (c0 == 0xFA && c1 == 0xFA) {
    r = sq_readclosure(v, read_file, f);
  } else {
    r = sq_compile(v, file_feed, f, a.file.c_str(), SQTrue);
  }
  fclose(f);
  if (SQ_FAILED(r)) {
    PrintLastError(v);
    sq_close(v);
    return 1;
  }
  // With -c the closure on top of the stack is written out and never called.
  if (a.compileonly) {
    std::string out = a.output.empty() ? "out.cnut" : a.output;
    FILE *o = fopen(out.c_str(), "wb");
    if (!o || SQ_FAILED(sq_writeclosure(v, write_file, o))) {
      if (o) fclose(o);
      remove(out.c_str());
      const SQChar *err = "cannot write the compiled stream";
      sq_getlasterror(v);
      sq_getstring(v, -1, &err);
      printf("Error [%s]\n", err);
      sq_close(v);
      return 1;
    }
    fclose(o);
    sq_close(v);
    return 0;
  }
  // the arguments reach the script through ARGS only: its main function takes none
  sq_push(v, -2);
  // The stack holds the root table, the closure and the root table again as 'this', which is the
  // one parameter counted. The result is left for sq_close to release.
  if (SQ_FAILED(sq_call(v, 1, SQTrue, SQTrue))) {
    PrintLastError(v);
    status = 1;
  }
  fflush(stdout);
  sq_close(v);
  return status;
}
