/*
 * Serves localisation files from a folder on disk: backslashes in the engine path become slashes,
 * the root goes in front, and the result is opened as a binary stream, so the bytes arrive
 * unchanged.
 */
#include "filesystem/localisation/LooseLocalizationFiles.h"

#include <fstream>

namespace
{
class CStreamReader : public IByteReader
{
public:
    explicit CStreamReader(const std::string& path) : m_stream(path, std::ios::binary) {}
    bool IsOpen() const override { return m_stream.is_open(); }
    uint32_t Read(void* buffer, uint32_t count) override
    {
        if (!m_stream.is_open() || count == 0)
            return 0;
        m_stream.read(static_cast<char*>(buffer), std::streamsize(count));
        // Fewer than count at the end of the file, and 0 from then on.
        return uint32_t(m_stream.gcount());
    }

private:
    std::ifstream m_stream;
};

} // namespace

std::unique_ptr<IByteReader> CLooseLocalizationFiles::OpenRead(const String& path) const
{
    std::string relative = path.GetText();
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    auto reader = std::make_unique<CStreamReader>(m_root.empty() ? relative : m_root + "/" + relative);
    if (!reader->IsOpen())
        return nullptr;
    return reader;
}
