#include "squirrel/stdlib/Formatter.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace sqstd {

namespace {

// Widths and precisions past this are refused rather than building huge texts.
constexpr int kMaxFieldSize = 1024 * 1024;

// Formats one value with snprintf into out, sizing the buffer from a first pass.
template <typename T>
void appendPrintf(std::string &out, const char *directive, T value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, directive, value);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(n) + 1);
  std::snprintf(&out[at], static_cast<size_t>(n) + 1, directive, value);
  out.resize(at + static_cast<size_t>(n));
}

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
    // directive collects the C conversion without length modifiers: "%" flags width precision.
    std::string directive = "%";
    while (i < n && std::strchr("-+ #0", fmt[i])) directive.push_back(fmt[i++]);
    int width = 0;
    while (i < n && fmt[i] >= '0' && fmt[i] <= '9') {
      width = width * 10 + (fmt[i] - '0');
      if (width > kMaxFieldSize) {
        *error = "format: width too large";
        return false;
      }
      directive.push_back(fmt[i++]);
    }
    int precision = -1;
    if (i < n && fmt[i] == '.') {
      directive.push_back(fmt[i++]);
      precision = 0;
      while (i < n && fmt[i] >= '0' && fmt[i] <= '9') {
        precision = precision * 10 + (fmt[i] - '0');
        if (precision > kMaxFieldSize) {
          *error = "format: precision too large";
          return false;
        }
        directive.push_back(fmt[i++]);
      }
    }
    while (i < n && std::strchr("hlLqjzt", fmt[i])) ++i;
    if (i >= n) {
      *error = "format: incomplete format directive";
      return false;
    }
    char conv = fmt[i++];
    switch (conv) {
      case 'd':
      case 'i': {
        int64_t v;
        if (!args.nextInteger(&v, error)) return false;
        directive += PRId64;
        appendPrintf(out, directive.c_str(), v);
        break;
      }
      case 'o':
      case 'u':
      case 'x':
      case 'X': {
        int64_t v;
        if (!args.nextInteger(&v, error)) return false;
        directive += "ll";
        directive.push_back(conv);
        appendPrintf(out, directive.c_str(), static_cast<unsigned long long>(v));
        break;
      }
      case 'c': {
        int64_t v;
        if (!args.nextInteger(&v, error)) return false;
        directive.push_back('c');
        appendPrintf(out, directive.c_str(), static_cast<int>(static_cast<unsigned char>(v)));
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G': {
        double v;
        if (!args.nextFloat(&v, error)) return false;
        directive.push_back(conv);
        appendPrintf(out, directive.c_str(), v);
        break;
      }
      case 's': {
        std::string_view v;
        if (!args.nextString(&v, error)) return false;
        // Strings may hold NUL bytes, so pad and cut here instead of in snprintf.
        size_t len = v.size();
        if (precision >= 0 && static_cast<size_t>(precision) < len) len = static_cast<size_t>(precision);
        bool left = directive.find('-') != std::string::npos;
        size_t pad = static_cast<size_t>(width) > len ? static_cast<size_t>(width) - len : 0;
        if (!left) out.append(pad, ' ');
        out.append(v.data(), len);
        if (left) out.append(pad, ' ');
        break;
      }
      default:
        *error = "format: invalid format";
        return false;
    }
  }
  return true;
}

}  // namespace sqstd
