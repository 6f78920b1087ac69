#pragma once

// Storage for a program-wide group of N objects that the start-up list
// builds and releases explicitly (globals/), instead of leaving their
// construction to the order of static initialisation across files.
//
// Until Build runs the slots hold no objects (zeroed static storage, no
// constructor or destructor of the slots themselves runs at load or exit);
// Release destroys them in reverse order of construction and makes the
// group buildable again. Main thread only (start-up and exit).

#include <cstdint>
#include <new>

template <typename T, uint32_t N>
class TStaticSlots
{
public:
    constexpr TStaticSlots() = default;
    TStaticSlots(const TStaticSlots&) = delete;
    TStaticSlots& operator=(const TStaticSlots&) = delete;

    static constexpr uint32_t Count() { return N; }

    // Builds slot i as make(i) for i = 0 .. N-1, in order. Nothing when
    // already built.
    template <typename Make>
    void Build(Make&& make)
    {
        if (m_built)
            return;
        for (uint32_t i = 0; i < N; ++i)
            new (Slot(i)) T(make(i));
        m_built = true;
    }

    // Builds every slot with T's default constructor, in order. Nothing
    // when already built.
    void BuildDefault()
    {
        if (m_built)
            return;
        for (uint32_t i = 0; i < N; ++i)
            new (Slot(i)) T();
        m_built = true;
    }

    // Destroys the slots, last first. Nothing when not built.
    void Release()
    {
        if (!m_built)
            return;
        m_built = false;
        for (uint32_t i = N; i-- > 0;)
            Get(i).~T();
    }

    bool IsBuilt() const { return m_built; }

    // Slot i; only while built.
    T& Get(uint32_t i) { return *std::launder(reinterpret_cast<T*>(Slot(i))); }
    const T& Get(uint32_t i) const { return *std::launder(reinterpret_cast<const T*>(m_storage[i])); }

private:
    void* Slot(uint32_t i) { return m_storage[i]; }

    alignas(T) unsigned char m_storage[N][sizeof(T)] = {};
    bool m_built = false;
};
