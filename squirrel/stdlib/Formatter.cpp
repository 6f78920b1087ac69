/*
 * Expands a printf-style format by copying literal runs and rebuilding each directive in a small
 * buffer for snprintf. Plain %d and %i, as well as %s, are written without snprintf. Arguments are
 * pulled from the source in the order of the directives, one per conversion, and the first error
 * ends the run.
 */
#include "squirrel/stdlib/Formatter.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace sqstd {

namespace {

// Formats one value with snprintf into out. Width and precision have at most
// two digits, so every conversion fits the buffer.
template <typename T>
void appendPrintf(std::string &out, const char *directive, T value) {
  // The longest case is %f: 309 digits, a point, 99 decimals and a sign make 410 characters.
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, directive, value);
  // Uses the returned length rather than looking for a NUL, so %c with the value 0 still appends
  // one byte.
  if (n > 0) out.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

// A plain %d: decimal digits without snprintf.
void appendDecimal(std::string &out, int64_t v) {
  char buf[24];
  char *p = buf + sizeof buf;
  // Negating as unsigned keeps INT64_MIN defined: it becomes 2^63, whose 19 digits and sign fit
  // the buffer.
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // Digits are written from the back, lowest first. The test comes last so that 0 still prints one
  // digit.
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) *--p = '-';
  out.append(p, static_cast<size_t>(buf + sizeof buf - p));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool Formatter::format(std::string_view fmt, ArgumentSource &args, std::string &out, const char **error) {
  size_t i = 0;
  const size_t n = fmt.size();
  while (i < n) {
    char ch = fmt[i];
    if (ch != '%') {
      size_t next = fmt.find('%', i);
      if (next == std::string_view::npos) next = n;
      out.append(fmt.substr(i, next - i));
      i = next;
      continue;
    }
    ++i;
    if (i < n && fmt[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // directive collects the C conversion: "%" flags width precision, then the length and letter
    char directive[16];
    size_t d = 0;
    directive[d++] = '%';
    bool left = false;
    while (i < n && std::strchr("-+ #0", fmt[i])) {
      if (fmt[i] == '-') left = true;
      // Flags beyond five are skipped to bound the buffer. The longest directive is %, 5 flags, 2
      // width digits, a point, 2 precision digits, ll, a letter and the NUL, which is 15 of the 16
      // bytes.
      if (d < 6) directive[d++] = fmt[i];
      ++i;
    }
    int width = 0, digits = 0;
    while (i < n && isDigit(fmt[i])) {
      if (++digits > 2) {
        *error = "width format too long";
        return false;
      }
      width = width * 10 + (fmt[i] - '0');
      directive[d++] = fmt[i++];
    }
    int precision = -1;
    if (i < n && fmt[i] == '.') {
      directive[d++] = fmt[i++];
      // A point without digits means precision 0, so %.s prints nothing, while -1 marks that there
      // was no point.
      precision = 0;
      digits = 0;
      while (i < n && isDigit(fmt[i])) {
        if (++digits > 2) {
          *error = "precision format too long";
          return false;
        }
        precision = precision * 10 + (fmt[i] - '0');
        directive[d++] = fmt[i++];
      }
    }
    if (i >= n) {
      *error = "invalid format";
      return false;
    }
    char conv = fmt[i++];
    // With only the % stored there is no flag, width or precision to honour.
    bool plain = d == 1;
    switch (conv) {
      case 'd':
      case 'i': {
        int64_t v;
        if (!args.nextInteger(&v, error)) return false;
        if (plain) {
          appendDecimal(out, v);
          break;
        }
        std::memcpy(directive + d, PRId64, sizeof PRId64);
        appendPrintf(out, directive, v);
        break;
      }
      case 'o':
      case 'u':
      case 'x':
      case 'X': {
        int64_t v;
        if (!args.nextInteger(&v, error)) return false;
        // The ll length matches the unsigned long long passed below, so -1 with %x prints sixteen
        // f digits.
        directive[d++] = 'l';
        directive[d++] = 'l';
        directive[d++] = conv;
        directive[d] = 0;
        appendPrintf(out, directive, static_cast<unsigned long long>(v));
        break;
      }
      case 'c': {
        int64_t v;
        if (!args.nextInteger(&v, error)) return false;
        directive[d++] = 'c';
        directive[d] = 0;
        // Only the low byte counts: 321 becomes 65 and prints A.
        appendPrintf(out, directive, static_cast<int>(static_cast<unsigned char>(v)));
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        double v;
        if (!args.nextFloat(&v, error)) return false;
        directive[d++] = conv;
        directive[d] = 0;
        appendPrintf(out, directive, v);
        break;
      }
      case 's': {
        std::string_view v;
        if (!args.nextString(&v, error)) return false;
        // Strings may hold NUL bytes, so pad and cut here instead of in snprintf.
        size_t len = v.size();
        if (precision >= 0 && static_cast<size_t>(precision) < len) len = static_cast<size_t>(precision);
        // Widths count bytes: %5.2s with abc cuts to ab and puts 3 spaces before it. Of the flags
        // only - matters here.
        size_t pad = static_cast<size_t>(width) > len ? static_cast<size_t>(width) - len : 0;
        if (!left) out.append(pad, ' ');
        out.append(v.data(), len);
        if (left) out.append(pad, ' ');
        break;
      }
      default:
        *error = "invalid format";
        return false;
    }
  }
  return true;
}

}  // namespace sqstd
