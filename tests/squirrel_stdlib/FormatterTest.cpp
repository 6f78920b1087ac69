/*
 * Checks printf-like formatting with arguments drawn one at a time from a source object. The
 * formatter parses the format string and asks the source for an integer, float or string as each
 * conversion needs one. ListSource answers from a vector, converting between number types and
 * reporting a static message when it cannot. The fmt helper joins both and turns the outcome into
 * one string, so that tests can compare results in a single expression.
 */
#include "squirrel/stdlib/Formatter.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using Arg = std::variant<int64_t, double, std::string>;

// Converts like the script library: integers and floats convert into each
// other, strings only stand for %s.
class ListSource : public sqstd::Formatter::ArgumentSource {
 public:
  // Takes over the arguments, which must stay alive while string views into them are in use.
  explicit ListSource(std::vector<Arg> args) : m_args(std::move(args)) {}
  bool nextInteger(int64_t *v, const char **error) override {
    const Arg *a = next(error);
    if (!a) return false;
    if (auto *i = std::get_if<int64_t>(a)) { *v = *i; return true; }
    // The cast truncates toward zero, which is why %d prints 2.9 as 2.
    if (auto *d = std::get_if<double>(a)) { *v = static_cast<int64_t>(*d); return true; }
    *error = "integer expected";
    return false;
  }
  bool nextFloat(double *v, const char **error) override {
    const Arg *a = next(error);
    if (!a) return false;
    if (auto *i = std::get_if<int64_t>(a)) { *v = static_cast<double>(*i); return true; }
    if (auto *d = std::get_if<double>(a)) { *v = *d; return true; }
    *error = "float expected";
    return false;
  }
  bool nextString(std::string_view *v, const char **error) override {
    const Arg *a = next(error);
    if (!a) return false;
    // The view refers to the string held in m_args, so no bytes are copied and embedded NULs keep
    // their place.
    if (auto *s = std::get_if<std::string>(a)) { *v = *s; return true; }
    *error = "string expected";
    return false;
  }

 private:
  // Hands out arguments in order and reports exhaustion through error. The index advances before
  // the caller checks the type, so an argument of the wrong type is consumed too.
  const Arg *next(const char **error) {
    if (m_at >= m_args.size()) {
      *error = "not enough parameters";
      return nullptr;
    }
    return &m_args[m_at++];
  }
  std::vector<Arg> m_args;
  size_t m_at = 0;
};

// A failure returns "<error>" instead of partial output, so it cannot pass for an expected text.
// If the caller passes error, it receives the message, or null on success.
std::string fmt(const char *f, std::vector<Arg> args, const char **error = nullptr) {
  ListSource src(std::move(args));
  std::string out;
  const char *err = nullptr;
  bool ok = sqstd::Formatter::format(f, src, out, &err);
  if (error) *error = ok ? nullptr : err;
  return ok ? out : std::string("<error>");
}

// Floats are rounded by their stored value: 2.25 is an exact tie and %.1f gives 2.2. For strings
// the precision is a maximum length, so %.2s cuts "cut" to "cu".
TEST(Formatter, FollowsTheCConventions) {
  struct Case {
    const char *format;
    std::vector<Arg> args;
    const char *expected;
  } cases[] = {
      {"%s %d 0x%02X\n", {std::string("this is a test :"), int64_t(123), int64_t(10)}, "this is a test : 123 0x0A\n"},
      {"%i|%5d|%-5d|%05d|%+d|% d", {int64_t(1), int64_t(42), int64_t(42), int64_t(42), int64_t(7), int64_t(7)},
       "1|   42|42   |00042|+7| 7"},
      {"%o %u %x %X %#x", {int64_t(8), int64_t(10), int64_t(255), int64_t(255), int64_t(255)}, "10 10 ff FF 0xff"},
      {"%c%c", {int64_t('o'), int64_t('k')}, "ok"},
      {"%f %.2f %e %E", {1.5, 3.14159, 1234.5, 0.00012}, "1.500000 3.14 1.234500e+03 1.200000E-04"},
      {"%g %G %8.3f|%-8.1f|", {0.0001, 1e20, 3.14159, 2.25}, "0.0001 1E+20    3.142|2.2     |"},
      {"%s|%10s|%-6s|%.2s", {std::string("a"), std::string("right"), std::string("left"), std::string("cut")},
       "a|     right|left  |cu"},
      {"100%%", {}, "100%"},
      {"%d %f", {2.9, int64_t(2)}, "2 2.000000"},
      {"no conversions", {}, "no conversions"},
  };
  for (const Case &c : cases) EXPECT_EQ(fmt(c.format, c.args), c.expected) << c.format;
}

// 4294967296 is 2^32 and would print as 0 if cut to 32 bits. Under %u, -1 becomes 2^64 - 1.
TEST(Formatter, IntegersPrintInFull64Bits) {
  EXPECT_EQ(fmt("%d", {int64_t(4294967296)}), "4294967296");
  EXPECT_EQ(fmt("%d", {INT64_MIN}), "-9223372036854775808");
  EXPECT_EQ(fmt("%x", {int64_t(0x123456789ab)}), "123456789ab");
  EXPECT_EQ(fmt("%x", {int64_t(-1)}), "ffffffffffffffff");
  EXPECT_EQ(fmt("%u", {int64_t(-1)}), "18446744073709551615");
}

TEST(Formatter, StringsWithNulBytesAndTheWidestFields) {
  // The explicit length keeps the bytes after the NUL, which the plain constructor would drop.
  EXPECT_EQ(fmt("[%s]", {std::string("a\0b", 3)}), std::string("[a\0b]", 5));
  std::string wide = fmt("%99d", {int64_t(5)});
  EXPECT_EQ(wide.size(), 99u);
  EXPECT_EQ(wide.back(), '5');
  // 1e30 has 31 digits before the point; with the point and 99 decimals that makes 131, more than
  // the width of 99.
  EXPECT_EQ(fmt("%99.99f", {1e30}).size(), 131u);
}

TEST(Formatter, ErrorsAreReported) {
  const char *err = nullptr;
  // The first %d takes the only argument, so the second finds none.
  fmt("%d %d", {int64_t(1)}, &err);
  EXPECT_STREQ(err, "not enough parameters");
  fmt("%s", {int64_t(1)}, &err);
  EXPECT_STREQ(err, "string expected");
  fmt("%d", {std::string("x")}, &err);
  EXPECT_STREQ(err, "integer expected");
  // only the reference's conversions, widths and precisions of two digits
  const struct {
    const char *format;
    const char *error;
  } bad[] = {{"%*d", "invalid format"},           {"%q", "invalid format"},
             {"%ld", "invalid format"},           {"%F", "invalid format"},
             {"abc%", "invalid format"},          {"%100d", "width format too long"},
             {"%99999999d", "width format too long"}, {"%.100f", "precision format too long"}};
  for (const auto &b : bad) {
    err = nullptr;
    // Two arguments are supplied so that a shortage cannot be the reason for the failure.
    fmt(b.format, {int64_t(1), int64_t(2)}, &err);
    EXPECT_STREQ(err, b.error) << b.format;
  }
}

}  // namespace
