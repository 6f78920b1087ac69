#pragma once

// The null back-end's record of the calls it received, frame by frame: each
// entry is the operation (the device layer's call name, e.g.
// "OMSetBlendState"), its arguments as text (objects as Kind#handle) and the
// bytes it uploaded (initial data, the bytes of an unmapped write). Off by
// default, so a headless run costs nothing; a Present closes the frame.
//
// Threads: used under the device layer's lock only.

#include <cstdint>
#include <string>
#include <vector>

namespace gpu
{

struct SCallRecord
{
    std::string operation;
    std::string arguments;
    std::vector<uint8_t> bytes;
};

class CNullCallLog
{
public:
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    void Append(std::string operation, std::string arguments, std::vector<uint8_t> bytes = {});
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
    std::vector<SCallRecord> m_current;
    std::vector<SCallRecord> m_lastFrame;
};

} // namespace gpu
