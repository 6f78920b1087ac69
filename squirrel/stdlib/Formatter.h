#pragma once
// The printf-style engine behind the string library's format().
//
// Conversions: %d %i %c %o %u %x %X (integers, printed in full 64 bits),
// %e %E %f %g %G (floats), %s (strings) and %%, each with the C flags
// (- + space # 0), a field width and a precision of at most two digits each.
// Anything else after '%' (a length modifier, '*', another letter) is an
// invalid format. Arguments come from an ArgumentSource, so the engine is
// used by the script library and by tests alike.

#include <cstdint>
#include <string>
#include <string_view>

namespace sqstd {

class Formatter {
 public:
  // Supplies the arguments in order. Each call consumes one argument; it
  // returns false and sets *error (a static text) when none is left or the
  // argument has the wrong kind.
  class ArgumentSource {
   public:
    virtual ~ArgumentSource() = default;
    virtual bool nextInteger(int64_t *value, const char **error) = 0;
    virtual bool nextFloat(double *value, const char **error) = 0;
    virtual bool nextString(std::string_view *value, const char **error) = 0;
  };

  // Appends the formatted text to out. On a malformed format or a failed
  // argument returns false with *error set; out then holds a partial text
  // that the caller discards.
  static bool format(std::string_view fmt, ArgumentSource &args, std::string &out, const char **error);
};

}  // namespace sqstd
