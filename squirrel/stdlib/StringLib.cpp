// The string library: format, strip, lstrip, rstrip, split and regexp.
#include <cctype>
#include <cstring>
#include <string>

#include "sqstdstring.h"
#include "squirrel/stdlib/Formatter.h"
#include "squirrel/stdlib/RegexClass.h"
#include "squirrel/stdlib/Registration.h"

namespace sqstd {

namespace {

// Arguments of format() taken from the VM stack after the format string.
class StackArguments : public Formatter::ArgumentSource {
 public:
  // The argument range is fixed here: first is an absolute stack index and m_top is the stack top
  // of this moment, so a value pushed later is not taken for an argument. For format("%d", 5) slot
  // 1 holds this, slot 2 the format and slot 3 the 5, so m_next and m_top both start at 3.
  StackArguments(HSQUIRRELVM v, SQInteger first) : m_v(v), m_next(first), m_top(sq_gettop(v)) {}

  bool nextInteger(int64_t *value, const char **error) override {
    if (!available(error)) return false;
    SQInteger n = 0;
    if (SQ_FAILED(sq_getinteger(m_v, m_next, &n))) {
      *error = "integer expected for the specified format";
      return false;
    }
    // The index moves on after a successful read and stays put on a failure, so a refused argument
    // is not consumed.
    ++m_next;
    *value = n;
    return true;
  }
  bool nextFloat(double *value, const char **error) override {
    if (!available(error)) return false;
    if (sq_gettype(m_v, m_next) == OT_INTEGER) {
      // Through double, not the VM's 32-bit float, so large integers stay exact.
      SQInteger n = 0;
      sq_getinteger(m_v, m_next, &n);
      ++m_next;
      *value = static_cast<double>(n);
      return true;
    }
    SQFloat f = 0;
    if (SQ_FAILED(sq_getfloat(m_v, m_next, &f))) {
      *error = "float expected for the specified format";
      return false;
    }
    ++m_next;
    *value = f;
    return true;
  }
  // The view points into the string on the VM stack, which has to stay there while the view is in
  // use. Its length comes from sq_getsize, so zero bytes inside the string are kept.
  bool nextString(std::string_view *value, const char **error) override {
    if (!available(error)) return false;
    const SQChar *s = nullptr;
    if (sq_gettype(m_v, m_next) != OT_STRING || SQ_FAILED(sq_getstring(m_v, m_next, &s))) {
      *error = "string expected for the specified format";
      return false;
    }
    *value = std::string_view(s, static_cast<size_t>(sq_getsize(m_v, m_next)));
    ++m_next;
    return true;
  }

