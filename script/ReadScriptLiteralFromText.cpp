/*
 * Parses one literal value by recursive descent and builds it directly on the Squirrel stack,
 * without an intermediate tree. The entry function screens the text and notes the stack height,
 * then a reader walks one cursor forward: ReadValue picks a branch by the next character, and
 * arrays and tables call it again for their elements. Each reading step returns false on refusal,
 * and callers pass that up at once, so half-built containers can still lie on the stack. Only the
 * entry function removes them, by going back to the noted height.
 */
#include "script/ReadScriptLiteralFromText.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c); }

// The caller must have checked IsHexDigit first. Setting bit 0x20 folds upper case to lower: 'B'
// (0x42) becomes 'b' (0x62), giving 1 + 10 = 11.
int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// One pass over the text, pushing each value as it is read; the first
// refusal stops everything and keeps its reason.
class CLiteralReader
{
public:
    CLiteralReader(HSQUIRRELVM vm, const char* text, size_t length) : m_vm(vm), m_at(text), m_end(text + length) {}

    bool ReadWhole()
    {
        if (!SkipBlanks())
            return false;
        // TakeWord needs the word to end here, so "return[1]" passes while "return5" is left in
        // place and then refused as a value.
        if (TakeWord("return") && !SkipBlanks())
            return false;
        if (!ReadValue(0) || !SkipBlanks())
            return false;
        if (m_at < m_end && *m_at == ';')
        {
            ++m_at;
            if (!SkipBlanks())
                return false;
        }
        if (m_at != m_end)
            return Fail("text follows the value");
        return true;
    }

    const char* Why() const { return m_why; }

private:
    // Always returns false, so a caller can refuse and leave in one statement. The first reason
    // wins: the innermost step fails first, and the broader reasons of the callers it returns
    // through don't replace it.
    bool Fail(const char* why)
    {
        if (m_why == nullptr)
            m_why = why;
        return false;
    }

    // Gives a zero character past the end, so callers can look ahead without a bounds check. This
    // is unambiguous only because the entry function refuses text that contains a zero byte.
    char Peek(size_t ahead = 0) const { return m_at + ahead < m_end ? m_at[ahead] : '\0'; }
    bool AtEnd() const { return m_at >= m_end; }

    // Blanks and the three comment forms; false on an unterminated "/*".
    bool SkipBlanks()
    {
        while (!AtEnd())
        {
            const char c = *m_at;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                ++m_at;
            else if (c == '#' || (c == '/' && Peek(1) == '/'))
            {
                // Stops on the line break itself, which the next round of the outer loop skips as
                // a blank. A comment that runs to the end of the text is accepted.
                while (!AtEnd() && *m_at != '\n')
                    ++m_at;
            }
            else if (c == '/' && Peek(1) == '*')
            {
                m_at += 2;
                while (!AtEnd() && !(*m_at == '*' && Peek(1) == '/'))
                    ++m_at;
                if (AtEnd())
                    return Fail("unterminated comment");
                m_at += 2;
            }
            else
                break;
        }
        return true;
    }

    // The word at the cursor, when it is exactly word (not a longer name).
    bool TakeWord(const char* word)
    {
        // The length test comes first so that memcmp stays inside the text. The last test rejects
        // longer names: "nullable" is not taken as null, and the cursor doesn't move.
        const size_t n = std::strlen(word);
        if (size_t(m_end - m_at) < n || std::memcmp(m_at, word, n) != 0 || IsWordChar(Peek(n)))
            return false;
        m_at += n;
        return true;
    }

    // A member name, pushed as a string.
    bool PushName()
    {
        if (!IsWordStart(Peek()))
            return Fail("a member name or \"[key]\" expected");
        const char* start = m_at;
        while (!AtEnd() && IsWordChar(*m_at))
            ++m_at;
        const size_t n = size_t(m_at - start);
        for (const char* keyword : {"null", "true", "false", "function", "return"})
            if (std::strlen(keyword) == n && std::memcmp(keyword, start, n) == 0)
                return Fail("a keyword is not a member name");
        sq_pushstring(m_vm, start, SQInteger(n));
        return true;
    }

