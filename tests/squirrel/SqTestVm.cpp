/*
 * Runs script source in a private Squirrel VM and gathers its printed text and errors into
 * strings. The callbacks are static and get just a VM handle, so a process-wide map leads them
 * back to the object that owns it; the constructor fills that map before it installs them.
 */
#include "SqTestVm.h"

#include <cstdarg>
#include <cstdio>
#include <map>

namespace {
std::map<HSQUIRRELVM, SqTestVm *> &Owners() {
  static std::map<HSQUIRRELVM, SqTestVm *> owners;
  return owners;
}
} // namespace

SqTestVm::SqTestVm() {
  _v = sq_open(1024);
  Owners()[_v] = this;
  sq_setprintfunc(_v, Print);
  sq_setcompilererrorhandler(_v, CompileError);
}

SqTestVm::~SqTestVm() {
  // The entry goes before the VM closes, so a callback made during the close can't find this
  // object through the map.
  Owners().erase(_v);
  sq_close(_v);
}

void SqTestVm::Print(HSQUIRRELVM v, const SQChar *fmt, ...) {
  char buf[4096];
  va_list vl;
  va_start(vl, fmt);
  // A single print is cut at 4095 characters plus the terminator.
  vsnprintf(buf, sizeof(buf), fmt, vl);
  va_end(vl);
  auto it = Owners().find(v);
  if (it == Owners().end()) {
    // threads print through the VM that owns them
    for (auto &o : Owners()) o.second->_out += buf;
    return;
  }
  it->second->_out += buf;
}

void SqTestVm::CompileError(HSQUIRRELVM v, const SQChar *desc, const SQChar *src, SQInteger line, SQInteger col) {
  auto it = Owners().find(v);
  if (it == Owners().end()) return;
  it->second->_compileerror =
      std::string(src) + ":" + std::to_string((long long)line) + ":" + std::to_string((long long)col) + ": " + desc;
}

std::string SqTestVm::Run(const std::string &source, const std::string &name) {
  _out.clear();
  SQInteger top = sq_gettop(_v);
  if (SQ_FAILED(sq_compilebuffer(_v, source.c_str(), (SQInteger)source.size(), name.c_str(), SQTrue))) {
    sq_getlasterror(_v);
    const SQChar *err = "?";
    sq_getstring(_v, -1, &err);
    _out += "ERROR: ";
    _out += err;
    sq_settop(_v, top);
    return _out;
  }
  sq_pushroottable(_v);
  if (SQ_FAILED(sq_call(_v, 1, SQFalse, SQFalse))) {
    sq_getlasterror(_v);
    // A script may throw a value of another type, so it is turned into text before it is read as a
    // string.
    sq_tostring(_v, -1);
    const SQChar *err = "?";
    sq_getstring(_v, -1, &err);
    _out += "ERROR: ";
    _out += err;
  }
  sq_settop(_v, top);
  return _out;
}