 private:
  bool available(const char **error) {
    // m_top is itself a valid argument slot, hence the strict comparison. With the format alone in
    // slot 2, m_next is 3 and m_top 2, so the first request already fails.
    if (m_next > m_top) {
      *error = "not enough paramters for the given format string";
      return false;
    }
    return true;
  }
  HSQUIRRELVM m_v;
  SQInteger m_next;
  SQInteger m_top;
};

// Formats into out; on failure raises the error and returns false.
bool formatInto(HSQUIRRELVM v, SQInteger fmtIdx, std::string &out) {
  const SQChar *fmt = nullptr;
  if (SQ_FAILED(sq_getstring(v, fmtIdx, &fmt))) {
    sq_throwerror(v, "format string expected");
    return false;
  }
  // A negative index counts from the top, so it is made absolute before the slot after it is
  // worked out: with four values on the stack, -2 becomes 3 and the arguments start at 4. Left as
  // it is, -1 + 1 would give 0, which is no slot.
  if (fmtIdx < 0) fmtIdx = sq_gettop(v) + fmtIdx + 1;
  StackArguments args(v, fmtIdx + 1);
  const char *error = nullptr;
  if (!Formatter::format(std::string_view(fmt, static_cast<size_t>(sq_getsize(v, fmtIdx))), args, out, &error)) {
    sq_throwerror(v, error);
    return false;
  }
  return true;
}

SQInteger strFormat(HSQUIRRELVM v) {
  std::string out;
  // The format is in slot 2 because slot 1 holds the call's this. The error text is already raised
  // by formatInto, so SQ_ERROR just passes it on.
  if (!formatInto(v, 2, out)) return SQ_ERROR;
  sq_pushstring(v, out.data(), static_cast<SQInteger>(out.size()));
  return 1;
}

// The cast keeps bytes above 127 from reaching isspace as negative ints, for which its behaviour
// is undefined.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Narrows the half-open range [b, e) from the chosen sides and pushes what is left. For two spaces
// with both sides on, b runs up to 2, the second loop stops at once and an empty string is pushed.
// The type mask in kStringFunctions has already made sure of a string in slot 2, so sq_getstring
// is not checked.
SQInteger stripSides(HSQUIRRELVM v, bool left, bool right) {
  const SQChar *s = nullptr;
  sq_getstring(v, 2, &s);
  size_t b = 0;
  size_t e = static_cast<size_t>(sq_getsize(v, 2));
  if (left) while (b < e && isSpace(s[b])) ++b;
  if (right) while (e > b && isSpace(s[e - 1])) --e;
  sq_pushstring(v, s + b, static_cast<SQInteger>(e - b));
  return 1;
}

SQInteger strStrip(HSQUIRRELVM v) { return stripSides(v, true, true); }
SQInteger strLstrip(HSQUIRRELVM v) { return stripSides(v, true, false); }
SQInteger strRstrip(HSQUIRRELVM v) { return stripSides(v, false, true); }

// Pieces between separator characters; empty pieces are dropped.
SQInteger strSplit(HSQUIRRELVM v) {
  const SQChar *s = nullptr;
  const SQChar *seps = nullptr;
  sq_getstring(v, 2, &s);
  sq_getstring(v, 3, &seps);
  std::string_view text(s, static_cast<size_t>(sq_getsize(v, 2)));
  std::string_view separators(seps, static_cast<size_t>(sq_getsize(v, 3)));
  if (separators.empty()) return sq_throwerror(v, "empty separators string");
  // One flag per byte value makes the separator test a single lookup however many separators are
  // given. The unsigned casts keep the index within 0..255.
  bool isSep[256] = {};
  for (char c : separators) isSep[static_cast<unsigned char>(c)] = true;
  sq_newarray(v, 0);
  size_t start = 0;
  // The loop runs one step past the last character so that the end of the text closes the final
  // piece; the size test comes first, so text[i] is not read there. For "a,,b" split at ",", i = 1
  // pushes "a", i = 2 finds start == i and pushes nothing, and i = 4 pushes "b".
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isSep[static_cast<unsigned char>(text[i])]) {
      if (i > start) {
        sq_pushstring(v, text.data() + start, static_cast<SQInteger>(i - start));
        // With the new piece on top, the array is at -2; the append pops the piece, so the array
        // is back on top for the next one and for the return.
        sq_arrayappend(v, -2);
      }
      start = i + 1;
    }
  }
  return 1;
}

// A row holds name, function, argument count and type mask. The counts include this: 2 means
// exactly one argument, -2 at least one. In the masks "." accepts any type and "s" a string. The
// null row ends the table.
const SQRegFunction kStringFunctions[] = {
    {"format", strFormat, -2, ".s"},
    {"strip", strStrip, 2, ".s"},
    {"lstrip", strLstrip, 2, ".s"},
    {"rstrip", strRstrip, 2, ".s"},
    {"split", strSplit, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

}  // namespace sqstd

// The result lives in the VM's scratch pad: the caller must not free it and has to copy it before
// the pad is used again. outlen leaves out the closing zero, and either output pointer may be
// null.
extern "C" SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger *outlen, SQChar **output) {
  std::string out;
  if (!sqstd::formatInto(v, nformatstringidx, out)) return SQ_ERROR;
  SQChar *dest = sq_getscratchpad(v, static_cast<SQInteger>(out.size()) + 1);
  std::memcpy(dest, out.data(), out.size());
  dest[out.size()] = '\0';
  if (outlen) *outlen = static_cast<SQInteger>(out.size());
  if (output) *output = dest;
  return SQ_OK;
}

// Expects the target table on top of the stack. Its absolute index, top, stays right while the
// registration pushes values, and the final sq_settop drops whatever is left above it.
extern "C" SQRESULT sqstd_register_stringlib(HSQUIRRELVM v) {
  SQInteger top = sq_gettop(v);
  if (top < 1 || sq_gettype(v, -1) != OT_TABLE) return sq_throwerror(v, "table expected");
  sqstd::registerFunctions(v, top, sqstd::kStringFunctions);
  sqstd::registerRegexpClass(v, top);
  sq_settop(v, top);
  return SQ_OK;
}
