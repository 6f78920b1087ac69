#pragma once
// The compiled expression behind the C API's SQRex and the script class
// regexp: a Regex plus the text of its last run, so that sub expressions can
// be given as pointers into it.

#include "sqstdstring.h"
#include "squirrel/stdlib/Regex.h"

struct SQRex {
  sqstd::Regex regex;
  const SQChar *text = nullptr;
};