    // Pushes exactly one value on success. depth is the number of containers already open around
    // this value; it starts at 0 and grows by one for each array or table entered.
    bool ReadValue(int depth)
    {
        const char c = Peek();
        if (c == '[')
            return ReadArray(depth + 1);
        if (c == '{')
            return ReadTable(depth + 1);
        if (c == '"' || (c == '@' && Peek(1) == '"'))
            return PushString();
        if (TakeWord("null"))
        {
            sq_pushnull(m_vm);
            return true;
        }
        if (TakeWord("true"))
        {
            sq_pushbool(m_vm, SQTrue);
            return true;
        }
        if (TakeWord("false"))
        {
            sq_pushbool(m_vm, SQFalse);
            return true;
        }
        // Whatever matched nothing above ends here, so an identifier or a stray comma is refused
        // with "a value expected".
        return ReadNumber(true);
    }

    // A number, or with a minus first its negation. pushIt false: checked
    // and left in m_integer / m_float / m_isFloat only (table keys).
    bool ReadNumber(bool pushIt)
    {
        bool negative = false;
        if (Peek() == '-')
        {
            ++m_at;
            negative = true;
            // Blanks and comments may stand between the minus and the number. A second minus is
            // refused, because the unsigned reader doesn't accept one.
            if (!SkipBlanks())
                return false;
        }
        if (!ReadUnsignedNumber())
            return false;
        if (m_isFloat)
            m_float = negative ? -m_float : m_float;
        else if (negative)
            m_integer = SQInteger(0ull - uint64_t(m_integer));
        if (pushIt)
        {
            if (m_isFloat)
                sq_pushfloat(m_vm, m_float);
            else
                sq_pushinteger(m_vm, m_integer);
        }
        return true;
    }

    // Leaves the result in m_integer or m_float, with m_isFloat telling which one holds it. The
    // decimal branch first scans the extent of the number, then converts the text from start to
    // the cursor in one go.
    bool ReadUnsignedNumber()
    {
        m_isFloat = false;
        const char c = Peek();
        if (c == '\'')
        {
            std::string text;
            if (!ReadQuoted('\'', text))
                return false;
            if (text.size() != 1)
                return Fail("a character constant holds one character");
            // Through unsigned char, so a byte above 127 gives 128 to 255 and not a negative
            // number.
            m_integer = SQInteger(static_cast<unsigned char>(text[0]));
            return true;
        }
        if (!IsDigit(c))
            return Fail("a value expected");
        const char* start = m_at;
        if (c == '0' && (Peek(1) == 'x' || Peek(1) == 'X'))
        {
            m_at += 2;
            uint64_t value = 0;
            size_t digits = 0;
            for (; !AtEnd() && IsHexDigit(*m_at); ++m_at, ++digits)
                value = (value << 4) | uint64_t(HexValue(*m_at));
            // Digits are counted, leading zeros included, since 16 of them fill the 64 bits. With
            // a 17th the first would already have been shifted out of value, so the number is
            // refused rather than cut short.
            if (digits == 0 || digits > 16)
                return Fail("a hexadecimal number of 1 to 16 digits expected");
            m_integer = SQInteger(value);
            return EndOfNumber();
        }
        while (!AtEnd() && IsDigit(*m_at))
            ++m_at;
        if (Peek() == '.')
        {
            // Digits after the point are optional: "1." reads as the float 1.0.
            m_isFloat = true;
            ++m_at;
            while (!AtEnd() && IsDigit(*m_at))
                ++m_at;
        }
        if (Peek() == 'e' || Peek() == 'E')
        {
            m_isFloat = true;
            ++m_at;
            if (Peek() == '+' || Peek() == '-')
                ++m_at;
            if (!IsDigit(Peek()))
                return Fail("an exponent expected");
            while (!AtEnd() && IsDigit(*m_at))
                ++m_at;
        }
        if (m_isFloat)
        {
            double value = 0.0;
            const auto result = std::from_chars(start, m_at, value);
            if (result.ptr != m_at && result.ec != std::errc::result_out_of_range)
                return Fail("an invalid number");
            // Out of range reads as the language reads it: an infinity or
            // zero, through the float conversion.
            if (result.ec == std::errc::result_out_of_range)
                value = std::strtod(std::string(start, m_at).c_str(), nullptr);
            m_float = SQFloat(value);
            return EndOfNumber();
        }
        // Tested after the float branch, so "0.5" and a lone "0" pass while "017" is refused
        // instead of being read as decimal 17.
        if (c == '0' && m_at - start > 1)
            return Fail("octal numbers are not data");
        // Converted as unsigned so that the magnitude of the lowest integer fits before its minus
        // is applied. Values from 2^63 up to 2^64 - 1 are therefore accepted too, and wrap to
        // negative in a 64-bit SQInteger.
        uint64_t value = 0;
        const auto result = std::from_chars(start, m_at, value);
        if (result.ec != std::errc())
            return Fail("an integer out of range");
        m_integer = SQInteger(value);
        return EndOfNumber();
    }

