#pragma once

#include <cstddef>

#include "squirrel.h"

// Reads saved script data given as text, as data only: nothing is compiled
// and nothing runs, so a shared profile or save cannot carry code.
//
// Accepted: an optional "return", then one value, then an optional ";",
// with blanks and comments ("//", "/* */", "#") anywhere between tokens.
// A value is null, true, false, an integer (decimal, "0x" hexadecimal, or a
// character in single quotes), a float ("1.5", "2e3", "1.5e-3"), a leading
// minus on a number, a string ("..." with the language's escapes, or
// @"..." with "" for a quote), an array "[v, v, ...]" or a table
// "{ name = v, [key] = v, ... }" whose keys in brackets are strings or
// integers. Commas between elements are optional, as in the language.
// Arrays and tables nest at most kMaxScriptLiteralDepth deep.
//
// Anything else (identifiers, calls, operators, assignments, functions, a
// second value, text after the value, an unterminated string or comment, a
// zero byte before length) refuses the whole text.
//
// True: the value was pushed on vm's stack. False: the stack is as it was
// found; why (when given) receives a short English phrase. Runs on the
// thread that owns the VM.
constexpr int kMaxScriptLiteralDepth = 256;
bool ReadScriptLiteralFromText(HSQUIRRELVM vm, const char* text, size_t length, const char** why = nullptr);
