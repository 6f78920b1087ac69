/*
 * Builds 16-bit text from bytes, single characters and numbers, and classifies text typed into
 * numeric fields. The number makers let the narrow CStringBuffer do the formatting and widen its
 * characters through FromLatin1, so a number reads the same in both widths. The classifiers scan
 * from the front and stop at the first unit that does not fit.
 */
#include "core/UniStringBuffer.h"

#include "core/StringBuffer.h"

CUniStringBuffer CUniStringBuffer::Capitalize() const
{
    CUniStringBuffer out(*this);
    char16_t* text = out.MutableData();
    // Only ASCII letters change: u"hELLO" becomes u"Hello", while accented letters, digits and
    // signs stay as they are.
    for (int32_t i = 0; i < out.GetCharCount(); ++i)
    {
        if (i == 0 && text[i] >= u'a' && text[i] <= u'z')
            text[i] = char16_t(text[i] - u'a' + u'A');
        else if (i > 0 && text[i] >= u'A' && text[i] <= u'Z')
            text[i] = char16_t(text[i] - u'A' + u'a');
    }
    return out;
}

namespace
{
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
}  // namespace

bool CUniStringBuffer::IsInteger() const
{
    int32_t n = GetCharCount();
    if (n == 0)
        return false;
    for (int32_t i = (*this)[0] == u'-' ? 1 : 0; i < n; ++i)
        if (!IsDigit((*this)[i]))
            return false;
    return true;
}

bool CUniStringBuffer::IsDigits() const
{
    int32_t n = GetCharCount();
    if (n == 0)
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (!IsDigit((*this)[i]))
            return false;
    return true;
}

bool CUniStringBuffer::IsNumber() const
{
    int32_t n = GetCharCount();
    if (n == 0)
        return false;
    bool point = false;
    // The minus is skipped at index 0 only. In u"1.2.3" the second point finds point already set,
    // falls to the digit test and fails.
    for (int32_t i = (*this)[0] == u'-' ? 1 : 0; i < n; ++i)
    {
        char16_t c = (*this)[i];
        if (c == u'.' && !point)
            point = true;
        else if (!IsDigit(c))
            return false;
    }
    return true;
}

CUniStringBuffer CUniStringBuffer::FromLatin1(const char* text, int32_t count)
{
    if (!text)
        return CUniStringBuffer();
    if (count < 0)
        count = int32_t(std::strlen(text));
    CUniStringBuffer out(Uninitialised{}, count);
    char16_t* dst = out.MutableData();
    // Going through unsigned char prevents sign extension where char is signed: byte 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (int32_t i = 0; i < count; ++i)
        dst[i] = char16_t((unsigned char)text[i]);
    return out;
}

CUniStringBuffer CUniStringBuffer::FromChar(char16_t c)
{
    return CUniStringBuffer(&c, c ? 1 : 0);
}

CUniStringBuffer CUniStringBuffer::FromInt(int32_t value)
{
    CStringBuffer narrow = CStringBuffer::FromInt(value);
    return FromLatin1(narrow.GetText(), narrow.GetCharCount());
}

CUniStringBuffer CUniStringBuffer::FromUInt(uint32_t value)
{
    CStringBuffer narrow = CStringBuffer::FromUInt(value);
    return FromLatin1(narrow.GetText(), narrow.GetCharCount());
}

CUniStringBuffer CUniStringBuffer::FromFloat(float value, int32_t precision, bool trim)
{
    CStringBuffer narrow = CStringBuffer::FromFloat(value, precision, trim);
    return FromLatin1(narrow.GetText(), narrow.GetCharCount());
}