    // A number runs into no name and no second point.
    bool EndOfNumber() { return IsWordChar(Peek()) || Peek() == '.' ? Fail("an invalid number") : true; }

    // A string pushed as it stands in the text when it holds no escape (the
    // common case), else through the decoding buffer.
    bool PushString()
    {
        if (Peek() == '"')
        {
            const char* start = m_at + 1;
            const char* end = start;
            // The scan uses its own pointer and leaves m_at alone. If it stops at an escape, a
            // line break or the end of the text, the slower path starts again from the opening
            // quote and either decodes the string or finds the reason to refuse it.
            while (end < m_end && *end != '"' && *end != '\\' && *end != '\n')
                ++end;
            if (end < m_end && *end == '"')
            {
                m_at = end + 1;
                sq_pushstring(m_vm, start, SQInteger(end - start));
                return true;
            }
        }
        // The buffer is shared by all strings of this reader, so what an earlier one left must go
        // first.
        m_text.clear();
        if (!ReadString(m_text))
            return false;
        sq_pushstring(m_vm, m_text.data(), SQInteger(m_text.size()));
        return true;
    }

    // In the @ form backslashes and line breaks are ordinary characters, and only a doubled quote
    // is special: @"a""b" gives a"b. The cursor skips both the @ and the opening quote.
    bool ReadString(std::string& text)
    {
        if (Peek() == '@')
        {
            m_at += 2;
            for (;;)
            {
                if (AtEnd())
                    return Fail("unterminated string");
                const char c = *m_at++;
                if (c != '"')
                    text.push_back(c);
                else if (Peek() == '"')
                {
                    text.push_back('"');
                    ++m_at;
                }
                else
                    return true;
            }
        }
        return ReadQuoted('"', text);
    }

    // A string or character constant with escapes, the cursor on its
    // opening quote.
    bool ReadQuoted(char quote, std::string& text)
    {
        ++m_at;
        for (;;)
        {
            if (AtEnd())
                return Fail("unterminated string");
            const char c = *m_at++;
            if (c == quote)
                return true;
            if (c == '\n')
                return Fail("a line break inside a string");
            if (c != '\\')
            {
                text.push_back(c);
                continue;
            }
            if (AtEnd())
                return Fail("unterminated string");
            const char escape = *m_at++;
            switch (escape)
            {
            case 'x':
            {
                unsigned value = 0;
                int digits = 0;
                // Takes up to four digits but keeps only the low byte: \x41 gives 'A', and \x1241
                // gives 'A' as well. A fifth hexadecimal digit is ordinary text again.
                for (; digits < 4 && !AtEnd() && IsHexDigit(*m_at); ++digits, ++m_at)
                    value = (value << 4) | unsigned(HexValue(*m_at));
                if (digits == 0)
                    return Fail("hexadecimal digits expected after \\x");
                text.push_back(char(value & 0xFF));
                break;
            }
            case 't': text.push_back('\t'); break;
            case 'a': text.push_back('\a'); break;
            case 'b': text.push_back('\b'); break;
            case 'n': text.push_back('\n'); break;
            case 'r': text.push_back('\r'); break;
            case 'v': text.push_back('\v'); break;
            case 'f': text.push_back('\f'); break;
            case '0': text.push_back('\0'); break;
            case '\\':
            case '"':
            case '\'': text.push_back(escape); break;
            default: return Fail("an unknown escape in a string");
            }
        }
    }

    bool EnterContainer(int depth)
    {
        // Checked before anything is created or read further, which bounds the recursion: 256
        // nested containers pass and the 257th is refused.
        if (depth > kMaxScriptLiteralDepth)
            return Fail("nested too deep");
        ++m_at;
        return SkipBlanks();
    }

