// The system library: environment, commands, clocks, dates and files.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "sqstdsystem.h"
#include "squirrel/stdlib/Registration.h"

namespace sqstd {

namespace {

SQInteger sysGetenv(HSQUIRRELVM v) {
  const SQChar *name = nullptr;
  sq_getstring(v, 2, &name);
  const char *value = std::getenv(name);
  // Returning 0 means no value was pushed, so an unset variable reads as null in the script,
  // unlike one set to an empty string.
  if (!value) return 0;
  sq_pushstring(v, value, -1);
  return 1;
}

SQInteger sysSystem(HSQUIRRELVM v) {
  const SQChar *cmd = nullptr;
  sq_getstring(v, 2, &cmd);
  sq_pushinteger(v, std::system(cmd));
  return 1;
}

SQInteger sysClock(HSQUIRRELVM v) {
  // The division is done in double and narrowed to SQFloat last, so the tick count itself is not
  // rounded first.
  sq_pushfloat(v, static_cast<SQFloat>(static_cast<double>(std::clock()) / CLOCKS_PER_SEC));
  return 1;
}

SQInteger sysTime(HSQUIRRELVM v) {
  sq_pushinteger(v, static_cast<SQInteger>(std::time(nullptr)));
  return 1;
}

SQInteger sysRemove(HSQUIRRELVM v) {
  const SQChar *path = nullptr;
  sq_getstring(v, 2, &path);
  if (std::remove(path) != 0) return sq_throwerror(v, "remove() failed");
  return 0;
}

SQInteger sysRename(HSQUIRRELVM v) {
  const SQChar *from = nullptr;
  const SQChar *to = nullptr;
  sq_getstring(v, 2, &from);
  sq_getstring(v, 3, &to);
  if (std::rename(from, to) != 0) return sq_throwerror(v, "rename() failed");
  return 0;
}

// Needs the table on top of the stack; pushing the value first moves the table to -2, the index
// handed to setSlot.
void setInteger(HSQUIRRELVM v, const SQChar *name, SQInteger value) {
  sq_pushinteger(v, value);
  setSlot(v, -2, name);
}

SQInteger sysDate(HSQUIRRELVM v) {
  std::time_t t = std::time(nullptr);
  SQInteger format = 'l';
  // Slot 1 is this, so a top above 1 means a time was given and a top above 2 a format as well.
  // Without them the date is the current local time.
  if (sq_gettop(v) > 1) {
    SQInteger given = 0;
    sq_getinteger(v, 2, &given);
    t = static_cast<std::time_t>(given);
  }
  if (sq_gettop(v) > 2) sq_getinteger(v, 3, &format);
  // The format is passed as a character code, 'l' for local time or 'u' for UTC, and is checked
  // before the result table is made.
  if (format != 'l' && format != 'u') return sq_throwerror(v, "invalid format (use 'l' or 'u')");
  std::tm parts{};
  bool ok = format == 'u' ? gmtime_r(&t, &parts) != nullptr : localtime_r(&t, &parts) != nullptr;
  if (!ok) return sq_throwerror(v, "crt api failure");
  sq_newtable(v);
  setInteger(v, "sec", parts.tm_sec);
  setInteger(v, "min", parts.tm_min);
  setInteger(v, "hour", parts.tm_hour);
  setInteger(v, "day", parts.tm_mday);
  // The month keeps the C library's count from 0, so January is 0, as are wday (Sunday is 0) and
  // yday. The year is the one field shifted: a tm_year of 100 becomes 2000.
  setInteger(v, "month", parts.tm_mon);
  setInteger(v, "year", parts.tm_year + 1900);
  setInteger(v, "wday", parts.tm_wday);
  setInteger(v, "yday", parts.tm_yday);
  return 1;
}

// The -1 of date lets it be called with this alone; its mask then types the optional arguments as
// numbers. clock and time take no arguments, so their masks are null.
const SQRegFunction kSystemFunctions[] = {
    {"getenv", sysGetenv, 2, ".s"},
    {"system", sysSystem, 2, ".s"},
    {"clock", sysClock, 1, nullptr},
    {"time", sysTime, 1, nullptr},
    {"date", sysDate, -1, ".nn"},
    {"remove", sysRemove, 2, ".s"},
    {"rename", sysRename, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

}  // namespace sqstd

extern "C" SQRESULT sqstd_register_systemlib(HSQUIRRELVM v) {
  SQInteger top = sq_gettop(v);
  if (top < 1 || sq_gettype(v, -1) != OT_TABLE) return sq_throwerror(v, "table expected");
  sqstd::registerFunctions(v, top, sqstd::kSystemFunctions);
  sq_settop(v, top);
  return SQ_OK;
}
