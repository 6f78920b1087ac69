#pragma once

#include <cstdint>
#include <type_traits>

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/String.h"
#include "filesystem/IFile.h"

// A counted writing stream over one file, which it owns: it closes and deletes
// the file when its last handle goes, which is what completes a written file.
// It keeps no buffer: every write goes straight to the file. Values are
// little-endian. The file system hands out a writer even when the file could
// not be opened: test IsOpen. Write failures show as byte counts below the
// requested size. One thread at a time.
class CFileWriterContainer : public CRefCountedObject
{
public:
    // Longest text Printf writes.
    static constexpr uint32_t kMaxPrintfLength = 16384;

    // Takes ownership of file (not null).
    explicit CFileWriterContainer(IFile* file);
    ~CFileWriterContainer() override;

    const char* GetClassName() const override;

    // Bytes written.
    uint32_t Write(const void* buffer, uint32_t count);

    template <typename T>
        requires(sizeof(T) == 1 && std::is_trivially_copyable_v<T>)
    uint32_t WriteInt8(const T& value) { return Write(&value, 1); }
    template <typename T>
        requires(sizeof(T) == 2 && std::is_trivially_copyable_v<T>)
    uint32_t WriteInt16(const T& value) { return Write(&value, 2); }
    template <typename T>
        requires(sizeof(T) == 4 && std::is_trivially_copyable_v<T>)
    uint32_t WriteInt32(const T& value) { return Write(&value, 4); }

    // Writes the formatted text (no terminator). False, writing nothing, when
    // the text is longer than kMaxPrintfLength; false when not every byte
    // was written.
    bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes a u32 byte count and the text. 0 when the count could not be
    // written, else the text bytes written (0 for the empty text).
    uint32_t WriteString(const String& text);
    // Writes a u8 count and {u8 length, bytes} per string, so a list holds at
    // most kMaxStringListEntries strings of at most kMaxStringListLength
    // bytes; a longer list or string is refused whole: nothing is written and
    // the result is 0. Otherwise returns 1 + per string 1 + bytes written.
    static constexpr uint32_t kMaxStringListEntries = 255;
    static constexpr uint32_t kMaxStringListLength = 255;
    uint32_t WriteStringList(const TDynArray<String>& strings);

    bool IsOpen() const { return m_file->IsOpen(); }
    IFile* GetFile() const { return m_file; }

private:
    IFile* m_file;
};

using FileWriterPtr = Ptr<CFileWriterContainer, PtrGuardianMultiThreadsSafe>;
