#pragma once

// One file read through a set of file hooks (private to the layer): opened
// by Open, closed when the object goes. Safe without the layer's lock: the
// object keeps its own copy of the hooks.

#include "platform/audio/EventSystemLocal.h"
#include "platform/audio/SoundFileFormat.h"

#include <string>

namespace audio
{

class HookFile final : public ISoundFileInput
{
public:
    explicit HookFile(const FileHooks& hooks) : m_hooks(hooks) {}
    ~HookFile() override;
    HookFile(const HookFile&) = delete;
    HookFile& operator=(const HookFile&) = delete;

    // ERR_FILE_NOTFOUND (or the hook's own result) when it cannot be opened.
    RESULT Open(const std::string& name);
    uint32_t Size() const { return m_size; }
    RESULT Seek(uint32_t position);
    bool Read(void* destination, uint32_t n) override;

private:
    FileHooks m_hooks;
    void* m_handle = nullptr;
    void* m_userData = nullptr;
    uint32_t m_size = 0;
};

} // namespace audio
