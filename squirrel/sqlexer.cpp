/*
 * Turns characters, pulled one at a time through a reader callback, into tokens for the parser.
 * _currdata is the single character of lookahead: Lex picks a case by it, and each reader leaves
 * it on the first character after the token. Names, numbers and strings go to ReadID, ReadNumber
 * and ReadString, which put their value in _svalue, _nvalue or _fvalue beside the returned token.
 * Token 0 means either end of input or an error, and only _error tells the two apart. Newlines are
 * not returned but show up in _prevtoken, which the parser reads to find the end of a statement.
 */
#include "sqlexer.h"

#include <cctype>
#include <cstdlib>

namespace {
struct Keyword {
  const char *name;
  SQInteger tok;
};
// Searched both ways: ReadID goes from name to token, Tok2Str from token to name.
const Keyword kKeywords[] = {
    {"while", TK_WHILE},         {"do", TK_DO},           {"if", TK_IF},
    {"else", TK_ELSE},           {"break", TK_BREAK},     {"continue", TK_CONTINUE},
    {"return", TK_RETURN},       {"null", TK_NULL},       {"function", TK_FUNCTION},
    {"local", TK_LOCAL},         {"for", TK_FOR},         {"foreach", TK_FOREACH},
    {"in", TK_IN},               {"typeof", TK_TYPEOF},   {"delegate", TK_DELEGATE},
    {"delete", TK_DELETE},       {"try", TK_TRY},         {"catch", TK_CATCH},
    {"throw", TK_THROW},         {"clone", TK_CLONE},     {"yield", TK_YIELD},
    {"resume", TK_RESUME},       {"switch", TK_SWITCH},   {"case", TK_CASE},
    {"default", TK_DEFAULT},     {"this", TK_THIS},       {"parent", TK_PARENT},
    {"class", TK_CLASS},         {"extends", TK_EXTENDS}, {"constructor", TK_CONSTRUCTOR},
    {"instanceof", TK_INSTANCEOF}, {"vargc", TK_VARGC},   {"vargv", TK_VARGV},
    {"true", TK_TRUE},           {"false", TK_FALSE},     {"static", TK_STATIC},
    {"enum", TK_ENUM},           {"const", TK_CONST},     {"__LINE__", TK___LINE__},
    {"__FILE__", TK___FILE__},
};
} // namespace

// Loads the first character, since Lex expects _currdata to be filled on entry.
SQLexer::SQLexer(SQLEXREADFUNC rg, SQUserPointer up) : _readf(rg), _up(up) { Next(); }

void SQLexer::Next() {
  SQInteger t = _readf(_up);
  if (t > MAX_CHAR) {
    // characters beyond 8 bits cannot be represented; keep the low byte
    t &= 0xFF;
  }
  // A 0 from the reader is the end of input; the scanning loops stop on it, and the column no
  // longer moves.
  if (t != 0) {
    _currdata = t;
    _currentcolumn++;
    return;
  }
  _currdata = 0;
  _reached_eof = true;
}

SQInteger SQLexer::Fail(const char *msg) {
  // The first message is kept, as later ones may only follow from it. The returned 0 lets callers
  // fail in one statement.
  if (_error.empty()) _error = msg;
  return 0;
}

const SQChar *SQLexer::Tok2Str(SQInteger tok) {
  for (const Keyword &k : kKeywords)
    if (k.tok == tok) return k.name;
  // Null for a token that is not a keyword, such as an operator or an identifier.
  return nullptr;
}

void SQLexer::LexBlockComment() {
  for (;;) {
    switch (_currdata) {
    case '*':
      Next();
      if (_currdata == '/') {
        Next();
        return;
      }
      continue;
    case '\n':
      // The line is counted, but _curtoken is left alone, so a comment spanning lines does not end
      // a statement.
      _currentline++;
      Next();
      continue;
    case 0: Fail("missing \"*/\" in comment"); return;
    default: Next();
    }
  }
}

// Shifts the current token into _prevtoken before setting the new one. After a line break the
// current token is '\n', so the next real token finds '\n' in _prevtoken.
#define RETURN_TOKEN(t)                                                                                           \
  {                                                                                                               \
    _prevtoken = _curtoken;                                                                                       \
    _curtoken = t;                                                                                                \
    return t;                                                                                                     \
  }

