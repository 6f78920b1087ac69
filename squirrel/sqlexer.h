// Lexer: turns the character feed into tokens. Single-character tokens are
// their own character code; the rest are TK_* values above 255.
#pragma once
#include "sqobject.h"

#include <string>

// Numbers the tokens and declares the scanner that yields them one per Lex() call. The first name
// is pinned at 258 and the others count up from it, so TK_STRING_LITERAL is 259 and a name
// inserted midway renumbers those after it. A token's details travel beside its number, in the
// scanner's public fields, so a caller reads them before it asks for another token.
enum SQToken {
  TK_IDENTIFIER = 258, TK_STRING_LITERAL, TK_INTEGER, TK_FLOAT, TK_BASE, TK_DELETE, TK_EQ, TK_NE, TK_LE, TK_GE,
  TK_SWITCH, TK_ARROW, TK_AND, TK_OR, TK_IF, TK_ELSE, TK_WHILE, TK_BREAK, TK_FOR, TK_DO, TK_NULL, TK_FOREACH,
  TK_IN, TK_NEWSLOT, TK_MODULO, TK_LOCAL, TK_CLONE, TK_FUNCTION, TK_RETURN, TK_TYPEOF, TK_UMINUS, TK_PLUSEQ,
  TK_MINUSEQ, TK_CONTINUE, TK_YIELD, TK_TRY, TK_CATCH, TK_THROW, TK_SHIFTL, TK_SHIFTR, TK_RESUME, TK_DOUBLE_COLON,
  TK_CASE, TK_DEFAULT, TK_THIS, TK_PLUSPLUS, TK_MINUSMINUS, TK_PARENT, TK_USHIFTR, TK_CLASS, TK_EXTENDS,
  TK_CONSTRUCTOR, TK_INSTANCEOF, TK_VARPARAMS, TK_VARGC, TK_VARGV, TK_TRUE, TK_FALSE, TK_MULEQ, TK_DIVEQ,
  TK_MODEQ, TK_ATTR_OPEN, TK_ATTR_CLOSE, TK_STATIC, TK_ENUM, TK_CONST, TK_DELEGATE, TK___LINE__, TK___FILE__
};

class SQLexer {
public:
  SQLexer(SQLEXREADFUNC rg, SQUserPointer up);
  // Next token; on a lexical error sets _error and returns 0.
  SQInteger Lex();
  const SQChar *Tok2Str(SQInteger tok);

  // Starts at -1, which is neither a character code nor a TK_ value, so no token can be mistaken
  // for it.
  SQInteger _prevtoken = -1;
  SQInteger _currentline = 1;
  SQInteger _lasttokenline = 1;
  SQInteger _currentcolumn = 0;
  std::string _svalue;
  SQInteger _nvalue = 0;
  SQFloat _fvalue = 0;
  SQInteger _curtoken = -1;
  std::string _error;

private:
  void Next();
  SQInteger Fail(const char *msg);
  SQInteger ReadString(SQInteger ndelim, bool verbatim);
  SQInteger ReadNumber();
  SQInteger ReadID();
  void LexBlockComment();
  SQLEXREADFUNC _readf;
  SQUserPointer _up;
  SQInteger _currdata = 0;
  bool _reached_eof = false;
};
