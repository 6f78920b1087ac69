#pragma once

// The null back-end's record of the calls it received, frame by frame: each
// entry is the operation (the device layer's call name, e.g.
// "OMSetBlendState"), its arguments as text (objects as Kind#handle) and the
// bytes it uploaded (initial data, the bytes of an unmapped write). Off by
// default, so a headless run costs nothing; a Present closes the frame. A
// log kept only for its text can keep the count of the bytes without the
// bytes: a mapped buffer is copied whole at every unmap otherwise, which
// costs a program's frame more than everything else it does headless.
//
// Threads: used under the device layer's lock only.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gpu
{

struct SCallRecord
{
    std::string operation;
    std::string arguments;
    std::vector<uint8_t> bytes;   // empty when the log keeps counts only
    size_t byteCount = 0;         // the count of the bytes, kept or not
};

class CNullCallLog
{
public:
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    // On (the default): records keep copies of their bytes; off: only
    // their count.
    void SetKeepBytes(bool keep) { m_keepBytes = keep; }

    // Copies bytes when the log keeps them.
    void Append(std::string operation, std::string arguments, std::span<const uint8_t> bytes = {});
    // Ends the frame: its calls (the Present included) become the last
    // frame's, and a new frame starts empty.
    void EndFrame();
    void Clear();

    const std::vector<SCallRecord>& GetCurrentFrame() const { return m_current; }
    const std::vector<SCallRecord>& GetLastFrame() const { return m_lastFrame; }

    // One line per call: operation, arguments, and "[N bytes]" when bytes
    // were uploaded.
    static std::string FormatText(const std::vector<SCallRecord>& calls);

private:
    bool m_enabled = false;
    bool m_keepBytes = true;
    std::vector<SCallRecord> m_current;
    std::vector<SCallRecord> m_lastFrame;
};

} // namespace gpu