SQInteger SQLexer::Lex() {
  // Taken before blanks and newlines are skipped, so this is the line where the previous token
  // ended.
  _lasttokenline = _currentline;
  while (_currdata != 0) {
    switch (_currdata) {
    case '\t':
    case '\r':
    case ' ':
      Next();
      continue;
    case '\n':
      _currentline++;
      _prevtoken = _curtoken;
      _curtoken = '\n';
      Next();
      // Reset after Next, which has already loaded the new line's first character; that character
      // is column 1.
      _currentcolumn = 1;
      continue;
    // Line comments stop in front of the newline, leaving it to the '\n' case to count the line
    // and mark the break.
    case '#':
      while (_currdata != '\n' && _currdata != 0) Next();
      continue;
    case '/':
      Next();
      switch (_currdata) {
      case '*':
        Next();
        LexBlockComment();
        // An unclosed comment has set _error; without this test the loop would end as a normal end
        // of input.
        if (!_error.empty()) return 0;
        continue;
      case '/':
        while (_currdata != '\n' && _currdata != 0) Next();
        continue;
      case '=': Next(); RETURN_TOKEN(TK_DIVEQ);
      case '>': Next(); RETURN_TOKEN(TK_ATTR_CLOSE);
      default: RETURN_TOKEN('/');
      }
    case '=':
      Next();
      if (_currdata != '=') RETURN_TOKEN('=');
      Next();
      RETURN_TOKEN(TK_EQ);
    case '<':
      Next();
      if (_currdata == '=') { Next(); RETURN_TOKEN(TK_LE); }
      // The longest operator wins, so "a<-1" reads as a new slot and not as a comparison with -1.
      if (_currdata == '-') { Next(); RETURN_TOKEN(TK_NEWSLOT); }
      if (_currdata == '<') { Next(); RETURN_TOKEN(TK_SHIFTL); }
      if (_currdata == '/') { Next(); RETURN_TOKEN(TK_ATTR_OPEN); }
      RETURN_TOKEN('<');
    case '>':
      Next();
      if (_currdata == '=') { Next(); RETURN_TOKEN(TK_GE); }
      if (_currdata == '>') {
        Next();
        if (_currdata == '>') { Next(); RETURN_TOKEN(TK_USHIFTR); }
        RETURN_TOKEN(TK_SHIFTR);
      }
      RETURN_TOKEN('>');
    case '!':
      Next();
      if (_currdata != '=') RETURN_TOKEN('!');
      Next();
      RETURN_TOKEN(TK_NE);
    case '@': {
      Next();
      if (_currdata != '"') return Fail("error parsing the string");
      SQInteger r = ReadString('"', true);
      // ReadString reports failure as -1 and has already recorded the message; Lex turns it into
      // token 0.
      if (r < 0) return 0;
      RETURN_TOKEN(r);
    }
    case '"':
    case '\'': {
      SQInteger r = ReadString(_currdata, false);
      if (r < 0) return 0;
      RETURN_TOKEN(r);
    }
    case '{': case '}': case '(': case ')': case '[': case ']': case ';': case ',': case '?': case '^': case '~': {
      SQInteger ret = _currdata;
      Next();
      RETURN_TOKEN(ret);
    }
    case '.':
      Next();
      if (_currdata != '.') RETURN_TOKEN('.');
      Next();
      // One or three dots are tokens, two are not.
      if (_currdata != '.') return Fail("invalid token '..'");
      Next();
      RETURN_TOKEN(TK_VARPARAMS);
    case '&':
      Next();
      if (_currdata != '&') RETURN_TOKEN('&');
      Next();
      RETURN_TOKEN(TK_AND);
    case '|':
      Next();
      if (_currdata != '|') RETURN_TOKEN('|');
      Next();
      RETURN_TOKEN(TK_OR);
    case ':':
      Next();
      if (_currdata != ':') RETURN_TOKEN(':');
      Next();
      RETURN_TOKEN(TK_DOUBLE_COLON);
    case '*':
      Next();
      if (_currdata == '=') { Next(); RETURN_TOKEN(TK_MULEQ); }
      RETURN_TOKEN('*');
    case '%':
      Next();
      if (_currdata == '=') { Next(); RETURN_TOKEN(TK_MODEQ); }
      RETURN_TOKEN('%');
    case '-':
      Next();
      if (_currdata == '=') { Next(); RETURN_TOKEN(TK_MINUSEQ); }
      if (_currdata == '-') { Next(); RETURN_TOKEN(TK_MINUSMINUS); }
      RETURN_TOKEN('-');
    case '+':
      Next();
      if (_currdata == '=') { Next(); RETURN_TOKEN(TK_PLUSEQ); }
      if (_currdata == '+') { Next(); RETURN_TOKEN(TK_PLUSPLUS); }
      RETURN_TOKEN('+');
    default:
      if (isdigit((int)_currdata)) {
        SQInteger ret = ReadNumber();
        if (!ret) return 0;
        RETURN_TOKEN(ret);
      }
      if (isalpha((int)_currdata) || _currdata == '_') {
        SQInteger t = ReadID();
        RETURN_TOKEN(t);
      }
      if (iscntrl((int)_currdata)) return Fail("unexpected character(control)");
      {
        // Any other character is returned as its own code, leaving it to the parser to accept or
        // reject.
        SQInteger c = _currdata;
        Next();
        RETURN_TOKEN(c);
      }
    }
  }
  // The end goes through the same shift as a token, so a newline before it is still visible in
  // _prevtoken.
  _prevtoken = _curtoken;
  _curtoken = 0;
  return 0;
}

