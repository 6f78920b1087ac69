#pragma once

// Loading script files into the VM through the engine file system, and the
// engine's io library: the class "file" (on the standard stream class) and
// the globals loadfile, dofile, loadfileVirtual, writeclosuretofile and
// writeclosuretofileVirtual.
//
// A file's first bytes tell its kind: 0xFA 0xFA a compiled closure, EF BB BF
// UTF-8 text, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian, anything
// else (or fewer than two bytes) plain text. The compiler reads bytes, so
// UTF-8 and plain text reach it unchanged and UTF-16 is turned into UTF-8.
//
// Failures set the VM's last error and return a negative value: "cannot
// open the file", "io error", "Unrecognozed ecoding" and the closure reader's
// own texts. A file that opens but cannot be read (a damaged compiled
// closure, a broken byte-order mark) is also named once per run through the
// core message sink with the reason; a missing file is not (callers probe
// for optional files), and compile errors go to the compiler's handler.
// Streams are closed on every path.

#include "squirrel.h"

// Leaves the closure on the stack top and returns 0; negative on failure.
// preload reads the whole file at once ("rb"), else it streams ("rbV").
SQRESULT LoadScriptFile(HSQUIRRELVM vm, const char* path, bool raiseErrors, bool preload);
// Loads the file and calls it with the value below the stack top as 'this';
// on success the call's result replaces the closure and the result is 1.
SQRESULT DoScriptFile(HSQUIRRELVM vm, const char* path, bool raiseErrors);
// Writes the closure on the stack top (left there) as a compiled file with
// mode "wb+" or, for isVirtual, "wbV+" (an in-memory file).
SQRESULT WriteClosureToFile(HSQUIRRELVM vm, const char* path, bool isVirtual);
// Registers the io library into the table on the stack top; the stack height
// is restored.
SQRESULT RegisterScriptIoLibrary(HSQUIRRELVM vm);