    // After an element: blanks, one optional comma, blanks.
    bool AfterElement()
    {
        if (!SkipBlanks())
            return false;
        // At most one comma is taken, so "[1 2]" and "[1,]" are accepted while "[1,,2]" fails when
        // the second comma is read as a value. As there are no operators, "[1 -2]" holds two
        // elements.
        if (Peek() == ',')
        {
            ++m_at;
            return SkipBlanks();
        }
        return true;
    }

    bool ReadArray(int depth)
    {
        if (!EnterContainer(depth))
            return false;
        sq_newarray(m_vm, 0);
        while (Peek() != ']')
        {
            if (AtEnd())
                return Fail("unterminated array");
            // The new value is on top with the array just below it, at -2. Appending pops the
            // value, so the array is on top again for the next element. If ReadValue has already
            // given a reason, that one is kept.
            if (!ReadValue(depth) || SQ_FAILED(sq_arrayappend(m_vm, -2)))
                return Fail("an array element expected");
            if (!AfterElement())
                return false;
        }
        ++m_at;
        return true;
    }

    bool ReadTable(int depth)
    {
        if (!EnterContainer(depth))
            return false;
        sq_newtable(m_vm);
        while (Peek() != '}')
        {
            if (AtEnd())
                return Fail("unterminated table");
            if (!ReadKey() || !SkipBlanks())
                return false;
            // The second test tells an assignment sign from the comparison "==", which is refused
            // here.
            if (Peek() != '=' || Peek(1) == '=')
                return Fail("\"=\" expected after a member name");
            ++m_at;
            if (!SkipBlanks() || !ReadValue(depth))
                return false;
            // Key and value lie above the table, hence -3. The call pops both and leaves the table
            // on top for the next member. A key given twice keeps its later value.
            if (SQ_FAILED(sq_newslot(m_vm, -3, SQFalse)))
                return Fail("a member cannot be set");
            if (!AfterElement())
                return false;
        }
        ++m_at;
        return true;
    }

    // Pushes a member key: a name, or a string or integer in brackets.
    bool ReadKey()
    {
        if (Peek() != '[')
            return PushName();
        ++m_at;
        if (!SkipBlanks())
            return false;
        if (Peek() == '"' || (Peek() == '@' && Peek(1) == '"'))
        {
            if (!PushString())
                return false;
        }
        else
        {
            // Read without pushing, so that a float key is refused before it reaches the stack.
            // Negative numbers and character constants count as integers: ['a'] is the key 97.
            if (!ReadNumber(false))
                return false;
            if (m_isFloat)
                return Fail("a key in brackets is a string or an integer");
            sq_pushinteger(m_vm, m_integer);
        }
        if (!SkipBlanks())
            return false;
        if (Peek() != ']')
            return Fail("\"]\" expected after a key");
        ++m_at;
        return true;
    }

    HSQUIRRELVM m_vm;
    // The cursor. It only moves forward, and m_end is one past the last character.
    const char* m_at;
    const char* m_end;
    const char* m_why = nullptr;
    // The last number read. These three are overwritten by each number, so they must be used
    // before the next one is read.
    SQInteger m_integer = 0;
    SQFloat m_float = 0;
    bool m_isFloat = false;
    // Decoded text of a string with escapes.
    std::string m_text;
};
} // namespace

bool ReadScriptLiteralFromText(HSQUIRRELVM vm, const char* text, size_t length, const char** why)
{
    const SQInteger top = sq_gettop(vm);
    const char* reason = nullptr;
    bool read = false;
    // Null with length 0 is let through and then refused by the reader as empty, with "a value
    // expected".
    if (text == nullptr && length != 0)
        reason = "no text";
    else if (length != 0 && std::memchr(text, 0, length) != nullptr)
        reason = "a zero byte inside the text";
    else
    {
        CLiteralReader reader(vm, text, length);
        read = reader.ReadWhole();
        // Usable after the reader is gone, because every reason is a string literal.
        reason = reader.Why();
    }
    if (!read)
    {
        // Drops whatever a failed read left behind, such as open containers and a key still
        // waiting for its value.
        sq_settop(vm, top);
        if (why != nullptr)
            *why = reason != nullptr ? reason : "no value";
        return false;
    }
    // Only the value stays: the containers were filled in place.
    if (sq_gettop(vm) != top + 1)
    {
        sq_settop(vm, top);
        if (why != nullptr)
            *why = "no value";
        return false;
    }
    return true;
}
