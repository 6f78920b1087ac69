#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/Ptr.h"
#include "core/RefCountedObject.h"
#include "core/DynArray.h"
#include "core/String.h"
#include "filesystem/IFile.h"

// A counted reading stream over one file, which it owns: it closes and deletes
// the file when its last handle goes. Reads are unbuffered unless the whole
// file was preloaded, after which every read is a copy from memory. Values
// are little-endian with no padding. The file system hands out a reader even
// when the file could not be opened: test IsOpen.
//
// Reads never fail loudly: a missing, closed or short file shows only as a
// smaller byte count (the missing bytes of a value read as zero). A reader is
// used by one thread at a time; its handles may be copied on any thread.
class CFileReaderContainer : public CRefCountedObject
{
public:
    // Strings longer than this are refused by ReadString.
    static constexpr uint32_t kMaxStringLength = 0x10000;
    // Files larger than this are not preloaded.
    static constexpr uint32_t kMaxPreloadSize = 0x10000000;

    // Takes ownership of file (not null).
    explicit CFileReaderContainer(IFile* file);
    ~CFileReaderContainer() override;

    const char* GetClassName() const override;

    // Copies up to count bytes; returns the number copied.
    uint32_t Read(void* buffer, uint32_t count);

    // Read one value of 1, 2 or 4 bytes into value, which is zeroed first; a
    // short read fills the low-order bytes that came. Returns the bytes read.
    template <typename T>
        requires(sizeof(T) == 1 && std::is_trivially_copyable_v<T>)
    uint32_t ReadInt8(T& value) { return ReadValue(&value, 1); }
    template <typename T>
        requires(sizeof(T) == 2 && std::is_trivially_copyable_v<T>)
    uint32_t ReadInt16(T& value) { return ReadValue(&value, 2); }
    template <typename T>
        requires(sizeof(T) == 4 && std::is_trivially_copyable_v<T>)
    uint32_t ReadInt32(T& value) { return ReadValue(&value, 4); }

    // Reads a u32 byte count and that many bytes. Returns the count, or 0 on
    // failure (missing count, count above kMaxStringLength, fewer bytes than
    // announced), leaving out unchanged. An embedded zero byte ends the text
    // early while the full count is still returned.
    uint32_t ReadString(String& out);
    // Reads a u8 string count and that many {u8 length, bytes} records,
    // appending each text to out. Nothing is appended when the count byte is
    // missing; the strings of a list cut short by the end of the file come
    // out empty or shortened.
    void ReadStringList(TDynArray<String>& out);

    // Copies the whole file into memory. False, and the reader unchanged,
    // for an empty file, a file above kMaxPreloadSize or a short read.
    bool Preload();
    bool IsPreloaded() const { return m_preloaded; }

    // The preloaded size, else the file's size (kUnknownSize when not open).
    uint32_t GetSize();
    // Moves the read position to an offset from the start: within preloaded
    // data, a position beyond the end stops at the end (true); otherwise the
    // file's own seek answers (false past 2 GiB).
    bool Seek(uint32_t position);
    // The read position: within preloaded data, else the file's tell (-1
    // when it has none).
    int64_t GetPosition() const { return m_preloaded ? m_position : m_file->Tell(); }
    // Frees the preload and closes the file early; the object stays valid.
    void Close();

    bool IsOpen() const { return m_file->IsOpen(); }
    IFile* GetFile() const { return m_file; }

private:
    uint32_t ReadValue(void* value, uint32_t width);

    IFile* m_file;
    std::vector<uint8_t> m_data;
    bool m_preloaded = false;
    int32_t m_position = 0;
};

using FileReaderPtr = Ptr<CFileReaderContainer, PtrGuardianMultiThreadsSafe>;
