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
    std::vector<char> text(kMaxPrintfLength + 1);
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    if (length < 0 || uint32_t(length) > kMaxPrintfLength)
        return false;
    return Write(text.data(), uint32_t(length)) == uint32_t(length);
}

uint32_t CFileWriterContainer::WriteString(const String& text)
{
    std::string_view view = View(text);
    uint32_t length = uint32_t(view.size());
    if (WriteInt32(length) != 4)
        return 0;
    return Write(view.data(), length);
}

uint32_t CFileWriterContainer::WriteStringList(const TDynArray<String>& strings)
{
    uint8_t count = uint8_t(strings.Count());
    uint32_t written = WriteInt8(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string_view view = View(strings[i]);
        uint8_t length = uint8_t(view.size());
        written += WriteInt8(length);
        written += Write(view.data(), length);
    }
    return written;
}