SQInteger SQLexer::ReadID() {
  _svalue.clear();
  // The caller has checked the first character, which may not be a digit; later ones may.
  do {
    _svalue.push_back((char)_currdata);
    Next();
  } while (isalnum((int)_currdata) || _currdata == '_');
  // The whole name is compared, case included: "classes" and "Class" are identifiers.
  for (const Keyword &k : kKeywords)
    if (_svalue == k.name) return k.tok;
  return TK_IDENTIFIER;
}

// Entered with _currdata on the opening delimiter. Returns the token, or -1 after an error; the
// text, without delimiters and with escapes resolved, is in _svalue.
SQInteger SQLexer::ReadString(SQInteger ndelim, bool verbatim) {
  _svalue.clear();
  Next();
  if (_currdata == 0) return Fail("unfinished string"), -1;
  for (;;) {
    while (_currdata != ndelim) {
      switch (_currdata) {
      case 0: Fail("unfinished string"); return -1;
      case '\n':
        if (!verbatim) {
          Fail("newline in a constant");
          return -1;
        }
        // Verbatim strings may span lines; the break becomes part of the text and the line count
        // must follow it.
        _svalue.push_back('\n');
        Next();
        _currentline++;
        break;
      case '\\':
        // In a verbatim string a backslash is an ordinary character, so no escape is looked for.
        if (verbatim) {
          _svalue.push_back('\\');
          Next();
          break;
        }
        Next();
        switch (_currdata) {
        case 'x': {
          Next();
          if (!isxdigit((int)_currdata)) {
            Fail("hexadecimal number expected");
            return -1;
          }
          char temp[5];
          int n = 0;
          // Takes up to four digits, leaving room in temp for the terminator, but stores only the
          // low byte: \x41 gives 'A', \x1234 gives 0x34.
          while (isxdigit((int)_currdata) && n < 4) {
            temp[n++] = (char)_currdata;
            Next();
          }
          temp[n] = 0;
          _svalue.push_back((char)strtoul(temp, nullptr, 16));
          break;
        }
        case 't': _svalue.push_back('\t'); Next(); break;
        case 'a': _svalue.push_back('\a'); Next(); break;
        case 'b': _svalue.push_back('\b'); Next(); break;
        case 'n': _svalue.push_back('\n'); Next(); break;
        case 'r': _svalue.push_back('\r'); Next(); break;
        case 'v': _svalue.push_back('\v'); Next(); break;
        case 'f': _svalue.push_back('\f'); Next(); break;
        case '0': _svalue.push_back('\0'); Next(); break;
        case '\\': _svalue.push_back('\\'); Next(); break;
        case '"': _svalue.push_back('"'); Next(); break;
        case '\'': _svalue.push_back('\''); Next(); break;
        default: Fail("unrecognised escaper char"); return -1;
        }
        break;
      default:
        _svalue.push_back((char)_currdata);
        Next();
      }
    }
    Next();
    // A doubled quote in a verbatim string stands for one quote and reading goes on: @"a""b" gives
    // a"b.
    if (verbatim && _currdata == '"') {
      _svalue.push_back('"');
      Next();
      continue;
    }
    break;
  }
  if (ndelim == '\'') {
    if (_svalue.empty()) return Fail("empty constant"), -1;
    if (_svalue.size() > 1) return Fail("constant too long"), -1;
    // A single-quoted character is an integer: 'A' gives 65. The unsigned cast keeps bytes above
    // 127 positive, so '\xff' gives 255.
    _nvalue = (SQInteger)(unsigned char)_svalue[0];
    return TK_INTEGER;
  }
  return TK_STRING_LITERAL;
}

