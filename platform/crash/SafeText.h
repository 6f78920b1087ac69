#pragma once

// Text building and file output that are safe inside a signal handler: no
// heap, no locale, no stdio. CSafeText appends into a buffer it does not own
// and always keeps it terminated; whatever does not fit is cut off.
// CCrashFile writes through open/write and turns every "\n" into "\r\n".

#include <cstddef>
#include <cstdint>

namespace crash
{

class CSafeText
{
public:
    // buffer must hold size bytes (size > 0); it is emptied.
    CSafeText(char* buffer, size_t size);

    CSafeText& Append(const char* text);
    // At most count bytes of text (stops at a terminator).
    CSafeText& Append(const char* text, size_t count);
    CSafeText& AppendChar(char c);
    CSafeText& AppendInt(int64_t value);
    CSafeText& AppendUnsigned(uint64_t value);
    // At least minDigits digits, zero-padded.
    CSafeText& AppendUnsignedPadded(uint64_t value, int minDigits);
    // Hexadecimal, upper case, zero-padded to digits (at most 16).
    CSafeText& AppendHex(uint64_t value, int digits);
    // Decimal with "." between groups of three digits and no leading zero
    // group (1.234.567); the leading group of numbers of 10^12 and more is
    // printed whole, as FormatGroupedNumber does.
    CSafeText& AppendGrouped(uint64_t value);

    const char* Text() const { return m_buffer; }
    size_t Length() const { return m_length; }
    // True when something was cut off.
    bool Truncated() const { return m_truncated; }

private:
    char* m_buffer;
    size_t m_size;
    size_t m_length = 0;
    bool m_truncated = false;
};

class CCrashFile
{
public:
    CCrashFile() = default;
    ~CCrashFile();
    CCrashFile(const CCrashFile&) = delete;
    CCrashFile& operator=(const CCrashFile&) = delete;

    // Creates or truncates path for writing; false when it cannot.
    bool Create(const char* path);
    // Writes text with each "\n" as "\r\n". Write errors are ignored: a
    // crash report has nobody left to tell.
    void WriteText(const char* text);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace crash
