/*
 * Presents a whole file as one read-only block of bytes. OpenFileView tries to map a loose file
 * and otherwise reads everything into a vector. A non-null m_mapped marks the mapped form, and
 * Data and Reset choose by it.
 */
#include "filesystem/FileView.h"

#include "core/QNSysMap.h"
#include "filesystem/FileStd.h"
#include "filesystem/FileSystem.h"

#include <utility>

// m_size is declared before m_copy and so is initialised first; the other way round it would read
// the size of a vector already moved from.
CFileView::CFileView(std::vector<uint8_t> bytes) : m_size(uint32_t(bytes.size())), m_copy(std::move(bytes)) {}

// The source is left with a null mapping, so its destructor does not unmap what this view now
// owns.
CFileView::CFileView(CFileView&& other) noexcept
    : m_mapped(std::exchange(other.m_mapped, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_copy(std::move(other.m_copy))
{
}

CFileView& CFileView::operator=(CFileView&& other) noexcept
{
    // Without this test, moving a view onto itself would release its own bytes in Reset.
    if (this != &other)
    {
        Reset();
        m_mapped = std::exchange(other.m_mapped, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_copy = std::move(other.m_copy);
    }
    return *this;
}

CFileView::~CFileView()
{
    Reset();
}

const uint8_t* CFileView::Data() const
{
    return m_mapped != nullptr ? static_cast<const uint8_t*>(m_mapped) : m_copy.data();
}

void CFileView::Reset()
{
    if (m_mapped != nullptr)
        QNSys::FileUnmap(m_mapped, m_size);
    m_mapped = nullptr;
    m_size = 0;
    // Assigning a new vector gives the memory back, where clear() would keep the capacity.
    m_copy = std::vector<uint8_t>();
}

CFileView OpenFileView(CFileSystem& fileSystem, const String& path)
{
    FileReaderPtr reader = fileSystem.OpenRead(path, false);
    if (!reader->IsOpen())
        return CFileView();
    if (const auto* loose = dynamic_cast<const CFileStd*>(reader->GetFile()))
    {
        uint32_t size = 0;
        if (const void* mapped = QNSys::FileMapRead(loose->GetHandle(), size))
            return CFileView(mapped, size);
    }
    // Not a mappable loose file: read whole, or not at all.
    const uint32_t size = reader->GetSize();
    // kUnknownSize taken as a length would ask for a buffer of nearly 4 GiB.
    if (size == 0 || size == IFile::kUnknownSize)
        return CFileView();
    std::vector<uint8_t> bytes(size);
    if (reader->Read(bytes.data(), size) != size)
        return CFileView();
    return CFileView(std::move(bytes));
}
