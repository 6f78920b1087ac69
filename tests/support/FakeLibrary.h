#pragma once

// A fake driver library that a test loads by path: held loaded for the
// test's length (so the calls it recorded survive the code under test loading
// and unloading it), its functions found by name, and its call log read
// through the "Fake_Log" entry every fake exports (one line per call, null
// past the last).

#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <vector>

class CFakeLibrary
{
public:
    explicit CFakeLibrary(const char* path) : m_handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~CFakeLibrary()
    {
        if (m_handle != nullptr)
            dlclose(m_handle);
    }
    CFakeLibrary(const CFakeLibrary&) = delete;
    CFakeLibrary& operator=(const CFakeLibrary&) = delete;

    bool IsLoaded() const { return m_handle != nullptr; }
    // Null when the library or the name is missing.
    template <typename Fn>
    Fn Function(const char* name) const
    {
        return m_handle != nullptr ? reinterpret_cast<Fn>(dlsym(m_handle, name)) : nullptr;
    }
    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        const auto logAt = Function<const char* (*)(uint32_t)>("Fake_Log");
        for (uint32_t i = 0; logAt != nullptr && logAt(i) != nullptr; ++i)
            lines.push_back(logAt(i));
        return lines;
    }

private:
    void* m_handle;
};