// Collects the digits in buf, with the prefix deciding the base, and converts them at the end. No
// sign gets here, as Lex returns '-' as a separate token. Returns 0 on failure.
SQInteger SQLexer::ReadNumber() {
  enum { TINT, TFLOAT, THEX, TOCTAL, TSCIENTIFIC };
  int type = TINT;
  SQInteger firstchar = _currdata;
  std::string buf;
  Next();
  if (firstchar == '0' && (toupper((int)_currdata) == 'X')) {
    Next();
    type = THEX;
    while (isxdigit((int)_currdata)) {
      buf.push_back((char)_currdata);
      Next();
    }
    // Sixteen hex digits fill 64 bits; one more could not be represented.
    if (buf.size() > 16) return Fail("too many digits for an Hex number");
    if (buf.empty()) return Fail("hexadecimal number expected");
  } else if (firstchar == '0' && isdigit((int)_currdata)) {
    // A 0 followed by another digit means octal, and that 0 is not stored: 017 leaves "17", which
    // is 15. A lone 0 and 0.5 take the decimal branch.
    type = TOCTAL;
    while (isdigit((int)_currdata)) {
      if (_currdata > '7') return Fail("invalid octal number");
      buf.push_back((char)_currdata);
      Next();
    }
  } else {
    buf.push_back((char)firstchar);
    // Letters are let into the loop so that "12ab" is an error and not the number 12 followed by a
    // name.
    while (_currdata == '.' || isalnum((int)_currdata)) {
      if (_currdata == '.') {
        // Rejects a second point as well as a point after the exponent.
        if (type != TINT) return Fail("invalid numeric format");
        type = TFLOAT;
      } else if (_currdata == 'e' || _currdata == 'E') {
        if (type == TSCIENTIFIC) return Fail("invalid numeric format");
        type = TSCIENTIFIC;
        buf.push_back((char)_currdata);
        Next();
        if (_currdata == '+' || _currdata == '-') {
          buf.push_back((char)_currdata);
          Next();
        }
        if (!isdigit((int)_currdata)) return Fail("exponent expected");
        // The exponent's first digit is still in _currdata; the next turn appends it.
        continue;
      } else if (!isdigit((int)_currdata)) {
        return Fail("invalid numeric format");
      }
      buf.push_back((char)_currdata);
      Next();
    }
  }
  switch (type) {
  case TSCIENTIFIC:
  case TFLOAT: _fvalue = (SQFloat)strtod(buf.c_str(), nullptr); return TK_FLOAT;
  case TINT: _nvalue = (SQInteger)strtoull(buf.c_str(), nullptr, 10); return TK_INTEGER;
  case THEX: _nvalue = (SQInteger)strtoull(buf.c_str(), nullptr, 16); return TK_INTEGER;
  case TOCTAL: _nvalue = (SQInteger)strtoull(buf.c_str(), nullptr, 8); return TK_INTEGER;
  }
  return 0;
}
