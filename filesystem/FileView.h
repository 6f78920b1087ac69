#pragma once

#include <cstdint>
#include <vector>

class CFileSystem;
class String;

// The bytes of a whole file, read-only, for readers that look at a large file
// in parts: a loose file is mapped (its pages are read when touched), an
// in-memory file or archive entry is held as a copy. Moves, never copies;
// the bytes stay valid for the view's lifetime.
class CFileView
{
public:
    CFileView() = default;
    // Takes a view of QNSys::FileMapRead (core/QNSysMap.h).
    CFileView(const void* mapped, uint32_t size) : m_mapped(mapped), m_size(size) {}
    explicit CFileView(std::vector<uint8_t> bytes);
    CFileView(CFileView&& other) noexcept;
    CFileView& operator=(CFileView&& other) noexcept;
    CFileView(const CFileView&) = delete;
    CFileView& operator=(const CFileView&) = delete;
    ~CFileView();

    const uint8_t* Data() const;
    uint32_t Size() const { return m_size; }
    bool IsOpen() const { return m_size != 0; }
    // Gives the bytes up (an empty view afterwards).
    void Reset();

private:
    const void* m_mapped = nullptr;
    uint32_t m_size = 0;
    std::vector<uint8_t> m_copy;
};

// The whole content of a file found as CFileSystem::OpenRead finds it: a
// loose file mapped, an in-memory file or archive entry copied. An empty view
// when the file is missing, empty or cannot be read whole.
CFileView OpenFileView(CFileSystem& fileSystem, const String& path);
