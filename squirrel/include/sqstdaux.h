/*
 * Squirrel standard library: error handlers and call-stack printing.
 *
 * Everything prints through the VM's print function (sq_setprintfunc); with
 * no print function set nothing is printed.
 */
#ifndef SQSTDAUX_H
#define SQSTDAUX_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Installs the compiler error handler (prints "SOURCE line = (L) column = (C) :
   error DESC") and the runtime error handler (prints "AN ERROR HAS OCCURED
   [text]", then the call stack and the locals). */
SQUIRREL_API void sqstd_seterrorhandlers(HSQUIRRELVM v);
/* Prints the call stack (one "*FUNCTION [name()] source line [n]" line per
   frame) and the local variables of the ten innermost frames. Called from a
   native, that native's own frame is left out. The stack is left as found. */
SQUIRREL_API void sqstd_printcallstack(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
