/*
 * Builds text in a caller's fixed buffer and writes finished text to a file descriptor. All of
 * CSafeText's appenders end in AppendChar, the one place that checks for room, stores a character
 * and renews the terminator. CCrashFile owns its descriptor and closes it on reuse and on
 * destruction.
 */
#include "platform/crash/SafeText.h"

#include <fcntl.h>
#include <unistd.h>

namespace crash
{

CSafeText::CSafeText(char* buffer, size_t size) : m_buffer(buffer), m_size(size)
{
    m_buffer[0] = '\0';
}

CSafeText& CSafeText::AppendChar(char c)
{
    // One byte is kept for the terminator, so a buffer of 4 holds 3 characters. As the length
    // never shrinks, nothing more fits once text has been cut.
    if (m_length + 1 >= m_size)
    {
        m_truncated = true;
        return *this;
    }
    m_buffer[m_length++] = c;
    m_buffer[m_length] = '\0';
    return *this;
}

CSafeText& CSafeText::Append(const char* text)
{
    if (text == nullptr)
        return *this;
    while (*text != '\0' && !m_truncated)
        AppendChar(*text++);
    return *this;
}

CSafeText& CSafeText::Append(const char* text, size_t count)
{
    if (text == nullptr)
        return *this;
    for (size_t i = 0; i < count && text[i] != '\0' && !m_truncated; ++i)
        AppendChar(text[i]);
    return *this;
}

CSafeText& CSafeText::AppendUnsignedPadded(uint64_t value, int minDigits)
{
    char digits[24];
    int n = 0;
    // Digits are produced lowest first and printed backwards: 7 with minDigits 3 is stored as
    // "700" and comes out as "007". The do loop makes 0 print one digit; padding stops at 20, the
    // longest 64-bit number.
    do
    {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < minDigits && n < 20)
        digits[n++] = '0';
    while (n > 0)
        AppendChar(digits[--n]);
    return *this;
}

CSafeText& CSafeText::AppendUnsigned(uint64_t value)
{
    return AppendUnsignedPadded(value, 1);
}

CSafeText& CSafeText::AppendInt(int64_t value)
{
    if (value < 0)
    {
        AppendChar('-');
        // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
        // counterpart does not fit the signed type.
        return AppendUnsigned(uint64_t(0) - uint64_t(value));
    }
    return AppendUnsigned(uint64_t(value));
}

CSafeText& CSafeText::AppendHex(uint64_t value, int digits)
{
    static const char HEX[] = "0123456789ABCDEF";
    if (digits > 16)
        digits = 16;
    // Digits above the requested count are dropped: 0x1234 with 2 digits gives "34".
    for (int i = digits - 1; i >= 0; --i)
        AppendChar(HEX[(value >> (i * 4)) & 0xF]);
    return *this;
}

CSafeText& CSafeText::AppendGrouped(uint64_t value)
{
    if (value < 1000ull)
        return AppendUnsigned(value);
    if (value < 1000000ull)
        return AppendUnsigned(value / 1000).AppendChar('.').AppendUnsignedPadded(value % 1000, 3);
    if (value < 1000000000ull)
        return AppendUnsigned(value / 1000000)
            .AppendChar('.')
            .AppendUnsignedPadded(value / 1000 % 1000, 3)
            .AppendChar('.')
            .AppendUnsignedPadded(value % 1000, 3);
    // The leading group takes everything above the billions, so 1234567890123 gives
    // "1234.567.890.123".
    return AppendUnsigned(value / 1000000000)
        .AppendChar('.')
        .AppendUnsignedPadded(value / 1000000 % 1000, 3)
        .AppendChar('.')
        .AppendUnsignedPadded(value / 1000 % 1000, 3)
        .AppendChar('.')
        .AppendUnsignedPadded(value % 1000, 3);
}

CCrashFile::~CCrashFile()
{
    Close();
}

bool CCrashFile::Create(const char* path)
{
    Close();
    m_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return m_fd >= 0;
}

void CCrashFile::WriteText(const char* text)
{
    if (m_fd < 0 || text == nullptr)
        return;
    char chunk[512];
    size_t n = 0;
    auto flush = [&]() {
        size_t done = 0;
        while (done < n)
        {
            ssize_t w = write(m_fd, chunk + done, n - done);
            if (w <= 0)
                break;
            done += size_t(w);
        }
        // Reset even after a failed write, otherwise the chunk would stay full and the next
        // characters would run past its end.
        n = 0;
    };
    for (; *text != '\0'; ++text)
    {
        // Room for two bytes is required because a line break adds both '\r' and '\n'.
        if (n + 2 > sizeof(chunk))
            flush();
        if (*text == '\n')
            chunk[n++] = '\r';
        chunk[n++] = *text;
    }
    flush();
}

void CCrashFile::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    // Marks the file as closed, so a second Close or the destructor cannot close a descriptor
    // number that has since been reused.
    m_fd = -1;
}

} // namespace crash
