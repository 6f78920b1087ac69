/*
 * Turns text, strings and string lists into bytes for one owned file. Everything goes through
 * Write, whose byte counts the other methods use to build their own results.
 */
#include "filesystem/FileWriterContainer.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "filesystem/TextView.h"

CFileWriterContainer::CFileWriterContainer(IFile* file) : m_file(file)
{
}

CFileWriterContainer::~CFileWriterContainer()
{
    m_file->Close();
    delete m_file;
}

const char* CFileWriterContainer::GetClassName() const
{
    return "CFileWriterContainer";
}

uint32_t CFileWriterContainer::Write(const void* buffer, uint32_t count)
{
    return m_file->Write(buffer, count);
}

bool CFileWriterContainer::Printf(const char* format, ...)
{
    // The extra byte is for the terminator, so a text of exactly kMaxPrintfLength still fits.
    std::vector<char> text(kMaxPrintfLength + 1);
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have, even when it had to cut it, and a
    // negative value on an encoding error.
    if (length < 0 || uint32_t(length) > kMaxPrintfLength)
        return false;
    return Write(text.data(), uint32_t(length)) == uint32_t(length);
}

uint32_t CFileWriterContainer::WriteString(const String& text)
{
    std::string_view view = View(text);
    uint32_t length = uint32_t(view.size());
    // "abc" is stored as 3, 0, 0, 0 and its three letters; the result is 3, as the prefix is not
    // counted.
    if (WriteInt32(length) != 4)
        return 0;
    return Write(view.data(), length);
}

uint32_t CFileWriterContainer::WriteStringList(const TDynArray<String>& strings)
{
    // The count and each length are one byte on file: refuse what they cannot
    // hold before writing anything, so no list is stored cut short.
    if (strings.Count() > kMaxStringListEntries)
        return 0;
    for (uint32_t i = 0; i < strings.Count(); ++i)
    {
        if (View(strings[i]).size() > kMaxStringListLength)
            return 0;
    }
    // The strings "ab" and "" give 1 + (1 + 2) + (1 + 0) = 5. An empty list still writes its count
    // and returns 1, which tells it from a refused one.
    uint32_t written = WriteInt8(uint8_t(strings.Count()));
    for (uint32_t i = 0; i < strings.Count(); ++i)
    {
        std::string_view view = View(strings[i]);
        written += WriteInt8(uint8_t(view.size()));
        written += Write(view.data(), uint32_t(view.size()));
    }
    return written;
}
